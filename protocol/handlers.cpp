#include "protocol/handlers.h"

#include "protocol/dispatcher.h"
#include "protocol/reply.h"

namespace torvel {
namespace {

// A member of the wrong JSON type is refused before the component is touched, so that, for
// example, a numeric PIN never reaches the token as an empty PIN and costs a try.
std::string WrongTypeReply(std::int32_t generation) {
    return BuildErrorReply(generation, TorvelError::FromCode(ERR_PARSE_JSON));
}

// The reply of an operation that yields nothing but success.
std::string GenerationOnlyReply(std::string_view request, std::int32_t generation,
                                const TorvelError& error) {
    if (error.Failed())
        return BuildErrorReply(generation, error);
    return ReplyBuilder().SetInt("/" + ReplyName(request) + "/generation", generation).Write();
}

}  // namespace

std::string HandleAddref(const JsonDocument&, CSignerContext& context) {
    context.AddRef();
    return kEmptyReply;
}

std::string HandleRelease(const JsonDocument&, CSignerContext& context) {
    context.Release();
    return kEmptyReply;
}

std::string HandleNativeVersion(const JsonDocument& request, CSignerContext&) {
    const auto generation = ReadGeneration(request, "reqNativeVersion");
    return ReplyBuilder()
        .SetInt("/replNativeVersion/generation", generation)
        .SetString("/replNativeVersion/version", kNativeVersion)
        .Write();
}

std::string HandleVersion(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqVersion");
    auto result = context.GetVersion();
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    return ReplyBuilder()
        .SetInt("/replVersion/generation", generation)
        .SetString("/replVersion/version", std::move(result).value())
        .Write();
}

std::string HandleConfig(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqConfig");
    return GenerationOnlyReply("reqConfig", generation, context.Configure());
}

std::string HandleGetChallenge(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqGetChallenge");
    auto result = context.GetChallenge();
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    return ReplyBuilder()
        .SetInt("/replGetChallenge/generation", generation)
        .SetString("/replGetChallenge/challenge", std::move(result).value())
        .Write();
}

std::string HandleVerifyChallenge(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqVerifyChallenge");
    const auto answer = ReadStringMember(request, "/reqVerifyChallenge/encryptedChallenge");
    if (!answer)
        return WrongTypeReply(generation);
    return GenerationOnlyReply("reqVerifyChallenge", generation, context.VerifyChallenge(*answer));
}

std::string HandleLogin(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqLogin");
    const auto pin = ReadStringMember(request, "/reqLogin/pin");
    if (!pin)
        return WrongTypeReply(generation);
    return GenerationOnlyReply("reqLogin", generation, context.Login(*pin));
}

std::string HandleGetCert(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqGetCert");
    auto result = context.GetCertificate();
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    const auto [name, data] = std::move(result).value();
    return ReplyBuilder()
        .SetInt("/replGetCert/generation", generation)
        .SetString("/replGetCert/name", name)
        .SetString("/replGetCert/data", data)
        .Write();
}

std::string HandleSign(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqSign");
    const auto digest = ReadStringMember(request, "/reqSign/digest");
    const auto filename = ReadStringMember(request, "/reqSign/filename");
    if (!digest || !filename)
        return WrongTypeReply(generation);
    auto result = context.Sign(*digest);
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    return ReplyBuilder()
        .SetInt("/replSign/generation", generation)
        .SetString("/replSign/filename", *filename)
        .SetString("/replSign/signature", std::move(result).value())
        .Write();
}

std::string HandleClearBuffer(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqClearBuffer");
    return GenerationOnlyReply("reqClearBuffer", generation, context.ClearBuffer());
}

std::string HandleAppendBuffer(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqAppendBuffer");
    const auto data = ReadStringMember(request, "/reqAppendBuffer/data");
    if (!data)
        return WrongTypeReply(generation);
    return GenerationOnlyReply("reqAppendBuffer", generation, context.AppendBuffer(*data));
}

std::string HandleInteractiveSign(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqInteractiveSign");
    return GenerationOnlyReply("reqInteractiveSign", generation, context.InteractiveSign());
}

std::string HandleBufferSize(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqBufferSize");
    auto result = context.GetBufferSize();
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    return ReplyBuilder()
        .SetInt("/replBufferSize/generation", generation)
        .SetInt("/replBufferSize/size", std::move(result).value())
        .Write();
}

std::string HandleReadBuffer(const JsonDocument& request, CSignerContext& context) {
    const auto generation = ReadGeneration(request, "reqReadBuffer");
    const auto offset = ReadIntegerMember(request, "/reqReadBuffer/offset");
    const auto size = ReadIntegerMember(request, "/reqReadBuffer/size");
    if (!offset || !size)
        return WrongTypeReply(generation);
    auto result = context.ReadBuffer(*offset, *size);
    if (!result.Ok())
        return BuildErrorReply(generation, result.error());
    return BuildTextReply("replReadBuffer", generation, "data", result.value().Chars());
}

}  // namespace torvel
