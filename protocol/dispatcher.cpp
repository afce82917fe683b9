#include "protocol/dispatcher.h"

#include <string_view>
#include <utility>

#include "platform/memory.h"
#include "protocol/handlers.h"
#include "protocol/reply.h"
#include "protocol/reply_texts.h"
#include "protocol/request.h"

namespace torvel {
namespace {

constexpr std::string_view kLoginRequest = "reqLogin";

struct Route {
    std::string_view request;
    RequestHandler handler;
};

// Tried in this order; the first request the document names decides.
constexpr Route kRoutes[] = {
    {"reqAddref", HandleAddref},
    {"reqRelease", HandleRelease},
    {"reqNativeVersion", HandleNativeVersion},
    {"reqVersion", HandleVersion},
    {"reqGetChallenge", HandleGetChallenge},
    {"reqVerifyChallenge", HandleVerifyChallenge},
    {"reqConfig", HandleConfig},
    {kLoginRequest, HandleLogin},
    {"reqGetCert", HandleGetCert},
    {"reqSign", HandleSign},
    {"reqClearBuffer", HandleClearBuffer},
    {"reqAppendBuffer", HandleAppendBuffer},
    {"reqInteractiveSign", HandleInteractiveSign},
    {"reqBufferSize", HandleBufferSize},
    {"reqReadBuffer", HandleReadBuffer},
};

// Wipes the request text when the dispatch ends, whichever way it ends, unless released: a
// request that holds a PIN keeps it there after the in-place parse, and one that does not
// parse may hold one in any form.
class RequestWipe {
  public:
    explicit RequestWipe(std::string& request) : request_(request) {}
    RequestWipe(const RequestWipe&) = delete;
    RequestWipe& operator=(const RequestWipe&) = delete;
    ~RequestWipe() {
        if (armed_)
            WipeSecret(request_.data(), request_.size());
    }
    void Release() { armed_ = false; }

  private:
    std::string& request_;
    bool armed_ = true;
};

}  // namespace

std::string DispatchRequest(CSignerContext& context, std::string request) {
    RequestWipe wipe(request);
    // Small requests fit in a pool on the stack; larger ones spill over to the heap.
    char pool[4096];
    rapidjson::MemoryPoolAllocator<> allocator(pool, sizeof pool);
    JsonDocument document(&allocator);
    if (!ParseRequestInPlace(request, &document))
        return kParseErrorReply;
    if (!Request(document, kLoginRequest).Found())
        wipe.Release();
    for (const Route& route : kRoutes) {
        const Request request(document, route.request);
        if (!request.Found())
            continue;
        auto reply = route.handler(request, context);
        if (!reply.Ok())
            return BuildErrorReply(request.generation(), reply.error());
        return std::move(reply).value();
    }
    return kEmptyReply;
}

}  // namespace torvel
