// The interactive signing request: the user signs the buffer's document in the signing
// dialog, which puts the signed document back into the buffer.
#include "platform/window.h"
#include "signer/signer_context.h"
#include "ui/dialog_resource.h"
#include "ui/host_dlg.h"

namespace torvel {
namespace {

class DialogBuffer final : public DocumentBuffer {
  public:
    explicit DialogBuffer(ByteBuffer& buffer) : buffer_(buffer) {}
    std::span<const std::uint8_t> Bytes() const override { return buffer_; }
    std::size_t MaxBytes() const override { return kMaxBufferBytes; }
    bool Assign(std::span<const std::uint8_t> bytes) override { return buffer_.Assign(bytes); }

  private:
    ByteBuffer& buffer_;
};

}  // namespace

TorvelError CSignerContext::InteractiveSign() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    DialogBuffer buffer(m_buffer);
    CHostDlg dialog(&buffer);
    const int result = dialog.DoModal(GetActiveWindow());
    if (const auto& failure = dialog.Error()) {
        if (failure->kind == DialogError::Kind::kHostWindow)
            return {ERR_COM_CALL, failure->message};
        if (failure->kind == DialogError::Kind::kDocumentTooLarge)
            return {ERR_COM_CALL, std::string(kBufferLimitMessage)};
        return TorvelError::FromCode(ERR_COM_CALL);
    }
    if (result == kDialogFailed)
        return {ERR_COM_CALL, "The signing dialog could not be shown"};
    if (result == kIdCancel)
        return TorvelError::FromCode(ERR_USER_CANCELLED);
    return TorvelError::None();
}

}  // namespace torvel
