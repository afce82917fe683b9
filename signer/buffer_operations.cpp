// The document buffer: filled from base64 pieces, read back in windows, cleared.
#include "signer/signer_context.h"

namespace torvel {
namespace {

// The most one read returns.
constexpr std::int64_t kMaxReadBytes = 524288;

}  // namespace

TorvelError CSignerContext::ClearBuffer() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    m_buffer.clear();
    return TorvelError::None();
}

// Each piece is decoded on its own, so it must be a complete encoded text; one that fails to
// decode or would pass the limit leaves the buffer as it was.
TorvelError CSignerContext::AppendBuffer(std::string_view text) {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    Variant decoded;
    if (auto error = Checked(m_spDigest->DecodeText(Bstr::FromAnsi(text).Get(), decoded.Put()));
        error.Failed()) {
        return error;
    }
    const auto bytes = ByteArrayView::Of(decoded.Get());
    if (!bytes)
        return TorvelError::FromCode(ERR_COM_CALL);
    // Compared with the room left rather than as a sum, so no addition can overflow. The unsigned
    // subtraction relies on m_buffer never holding more than kMaxBufferBytes.
    if (bytes->Bytes().size() > kMaxBufferBytes - m_buffer.size()) {
        return {ERR_SIZE_LIMIT, std::string(kBufferLimitMessage)};
    }
    if (!m_buffer.Append(bytes->Bytes()))
        return ErrorFromHResult(E_OUTOFMEMORY);
    return TorvelError::None();
}

TorvelResult<std::int32_t> CSignerContext::GetBufferSize() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    return static_cast<std::int32_t>(m_buffer.size());
}

// An offset at the end is an error, not an empty read, so an empty buffer refuses even offset 0.
TorvelResult<Bstr> CSignerContext::ReadBuffer(std::int32_t offset, std::int32_t size) {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    const auto length = static_cast<std::int64_t>(m_buffer.size());
    if (offset < 0 || offset >= length)
        return TorvelError::FromCode(ERR_INVALID_OFFSET);
    // A negative size reads nothing, like size 0.
    std::int64_t count = size < 0 ? 0 : size;
    // With 1000 bytes held, offset 900 and size 500 give a count of 100.
    if (count > length - offset)
        count = length - offset;
    // Applied after the cut to what remains: size 600000 passes on a 1000-byte buffer, while a
    // window still too long is refused, not shortened.
    if (count > kMaxReadBytes)
        return TorvelError::FromCode(ERR_SIZE_LIMIT);

    Variant window =
        Variant::FromBytes({m_buffer.data() + offset, static_cast<std::size_t>(count)});
    if (window.IsEmpty())
        return TorvelError::FromCode(ERR_COM_CALL);
    Bstr text;
    if (auto error = Checked(m_spDigest->EncodeBytes(window.Get(), text.Put())); error.Failed()) {
        return error;
    }
    return text;
}

}  // namespace torvel
