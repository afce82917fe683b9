// What the user is told when a token refuses a PIN, from the answers of a fake module.
#include <gtest/gtest.h>

#include "tests/digest/component_fixture.h"

namespace torvel::test {
namespace {

struct PinCase {
    const char* mode;
    const char* pin;
    LONG number;
    const char* message;
};

void PrintTo(const PinCase& c, std::ostream* os) {
    *os << c.mode << "/" << c.pin;
}

// The component on the fake module, which answers as the mode it is given says; the mode is
// set before the component is created.
class FakeModuleTest : public ComponentTest {
  protected:
    void SetUpWithMode(const char* mode) {
        fake_pin_.emplace("TORVELHOST_TEST_FAKE_PIN", mode);
        ComponentTest::SetUp();
        const std::string configuration = R"({"module":")" TORVEL_FAKE_PKCS11 R"("})";
        ASSERT_EQ(digest_->SetConfiguration(Bstr(AnsiToWide(configuration)).Get()), S_OK);
    }
    void TearDown() override {
        ComponentTest::TearDown();
        fake_pin_.reset();
    }

    std::optional<EnvGuard> fake_pin_;
};

class PinStatus : public FakeModuleTest, public ::testing::WithParamInterface<PinCase> {
  protected:
    void SetUp() override { SetUpWithMode(GetParam().mode); }
};

TEST_P(PinStatus, MessageSaysWhatToDo) {
    const LastError error = Login(GetParam().pin);
    EXPECT_EQ(error.failed, GetParam().number != 0);
    EXPECT_EQ(error.number, GetParam().number);
    EXPECT_EQ(error.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PinStatus,
    ::testing::Values(PinCase{"plain", "1234", 0, ""}, PinCase{"plain", "1111", 6, "Wrong PIN"},
                      PinCase{"count-low", "1111", 6, "Wrong PIN, few tries left"},
                      PinCase{"final-try", "1111", 15, "Wrong PIN, 1 try left"},
                      PinCase{"locks-now", "1111", 7, "PIN blocked"},
                      PinCase{"locked", "1234", 7, "PIN blocked"},
                      PinCase{"length", "12", 8, "The PIN has the wrong length or characters"},
                      PinCase{"no-token", "1234", 5, "No token found: insert your card"},
                      PinCase{"pin-pad", "0000", 0, ""}));

// A card swapped between login and use: the component notices, takes a new session and asks
// for a login, never for a card while one is in the reader.
class CardReplaced : public FakeModuleTest {
  protected:
    void SetUp() override { SetUpWithMode("replaced"); }
};

TEST_F(CardReplaced, AsksForALoginNotForTheCard) {
    const LastError login = Login("1234");
    ASSERT_FALSE(login.failed) << login.message;
    Select();
    const LastError error = Error();
    EXPECT_EQ(error.number, 9);
    EXPECT_EQ(error.message, "Not logged in");
}

// A blocked token is not offered the PIN again: the fake module records every login it is
// asked for.
class PinStatusBlocked : public FakeModuleTest {
  protected:
    void SetUp() override { SetUpWithMode("locked-flag"); }

    TempDir dir_;
    EnvGuard fake_logins_{"TORVELHOST_TEST_FAKE_LOGINS", dir_.File("logins")};
};

TEST_F(PinStatusBlocked, BlockedTokenIsNotTriedAgain) {
    EXPECT_EQ(Login("1234").message, "PIN blocked");
    digest_.Reset();
    EXPECT_EQ(ReadFile(dir_.File("logins")), "");
}

}  // namespace
}  // namespace torvel::test
