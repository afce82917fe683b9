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

class PinStatus : public ComponentTest, public ::testing::WithParamInterface<PinCase> {
  protected:
    void SetUp() override {
        fake_pin_.emplace("TORVELHOST_TEST_FAKE_PIN", GetParam().mode);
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
                      PinCase{"final-try", "1111", 6, "Wrong PIN, 1 try left"},
                      PinCase{"locks-now", "1111", 7, "PIN blocked"},
                      PinCase{"locked", "1234", 7, "PIN blocked"},
                      PinCase{"length", "12", 8, "The PIN has the wrong length or characters"},
                      PinCase{"no-token", "1234", 5, "No token found: insert your card"}));

// A card swapped between login and use: the component notices, takes a new session and asks
// for a login, never for a card while one is in the reader.
TEST(CardReplaced, AsksForALoginNotForTheCard) {
    TempDir dir;
    EnvGuard fake_pin("TORVELHOST_TEST_FAKE_PIN", "replaced");
    EnvGuard components("TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR);
    EnvGuard config("XDG_CONFIG_HOME", dir.path());
    CoInitialize(nullptr);
    {
        ComPtr<IDigest> digest;
        ASSERT_EQ(
            CoCreateInstance(CLSID_CDigest, nullptr, CLSCTX_ALL, IID_IDigest, digest.PutVoid()),
            S_OK);
        const std::string configuration = R"({"module":")" TORVEL_FAKE_PKCS11 R"("})";
        digest->SetConfiguration(Bstr(AnsiToWide(configuration)).Get());
        digest->SetMode(0);
        digest->LoginWithPin(Bstr(u"1234").Get(), 10);
        LONG failed = 0;
        LONG number = 0;
        Bstr message;
        digest->QueryLastError(&failed, &number, message.Put());
        ASSERT_EQ(failed, 0) << WideToAnsi(message.View());
        LONG certificate = 0;
        LONG count = 0;
        digest->SetMode(1);
        digest->SelectCertificate(Bstr(u"").Get(), 1, &certificate, &count);
        digest->QueryLastError(&failed, &number, message.Put());
        EXPECT_EQ(number, 9);
        EXPECT_EQ(WideToAnsi(message.View()), "Not logged in");
    }
    CoUninitialize();
}

TEST(PinStatusBlocked, BlockedTokenIsNotTriedAgain) {
    TempDir dir;
    EnvGuard fake_pin("TORVELHOST_TEST_FAKE_PIN", "locked-flag");
    EnvGuard fake_logins("TORVELHOST_TEST_FAKE_LOGINS", dir.File("logins"));
    EnvGuard components("TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR);
    EnvGuard config("XDG_CONFIG_HOME", dir.path());
    CoInitialize(nullptr);
    {
        ComPtr<IDigest> digest;
        ASSERT_EQ(
            CoCreateInstance(CLSID_CDigest, nullptr, CLSCTX_ALL, IID_IDigest, digest.PutVoid()),
            S_OK);
        const std::string configuration = R"({"module":")" TORVEL_FAKE_PKCS11 R"("})";
        digest->SetConfiguration(Bstr(AnsiToWide(configuration)).Get());
        digest->SetMode(0);
        digest->LoginWithPin(Bstr(u"1234").Get(), 10);
        LONG failed = 0;
        LONG number = 0;
        Bstr message;
        digest->QueryLastError(&failed, &number, message.Put());
        EXPECT_EQ(WideToAnsi(message.View()), "PIN blocked");
    }
    CoUninitialize();
    EXPECT_EQ(ReadFile(dir.File("logins")), "");
}

}  // namespace
}  // namespace torvel::test
