// What the signing control says of the card before anything is typed (a PIN pad, the tries
// left), with a slow card in front of the SoftHSM2 test token; and what the PIN typed leaves
// behind.
#include <fcntl.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/signing_control/control_fixture.h"
#include "tests/signing_control/slow_card.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

// A PIN that is wrong for the test token, held only in read-only memory, so a copy found in
// writable memory was made by the code under test.
constexpr char kTypedPin[] = "Qz7#Vw3!xK9";

// Whether the PIN's characters start at `at`, `stride` bytes apart, each `width` bytes wide
// (1: UTF-8; 2: UTF-16, the high bytes 0).
bool PinAt(std::string_view memory, std::size_t at, std::size_t stride, std::size_t width) {
    const std::size_t length = std::strlen(kTypedPin);
    if (at + stride * (length - 1) + width > memory.size())
        return false;
    for (std::size_t k = 0; k < length; ++k) {
        const std::size_t i = at + stride * k;
        if (memory[i] != kTypedPin[k] || (width == 2 && memory[i + 1] != 0))
            return false;
    }
    return true;
}

// The PIN typed never sits in the line edit (whose undo history Qt keeps and does not wipe): the
// field holds fillers, and once the widget has gone no copy of the PIN is left in writable
// memory: whole, in UTF-8 or UTF-16, or one character per 16-byte undo record.
TEST_F(CardPrompt, TypedPinLeavesNoCopyBehind) {
    // The sanitizers' shadow maps terabytes of writable memory that hold no data of ours.
    constexpr unsigned long kLargestRegion = 1ul << 32;
    Open();
    ASSERT_EQ(Load(ToBytes("A wrong PIN.\n")), S_OK);
    auto* field = Child<QLineEdit>("pin");
    for (const char c : std::string_view(kTypedPin))
        QTest::keyClick(field, c);
    EXPECT_EQ(field->text(), QString(static_cast<qsizetype>(std::strlen(kTypedPin)), QChar(u'*')));
    EXPECT_THAT(Sign(""), HasSubstr("Wrong PIN"));
    control.Reset();
    parent.reset();
    QApplication::processEvents();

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
            permissions[0] != 'r' || permissions[1] != 'w' || line.find("[vvar") != line.npos ||
            end - begin > kLargestRegion)
            continue;
        region.assign(end - begin, '\0');
        const ssize_t got =
            ::pread(memory, region.data(), region.size(), static_cast<off_t>(begin));
        if (got <= 0)
            continue;
        const std::string_view view(region.data(), static_cast<std::size_t>(got));
        for (std::size_t at = view.find(kTypedPin[0]); at != view.npos;
             at = view.find(kTypedPin[0], at + 1)) {
            EXPECT_FALSE(PinAt(view, at, 1, 1)) << "UTF-8 in " << line;
            EXPECT_FALSE(PinAt(view, at, 2, 2)) << "UTF-16 in " << line;
            EXPECT_FALSE(PinAt(view, at, 16, 2)) << "undo records in " << line;
        }
    }
    ::close(memory);
}

}  // namespace
}  // namespace torvel::test
