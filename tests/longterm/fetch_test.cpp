// The HTTP fetches against loopback servers: what is sent, and each cap and refusal.
#include <rapidjson/document.h>

#include <string>

#include "components/longterm/fetch.h"
#include "tests/longterm/pki_fixture.h"

namespace torvel::test {
namespace {

using longterm::Code;

class FetchTest : public PkiTest {};

TEST_F(FetchTest, SendsTheBodyWithItsTypeAndNothingElse) {
    const std::vector<std::uint8_t> body = {'q', 'u', 'e', 'r', 'y'};
    // Whatever the authority makes of a body that is no request, what arrived is in its log.
    longterm::HttpPost(pki().Url("tsa"), "application/timestamp-query", body, ShortLimits());
    auto log = longterm::HttpGet(pki().Url("log"), ShortLimits());
    ASSERT_TRUE(log.Ok()) << Describe(log.error());
    rapidjson::Document requests;
    requests.Parse(reinterpret_cast<const char*>(log->data()), log->size());
    ASSERT_TRUE(requests.IsArray());
    const rapidjson::Value* post = nullptr;
    for (const auto& request : requests.GetArray())
        if (std::string(request["method"].GetString()) == "POST")
            post = &request;
    ASSERT_NE(post, nullptr);
    EXPECT_EQ((*post)["body_bytes"].GetInt(), 5);
    std::vector<std::string> headers;
    for (const auto& header : (*post)["headers"].GetObject())
        headers.push_back(header.name.GetString());
    EXPECT_THAT(headers, ::testing::UnorderedElementsAre("Host", "Content-Type", "Content-Length"));
    EXPECT_EQ(std::string((*post)["headers"]["Content-Type"].GetString()),
              "application/timestamp-query");
}

TEST_F(FetchTest, GetsWhatTheServerHolds) {
    auto crl = longterm::HttpGet(pki().Url("base") + "/crl/inter.crl", ShortLimits());
    ASSERT_TRUE(crl.Ok()) << Describe(crl.error());
    EXPECT_EQ(*crl, pki().Read("inter_crl", {}));
}

TEST_F(FetchTest, EachFailureHasItsCode) {
    const std::vector<std::uint8_t> body = {0x30, 0x00};
    struct Case {
        std::string url;
        Code code;
    } cases[] = {
        {pki().Url("down"), Code::kUnreachable},
        {pki().Url("tsa_slow"), Code::kTimeout},
        // A reply with no length that runs past the cap, cut while it arrives.
        {pki().Url("tsa_big"), Code::kTooLarge},
        // The redirect names the same service under another host name: not followed.
        {pki().Url("tsa_redirect"), Code::kUnreachable},
        // A certificate of the test root, which the system's store does not hold.
        {pki().Url("https"), Code::kUnreachable},
        {pki().Url("base") + "/nothing-here", Code::kUnreachable},
        {"ftp://127.0.0.1/tsa", Code::kBadSetting},
        {"file:///etc/hostname", Code::kBadSetting},
        {"http://user:secret@127.0.0.1/tsa", Code::kBadSetting},
        {"127.0.0.1 tsa", Code::kBadSetting},
        {"", Code::kBadSetting},
    };
    for (const Case& c : cases) {
        auto reply = longterm::HttpPost(c.url, "application/timestamp-query", body, ShortLimits());
        ASSERT_FALSE(reply.Ok()) << c.url;
        EXPECT_EQ(reply.error().code, c.code) << c.url << ": " << Describe(reply.error());
        EXPECT_EQ(reply.error().detail, c.url);
    }
}

TEST_F(FetchTest, TheSizeCapHoldsForAReplyThatStatesItsLength) {
    longterm::FetchLimits limits = ShortLimits();
    limits.max_bytes = 100;  // below the size of the intermediate's CRL, which states its length
    auto crl = longterm::HttpGet(pki().Url("base") + "/crl/inter.crl", limits);
    ASSERT_FALSE(crl.Ok());
    EXPECT_EQ(crl.error().code, Code::kTooLarge);
}

}  // namespace
}  // namespace torvel::test
