// Hostile and malformed requests through the executable: each gets its defined reply and the
// host goes on serving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/process/fault_host.h"

namespace torvel::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sent last in each BadInputs case. The reply echoes generation 99, which no bad request here
// uses, so it can't be mistaken for a late reply to one of them.
constexpr char kNext[] = R"({"reqNativeVersion":{"generation":99}})";
const std::string kNextReply = NativeVersionReply(99);
// Compared as exact text, so its spaces count. Unlike the text from ErrorReply, it carries no
// generation.
constexpr char kParseError[] = R"({"err_code": 1, "err_msg": "Error parsing JSON" })";

// The state the host is brought into before the bad request: nothing done, the challenge answered,
// or the bytes 01 02 03 04 in the buffer.
enum class Preamble { None, Verified, Buffered };

// Deeply nested text, made only when its test runs: `depth` times `open`, then `inner`, then
// `depth` times `close`.
struct Nesting {
    // Zero means no nesting, and RequestOf then sends the request as written.
    std::size_t depth = 0;
    const char* open = "";
    const char* inner = "";
    const char* close = "";
};

// One row of the BadInputs suites. The members from `logged` on may be left out of a row: an empty
// `logged` checks nothing, and a default Nesting leaves the request alone.
struct BadInput {
    // Also the test's name in GoogleTest, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    std::string name;
    Preamble preamble;
    // With a nesting, its text replaces the "@" in the request.
    std::string request;
    // The exact text expected for the bad request alone; the preamble's replies are not compared.
    std::string reply;
    // A line the call log must hold; with `untouched`, the log must stay empty instead.
    std::string logged;
    // Only usable with Preamble::None, because the requests of the other preambles reach the
    // component and leave lines in the log.
    bool untouched = false;
    Nesting nesting;
};

// Depth 2 with "[", "0" and "]" gives "[[0]]".
std::string Nested(const Nesting& n) {
    std::string text;
    for (std::size_t i = 0; i < n.depth; ++i)
        text += n.open;
    text += n.inner;
    for (std::size_t i = 0; i < n.depth; ++i)
        text += n.close;
    return text;
}

// With a nesting, the request must contain an "@": without one, find() returns npos and replace()
// throws. Only the first "@" is replaced.
std::string RequestOf(const BadInput& c) {
    if (c.nesting.depth == 0)
        return c.request;
    std::string request = c.request;
    return request.replace(request.find('@'), 1, Nested(c.nesting));
}

// GoogleTest finds this overload by argument lookup and prints the name where it would otherwise
// dump the object's bytes.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> PreambleRequests(Preamble preamble) {
    switch (preamble) {
        case Preamble::None:
            return {};
        case Preamble::Verified:
            // The challenge has to be requested before it is answered, so the order of these two
            // matters.
            return {R"({"reqGetChallenge":{}})",
                    R"({"reqVerifyChallenge":{"encryptedChallenge":"c2lnbg=="}})"};
        case Preamble::Buffered:
            return {R"({"reqAppendBuffer":{"data":"AQIDBA=="}})"};
    }
    // Reached only for a value outside the enumerators; it keeps every path returning a list.
    return {};
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// The preamble, the bad request and kNext go to one host process in one run. A host that died or
// lost its place in the input after the bad request would therefore miss the last reply or fail
// CleanRun.
TEST_P(BadInputs, GetTheirReplyAndTheHostServesOn) {
    const BadInput& c = GetParam();
    FaultHost host;
    std::vector<std::string> requests = PreambleRequests(c.preamble);
    // Taken before the bad request is added, so it equals the length of the preamble and is the
    // position of the reply under test: 2 for Verified, 1 for Buffered, 0 for None.
    const std::size_t index = requests.size();
    requests.push_back(RequestOf(c));
    requests.push_back(kNext);
    const HostRun run = host.Run(requests);
    EXPECT_TRUE(CleanRun(run, host));
    // An ASSERT, because the next lines index into the replies and would read past the end if one
    // were missing.
    ASSERT_EQ(run.replies.size(), requests.size());
    EXPECT_EQ(run.replies[index], c.reply);
    EXPECT_EQ(run.replies.back(), kNextReply);
    // The log covers the whole run, so this also requires that kNext makes no call on the
    // component.
    if (c.untouched) {
        EXPECT_THAT(host.Log(), ElementsAre());
    }
    // Contains compares whole lines, including the leading instance number. A row should name a
    // line that its preamble does not produce, or the check would pass without the bad request.
    if (!c.logged.empty()) {
        EXPECT_THAT(host.Log(), Contains(c.logged));
    }
}

