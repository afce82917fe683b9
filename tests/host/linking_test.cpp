// The executable and the components it loads resolve every symbol when they are loaded and
// make their relocated data read-only: no lazy lookup runs later on a stack that held a PIN,
// and no function pointer of the loader's tables can be overwritten.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

constexpr char kReadElf[] = "/usr/bin/readelf";

class Linking : public ::testing::TestWithParam<const char*> {};

TEST_P(Linking, BindsAtLoadAndKeepsRelocationsReadOnly) {
    const ProcessResult result =
        RunProcess(kReadElf, "", {.arguments = {"-W", "--dynamic", "--segments", GetParam()}});
    ASSERT_EQ(result.status, 0) << result.err;
    // The flag shows as the entry BIND_NOW, as FLAGS BIND_NOW, or as NOW among FLAGS_1's.
    EXPECT_NE(result.out.find("BIND_NOW"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("GNU_RELRO"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Built, Linking,
                         ::testing::Values(TORVELHOST_EXECUTABLE, TORVELHOST_DIGEST_COMPONENT,
                                           TORVELHOST_SIGNING_CONTROL_COMPONENT));

}  // namespace
}  // namespace torvel::test
