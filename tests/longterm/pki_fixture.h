// One test PKI server for every test of the long-term library, and the helpers they share.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/longterm/error.h"
#include "components/longterm/fetch.h"
#include "components/longterm/trust.h"
#include "tests/support/test_pki_server.h"

namespace torvel::test {

class PkiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!server_)
            server_ = std::make_unique<TestPkiServer>();
    }
    void SetUp() override { ASSERT_TRUE(server_->Ok()) << "the test PKI did not start"; }

    static const TestPkiServer& pki() { return *server_; }

    static longterm::Trust TestTrust() {
        auto trust = longterm::LoadTrust(server_->File("anchors"));
        EXPECT_TRUE(trust.Ok());
        return std::move(trust).value();
    }

    // Caps small enough for the slow and oversized services to trip them quickly.
    static longterm::FetchLimits ShortLimits() {
        longterm::FetchLimits limits;
        limits.connect_timeout = std::chrono::milliseconds(1000);
        limits.total_timeout = std::chrono::milliseconds(2000);
        return limits;
    }

    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

  private:
    static inline std::unique_ptr<TestPkiServer> server_;
};

inline std::string Describe(const longterm::Error& error) {
    return std::string(longterm::CodeName(error.code)) + " (" + error.detail + ")";
}

}  // namespace torvel::test