// Every string or integer member given a value of another JSON type: refused before the
// component is touched, with the request's generation.
std::vector<BadInput> WrongTypes() {
    struct Member {
        const char* request;
        const char* member;
        // Raw JSON put into the request as it stands, so a string value brings its own quotes.
        std::vector<const char*> values;
    };
    // No preamble comes before these requests, so the type error is expected even with no
    // challenge answered and nothing buffered. 1e2 and -0.0 are whole in value but still refused:
    // an offset or size must also be written as an integer.
    const Member members[] = {
        {"reqVerifyChallenge", "encryptedChallenge", {"5", "null", "{}", "[\"c2lnbg==\"]", "true"}},
        {"reqLogin", "pin", {"1234", "null", "[\"1234\"]", "false", "{\"pin\":\"1\"}"}},
        {"reqSign", "digest", {"1", "null", "[]"}},
        {"reqSign", "filename", {"2", "null", "{}"}},
        {"reqAppendBuffer", "data", {"1", "null", "{}", "[\"AQID\"]"}},
        {"reqReadBuffer", "offset", {"\"1\"", "1.5", "1e2", "null", "true", "[]"}},
        {"reqReadBuffer", "size", {"\"2\"", "2.5", "-0.0", "null", "{}"}},
    };
    std::vector<BadInput> cases;
    for (const Member& m : members) {
        for (std::size_t i = 0; i < m.values.size(); ++i) {
            // The index keeps the names unique. The first "pin" value gives the name
            // reqLogin_pin_0 and the request {"reqLogin":{"generation":7,"pin":1234}}.
            cases.push_back({std::string(m.request) + "_" + m.member + "_" + std::to_string(i),
                             Preamble::None,
                             std::string("{\"") + m.request + "\":{\"generation\":7,\"" + m.member +
                                 "\":" + m.values[i] + "}}",
                             ErrorReply(7, 3, "Error parsing JSON"), "", true});
        }
    }
    return cases;
}

// ValuesIn copies the generated rows, so the temporary vector may go away afterwards.
INSTANTIATE_TEST_SUITE_P(WrongType, BadInputs, ::testing::ValuesIn(WrongTypes()),
                         [](const auto& info) { return info.param.name; });

