// The error records: the table of codes and messages, and TorvelResult.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "signer/torvel_error.h"
#include "signer/torvel_result.h"

namespace torvel {
namespace {

TEST(ErrorTable, UnknownCodesAreUndefined) {
    EXPECT_EQ(ErrorMessageFor(9), "Invalid offset");
    EXPECT_EQ(ErrorMessageFor(0), "No error");
    // A negative and a large code must get the fallback text too, so the lookup cannot use an
    // unchecked code as an index.
    for (int code : {11, 12, -1, 1000})
        EXPECT_EQ(ErrorMessageFor(code), "Undefined error");
}

TEST(TorvelResult, HoldsTheValueOrTheErrorNeverBoth) {
    TorvelResult<std::string> ok(std::string("v"));
    ASSERT_TRUE(ok.Ok());
    EXPECT_EQ(ok.error().code, ERR_NONE);
    // The value is moved out of the result here, so the other checks on ok have to come before
    // this one.
    EXPECT_EQ(std::move(ok).value(), "v");
    const TorvelResult<std::int32_t> failed(TorvelError::FromCode(ERR_SIZE_LIMIT));
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.error().message, "Size must be less than 512KB");
}

}  // namespace
}  // namespace torvel
