// Whole sessions through the executable: every request kind with its reply, and the error
// replies that the component's answers lead to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/process/fault_host.h"

namespace torvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The fault component's first and second challenge: the bytes 32..63, then 64..95.
constexpr char kFirstChallenge[] = "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=";
constexpr char kSecondChallenge[] = "QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8=";
// 32 bytes 0..31, as a caller's SHA-256 digest.
constexpr char kDigest[] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// The table rows open the gate with this request and the next one. Their generations, 90 and 91,
// come back in the replies, which tells them apart from the requests a row adds itself.
constexpr char kGetChallenge[] = R"({"reqGetChallenge":{"generation":90}})";
// The answer decodes to four bytes, seen in the call log as signature=bytes:4. Whether it counts
// as right is decided by the number VerifySignature returns, which a script can change.
constexpr char kVerify[] =
    R"({"reqVerifyChallenge":{"generation":91,"encryptedChallenge":"c2lnbg=="}})";
// Holds the component's first challenge, so it matches only the first reqGetChallenge of a run; a
// second one would be answered with kSecondChallenge.
constexpr char kChallengeReply[] =
    R"({"replGetChallenge":{"generation":90,"challenge":"ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8="}})";
constexpr char kVerifyReply[] = R"({"replVerifyChallenge":{"generation":91}})";

