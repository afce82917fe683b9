/*
 * Maps the token's PIN state and the stage of a signature to what the window shows. The prompt
 * starts from its defaults, takes its texts from one table of translatable strings, and is cut
 * down last when the PIN is blocked. Nothing is kept between calls, so the caller has to remember
 * that a first Sign was already pressed.
 */
#include "components/signing_control/pin_prompt.h"

#include <QCoreApplication>

namespace torvel::signing_control {
namespace {

// The texts of the PIN row, for the translations.
class PinTexts {
    Q_DECLARE_TR_FUNCTIONS(PinTexts)

  public:
    static QString Next(bool pad) {
        return pad ? tr("Press Sign, then enter your PIN on the reader's keypad.")
                   : tr("Enter your PIN and press Sign.");
    }
    // With all tries left there is nothing to say: the case leaves the switch and the notice stays
    // empty.
    static QString Notice(pkcs11::PinTries tries) {
        switch (tries) {
            case pkcs11::PinTries::kFull:
                break;
            case pkcs11::PinTries::kCountLow:
                return tr("The PIN was entered wrongly before: fewer tries are left.");
            case pkcs11::PinTries::kFinalTry:
                return tr("Last try: a wrong PIN will block the card.");
            case pkcs11::PinTries::kBlocked:
                return tr(
                    "The PIN is blocked. Unblock it with the card's PUK in the card maker's "
                    "PIN tool, then sign again.");
        }
        return {};
    }
    static QString ConfirmLastTry() {
        return tr("Last try: a wrong PIN will block the card. Press Sign again to use it.");
    }
    static QString Stage(SignStage stage) {
        switch (stage) {
            case SignStage::kCheckingPin:
                return tr("Checking the PIN on the card…");
            case SignStage::kPinOnPad:
                return tr("Enter the PIN on the reader's keypad.");
            case SignStage::kSigning:
                return tr("Signing on the card…");
            case SignStage::kTimeStamping:
                return tr("Asking the time-stamping authority for a trusted time…");
            case SignStage::kValidationData:
                return tr("Collecting the certificates' status for the signature…");
        }
        return {};
    }
};

}  // namespace

PinPrompt PromptFor(const std::optional<pkcs11::PinStatus>& status) {
    PinPrompt prompt;
    // Without a status the token counts as having no PIN pad and all its tries, which gives the
    // PIN field, no notice and no confirmation.
    const bool pad = status && status->pin_pad;
    const pkcs11::PinTries tries = status ? status->tries : pkcs11::PinTries::kFull;
    prompt.pin_field = !pad;
    prompt.next = PinTexts::Next(pad);
    prompt.notice = PinTexts::Notice(tries);
    // Asked on a PIN pad too, since a wrong PIN there uses up the last try just the same.
    prompt.confirm = tries == pkcs11::PinTries::kFinalTry;
    // Comes after the general settings because it overrides them: a blocked PIN takes away the
    // field, the signing and the next step, with or without a pad, and leaves the notice to say
    // what to do.
    if (tries == pkcs11::PinTries::kBlocked) {
        prompt.pin_field = false;
        prompt.can_sign = false;
        prompt.next.clear();
    }
    return prompt;
}

QString ConfirmLastTryText() {
    return PinTexts::ConfirmLastTry();
}

QString StageText(SignStage stage) {
    return PinTexts::Stage(stage);
}

}  // namespace torvel::signing_control