// Many values are picked so that a wrong rule gives a different reply. 18446744073709551623 is
// 2^64 + 7 and gives 7, while clamping would give another number. 1e30 modulo 2^32 would be
// 1073741824, so the 0 shows that an exponent makes it a non-integer. Offset 4294967296 would wrap
// to 0 and read two bytes, and size 4294967299 would wrap to 3; both must be refused. Size -1
// reads nothing, yet 4294967295 is an error. With four bytes buffered, offset 1 and size
// 2147483647 give the remaining 02 03 04, which is "AgME".
INSTANTIATE_TEST_SUITE_P(
    Numbers, BadInputs,
    ::testing::Values(
        // Generations are taken modulo 2^32; a number that is not an integer counts as 0.
        BadInput{"GenerationAllOnes", Preamble::None,
                 R"({"reqNativeVersion":{"generation":4294967295}})", NativeVersionReply(-1)},
        BadInput{"GenerationPastInt32", Preamble::None,
                 R"({"reqNativeVersion":{"generation":2147483648}})",
                 NativeVersionReply(INT32_MIN)},
        BadInput{"GenerationBelowInt32", Preamble::None,
                 R"({"reqNativeVersion":{"generation":-2147483649}})",
                 NativeVersionReply(2147483647)},
        BadInput{"GenerationUint64Max", Preamble::None,
                 R"({"reqNativeVersion":{"generation":18446744073709551615}})",
                 NativeVersionReply(-1)},
        BadInput{"GenerationInt64Min", Preamble::None,
                 R"({"reqNativeVersion":{"generation":-9223372036854775808}})",
                 NativeVersionReply(0)},
        // Integers beyond 64 bits follow the same rule; a number beyond a double's range is
        // refused by the JSON reader.
        BadInput{"GenerationPast64Bits", Preamble::None,
                 R"({"reqNativeVersion":{"generation":18446744073709551623}})",
                 NativeVersionReply(7)},
        BadInput{"GenerationBelow64Bits", Preamble::None,
                 R"({"reqNativeVersion":{"generation":-9223372036854775809}})",
                 NativeVersionReply(-1)},
        BadInput{"GenerationOf23Digits", Preamble::None,
                 R"({"reqNativeVersion":{"generation":99999999999999999999999}})",
                 NativeVersionReply(-159383553)},
        BadInput{"GenerationWithExponentPast64Bits", Preamble::None,
                 R"({"reqNativeVersion":{"generation":1e30}})", NativeVersionReply(0)},
        BadInput{"GenerationBeyondDoubles", Preamble::None,
                 R"({"reqNativeVersion":{"generation":1e400}})", kParseError},
        BadInput{"GenerationString", Preamble::None, R"({"reqNativeVersion":{"generation":"5"}})",
                 NativeVersionReply(0)},
        BadInput{"GenerationFraction", Preamble::None, R"({"reqBufferSize":{"generation":1.5}})",
                 R"({"replBufferSize":{"generation":0,"size":0}})"},
        BadInput{"GenerationHugeOnError", Preamble::None,
                 R"({"reqReadBuffer":{"generation":4294967294}})",
                 ErrorReply(-2, 9, "Invalid offset")},
        // Offsets and sizes are 32-bit numbers: beyond that range they are refused, not
        // wrapped into it.
        BadInput{"OffsetPast32Bits", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":4294967296,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetPast64Bits", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":18446744073709551616,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetBelow64Bits", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":-18446744073709551616,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetNegative", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":-1,"size":2}})", ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetInt32Min", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":-2147483648,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetInt32Max", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":2147483647,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"OffsetWrapsNegative", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":2147483648,"size":2}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"SizeNegativeReadsNothing", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":1,"size":-1}})",
                 R"({"replReadBuffer":{"generation":0,"data":""}})", "1 EncodeBytes data=bytes:0"},
        BadInput{"SizeInt32MinReadsNothing", Preamble::Buffered,
                 R"({"reqReadBuffer":{"size":-2147483648}})",
                 R"({"replReadBuffer":{"generation":0,"data":""}})"},
        BadInput{"SizeAllOnes", Preamble::Buffered, R"({"reqReadBuffer":{"size":4294967295}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"SizeInt32MaxIsClamped", Preamble::Buffered,
                 R"({"reqReadBuffer":{"offset":1,"size":2147483647}})",
                 R"({"replReadBuffer":{"generation":0,"data":"AgME"}})"},
        BadInput{"SizePast32Bits", Preamble::Buffered, R"({"reqReadBuffer":{"size":4294967299}})",
                 ErrorReply(0, 9, "Invalid offset")},
        BadInput{"SizeBelow32Bits", Preamble::Buffered, R"({"reqReadBuffer":{"size":-2147483649}})",
                 ErrorReply(0, 9, "Invalid offset")}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Strings, BadInputs,
    ::testing::Values(
        // Texts end at their first zero character.
        BadInput{"PinWithZero", Preamble::Verified, R"({"reqLogin":{"pin":"12\u000034"}})",
                 R"({"replLogin":{"generation":0}})", "1 LoginWithPin pin=<2 chars> flags=10"},
        BadInput{"DataWithZero", Preamble::None, R"({"reqAppendBuffer":{"data":"AQID\u0000BAUG"}})",
                 R"({"replAppendBuffer":{"generation":0}})", "1 DecodeText text=\"AQID\""},
        BadInput{
            "DigestWithZero", Preamble::Verified,
            R"({"reqSign":{"digest":"AAAA\u0000BBBB","filename":"x"}})",
            R"({"replSign":{"generation":0,"filename":"x","signature":"ZmF1bHQgc2lnbmF0dXJl"}})",
            "1 DecodeText text=\"AAAA\""},
        BadInput{"AnswerWithZero", Preamble::Verified,
                 R"({"reqVerifyChallenge":{"encryptedChallenge":"c2ln\u0000bg=="}})",
                 R"({"replVerifyChallenge":{"generation":0}})", "1 DecodeText text=\"c2ln\""},
        BadInput{
            "FilenameWithZero", Preamble::Verified,
            R"({"reqSign":{"digest":"AAAA","filename":"a\u0000b"}})",
            R"({"replSign":{"generation":0,"filename":"a","signature":"ZmF1bHQgc2lnbmF0dXJl"}})"},
        BadInput{"RequestNameWithZero", Preamble::None, R"({"reqVersion\u0000":{}})", "{}", "",
                 true},
        BadInput{"ZeroByteEndsTheText", Preamble::None,
                 std::string(R"({"reqNativeVersion":{"generation":3}})") + '\0' + "garbage",
                 NativeVersionReply(3)},
        // Bytes that are not UTF-8 pass through untouched where the host only copies them, and
        // become replacement characters where they are widened for the component.
        BadInput{"FilenameInvalidUtf8", Preamble::Verified,
                 "{\"reqSign\":{\"digest\":\"AAAA\",\"filename\":\"\xff\xfe\x80z\"}}",
                 "{\"replSign\":{\"generation\":0,\"filename\":\"\xff\xfe\x80z\",\"signature\":"
                 "\"ZmF1bHQgc2lnbmF0dXJl\"}}"},
        BadInput{"DataInvalidUtf8", Preamble::None, "{\"reqAppendBuffer\":{\"data\":\"AQ\xffID\"}}",
                 ErrorReply(0, 2, "Invalid base64 text"), "1 DecodeText text=\"AQ\xef\xbf\xbdID\""},
        BadInput{"PinInvalidUtf8", Preamble::Verified, "{\"reqLogin\":{\"pin\":\"\xc3\"}}",
                 R"({"replLogin":{"generation":0}})", "1 LoginWithPin pin=<1 chars> flags=10"},
        BadInput{"RequestNameInvalidUtf8", Preamble::None, "{\"req\xffVersion\":{}}", "{}", "",
                 true},
        BadInput{"UnescapedControlCharacter", Preamble::None, "{\"reqLogin\":{\"pin\":\"1\t2\"}}",
                 kParseError, "", true}),
    [](const auto& info) { return info.param.name; });