// `expected` appears in `lines` in this order, other lines between allowed.
::testing::AssertionResult ContainsInOrder(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& expected) {
    // The search position only moves forward through the lines, and that is what enforces the
    // order. Taking the earliest match for each expected line is enough, since it leaves the most
    // lines for those that follow.
    auto at = lines.begin();
    for (const auto& line : expected) {
        at = std::find(at, lines.end(), line);
        // Reports the first expected line that could not be placed. That line may still occur
        // earlier in the log, before the previous match.
        if (at == lines.end())
            return ::testing::AssertionFailure() << "missing in order: " << line;
        // Steps past the match so that a line expected twice must occur twice, such as
        // CreateDigest kind=16 data=bytes:32, once for the challenge and once for the signature.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// One run takes the gate through closed, open and closed again. Verification at generation 5 opens
// it for reqConfig, reqLogin, reqGetCert and reqSign; the new challenge at generation 17 closes
// it, so signing and reading the certificate fail at 18 and 19.
TEST(Session, EveryRequestKindAnswersWithItsReply) {
    FaultHost host;
    // The order matters, because each request relies on the state left by those before it. The two
    // appends put the bytes 1 to 6 in the buffer, and the reads that follow depend on exactly that
    // content.
    const HostRun run = host.Run({
        R"({"reqVersion":{"generation":1}})",
        R"({"reqConfig":{"generation":2}})",
        R"({"reqGetChallenge":{"generation":3}})",
        R"({"reqLogin":{"generation":4,"pin":"1234"}})",
        R"({"reqVerifyChallenge":{"generation":5,"encryptedChallenge":"c2lnbg=="}})",
        R"({"reqConfig":{"generation":6}})",
        R"({"reqLogin":{"generation":7,"pin":"1234"}})",
        R"({"reqGetCert":{"generation":8}})",
        R"({"reqSign":{"generation":9,"digest":")" + std::string(kDigest) +
            R"(","filename":"a \"b\"\\c\t.pdf"}})",
        R"({"reqClearBuffer":{"generation":10}})",
        R"({"reqAppendBuffer":{"generation":11,"data":"AQID"}})",
        R"({"reqAppendBuffer":{"generation":12,"data":"BAUG"}})",
        R"({"reqBufferSize":{"generation":13}})",
        R"({"reqReadBuffer":{"generation":14,"offset":1,"size":4}})",
        R"({"reqReadBuffer":{"generation":15,"offset":6,"size":1}})",
        R"({"reqSign":{}})",
        R"({"reqGetChallenge":{"generation":17}})",
        R"({"reqSign":{"generation":18,"digest":"AAAA"}})",
        R"({"reqGetCert":{"generation":19}})",
    });
    EXPECT_TRUE(CleanRun(run, host));
    // Size 4 from offset 1 gives the bytes 2, 3, 4, 5, which is AgMEBQ== in base64. Offset 6
    // equals the buffer's size and is already invalid, even for one byte. The empty reqSign still
    // answers, with generation 0 and an empty file name. Generation 4 shows that fetching a
    // challenge is not enough: until it is verified, the reply is the same code 5 as with no
    // challenge.
    EXPECT_THAT(
        run.replies,
        ElementsAre(
            R"({"replVersion":{"generation":1,"version":"7.1.0.3"}})",
            ErrorReply(2, 5, "reqGetChallenge was not called"),
            R"({"replGetChallenge":{"generation":3,"challenge":")" + std::string(kFirstChallenge) +
                R"("}})",
            ErrorReply(4, 5, "reqGetChallenge was not called"),
            R"({"replVerifyChallenge":{"generation":5}})", R"({"replConfig":{"generation":6}})",
            R"({"replLogin":{"generation":7}})",
            R"({"replGetCert":{"generation":8,"name":"Zoë Test","data":"ZmF1bHQgY2VydGlmaWNhdGU="}})",
            R"({"replSign":{"generation":9,"filename":"a \"b\"\\c\t.pdf","signature":"ZmF1bHQgc2lnbmF0dXJl"}})",
            R"({"replClearBuffer":{"generation":10}})", R"({"replAppendBuffer":{"generation":11}})",
            R"({"replAppendBuffer":{"generation":12}})",
            R"({"replBufferSize":{"generation":13,"size":6}})",
            R"({"replReadBuffer":{"generation":14,"data":"AgMEBQ=="}})",
            ErrorReply(15, 9, "Invalid offset"),
            R"({"replSign":{"generation":0,"filename":"","signature":"ZmF1bHQgc2lnbmF0dXJl"}})",
            R"({"replGetChallenge":{"generation":17,"challenge":")" +
                std::string(kSecondChallenge) + R"("}})",
            ErrorReply(18, 5, "reqGetChallenge was not called"),
            ErrorReply(19, 5, "reqGetChallenge was not called")));

    // What the component handed out comes back to it: the challenge, the handles, the bytes.
    EXPECT_TRUE(ContainsInOrder(
        host.Log(), {
                        "1 DecodeText text=\"" + std::string(kFirstChallenge) + "\"",
                        "1 CreateDigest kind=16 data=bytes:32",
                        "1 LoadCertificate data=bytes:937",
                        "1 DecodeText text=\"c2lnbg==\"",
                        "1 VerifySignature certificate=301 digest=401 signature=bytes:4",
                        "1 ReleaseDigest digest=401",
                        "1 LoginWithPin pin=<4 chars> flags=10",
                        "1 GetCertificateData certificate=101 data=bytes:0",
                        "1 EncodeBytes data=bytes:17",
                        "1 OpenCertificate certificate=101",
                        "1 GetCertificateName info=201 form=4 flags=1",
                        "1 CloseCertificate info=201",
                        "1 DecodeText text=\"" + std::string(kDigest) + "\"",
                        "1 CreateDigest kind=16 data=bytes:32",
                        "1 SignDigest digest=402 certificate=101 signature=bytes:0",
                        "1 ReleaseDigest digest=402",
                        "1 EncodeBytes data=bytes:15",
                        "1 EncodeBytes data=bytes:4",
                    }));
}

// One row of the error table: what the component is told to do, what the host is sent, and what it
// must answer. All requests of a row go to one host process, so later ones see the state left by
// earlier ones.
struct ErrorCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // One instruction on each line, beginning with the component method it changes. A suffix such
    // as #2 picks the second call of that method and leaves the others alone.
    const char* script;
    std::vector<std::string> requests;
    // Matched by position and count, so each request needs its reply here, including those that
    // only prepare the state.
    std::vector<std::string> replies;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ErrorCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorReplies : public ::testing::TestWithParam<ErrorCase> {};

// Each row gets a FaultHost of its own, so call numbers and the challenge sequence start afresh.
TEST_P(ErrorReplies, CarryTheCodeAndMessage) {
    const ErrorCase& c = GetParam();
    FaultHost host;
    // The script has to be written before the run, because a row may already change the creation
    // of the component.
    host.SetScript(c.script);
    const HostRun run = host.Run(c.requests);
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies, ElementsAreArray(c.replies));
}

