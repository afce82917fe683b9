// The script grammar of the fault component: which calls a rule selects and what it does.
#include <gtest/gtest.h>

#include "tests/fault_component/script.h"
#include "tests/support/base64.h"

namespace torvel::fault {
namespace {

using test::DecodeBase64;
using test::EncodeBase64;

struct Selection {
    const char* rule;
    std::vector<int> failing_calls;
};

class Selectors : public ::testing::TestWithParam<Selection> {};

TEST_P(Selectors, PickTheirCalls) {
    const Script script = Script::Parse(std::string(GetParam().rule) + " fail E_FAIL\n");
    ASSERT_TRUE(script.problems().empty());
    std::vector<int> failing;
    for (int call = 1; call <= 6; ++call) {
        if (script.For("DecodeText", call).status)
            failing.push_back(call);
        EXPECT_FALSE(script.For("EncodeBytes", call).status);
    }
    EXPECT_EQ(failing, GetParam().failing_calls);
}

INSTANTIATE_TEST_SUITE_P(Table, Selectors,
                         ::testing::Values(Selection{"DecodeText", {1, 2, 3, 4, 5, 6}},
                                           Selection{"DecodeText#2", {2}},
                                           Selection{"DecodeText#4+", {4, 5, 6}},
                                           Selection{"DecodeText#2-3", {2, 3}}));

TEST(Script, ActionsCarryTheirValues) {
    const Script script = Script::Parse(
        "# comment\n"
        "\n"
        "GetVersion#1 fail 0x8000FFFF\r\n"
        "GetVersion#1 error 7 not reached\n"
        "GetVersion#2 error 9 Zo\xc3\xab \\uD800\\\\n\n"
        "GetVersion#2 return text a\\tb\n"
        "QueryLastError error-null 3\n"
        "DecodeText return hex 00 ff 10\n"
        "SignDigest return longs -1 2\n"
        "VerifySignature return number -4\n");
    ASSERT_TRUE(script.problems().empty());

    const Plan first = script.For("GetVersion", 1);
    EXPECT_EQ(first.status, E_UNEXPECTED);

    const Plan second = script.For("GetVersion", 2);
    EXPECT_FALSE(second.status);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->number, 9);
    EXPECT_EQ(second.error->message, std::u16string(u"Zo\u00EB ") + char16_t{0xD800} + u"\\n");
    ASSERT_TRUE(second.value);
    EXPECT_EQ(second.value->text, u"a\tb");

    const Plan query = script.For("QueryLastError", 5);
    ASSERT_TRUE(query.error);
    EXPECT_FALSE(query.error->message);
    EXPECT_EQ(script.For("DecodeText", 1).value->bytes, (std::vector<std::uint8_t>{0, 0xff, 0x10}));
    EXPECT_EQ(script.For("SignDigest", 1).value->longs, (std::vector<LONG>{-1, 2}));
    EXPECT_EQ(script.For("VerifySignature", 1).value->number, -4);
}

TEST(Script, MalformedLinesAreReportedNotApplied) {
    const Script script = Script::Parse(
        "DecodeTxt fail E_FAIL\n"
        "DecodeText#0 fail E_FAIL\n"
        "DecodeText#3-2 fail E_FAIL\n"
        "DecodeText fail 0\n"
        "DecodeText fail E_WHATEVER\n"
        "DecodeText error x message\n"
        "DecodeText return hex abc\n"
        "DecodeText return text \\q\n"
        "DecodeText return text \\u12\n"
        "DecodeText explode\n");
    EXPECT_EQ(script.problems().size(), 10u);
    EXPECT_EQ(script.problems().front(), "line 1: DecodeTxt fail E_FAIL");
    const Plan plan = script.For("DecodeText", 3);
    EXPECT_FALSE(plan.status || plan.error || plan.value);
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotCanonical) {
    for (std::size_t n = 0; n < 8; ++n) {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(0xF7 * (i + 1));
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << n;
    }
    EXPECT_EQ(EncodeBase64(std::vector<std::uint8_t>{'f', 'o', 'o', 'b'}), u"Zm9vYg==");
    for (const char16_t* bad : {u"Zm9", u"Zm9vY===", u"Zm=v", u"Zm9vYh==", u"Zm9v\u00e9g==",
                                u"Zm9v Yg==", u"====", u"Zg=a"}) {
        EXPECT_FALSE(DecodeBase64(bad))
            << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
}

}  // namespace
}  // namespace torvel::fault
