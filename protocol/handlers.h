// Request handlers: each reads its request's members, runs one operation of the context and
// returns the reply text, or the error that the dispatcher turns into the error reply.
#pragma once

#include <string>

#include "protocol/request.h"
#include "signer/signer_context.h"
#include "signer/torvel_result.h"

namespace torvel {

using HandlerResult = TorvelResult<std::string>;
using RequestHandler = HandlerResult (*)(const Request& request, CSignerContext& context);

// Reference counting and the host's own version, which need no component.
HandlerResult HandleAddref(const Request& request, CSignerContext& context);
HandlerResult HandleRelease(const Request& request, CSignerContext& context);
HandlerResult HandleNativeVersion(const Request& request, CSignerContext& context);
// The operations of the context.
HandlerResult HandleVersion(const Request& request, CSignerContext& context);
HandlerResult HandleConfig(const Request& request, CSignerContext& context);
HandlerResult HandleGetChallenge(const Request& request, CSignerContext& context);
HandlerResult HandleVerifyChallenge(const Request& request, CSignerContext& context);
HandlerResult HandleLogin(const Request& request, CSignerContext& context);
HandlerResult HandleGetCert(const Request& request, CSignerContext& context);
HandlerResult HandleSign(const Request& request, CSignerContext& context);
HandlerResult HandleClearBuffer(const Request& request, CSignerContext& context);
HandlerResult HandleAppendBuffer(const Request& request, CSignerContext& context);
HandlerResult HandleInteractiveSign(const Request& request, CSignerContext& context);
HandlerResult HandleBufferSize(const Request& request, CSignerContext& context);
HandlerResult HandleReadBuffer(const Request& request, CSignerContext& context);

}  // namespace torvel