// A component error in LoginWithPin gives code 7, but a failing call there, or an error after
// SetMode, gives code 2. A wrong answer after a good one leaves the gate open. In the byte array
// row, appends 2 to 4 decode to a number, an array of longs and null; each is refused, and reading
// 10 bytes returns just the first three, AQID, so a size past the end is cut short.
// CreateInstance#1 fails only the first creation, so the second request succeeds.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReplies,
    ::testing::Values(
        ErrorCase{"WrongAnswerIsCode6AndLeavesTheGateClosed",
                  "VerifySignature return number 1\n",
                  {kGetChallenge, kVerify, R"({"reqConfig":{"generation":3}})"},
                  {kChallengeReply, ErrorReply(91, 6, "Error verifying challenge"),
                   ErrorReply(3, 5, "reqGetChallenge was not called")}},
        ErrorCase{"WrongAnswerAfterVerificationKeepsItVerified",
                  "VerifySignature#2 return number 7\n",
                  {kGetChallenge, kVerify, kVerify, R"({"reqConfig":{"generation":3}})"},
                  {kChallengeReply, kVerifyReply, ErrorReply(91, 6, "Error verifying challenge"),
                   R"({"replConfig":{"generation":3}})"}},
        ErrorCase{"VerifyBeforeAnyChallengeIsCode5",
                  "",
                  {kVerify},
                  {ErrorReply(91, 5, "reqGetChallenge was not called")}},
        ErrorCase{"RejectedPinIsCode7WithTheComponentsMessage",
                  "LoginWithPin error 160 Wrong PIN, 2 tries left\n",
                  {kGetChallenge, kVerify, R"({"reqLogin":{"generation":4,"pin":"0000"}})"},
                  {kChallengeReply, kVerifyReply, ErrorReply(4, 7, "Wrong PIN, 2 tries left")}},
        ErrorCase{"FailingLoginCallIsCode2",
                  "LoginWithPin fail E_FAIL\n",
                  {kGetChallenge, kVerify, R"({"reqLogin":{"generation":4,"pin":"0000"}})"},
                  {kChallengeReply, kVerifyReply, ErrorReply(4, 2, "COM call failed")}},
        ErrorCase{"ErrorAfterSetModeInLoginIsCode2",
                  "SetMode#1 error 3 Token removed\n",
                  {kGetChallenge, kVerify, R"({"reqLogin":{"generation":4,"pin":"0000"}})"},
                  {kChallengeReply, kVerifyReply, ErrorReply(4, 2, "Token removed")}},
        ErrorCase{"OwnErrorNumberStillGivesCode2",
                  "GetVersion error 12345 Busy\n",
                  {R"({"reqVersion":{"generation":-5}})"},
                  {ErrorReply(-5, 2, "Busy")}},
        ErrorCase{"NullMessageGivesAnEmptyMessage",
                  "GetVersion error-null 9\n",
                  {R"({"reqVersion":{"generation":1}})"},
                  {ErrorReply(1, 2, "")}},
        ErrorCase{"FailedCertificateNameGivesNoPartialCertificate",
                  "GetCertificateName error 4 No name\n",
                  {kGetChallenge, kVerify, R"({"reqGetCert":{"generation":5}})"},
                  {kChallengeReply, kVerifyReply, ErrorReply(5, 2, "No name")}},
        ErrorCase{"NonAsciiVersionTextPassesThroughTheCodePage",
                  "GetVersion return text 7.1 \\u00DCbung \\uD83D\\uDE00\n",
                  {R"({"reqVersion":{"generation":1}})"},
                  {R"({"replVersion":{"generation":1,"version":"7.1 Übung 😀"}})"}},
        ErrorCase{"NullTextsCountAsEmpty",
                  "GetVersion return null\nEncodeBytes return null\n",
                  {R"({"reqVersion":{}})", R"({"reqAppendBuffer":{"data":"AQID"}})",
                   R"({"reqReadBuffer":{"size":3}})"},
                  {R"({"replVersion":{"generation":0,"version":""}})",
                   R"({"replAppendBuffer":{"generation":0}})",
                   R"({"replReadBuffer":{"generation":0,"data":""}})"}},
        ErrorCase{
            "InvalidBase64LeavesTheBufferUnchanged",
            "",
            {R"({"reqAppendBuffer":{"data":"AQID"}})",
             R"({"reqAppendBuffer":{"generation":2,"data":"AQI"}})", R"({"reqBufferSize":{}})"},
            {R"({"replAppendBuffer":{"generation":0}})", ErrorReply(2, 2, "Invalid base64 text"),
             R"({"replBufferSize":{"generation":0,"size":3}})"}},
        ErrorCase{"DecodedValueThatIsNoByteArrayLeavesTheBufferUnchanged",
                  "DecodeText#2 return long 5\nDecodeText#3 return longs 1 2\n"
                  "DecodeText#4 return null\n",
                  {R"({"reqAppendBuffer":{"data":"AQID"}})",
                   R"({"reqAppendBuffer":{"generation":2,"data":"AQID"}})",
                   R"({"reqAppendBuffer":{"generation":3,"data":"AQID"}})",
                   R"({"reqAppendBuffer":{"generation":4,"data":"AQID"}})",
                   R"({"reqReadBuffer":{"size":10}})"},
                  {R"({"replAppendBuffer":{"generation":0}})", ErrorReply(2, 2, "COM call failed"),
                   ErrorReply(3, 2, "COM call failed"), ErrorReply(4, 2, "COM call failed"),
                   R"({"replReadBuffer":{"generation":0,"data":"AQID"}})"}},
        ErrorCase{"AppendWithoutDataAppendsWhatTheComponentDecodesFromEmptyText",
                  "",
                  {R"({"reqAppendBuffer":{}})", R"({"reqBufferSize":{}})"},
                  {R"({"replAppendBuffer":{"generation":0}})",
                   R"({"replBufferSize":{"generation":0,"size":0}})"}},
        ErrorCase{"CreationFailureOfTheClassObjectGivesTheSystemText",
                  "CreateInstance#1 fail E_OUTOFMEMORY\n",
                  {R"({"reqVersion":{"generation":1}})", R"({"reqVersion":{"generation":2}})"},
                  {ErrorReply(1, 2,
                              SystemText(0x8007000E,
                                         "Not enough memory resources are available to "
                                         "complete this operation.\r\n")),
                   R"({"replVersion":{"generation":2,"version":"7.1.0.3"}})"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The length before a frame must count UTF-8 bytes. For pure ASCII text a count of characters
// would give the same number, so this message mixes characters of two, three and four bytes.
TEST(Session, NonAsciiErrorTextArrivesAsUtf8AndTheFrameCountsBytes) {
    FaultHost host;
    // The lone surrogate arrives as U+FFFD.
    host.SetScript("GetVersion error 1 Schl\\u00FCssel fehlt \\uD800\\u20AC \\uD83D\\uDE00\n");
    const HostRun run = host.Run({R"({"reqVersion":{"generation":1}})"});
    EXPECT_TRUE(CleanRun(run, host));
    const std::string expected = ErrorReply(1, 2, "Schlüssel fehlt \uFFFD€ 😀");
    // An assertion and not an expectation, because the code below reads the length from the front
    // of the output and needs a frame to be there.
    ASSERT_THAT(run.replies, ElementsAre(expected));
    std::uint32_t length = 0;
    // The frame starts with a 32-bit length in the machine's byte order. It is copied out with
    // memcpy because the output buffer need not be aligned for an integer.
    std::memcpy(&length, run.process.out.data(), sizeof length);
    EXPECT_EQ(length, expected.size());
    // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts each character
    // once, at its first byte.
    const auto characters = std::count_if(expected.begin(), expected.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    // The extra bytes beyond one for each character: 1 for ü, 2 for U+FFFD, 2 for the euro sign
    // and 3 for the emoji. The frame is therefore 8 longer than the number of characters, and this
    // check fails if the expected text itself lost its non-ASCII characters.
    EXPECT_EQ(length, characters + 1 + 2 + 2 + 3);
}

}  // namespace
}  // namespace torvel::test
