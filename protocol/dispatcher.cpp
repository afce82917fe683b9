#include "protocol/dispatcher.h"

#include <string_view>

#include "platform/memory.h"
#include "protocol/handlers.h"
#include "protocol/request.h"

namespace torvel {
namespace {

constexpr std::string_view kLoginRoute = "/reqLogin";

struct Route {
    std::string_view pointer;
    RequestHandler handler;
};

// Tried in this order; the first pointer that resolves decides.
constexpr Route kRoutes[] = {
    {"/reqAddref", HandleAddref},
    {"/reqRelease", HandleRelease},
    {"/reqNativeVersion", HandleNativeVersion},
    {"/reqVersion", HandleVersion},
    {"/reqGetChallenge", HandleGetChallenge},
    {"/reqVerifyChallenge", HandleVerifyChallenge},
    {"/reqConfig", HandleConfig},
    {kLoginRoute, HandleLogin},
    {"/reqGetCert", HandleGetCert},
    {"/reqSign", HandleSign},
    {"/reqClearBuffer", HandleClearBuffer},
    {"/reqAppendBuffer", HandleAppendBuffer},
    {"/reqInteractiveSign", HandleInteractiveSign},
    {"/reqBufferSize", HandleBufferSize},
    {"/reqReadBuffer", HandleReadBuffer},
};

}  // namespace

std::string DispatchRequest(CSignerContext& context, std::string request) {
    // Small requests fit in a pool on the stack; larger ones spill over to the heap.
    char pool[4096];
    rapidjson::MemoryPoolAllocator<> allocator(pool, sizeof pool);
    JsonDocument document(&allocator);
    if (!ParseRequestInPlace(request, &document))
        return kParseErrorReply;
    // The parse leaves the strings where they were, so a PIN is in the request text until it
    // is wiped, whichever route answers.
    const bool holds_pin = FindMember(document, kLoginRoute) != nullptr;
    std::string reply = kEmptyReply;
    for (const Route& route : kRoutes) {
        if (FindMember(document, route.pointer)) {
            reply = route.handler(document, context);
            break;
        }
    }
    if (holds_pin)
        WipeSecret(request.data(), request.size());
    return reply;
}

}  // namespace torvel
