// Reply building, where no request through the executable reaches it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace torvel
