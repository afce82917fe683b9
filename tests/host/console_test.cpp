// Console line mode through the real executable.
#include <gtest/gtest.h>

#include <string>

#include "protocol/reply_texts.h"
#include "signer/challenge_certificate.h"
#include "tests/support/host_conversation.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

const std::string kParseError = kParseErrorReply;
const char kVersion[] = R"({"reqNativeVersion":{"generation":7}})";
const std::string kVersionReply = NativeVersionReply(7);

struct ConsoleCase {
    const char* name;
    std::string input;
    std::string output;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

class Console : public ::testing::TestWithParam<ConsoleCase> {};

// A build whose challenge anyone can answer says so on every start, never on the channel.
TEST(Console, DevelopmentCertificateIsNamedOnStandardErrorOnly) {
    const ProcessResult result = RunHost(std::string(kVersion) + "\n");
    EXPECT_EQ(result.out, ConsoleLines(kVersionReply + "\n"));
    EXPECT_EQ(result.err, ChallengeCertificateIsForDevelopment()
                              ? ConsoleLines(kDevelopmentCertificateWarning)
                              : "");
}

TEST_P(Console, AnswersOneLinePerLine) {
    const ProcessResult result = RunHost(GetParam().input);
    EXPECT_EQ(result.out, ConsoleLines(GetParam().output));
    EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Console,
    ::testing::Values(ConsoleCase{"EmptyInputPrintsNothing", "", ""},
                      ConsoleCase{"BlankLineIsParseError", "\n", kParseError + "\n"},
                      ConsoleCase{"LastLineWithoutNewline", std::string(kVersion) + "\n{}",
                                  kVersionReply + "\n{}\n"},
                      ConsoleCase{"CarriageReturnIsWhitespace", std::string(kVersion) + "\r\n",
                                  kVersionReply + "\n"},
                      ConsoleCase{"ZeroByteEndsLine",
                                  std::string(kVersion) + std::string("\0junk\n", 6),
                                  kVersionReply + "\n"},
                      // 524,287 bytes, then the rest: two requests, two replies.
                      ConsoleCase{"LongLineIsSplit", std::string(600000, ' ') + "\n",
                                  kParseError + "\n" + kParseError + "\n"},
                      ConsoleCase{"LongLineSecondPieceParses",
                                  std::string(524287, ' ') + kVersion + "\n",
                                  kParseError + "\n" + kVersionReply + "\n"}),
    [](const auto& info) { return info.param.name; });

// Standard output is a pipe: each reply must arrive while the input is still open.
TEST(Console, RepliesToEachLineBeforeTheNext) {
    if (HostUnderWine())
        GTEST_SKIP() << "speaks to a Linux process over its pipes";
    TempDir dir;
    HostConversation live({}, dir.File("stderr"), HostMode::kConsole);
    EXPECT_EQ(live.Ask(kVersion), kVersionReply);
    EXPECT_EQ(live.Ask("{"), kParseError);
    EXPECT_EQ(live.Finish(), 0);
}

TEST(Console, MadeUpReferenceKeepsComponentUntilEnd) {
    // The made-up reqAddref holds the count at 1, so a typed reqRelease brings it to 0 and a
    // further operation still answers. Without a component every operation answers the
    // creation error, which shows the requests reach the same context.
    const ProcessResult result =
        RunHost("{\"reqRelease\":{}}\n{\"reqAddref\":{}}\n",
                {.environment = {{"TORVELHOST_COMPONENT_PATH", "/nonexistent"}}});
    EXPECT_EQ(result.out, ConsoleLines("{}\n{}\n"));
}

TEST(Console, InstallerSwitchIsCaseSensitive) {
    // Another case is not the switch: the program serves native messaging instead.
    const ProcessResult result = RunHost(Frame(kVersion), {.arguments = {"/installfirefoxaddon"}});
    EXPECT_EQ(Unframe(result.out), std::vector<std::string>{kVersionReply});
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace torvel::test
