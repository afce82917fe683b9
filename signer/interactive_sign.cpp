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
// the error's kind (kNoError for none) and status, whether the signed document surrounds the
// session's buffer, the sizes of the error's message and of the part before the buffer, then
// the message, the part before and the part after.
struct DialogOutcome {
    static constexpr std::int32_t kNoError = -1;
    std::int32_t result = kDialogFailed;
    std::int32_t error_kind = kNoError;
    std::int32_t status = S_OK;
    bool surrounds = false;
    std::string message;
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> tail;

    std::vector<std::uint8_t> Encode() const {
        const Fixed fixed{result,
                          error_kind,
                          status,
                          surrounds ? 1 : 0,
                          static_cast<std::uint64_t>(message.size()),
                          static_cast<std::uint64_t>(head.size())};
        std::vector<std::uint8_t> record(sizeof fixed);
        std::memcpy(record.data(), &fixed, sizeof fixed);
        record.insert(record.end(), message.begin(), message.end());
        record.insert(record.end(), head.begin(), head.end());
        record.insert(record.end(), tail.begin(), tail.end());
        return record;
    }

    static DialogOutcome Decode(std::span<const std::uint8_t> record) {
        DialogOutcome outcome;
        Fixed fixed{};
        if (record.size() < sizeof fixed)
            return outcome;
        std::memcpy(&fixed, record.data(), sizeof fixed);
        const auto rest = record.subspan(sizeof fixed);
        if (fixed.message_size > rest.size() || fixed.head_size > rest.size() - fixed.message_size)
            return outcome;
        outcome.result = fixed.result;
        outcome.error_kind = fixed.error_kind;
        outcome.status = fixed.status;
        outcome.surrounds = fixed.surrounds != 0;
        const auto message = rest.first(fixed.message_size);
        const auto head = rest.subspan(fixed.message_size, fixed.head_size);
        const auto tail = rest.subspan(fixed.message_size + fixed.head_size);
        outcome.message.assign(message.begin(), message.end());
        outcome.head.assign(head.begin(), head.end());
        outcome.tail.assign(tail.begin(), tail.end());
        return outcome;
    }

  private:
    struct Fixed {
        std::int32_t result;
        std::int32_t error_kind;
        std::int32_t status;
        std::int32_t surrounds;
        std::uint64_t message_size;
        std::uint64_t head_size;
    };
};

// The buffer as the isolated dialog sees it: the session's bytes to show, and the signed
// document handed to the session rather than stored. A document signed around the session's
// bytes travels as its two parts in the outcome: the session holds those bytes already.
class IsolatedBuffer final : public DocumentBuffer {
  public:
    IsolatedBuffer(const ByteBuffer& shown, IsolatedOutlet& outlet, DialogOutcome& outcome)
        : shown_(shown), outlet_(outlet), outcome_(outcome) {}
    std::span<const std::uint8_t> Bytes() const override { return shown_; }
    std::size_t MaxBytes() const override { return kMaxBufferBytes; }
    bool Assign(std::span<const std::uint8_t> bytes) override { return outlet_.PassBytes(bytes); }
    bool Surround(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) override {
        outcome_.head.assign(head.begin(), head.end());
        outcome_.tail.assign(tail.begin(), tail.end());
        outcome_.surrounds = true;
        return true;
    }

  private:
    const ByteBuffer& shown_;
    IsolatedOutlet& outlet_;
    DialogOutcome& outcome_;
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
        // The buffer is the one the dialog was shown: nothing else ran while it was open.
        if (outcome_.surrounds)
            stored_ = buffer_.Surround(outcome_.head, outcome_.tail);
    }
    const DialogOutcome& outcome() const { return outcome_; }
    bool stored() const { return stored_; }

  private:
    ByteBuffer& buffer_;
    DialogOutcome outcome_;
    bool stored_ = false;
};

void RunDialog(const ByteBuffer& shown, IsolatedOutlet& outlet) {
    DialogOutcome outcome;
    IsolatedBuffer buffer(shown, outlet, outcome);
    CHostDlg dialog(&buffer);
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
