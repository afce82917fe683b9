// The signing dialog with a slow card in front of the SoftHSM2 test token: the window keeps
// running while the card works, Cancel during a card call returns nothing signed and leaves the
// token usable, a reader with a PIN pad gets no PIN field, and what the token says of the PIN's
// tries is shown before anything is typed.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "components/pkcs11/module.h"
#include "components/pkcs11/tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/signing_control/control_fixture.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The settings name the slow module for the RSA token; the test's variables shape the card.
class SlowCard {
  public:
    SlowCard(const std::string& flags, int milliseconds)
        : target_("TORVELHOST_TEST_SLOW_TARGET", Tokens().module),
          log_("TORVELHOST_TEST_SLOW_LOG", dir_.File("card.log")),
          flags_("TORVELHOST_TEST_SLOW_FLAGS", flags),
          wait_("TORVELHOST_TEST_SLOW_MS", std::to_string(milliseconds)),
          pad_("TORVELHOST_TEST_SLOW_PAD_PIN", kPin) {
        EXPECT_EQ(digest::SaveSettings({TORVEL_SLOW_PKCS11, kRsaToken}), "");
    }
    ~SlowCard() { EXPECT_EQ(digest::SaveSettings({Tokens().module, kRsaToken}), ""); }

    // What the card did so far, one line per call started or ended.
    std::string Log() const {
        std::ifstream file(dir_.File("card.log"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    bool Inside(const std::string& call) const {
        const std::string log = Log();
        return log.find(call + "\n") != std::string::npos &&
               log.find(call + "-done\n") == std::string::npos;
    }
    void Set(const char* flags) { flags_.emplace("TORVELHOST_TEST_SLOW_FLAGS", flags); }

  private:
    TempDir dir_;
    EnvGuard target_;
    EnvGuard log_;
    std::optional<EnvGuard> flags_;
    EnvGuard wait_;
    EnvGuard pad_;
};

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

// Signs a text in the real dialog: the PIN typed when the field has the focus (or Sign pressed
// on a PIN pad), then OK; `during` is called on every tick in between.
int SignInDialog(VectorBuffer& buffer, bool pin_pad, const std::function<bool(QDialog*)>& during) {
    CHostDlg dialog(&buffer);
    bool pressed = false;
    return SigningControlTest::WhileRunning(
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

struct CancelCase {
    const char* flags;
    const char* call;  // the card call during which Cancel is pressed
    const char* waiting;
};

class CancelDuringCardCall : public SigningControlTest,
                             public ::testing::WithParamInterface<CancelCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Calls, CancelDuringCardCall,
    ::testing::Values(CancelCase{"", "login", "Checking the PIN on the card…"},
                      CancelCase{"", "sign", "Signing on the card…"},
                      CancelCase{"pin-pad", "login", "Enter the PIN on the reader's keypad."}),
    [](const auto& info) {
        return std::string(info.param.flags[0] ? "PinPad" : "") +
               (info.param.call == std::string("login") ? "Login" : "Sign");
    });

// The control is made in each test, after the card: it reads the settings as it is made.
class CardPrompt : public ControlTest {
  protected:
    void SetUp() override {}
    void Open() { ControlTest::SetUp(); }

    QString Notice() { return Child<QLabel>("pinNotice")->text(); }
    bool NoticeShown() { return !Child<QLabel>("pinNotice")->isHidden(); }
    bool FieldShown() { return !Child<QLineEdit>("pin")->isHidden(); }
    bool CanSign() { return Child<QPushButton>("sign")->isEnabled(); }
    QString Status() { return Child<QLabel>("status")->text(); }
};

TEST_F(CardPrompt, PinPadGetsNoFieldAndSaysWhereToType) {
    SlowCard card("pin-pad", 0);
    Open();
    ASSERT_EQ(Load(ToBytes("On the keypad.\n")), S_OK);
    EXPECT_FALSE(FieldShown());
    EXPECT_TRUE(CanSign());
    EXPECT_EQ(Status(), "Press Sign, then enter your PIN on the reader's keypad.");
    EXPECT_THAT(Sign(""), HasSubstr("Signed by Torvel Test rsa"));
}

struct TriesCase {
    const char* flags;
    const char* notice;
    bool field;
};

class TriesLeft : public CardPrompt, public ::testing::WithParamInterface<TriesCase> {};

TEST_P(TriesLeft, AreSaidBeforeTyping) {
    SlowCard card(GetParam().flags, 0);
    Open();
    ASSERT_EQ(Load(ToBytes("Tries left.\n")), S_OK);
    EXPECT_EQ(Notice(), GetParam().notice);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(FieldShown(), GetParam().field);
    EXPECT_EQ(CanSign(), GetParam().field);
    // Nothing was tried on the card to learn it.
    EXPECT_THAT(card.Log(), Not(HasSubstr("login")));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TriesLeft,
    ::testing::Values(
        TriesCase{"count-low", "The PIN was entered wrongly before: fewer tries are left.", true},
        TriesCase{"final-try", "Last try: a wrong PIN will block the card.", true},
        TriesCase{"locked",
                  "The PIN is blocked. Unblock it with the card's PUK in the card maker's PIN "
                  "tool, then sign again.",
                  false}),
    [](const auto& info) {
        std::string name = info.param.flags;
        std::erase(name, '-');
        return name;
    });

TEST_F(CardPrompt, LastTryAsksForASecondSign) {
    SlowCard card("final-try", 0);
    Open();
    ASSERT_EQ(Load(ToBytes("Last try.\n")), S_OK);
    EXPECT_EQ(Sign(kPin), "Last try: a wrong PIN will block the card. Press Sign again to use it.");
    EXPECT_EQ(card.Log(), "");
    Child<QPushButton>("sign")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Status().startsWith("Signed by"); }, 20000))
        << Status().toStdString();
}

TEST_F(CardPrompt, WrongPinShowsTheTriesTheCardCountsNow) {
    SlowCard card("", 0);
    Open();
    ASSERT_EQ(Load(ToBytes("Wrong first.\n")), S_OK);
    EXPECT_FALSE(NoticeShown());
    card.Set("count-low");
    EXPECT_EQ(Sign("9999"), "Wrong PIN, few tries left");
    EXPECT_EQ(Notice(), "The PIN was entered wrongly before: fewer tries are left.");
    EXPECT_TRUE(CanSign());
}

// The PIN typed never sits in the line edit (whose undo history Qt keeps and does not wipe): the
// field holds fillers, and once the widget has gone no copy of the PIN is left in writable
// memory, whole or one character per undo record.
TEST_F(CardPrompt, TypedPinLeavesNoCopyBehind) {
    const char pin[] = "Qz7#Vw3!xK9";
    Open();
    ASSERT_EQ(Load(ToBytes("A wrong PIN.\n")), S_OK);
    auto* field = Child<QLineEdit>("pin");
    for (const char c : std::string_view(pin))
        QTest::keyClick(field, c);
    EXPECT_EQ(field->text(), QString(static_cast<qsizetype>(std::strlen(pin)), QChar(u'*')));
    EXPECT_EQ(Sign(""), "Wrong PIN");
    control.Reset();
    parent.reset();
    QApplication::processEvents();

    std::u16string wide;
    for (const char c : std::string_view(pin))
        wide.push_back(static_cast<char16_t>(c));
    const std::string_view utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    std::ifstream maps("/proc/self/maps");
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    ASSERT_GE(memory, 0);
    std::string line;
    std::string region;
    while (std::getline(maps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, permissions) != 3 ||
            permissions[0] != 'r' || permissions[1] != 'w' || line.find("[vvar") != line.npos)
            continue;
        region.resize(end - begin);
        const ssize_t got = ::pread(memory, region.data(), region.size(), static_cast<off_t>(begin));
        if (got <= 0)
            continue;
        region.resize(static_cast<std::size_t>(got));
        EXPECT_EQ(region.find(pin), std::string::npos) << line;
        EXPECT_EQ(region.find(utf16), std::string::npos) << line;
        // One UTF-16 character per 16-byte record, as a line edit's undo history holds them.
        for (std::size_t at = region.find(utf16.substr(0, 2)); at != std::string::npos;
             at = region.find(utf16.substr(0, 2), at + 1)) {
            std::size_t k = 1;
            while (k < wide.size() && at + 16 * k + 1 < region.size() &&
                   region.compare(at + 16 * k, 2, utf16.substr(2 * k, 2)) == 0)
                ++k;
            EXPECT_LT(k, wide.size()) << "undo records at " << line;
        }
    }
    ::close(memory);
}

}  // namespace
}  // namespace torvel::test
