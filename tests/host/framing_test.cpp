// Native messaging: the framing table in process over real pipes, and what only the real
// executable shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "host/native_messaging.h"
#include "protocol/dispatcher.h"
#include "protocol/reply_texts.h"
#include "signer/signer_context.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

const char kVersion[] = R"({"reqNativeVersion":{"generation":7}})";
const std::string kVersionReply = NativeVersionReply(7);

ProcessOptions NativeMode() {
    ProcessOptions options;
    // The browser passes the caller's origin; any argument selects native messaging.
    options.arguments = {"chrome-extension://test/"};
    return options;
}

std::string LengthField(std::uint32_t length) {
    return Frame(std::string(length, 'x')).substr(0, 4);
}

// A valid request padded with whitespace to `length` bytes.
std::string PaddedVersionRequest(std::size_t length) {
    std::string text = kVersion;
    text.append(length - text.size(), ' ');
    return text;
}

struct Served {
    int status;
    std::string out;
};

// Runs the loop over two pipes, with the dispatcher serving the requests: a thread writes the
// input and closes it, another collects the output until the loop closes its end.
Served ServeOverPipes(const std::string& input) {
    // The loop may stop reading before the input is written out.
    ::signal(SIGPIPE, SIG_IGN);
    int to_loop[2];
    int from_loop[2];
    if (::pipe(to_loop) != 0 || ::pipe(from_loop) != 0)
        return {INT32_MIN, {}};
    std::thread writer([&] {
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t n = ::write(to_loop[1], input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(to_loop[1]);
    });
    Served served{0, {}};
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(from_loop[0], chunk, sizeof chunk)) > 0;)
            served.out.append(chunk, static_cast<std::size_t>(n));
        ::close(from_loop[0]);
    });
    std::FILE* in = ::fdopen(to_loop[0], "rb");
    std::FILE* out = ::fdopen(from_loop[1], "wb");
    {
        CSignerContext context;
        served.status = RunNativeMessaging(
            in, out,
            [&context](std::string request) {
                return DispatchRequest(context, std::move(request));
            },
            std::chrono::milliseconds(0));
    }
    std::fclose(in);
    std::fclose(out);
    writer.join();
    reader.join();
    return served;
}

struct FramingCase {
    const char* name;
    std::string input;
    int status;
    std::vector<std::string> replies;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, AnswersAndEndsAsSpecified) {
    const FramingCase& c = GetParam();
    const Served served = ServeOverPipes(c.input);
    std::string rest;
    EXPECT_EQ(Unframe(served.out, &rest), c.replies);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(served.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Framing,
    ::testing::Values(
        FramingCase{"EmptyInput", "", 0, {}},
        FramingCase{"OneMessageThenEnd", Frame(kVersion), 0, {kVersionReply}},
        FramingCase{"ManyMessagesInOneStream",
                    Frame(kVersion) + Frame("{}") + Frame("[1") + Frame(kVersion),
                    0,
                    {kVersionReply, "{}", kParseErrorReply, kVersionReply}},
        FramingCase{"LengthZeroIsParseError", Frame(""), 0, {kParseErrorReply}},
        FramingCase{"LengthCutShortOneByte", std::string("\x05", 1), -1, {}},
        FramingCase{"LengthCutShortAfterMessage",
                    Frame(kVersion) + std::string("\x01\x00", 2),
                    -1,
                    {kVersionReply}},
        FramingCase{"LengthAllOnes", std::string("\xff\xff\xff\xff", 4), -1, {}},
        FramingCase{"LengthOverLimit", LengthField(1048577) + std::string(100, ' '), -1, {}},
        FramingCase{"TextCutShort", LengthField(10) + "abcd", 0, {}},
        FramingCase{
            "LengthAtLimit", Frame(PaddedVersionRequest(kMaxRequestBytes)), 0, {kVersionReply}},
        FramingCase{"ZeroByteEndsText",
                    Frame(std::string(kVersion) + std::string("\0garbage", 8)),
                    0,
                    {kVersionReply}}),
    [](const auto& info) { return info.param.name; });

TEST(Framing, ExecutableChannelCarriesLineEndAndEndOfFileBytes) {
    // Length fields 0A 0D 00 00 and 1A 0A 00 00: a channel in text mode would change them.
    const ProcessResult result = RunHost(
        Frame(PaddedVersionRequest(0x0D0A)) + Frame(PaddedVersionRequest(0x0A1A)), NativeMode());
    EXPECT_EQ(Unframe(result.out), (std::vector<std::string>{kVersionReply, kVersionReply}));
    EXPECT_EQ(result.status, 0);
}

TEST(Framing, PausesAtEndOfInputBeforeExiting) {
    const ProcessResult result = RunHost(Frame(kVersion), NativeMode());
    EXPECT_EQ(result.status, 0);
    EXPECT_GE(result.elapsed.count(), 100);
}

TEST(Framing, NothingButRepliesReachesStandardOutput) {
    // The component search fails with a library that cannot load: no loader message may leak.
    TempDir dir;
    WriteFile(dir.File("cbbabf03-d183-11d2-819c-00001c011f1d.so"), "not a library");
    ProcessOptions options = NativeMode();
    options.environment["TORVELHOST_COMPONENT_PATH"] = dir.path();
    const ProcessResult result = RunHost(Frame(R"({"reqVersion":{"generation":1}})"), options);
    const auto replies = Unframe(result.out);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(
        replies[0],
        R"({"generation":1,"err_code":2,"err_msg":"The specified module could not be found.\r\n"})");
}

TEST(Framing, ReaderGoneDoesNotKillTheHost) {
    // Writes fail once the browser closed its end; the host reads on until the input ends.
    ProcessOptions options = NativeMode();
    options.close_output = true;
    std::string input;
    for (int i = 0; i < 50; ++i)
        input += Frame(kVersion);
    const ProcessResult result = RunHost(input, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
}

TEST(Framing, SecondInstanceRunsLikeTheFirst) {
    ProcessOptions options = NativeMode();
    options.close_input = false;
    options.timeout = std::chrono::milliseconds(400);
    // The first instance stays alive (input open) while the second runs to completion.
    std::thread first([&] { RunHost(Frame(kVersion), options); });
    const ProcessResult second = RunHost(Frame(kVersion), NativeMode());
    first.join();
    EXPECT_EQ(Unframe(second.out), std::vector<std::string>{kVersionReply});
    EXPECT_EQ(second.status, 0);
}

}  // namespace
}  // namespace torvel::test
