// Request routing through the real executable: which request answers, and the fixed replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "protocol/reply_texts.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

// Joins a table of raw request texts into one framed input, runs the host on it and compares the
// unframed replies by position with the texts beside them. The expected replies are an empty
// object, the native version or the parse error, so no row needs the signer component. Row names
// serve only to label a failure.
struct RouteCase {
    const char* name;
    // A std::string, since two rows contain a zero byte that would end a C string early.
    std::string request;
    std::string reply;
};

// Every request runs in one host process, in order, so the table also shows that the host
// keeps serving after each kind of input.
TEST(Routing, AnswersEveryRequestInOrder) {
    // Generation 0 is the answer whenever the generation is absent or not an integer.
    const std::string version = NativeVersionReply(0);
    // 2147483648 is one above the largest 32-bit integer and wraps to INT32_MIN. A zero byte ends
    // the text: after the object the rest is ignored, but inside a string it leaves the JSON
    // unfinished.
    const RouteCase cases[] = {
        {"EmptyObject", "{}", "{}"},
        {"Array", "[]", "{}"},
        {"BareNumber", "42", "{}"},
        {"WrongCase", R"({"ReqVersion":{}})", "{}"},
        {"AddrefWithNull", R"({"reqAddref":null})", "{}"},
        {"AddrefBeatsVersion", R"({"reqAddref":{},"reqVersion":{}})", "{}"},
        {"NativeVersionBeatsVersion", R"({"reqVersion":{},"reqNativeVersion":{}})", version},
        {"FirstDuplicateWins", R"({"reqNativeVersion":{},"reqNativeVersion":{"generation":5}})",
         version},
        {"NegativeGeneration", R"({"reqNativeVersion":{"generation":-3}})", NativeVersionReply(-3)},
        {"GenerationWraps", R"({"reqNativeVersion":{"generation":2147483648}})",
         NativeVersionReply(INT32_MIN)},
        {"GenerationNotInteger", R"({"reqNativeVersion":{"generation":"7"}})", version},
        {"GenerationFraction", R"({"reqNativeVersion":{"generation":7.5}})", version},
        {"RequestValueNotObject", R"({"reqNativeVersion":3})", version},
        {"TrailingText", R"({"reqNativeVersion":{}} x)", kParseErrorReply},
        {"TrailingWhitespace", "{\"reqNativeVersion\":{}}  \r\n\t", version},
        {"ZeroByteAfterObject", std::string(R"({"reqNativeVersion":{}})") + '\0' + "x", version},
        {"ZeroByteInsideString", std::string(R"({"reqNativeVersion":{"a":")") + '\0' + "\"}}",
         kParseErrorReply},
        {"Comment", R"({"reqNativeVersion":{}} // c)", kParseErrorReply},
        {"TrailingComma", R"({"reqNativeVersion":{},})", kParseErrorReply},
        {"SingleQuotes", R"({'reqNativeVersion':{}})", kParseErrorReply},
        {"NaN", R"({"reqNativeVersion":{"generation":NaN}})", kParseErrorReply},
        {"WhitespaceOnly", " \n", kParseErrorReply},
        {"InvalidUtf8InStringIsAccepted", "{\"reqNativeVersion\":{\"x\":\"\xff\xfe\"}}", version},
        {"DeepNesting", std::string(200000, '[') + std::string(200000, ']'), "{}"},
        {"UnclosedDeepNesting", std::string(500000, '['), kParseErrorReply},
    };
    std::string input;
    for (const auto& c : cases)
        input += Frame(c.request);
    const ProcessResult result = RunHost(input, {.arguments = {"native"}});
    const auto replies = Unframe(result.out);
    // Must stop the test on a mismatch, because the loop uses the reply's index to read the table.
    ASSERT_EQ(replies.size(), std::size(cases));
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i], cases[i].reply) << cases[i].name;
    }
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace torvel::test
