// The signing dialog with a slow card in front of the SoftHSM2 test token: the window keeps
// running while the card works, and Cancel during a card call returns nothing signed and leaves
// the token usable, on a reader with and without a PIN pad.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "components/pkcs11/module.h"
#include "components/pkcs11/tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/signing_control/dialog_fixture.h"
#include "tests/signing_control/slow_card.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

// Whether the token is logged in for this process now (the login is shared by every session).
bool TokenLoggedIn() {
    auto module = pkcs11::Module::Load(Tokens().module);
    if (!module.Ok())
        return false;
    auto token = pkcs11::ChooseToken(*module, kRsaToken);
    if (!token.Ok())
        return false;
    auto session = pkcs11::Session::Open(*module, token->slot);
    return session.Ok() && session->LoggedIn();
}

QString StatusOf(QDialog* dialog) {
    return dialog->findChild<QLabel*>("status")->text();
}

class CardDialog : public SigningControlTest {
  protected:
    // Signs in the real dialog: the PIN typed once Sign is enabled (or only Sign pressed on a
    // PIN pad), then OK once `during`, called on every tick in between, agrees.
    static int SignInDialog(VectorBuffer& buffer, bool pin_pad,
                            const std::function<bool(QDialog*)>& during) {
        CHostDlg dialog(&buffer);
        bool pressed = false;
        return WhileRunning(
            [&] { return dialog.DoModal(nullptr); },
            [&] {
                QDialog* shown = ShownDialog();
                if (!shown)
                    return;
                auto* sign = shown->findChild<QPushButton*>("sign");
                if (!pressed && sign->isEnabled()) {
                    if (!pin_pad) {
                        for (const char c : std::string(kPin))
                            QTest::keyClick(shown->findChild<QLineEdit*>("pin"), c);
                    }
                    sign->click();
                    pressed = true;
                } else if (pressed && during(shown) && DialogButton(shown, "OK")->isEnabled()) {
                    DialogButton(shown, "OK")->click();
                }
            });
    }
};

struct CancelCase {
    const char* flags;
    const char* call;  // the card call during which Cancel is pressed
    const char* waiting;
};

class CancelDuringCardCall : public CardDialog, public ::testing::WithParamInterface<CancelCase> {};

// Cancel is pressed by a timer of the window's own event loop while the card is inside its
// call: the loop ran on meanwhile, and the window said what it waits for.
TEST_P(CancelDuringCardCall, ReturnsNothingSignedAndLeavesTheTokenUsable) {
    const ByteVector document = ToBytes("Cancelled while the card works.\n");
    {
        SlowCard card(GetParam().flags, 1500);
        VectorBuffer buffer(document);
        bool cancelled = false;
        const int result = SignInDialog(buffer, GetParam().flags[0] != '\0', [&](QDialog* shown) {
            if (!cancelled && card.Inside(GetParam().call)) {
                EXPECT_EQ(StatusOf(shown), GetParam().waiting);
                DialogButton(shown, "Cancel")->click();
                cancelled = true;
            }
            return false;
        });
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(buffer.bytes, document);
        // The call the card was in has ended, and the control's login with it.
        EXPECT_THAT(card.Log(), HasSubstr(std::string(GetParam().call) + "-done"));
        EXPECT_FALSE(TokenLoggedIn());
    }
    // The token signs again at once.
    SlowCard card(GetParam().flags, 0);
    VectorBuffer buffer(document);
    EXPECT_EQ(SignInDialog(buffer, GetParam().flags[0] != '\0', [](QDialog*) { return true; }), 1);
    const CmsCheck check = VerifyCms(buffer.bytes, Tokens().rsa_certificate);
    EXPECT_TRUE(check.verified) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Calls, CancelDuringCardCall,
                         ::testing::Values(CancelCase{"", "login", "Checking the PIN on the card…"},
                                           CancelCase{"", "sign", "Signing on the card…"},
                                           CancelCase{"pin-pad", "login",
                                                      "Enter the PIN on the reader's keypad."}),
                         [](const auto& info) {
                             return std::string(info.param.flags[0] ? "PinPad" : "") +
                                    (info.param.call == std::string("login") ? "Login" : "Sign");
                         });

}  // namespace
}  // namespace torvel::test
