#include "protocol/dispatcher.h"

#include <string_view>

#include "protocol/handlers.h"
#include "protocol/request.h"

namespace torvel {
namespace {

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
    {"/reqLogin", HandleLogin},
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
    for (const Route& route : kRoutes) {
        if (FindMember(document, route.pointer))
            return route.handler(document, context);
    }
    return kEmptyReply;
}

}  // namespace torvel
