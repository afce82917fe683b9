// The shared UTF-16 to UTF-8 conversion: every length of sequence, and unpaired surrogates.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace torvel {
namespace {

TEST(Utf16ToUtf8, Table) {
    const struct {
        std::u16string wide;
        std::string utf8;
        bool unpaired;
    } cases[] = {
        {u"", "", false},
        {u"A\u007F", "A\x7F", false},
        {u"\u0080\u07FF", "\xC2\x80\xDF\xBF", false},
        {u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF", false},
        {u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80", false},
        {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", false},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", false},
        {u"a\xD83D", "a\xEF\xBF\xBD", true},
        {u"\xDE00z", "\xEF\xBF\xBDz", true},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", true},
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80", true},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8) << ::testing::PrintToString(c.wide);
        EXPECT_EQ(HasUnpairedSurrogate(c.wide), c.unpaired) << ::testing::PrintToString(c.wide);
    }
}

TEST(Utf16ToUtf8, StopsWhenTheSinkRefuses) {
    std::string out;
    const bool done = ForEachUtf8Byte(u"ab\u00E9", [&out](char c) {
        if (out.size() == 3)
            return false;
        out.push_back(c);
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(out, "ab\xC3");
}

}  // namespace
}  // namespace torvel
