#include "components/signing_control/pin_prompt.h"

#include <QCoreApplication>

namespace torvel::signing_control {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("PinPrompt", text);
}

}  // namespace

PinPrompt PromptFor(const std::optional<pkcs11::PinStatus>& status) {
    PinPrompt prompt;
    const bool pad = status && status->pin_pad;
    prompt.pin_field = !pad;
    prompt.next = pad ? Tr("Press Sign, then enter your PIN on the reader's keypad.")
                      : Tr("Enter your PIN and press Sign.");
    switch (status ? status->tries : pkcs11::PinTries::kFull) {
        case pkcs11::PinTries::kFull:
            break;
        case pkcs11::PinTries::kCountLow:
            prompt.notice = Tr("The PIN was entered wrongly before: fewer tries are left.");
            break;
        case pkcs11::PinTries::kFinalTry:
            prompt.notice = Tr("Last try: a wrong PIN will block the card.");
            prompt.confirm = true;
            break;
        case pkcs11::PinTries::kBlocked:
            prompt.pin_field = false;
            prompt.can_sign = false;
            prompt.notice =
                Tr("The PIN is blocked. Unblock it with the card's PUK in the card "
                   "maker's PIN tool, then sign again.");
            prompt.next.clear();
            break;
    }
    return prompt;
}

QString ConfirmLastTryText() {
    return Tr("Last try: a wrong PIN will block the card. Press Sign again to use it.");
}

QString StageText(SignStage stage) {
    switch (stage) {
        case SignStage::kCheckingPin:
            return Tr("Checking the PIN on the card…");
        case SignStage::kPinOnPad:
            return Tr("Enter the PIN on the reader's keypad.");
        case SignStage::kSigning:
            return Tr("Signing on the card…");
    }
    return {};
}

}  // namespace torvel::signing_control
