#include "protocol/handlers.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "protocol/reply.h"
#include "protocol/reply_texts.h"

namespace torvel {
namespace {

// A member of the wrong JSON type is refused before the component is touched, so that, for
// example, a numeric PIN never reaches the token as an empty PIN and costs a try.
TorvelError WrongType() {
    return TorvelError::FromCode(ERR_PARSE_JSON);
}

// The reply of an operation that yields nothing but success.
HandlerResult GenerationOnly(const Request& request, TorvelError error) {
    if (error.Failed())
        return error;
    return OperationReply(request).Write();
}

// The reply of an operation that yields one value, given as `member`.
template <class T>
HandlerResult OneValue(const Request& request, std::string_view member, TorvelResult<T> result) {
    if (!result.Ok())
        return result.error();
    OperationReply reply(request);
    if constexpr (std::is_integral_v<T>)
        reply.SetInt(member, *result);
    else
        reply.SetString(member, *result);
    return reply.Write();
}

}  // namespace

HandlerResult HandleAddref(const Request&, CSignerContext& context) {
    context.AddRef();
    return std::string(kEmptyReply);
}

HandlerResult HandleRelease(const Request&, CSignerContext& context) {
    context.Release();
    return std::string(kEmptyReply);
}

HandlerResult HandleNativeVersion(const Request& request, CSignerContext&) {
    return OperationReply(request).SetString("version", kNativeVersion).Write();
}

HandlerResult HandleVersion(const Request& request, CSignerContext& context) {
    return OneValue(request, "version", context.GetVersion());
}

HandlerResult HandleConfig(const Request& request, CSignerContext& context) {
    return GenerationOnly(request, context.Configure());
}

HandlerResult HandleGetChallenge(const Request& request, CSignerContext& context) {
    return OneValue(request, "challenge", context.GetChallenge());
}

HandlerResult HandleVerifyChallenge(const Request& request, CSignerContext& context) {
    const auto answer = request.String("encryptedChallenge");
    if (!answer)
        return WrongType();
    return GenerationOnly(request, context.VerifyChallenge(*answer));
}

HandlerResult HandleLogin(const Request& request, CSignerContext& context) {
    const auto pin = request.String("pin");
    if (!pin)
        return WrongType();
    return GenerationOnly(request, context.Login(*pin));
}

HandlerResult HandleGetCert(const Request& request, CSignerContext& context) {
    auto certificate = context.GetCertificate();
    if (!certificate.Ok())
        return certificate.error();
    const auto& [name, data] = *certificate;
    return OperationReply(request).SetString("name", name).SetString("data", data).Write();
}

HandlerResult HandleSign(const Request& request, CSignerContext& context) {
    const auto digest = request.String("digest");
    const auto filename = request.String("filename");
    if (!digest || !filename)
        return WrongType();
    auto signature = context.Sign(*digest);
    if (!signature.Ok())
        return signature.error();
    return OperationReply(request)
        .SetString("filename", *filename)
        .SetString("signature", *signature)
        .Write();
}

HandlerResult HandleClearBuffer(const Request& request, CSignerContext& context) {
    return GenerationOnly(request, context.ClearBuffer());
}

HandlerResult HandleAppendBuffer(const Request& request, CSignerContext& context) {
    const auto data = request.String("data");
    if (!data)
        return WrongType();
    return GenerationOnly(request, context.AppendBuffer(*data));
}

HandlerResult HandleInteractiveSign(const Request& request, CSignerContext& context) {
    return GenerationOnly(request, context.InteractiveSign());
}

HandlerResult HandleBufferSize(const Request& request, CSignerContext& context) {
    return OneValue(request, "size", context.GetBufferSize());
}

HandlerResult HandleReadBuffer(const Request& request, CSignerContext& context) {
    const auto offset = request.Integer("offset");
    const auto size = request.Integer("size");
    if (!offset || !size)
        return WrongType();
    // Both are 32-bit numbers: one beyond that range lies outside any buffer, and is not taken
    // modulo 2^32 into it.
    if (!std::in_range<std::int32_t>(*offset) || !std::in_range<std::int32_t>(*size))
        return TorvelError::FromCode(ERR_INVALID_OFFSET);
    auto window =
        context.ReadBuffer(static_cast<std::int32_t>(*offset), static_cast<std::int32_t>(*size));
    if (!window.Ok())
        return window.error();
    // A window may be as long as the document: it goes into the reply without a copy.
    return BuildTextReply(ReplyName(request.name()), request.generation(), "data", window->Chars());
}

}  // namespace torvel
