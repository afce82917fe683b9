// Request handlers: each reads its request's members, runs one operation of the context and
// returns the reply text or the error reply.
#pragma once

#include <string>

#include "protocol/request.h"
#include "signer/signer_context.h"

namespace torvel {

using RequestHandler = std::string (*)(const JsonDocument& request, CSignerContext& context);

// Reference counting and the host's own version, which need no component.
std::string HandleAddref(const JsonDocument& request, CSignerContext& context);
std::string HandleRelease(const JsonDocument& request, CSignerContext& context);
std::string HandleNativeVersion(const JsonDocument& request, CSignerContext& context);
// The operations of the context.
std::string HandleVersion(const JsonDocument& request, CSignerContext& context);
std::string HandleConfig(const JsonDocument& request, CSignerContext& context);
std::string HandleGetChallenge(const JsonDocument& request, CSignerContext& context);
std::string HandleVerifyChallenge(const JsonDocument& request, CSignerContext& context);
std::string HandleLogin(const JsonDocument& request, CSignerContext& context);
std::string HandleGetCert(const JsonDocument& request, CSignerContext& context);
std::string HandleSign(const JsonDocument& request, CSignerContext& context);
std::string HandleClearBuffer(const JsonDocument& request, CSignerContext& context);
std::string HandleAppendBuffer(const JsonDocument& request, CSignerContext& context);
std::string HandleInteractiveSign(const JsonDocument& request, CSignerContext& context);
std::string HandleBufferSize(const JsonDocument& request, CSignerContext& context);
std::string HandleReadBuffer(const JsonDocument& request, CSignerContext& context);

}  // namespace torvel