// Handling that recursed once per level could run out of stack at these depths, and CleanRun would
// then see the exit status. The depths keep each request under 1048576 bytes: 500000 pairs of
// brackets take 1000000, and 150000 objects at six characters a level take 900000. A nested value
// follows the same rules as a flat one: in an unknown member it is ignored, as a generation it
// counts as 0, and as a pin it is refused with the request's generation.
INSTANTIATE_TEST_SUITE_P(
    Nesting, BadInputs,
    ::testing::Values(
        BadInput{"HalfAMillionArraysInARequest",
                 Preamble::None,
                 R"({"reqVersion":{"generation":1,"x":@}})",
                 R"({"replVersion":{"generation":1,"version":"7.1.0.3"}})",
                 "",
                 false,
                 {500000, "[", "", "]"}},
        BadInput{"HalfAMillionArraysAlone",
                 Preamble::None,
                 "@",
                 "{}",
                 "",
                 true,
                 {500000, "[", "0", "]"}},
        BadInput{
            "UnclosedArrays", Preamble::None, "@", kParseError, "", true, {500000, "[", "", ""}},
        BadInput{
            "DeepObjects", Preamble::None, "@", "{}", "", true, {150000, R"({"a":)", "1", "}"}},
        BadInput{"NestedGeneration",
                 Preamble::None,
                 R"({"reqNativeVersion":{"generation":@}})",
                 NativeVersionReply(0),
                 "",
                 false,
                 {400000, "[", "", "]"}},
        BadInput{"NestedMemberOfTheWrongType",
                 Preamble::None,
                 R"({"reqLogin":{"generation":2,"pin":@}})",
                 ErrorReply(2, 3, "Error parsing JSON"),
                 "",
                 true,
                 {400000, "[", "", "]"}}),
    [](const auto& info) { return info.param.name; });

