// Reply building, where no request through the executable reaches it.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/text.h"
#include "protocol/reply.h"
#include "signer/torvel_error.h"

namespace torvel {
namespace {

TEST(ErrorReply, MembersInOrderCompact) {
    EXPECT_EQ(BuildErrorReply(3, TorvelError::FromCode(ERR_INVALID_OFFSET)),
              R"({"generation":3,"err_code":9,"err_msg":"Invalid offset"})");
}

TEST(ErrorReply, EscapesAsTheWriterDefines) {
    const std::string message =
        std::string("q\" b\\ t\t n\n r\r f\f b\b c\x01 d\x1f s/ ") + "\xc3\xa9\xf0\x9f\x94\x91";
    EXPECT_EQ(BuildErrorReply(-1, {2, message}),
              "{\"generation\":-1,\"err_code\":2,\"err_msg\":\"q\\\" b\\\\ t\\t n\\n r\\r f\\f "
              "b\\b c\\u0001 d\\u001F s/ \xc3\xa9\xf0\x9f\x94\x91\"}");
}

TEST(ErrorReply, TextStopsAtZeroByte) {
    EXPECT_EQ(BuildErrorReply(0, {2, std::string("ab\0cd", 5)}),
              R"({"generation":0,"err_code":2,"err_msg":"ab"})");
}

TEST(ReplyBuilder, MembersAppearInFirstSetOrder) {
    EXPECT_EQ(ReplyBuilder()
                  .SetInt("/replSign/generation", 1)
                  .SetString("/replSign/filename", "f")
                  .SetString("/replSign/signature", "s")
                  .SetInt("/replSign/generation", 2)
                  .Write(),
              R"({"replSign":{"generation":2,"filename":"f","signature":"s"}})");
}

// The text reply writes the wide text straight into the reply; whatever the text holds, and
// wherever in a long text its first character that needs escaping or narrowing falls, the
// reply is the one the builder writes from the narrowed text.
TEST(TextReply, SameAsTheBuilderWrites) {
    const std::u16string base64 = u"QUJD+/9=";
    const std::u16string long_text(5000, u'A');
    const std::u16string cases[] = {
        u"",
        base64,
        long_text,
        u"a\"b\\c\td\x01e/f\x7f",
        u"caf\u00e9 \U0001F511 \xd800 end",
        std::u16string(u"ab\0cd", 5),
        std::u16string(u"\0ab", 3),
        long_text + u"\"" + long_text,
        long_text.substr(0, 4095) + u"\u00e9" + long_text,
        long_text.substr(0, 4096) + u"\n",
    };
    std::vector<std::u16string> texts(std::begin(cases), std::end(cases));
    // Each character that is not plain, at each place of the blocks the text is tested in.
    for (const char16_t odd : {u'"', u'\\', u'\x1f', u'\x7f', u'\x80', u'\x8000', u'\xffff'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::u16string text(40, u'Q');
            text[at] = odd;
            texts.push_back(text);
        }
    }
    for (const auto& text : texts) {
        for (const std::int32_t generation : {0, -7, 2147483647}) {
            EXPECT_EQ(BuildTextReply("replReadBuffer", generation, "data", text),
                      ReplyBuilder()
                          .SetInt("/replReadBuffer/generation", generation)
                          .SetString("/replReadBuffer/data", WideToAnsi(text))
                          .Write())
                << text.size();
        }
    }
}

}  // namespace
}  // namespace torvel
