// The interactive signing request: the user signs the buffer's document in the signing
// dialog, which puts the signed document back into the buffer. The dialog runs isolated, so
// whatever the window system does ends at most the dialog, never the session.
#include <cstring>
#include <string>
#include <vector>

#include "platform/isolation.h"
#include "platform/window.h"
#include "signer/signer_context.h"
#include "ui/dialog_resource.h"
#include "ui/host_dlg.h"

namespace torvel {
namespace {

constexpr char kNotShownMessage[] = "The signing dialog could not be shown";
constexpr char kLostMessage[] = "The signing dialog ended unexpectedly";

// The dialog's outcome as it crosses from the isolated dialog to the session: the modal result,
// then the error's kind (kNoError for none) and status, then the error's message.
struct DialogOutcome {
    static constexpr std::int32_t kNoError = -1;
    std::int32_t result = kDialogFailed;
    std::int32_t error_kind = kNoError;
    std::int32_t status = S_OK;
    std::string message;

    std::vector<std::uint8_t> Encode() const {
        std::vector<std::uint8_t> record(kFixed + message.size());
        std::memcpy(record.data(), &result, sizeof result);
        std::memcpy(record.data() + 4, &error_kind, sizeof error_kind);
        std::memcpy(record.data() + 8, &status, sizeof status);
        std::memcpy(record.data() + kFixed, message.data(), message.size());
        return record;
    }

    static DialogOutcome Decode(std::span<const std::uint8_t> record) {
        DialogOutcome outcome;
        if (record.size() < kFixed)
            return outcome;
        std::memcpy(&outcome.result, record.data(), sizeof outcome.result);
        std::memcpy(&outcome.error_kind, record.data() + 4, sizeof outcome.error_kind);
        std::memcpy(&outcome.status, record.data() + 8, sizeof outcome.status);
        outcome.message.assign(reinterpret_cast<const char*>(record.data()) + kFixed,
                               record.size() - kFixed);
        return outcome;
    }

  private:
    static constexpr std::size_t kFixed = 12;
};

// The buffer as the isolated dialog sees it: the session's bytes to show, and the signed
// document handed to the session rather than stored.
class IsolatedBuffer final : public DocumentBuffer {
  public:
    IsolatedBuffer(const ByteBuffer& shown, IsolatedOutlet& outlet)
        : shown_(shown), outlet_(outlet) {}
    std::span<const std::uint8_t> Bytes() const override { return shown_; }
    std::size_t MaxBytes() const override { return kMaxBufferBytes; }
    bool Assign(std::span<const std::uint8_t> bytes) override { return outlet_.PassBytes(bytes); }

  private:
    const ByteBuffer& shown_;
    IsolatedOutlet& outlet_;
};

// The session's side: the signed document into the buffer, and the dialog's outcome.
class SessionReceiver final : public IsolatedReceiver {
  public:
    explicit SessionReceiver(ByteBuffer& buffer) : buffer_(buffer) {}
    bool TakeBytes(std::span<const std::uint8_t> bytes) override {
        stored_ = buffer_.Assign(bytes);
        return stored_;
    }
    void TakeRecord(std::span<const std::uint8_t> record) override {
        outcome_ = DialogOutcome::Decode(record);
    }
    const DialogOutcome& outcome() const { return outcome_; }
    bool stored() const { return stored_; }

  private:
    ByteBuffer& buffer_;
    DialogOutcome outcome_;
    bool stored_ = false;
};

void RunDialog(const ByteBuffer& shown, IsolatedOutlet& outlet) {
    IsolatedBuffer buffer(shown, outlet);
    CHostDlg dialog(&buffer);
    DialogOutcome outcome;
    outcome.result = dialog.DoModal(GetActiveWindow());
    if (const auto& failure = dialog.Error()) {
        outcome.error_kind = static_cast<std::int32_t>(failure->kind);
        outcome.status = failure->status;
        outcome.message = failure->message;
    }
    outlet.Finish(outcome.Encode());
}

}  // namespace

TorvelError CSignerContext::InteractiveSign() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    SessionReceiver receiver(m_buffer);
    const IsolatedEnd end =
        RunIsolated([this](IsolatedOutlet& outlet) { RunDialog(m_buffer, outlet); }, receiver);
    if (end == IsolatedEnd::kNoWindow)
        return {ERR_COM_CALL, kNotShownMessage};
    if (end == IsolatedEnd::kLost)
        return {ERR_COM_CALL, kLostMessage};
    const DialogOutcome& outcome = receiver.outcome();
    if (outcome.error_kind != DialogOutcome::kNoError) {
        const auto kind = static_cast<DialogError::Kind>(outcome.error_kind);
        if (kind == DialogError::Kind::kHostWindow)
            return {ERR_COM_CALL, outcome.message};
        if (kind == DialogError::Kind::kDocumentTooLarge)
            return {ERR_COM_CALL, std::string(kBufferLimitMessage)};
        return TorvelError::FromCode(ERR_COM_CALL);
    }
    if (outcome.result == kDialogFailed)
        return {ERR_COM_CALL, kNotShownMessage};
    if (outcome.result == kIdCancel)
        return TorvelError::FromCode(ERR_USER_CANCELLED);
    // The signed document arrived whole only when the buffer took it.
    if (!receiver.stored())
        return TorvelError::FromCode(ERR_COM_CALL);
    return TorvelError::None();
}

}  // namespace torvel