// Encodes with the standard alphabet and padding, three bytes to four characters. The bytes 01 02
// 03 make n = 0x010203, whose six-bit groups 0, 16, 8 and 3 give "AQID". Empty input gives an
// empty string.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // How many bytes this group really has, from 1 to 3. The checks on it below keep the reads
        // inside the vector at the end. The explicit template argument is needed because 3 and the
        // size differ in type.
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t n = bytes[i] << 16;
        if (left > 1)
            n |= bytes[i + 1] << 8;
        if (left > 2)
            n |= bytes[i + 2];
        // No mask is needed here: n has at most 24 bits, so the shift leaves at most 63.
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        // A group of one byte ends in "==", one of two bytes in a single "=".
        out += left > 1 ? kAlphabet[(n >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Builds a request of exactly one mebibyte, then checks the buffered size and the last bytes, so a
// request cut short anywhere would show.
TEST(LargestRequest, OneMebibyteOfBase64IsAppendedWhole) {
    const std::string head = R"({"reqAppendBuffer":{"generation":5,"data":")";
    const std::string tail = "\"}}";
    // The room left for base64, rounded down to whole groups of four so that the data needs no
    // padding. The head takes 43 characters and the tail 3, which leaves 1048530 and rounds to
    // 1048528.
    const std::size_t room = (1048576 - head.size() - tail.size()) / 4 * 4;
    // Three bytes for each group of four characters: 786396 here, a multiple of three.
    std::vector<std::uint8_t> bytes(room / 4 * 3);
    // The pattern repeats every 251 bytes, which divides no power of two. A tail taken from a
    // place that is off by such a block size would therefore not match.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    std::string request = head + Base64(bytes) + tail;
    // Fills up what the rounding left, two characters here, with trailing spaces, which JSON
    // allows. The count is unsigned, so the request must not already be longer than the target.
    request.append(1048576 - request.size(), ' ');
    ASSERT_EQ(request.size(), 1048576u);

    FaultHost host;
    // The read starts five bytes before the end and asks for 100, so the reply must be clamped to
    // those five.
    const std::size_t last = bytes.size() - 5;
    // All four requests share one run, because each Run starts a new process and the later ones
    // must see the buffer that the first one filled.
    const HostRun run = host.Run(
        {request, R"({"reqBufferSize":{}})",
         R"({"reqReadBuffer":{"offset":)" + std::to_string(last) + R"(,"size":100}})", kNext});
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies, ElementsAre(R"({"replAppendBuffer":{"generation":5}})",
                                         R"({"replBufferSize":{"generation":0,"size":)" +
                                             std::to_string(bytes.size()) + "}}",
                                         R"({"replReadBuffer":{"generation":0,"data":")" +
                                             Base64({bytes.begin() + last, bytes.end()}) + R"("}})",
                                         kNextReply));
}

}  // namespace
}  // namespace torvel::test
