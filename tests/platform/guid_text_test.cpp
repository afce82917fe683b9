// Class identifiers in text form, conversions between the ANSI code page and wide text, and
// the system's texts of statuses.
#include <gtest/gtest.h>

#include <string>

#include "contracts/idigest.h"
#include "platform/com_ptr.h"
#include "platform/guid.h"
#include "platform/status_text.h"
#include "platform/text.h"

namespace torvel::test {
namespace {

TEST(GuidTest, ParsesAndFormatsBackTheSameIdentifier) {
    // The inputs are in the form FormatGuid writes, upper case with braces, since any other
    // accepted spelling would not come back unchanged.
    for (const char* text :
         {"{CBBABF03-D183-11D2-819C-00001C011F1D}", "{00000000-0000-0000-C000-000000000046}",
          "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"}) {
        const auto guid = ParseGuid(text);
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(guid) << text;
        EXPECT_EQ(FormatGuid(*guid), text);
    }
    EXPECT_EQ(ParseGuid("cbbabf03-d183-11d2-819c-00001c011f1d"), CLSID_CDigest)
        << "lower case, braces optional";
    EXPECT_EQ(*ParseGuid("{00000000-0000-0000-C000-000000000046}"), IID_IUnknown);
    // Data1 is the first group read as one number, and Data4[7] holds the last two digits of the
    // text, so the two checks pin both ends of the layout.
    EXPECT_EQ(CLSID_CDigest.Data1, 0xCBBABF03u);
    EXPECT_EQ(CLSID_CDigest.Data4[7], 0x1Du);
}

TEST(GuidTest, RefusesMalformedText) {
    // Braces must come as a pair or not at all, and each group needs its exact length: the last
    // group is tried with 11 and 13 digits instead of 12. The final text has the right total
    // length, but its first hyphen stands one place late.
    for (const char* text :
         {"", "{CBBABF03-D183-11D2-819C-00001C011F1D", "CBBABF03-D183-11D2-819C-00001C011F1D}",
          "(CBBABF03-D183-11D2-819C-00001C011F1D)", "{CBBABF03-D183-11D2-819C-00001C011F1}",
          "{CBBABF03-D183-11D2-819C-00001C011F1D0}", "{CBBABF03+D183-11D2-819C-00001C011F1D}",
          "{CBBABF0G-D183-11D2-819C-00001C011F1D}", "{CBBABF03D-183-11D2-819C-00001C011F1D}"}) {
        EXPECT_FALSE(ParseGuid(text)) << text;
    }
}

struct AnsiCase {
    const char* name;
    // A std::string and not a plain pointer, so that a case can carry a zero byte in the middle
    // together with its full length.
    std::string ansi;
    std::u16string wide;
};

TEST(TextTest, AnsiToWide) {
    // Malformed input gives one U+FFFD for each byte that fits no valid sequence, so the three
    // bytes of an encoded surrogate become three marks. A character above U+FFFF becomes a pair:
    // F0 9F 98 80 is U+1F600, and 0xF600 is left after subtracting 0x10000, which splits into D83D
    // and DE00.
    const AnsiCase cases[] = {
        {"ascii", "base64+/=", u"base64+/="},
        {"two_bytes", "\xC3\xA9", u"\u00E9"},
        {"three_bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four_bytes_become_a_pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"stops_at_zero", std::string("ab\0cd", 5), u"ab"},
        {"lone_continuation", "a\x80z", u"a\uFFFDz"},
        {"bad_lead_byte", "\xFF", u"\uFFFD"},
        {"cut_short_at_end", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"cut_short_by_ascii", "\xE2\x82z", u"\uFFFD\uFFFDz"},
        {"overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"empty", "", u""},
    };
    for (const AnsiCase& c : cases)
        EXPECT_EQ(AnsiToWide(c.ansi), c.wide) << c.name;
}

TEST(TextTest, WideToAnsi) {
    // A surrogate without its partner becomes EF BF BD, the bytes of U+FFFD, so such text does not
    // survive a round trip. In a reversed pair each half counts as alone, which gives two marks.
    const AnsiCase cases[] = {
        {"ascii", "CN=Test", u"CN=Test"},
        {"two_bytes", "\xC3\xA9", u"\u00E9"},
        {"three_bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"lone_high", "a\xEF\xBF\xBDz", u"a\xD800z"},
        {"lone_low", "\xEF\xBF\xBD", u"\xDC00"},
        {"high_at_end", "\xEF\xBF\xBD", u"\xDBFF"},
        {"reversed_pair", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
        {"stops_at_zero", "ab", std::u16string(u"ab\0cd", 5)},
    };
    for (const AnsiCase& c : cases)
        EXPECT_EQ(WideToAnsi(c.wide), c.ansi) << c.name;
}

// Long ASCII texts are converted in blocks; a character outside ASCII or a zero anywhere, at a
// block's edges included, must end the block scan at that very place.
TEST(TextTest, LongTextsWithOneSpecialCharacterAnywhere) {
    constexpr std::size_t kLength = 100;
    // Besides both ends of the text, the positions crowd around multiples of 32, where a block
    // scan is most likely to be off by one.
    for (std::size_t at : {0, 1, 30, 31, 32, 33, 63, 64, 65, 96, 99}) {
        std::string ansi(kLength, 'A');
        std::u16string wide(kLength, u'A');
        // One byte is replaced by two, so the ANSI text grows to 101 bytes while the wide text
        // stays at 100 units; the lengths on the two sides cannot be assumed equal.
        ansi.replace(at, 1, "\xC3\xA9");
        wide[at] = u'\u00E9';
        EXPECT_EQ(AnsiToWide(ansi), wide) << at;
        EXPECT_EQ(WideToAnsi(wide), ansi) << at;
        EXPECT_EQ(Bstr::FromAnsi(ansi).View(), wide) << at;

        std::u16string cut(kLength, u'A');
        // The string keeps its 100 units with the zero inside, yet both conversions must end
        // there: a zero at 33 leaves 33 characters, and one at 0 leaves an empty text.
        cut[at] = u'\0';
        EXPECT_EQ(Bstr(cut).View().size(), at) << at;
        EXPECT_EQ(WideToAnsi(cut), std::string(at, 'A')) << at;
    }
}

TEST(StatusTextTest, TextsEndInCarriageReturnAndLineFeed) {
    EXPECT_EQ(SystemStatusText(REGDB_E_CLASSNOTREG), u"Class not registered\r\n");
    EXPECT_EQ(SystemStatusText(E_NOINTERFACE), u"No such interface supported\r\n");
    for (HRESULT status :
         {S_OK, E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY,
          E_INVALIDARG, CLASS_E_NOAGGREGATION, CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG,
          CO_E_NOTINITIALIZED, CO_E_OBJNOTREG, DISP_E_ARRAYISLOCKED, DISP_E_BADINDEX,
          HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)}) {
        const std::u16string text = SystemStatusText(status);
        ASSERT_GT(text.size(), 2u) << std::hex << status;
        EXPECT_EQ(text.substr(text.size() - 2), u"\r\n") << std::hex << status;
        // The first line ending found is also the last two characters, so there is none inside the
        // text.
        EXPECT_EQ(text.find(u"\r\n"), text.size() - 2) << "one line";
    }
    // A status without a known text gives an empty string, so a caller must not strip two
    // characters without checking the length.
    EXPECT_EQ(SystemStatusText(static_cast<HRESULT>(0x8BADF00Du)), u"");
}

TEST(StatusTextTest, Win32ErrorsMapIntoTheirFacility) {
    // The error code goes into the low 16 bits under 0x80070000: 126 is 0x7E, which gives
    // 0x8007007E.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), static_cast<HRESULT>(0x8007007Eu));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), static_cast<HRESULT>(0x8007007Fu));
    // Zero is kept apart from that rule, since adding the facility bits would turn success into a
    // failure.
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_TRUE(FAILED(E_FAIL));
    // S_FALSE is 1, and only negative values count as failures, so a test for equality with S_OK
    // is stricter than SUCCEEDED.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

}  // namespace
}  // namespace torvel::test
