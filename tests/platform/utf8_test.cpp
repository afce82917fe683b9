// The shared conversions between UTF-16 and UTF-8: every length of sequence at its edges,
// unpaired surrogates one way, and every kind of malformed UTF-8 the other.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"
#include "platform/utf8_reader.h"

namespace torvel {
namespace {

// Each row runs through both functions, so HasUnpairedSurrogate must report true exactly where the
// conversion puts in U+FFFD. Worked row: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
// so F0 9F 98 80. In D800 D800 DC00 the first unit is replaced alone, and the second still pairs
// with DC00 to give U+10000.
TEST(Utf16ToUtf8Lossy, Table) {
    const struct {
        std::u16string wide;
        // The row with an embedded zero passes its length, because building a string from a bare
        // literal would stop at the zero.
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
        EXPECT_EQ(Utf16ToUtf8Lossy(c.wide), c.utf8) << ::testing::PrintToString(c.wide);
        EXPECT_EQ(HasUnpairedSurrogate(c.wide), c.unpaired) << ::testing::PrintToString(c.wide);
    }
}

TEST(Utf16ToUtf8Lossy, StopsWhenTheSinkRefuses) {
    std::string out;
    // U+00E9 encodes as C3 A9. The sink takes the first byte and refuses the second, so a refusal
    // can leave half a sequence behind.
    const bool done = ForEachUtf8Byte(u"ab\u00E9", [&out](char c) {
        if (out.size() == 3)
            return false;
        out.push_back(c);
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(out, "ab\xC3");
}

// Each byte that does not start a valid sequence costs one U+FFFD; reading goes on at the next.
TEST(Utf8ToUtf16Lossy, Table) {
    const struct {
        // Printed on failure, since many rows expect nothing but a run of U+FFFD and would look
        // alike.
        const char* name;
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"one_byte_edges", std::string("\0\x7F", 2), std::u16string(u"\0\x7F", 2)},
        {"two_byte_edges", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
        {"three_byte_edges", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
        {"around_surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        {"four_bytes_become_pairs", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
        {"overlong_two", "\xC0\x80\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong_three", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong_four", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded_surrogates", "\xED\xA0\x80\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded_pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"beyond_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead_beyond_f4", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"five_byte_form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bad_lead_bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"stray_continuations", "a\x80\xBFz", u"a\uFFFD\uFFFDz"},
        {"cut_at_end", "\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        {"cut_by_ascii", "\xE2\x82z", u"\uFFFD\uFFFDz"},
        {"cut_by_a_new_sequence", "\xF0\x9F\x98\xC3\xA9", u"\uFFFD\uFFFD\uFFFD\u00E9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), c.wide) << c.name;
        // Starting from "x" shows that AppendUtf16Lossy keeps what the string already holds.
        std::u16string appended = u"x";
        AppendUtf16Lossy(appended, c.utf8);
        EXPECT_EQ(appended, u"x" + c.wide) << c.name;
    }
}

// C3 A9 moves the position to 2. E2 82 lacks its third byte, so the result is empty and the
// position stays at 2. A caller that reads on must step forward itself, or it would meet the same
// byte forever.
TEST(NextCodePoint, LeavesThePositionOnAnInvalidSequence) {
    const std::string text = "\xC3\xA9\xE2\x82";
    std::size_t position = 0;
    EXPECT_EQ(NextCodePoint(text, position), U'\u00E9');
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(NextCodePoint(text, position), std::nullopt);
    EXPECT_EQ(position, 2u);
}

}  // namespace
}  // namespace torvel
