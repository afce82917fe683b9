// Signature time-stamps from the loopback authority: a good token checks out with openssl's own
// verifier, and each fault of the reply or the authority gives its code.
#include <openssl/evp.h>
#include <openssl/ts.h>

#include <cstdlib>
#include <string>

#include "components/longterm/timestamp.h"
#include "tests/longterm/pki_fixture.h"

namespace torvel::test {
namespace {

using longterm::Code;

// The value each test here has time-stamped. It need not be a signature that verifies, since a
// time-stamp covers only a digest of it; the 0x00 and the bytes above 0x7F would show up a step
// that handled it as text.
const std::vector<std::uint8_t> kSignatureValue = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0x00, 0x7F};

// Hex digits in the form `openssl ts -query -digest` takes, so AskByHand can name the value
// without writing it to a file.
std::string Sha256Hex(const std::vector<std::uint8_t>& data) {
    // Room for the longest digest EVP knows; EVP_Digest sets `length` to the 32 bytes SHA-256
    // fills, and the loop turns those into 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: a byte 0xAF gives 'a', then 'f'. The digest is unsigned, so the shift
        // cannot yield a negative index.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

// RequestTimeStamp hands back a token but not the nonce it sent or the raw reply. AskByHand
// supplies both, so that CheckTimeStampReply can be run alone on a real reply and on altered ones.
class TimeStampTest : public PkiTest {
  protected:
    // A request made by openssl itself, its nonce, and the authority's raw reply.
    struct Exchange {
        // The magnitude as OpenSSL holds it in an ASN1_INTEGER: big-endian, without the zero byte
        // DER puts before a high first bit.
        std::vector<std::uint8_t> nonce;
        // Stays empty when the post fails.
        std::vector<std::uint8_t> reply;
    };
    Exchange AskByHand(const std::string& url) {
        TempDir dir;
        const std::string query = dir.File("q.tsq");
        // openssl adds a nonce unless told not to, and `-cert` asks the authority to put its
        // certificate in the token.
        const std::string command = "openssl ts -query -digest " + Sha256Hex(kSignatureValue) +
                                    " -sha256 -cert -out " + query + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(query, std::ios::binary);
        const std::vector<std::uint8_t> request{std::istreambuf_iterator<char>(in), {}};
        // d2i_TS_REQ moves the pointer it is given past what it read, so it gets a copy of the
        // start.
        const unsigned char* p = request.data();
        TS_REQ* parsed = d2i_TS_REQ(nullptr, &p, static_cast<long>(request.size()));
        Exchange exchange;
        if (parsed) {
            // The nonce belongs to the parsed request, so its bytes are copied out before
            // TS_REQ_free.
            const ASN1_INTEGER* nonce = TS_REQ_get_nonce(parsed);
            exchange.nonce.assign(nonce->data, nonce->data + nonce->length);
            TS_REQ_free(parsed);
        }
        // Sends the very bytes openssl wrote: the reply has to repeat the nonce read from them
        // above.
        auto reply = longterm::HttpPost(url, longterm::kTimeStampQueryType, request, ShortLimits());
        EXPECT_TRUE(reply.Ok()) << Describe(reply.error());
        if (reply.Ok())
            exchange.reply = *reply;
        return exchange;
    }
};

TEST_F(TimeStampTest, AGoodTokenVerifiesWithOpenssl) {
    const longterm::Trust trust = TestTrust();
    const std::vector<std::string> authorities = {pki().Url("tsa")};
    auto token = longterm::RequestTimeStamp(authorities, kSignatureValue, trust, ShortLimits());
    ASSERT_TRUE(token.Ok()) << Describe(token.error());
    TempDir dir;
    WriteFile(dir.File("token.der"), *token);
    WriteFile(dir.File("value.bin"), kSignatureValue);
    // `-token_in` says that the file is a bare token and not a whole reply; `-data` makes openssl
    // hash the value itself and compare the imprint.
    const std::string verify = "openssl ts -verify -token_in -in " + dir.File("token.der") +
                               " -data " + dir.File("value.bin") + " -CAfile " +
                               pki().File("anchors") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0);
    const auto certificates = longterm::TimeStampCertificates(*token);
    // front() on an empty list is undefined, so the test has to stop here. The authority's own
    // certificate is expected first.
    ASSERT_FALSE(certificates.empty());
    EXPECT_EQ(certificates.front(), pki().Read("tsa"));
}

TEST_F(TimeStampTest, AuthoritiesAreTriedInOrder) {
    const longterm::Trust trust = TestTrust();
    // Two kinds of fault come before the good authority: one that cannot be reached, and one that
    // answers with a token for something else. Both must lead on to the next entry.
    const std::vector<std::string> fallback = {pki().Url("down"), pki().Url("tsa_wrong_imprint"),
                                               pki().Url("tsa")};
    auto token = longterm::RequestTimeStamp(fallback, kSignatureValue, trust, ShortLimits());
    EXPECT_TRUE(token.Ok()) << Describe(token.error());
    // When none answers well, the last one's fault is told.
    const std::vector<std::string> none = {pki().Url("tsa"), pki().Url("down")};
    const longterm::Trust system = std::move(longterm::LoadTrust("")).value();
    // With `system` the first authority's token is refused as untrusted and the second cannot be
    // reached. The expected kUnreachable with the second's URL shows that the later fault replaces
    // the earlier.
    auto refused = longterm::RequestTimeStamp(none, kSignatureValue, system, ShortLimits());
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.error().code, Code::kUnreachable);
    EXPECT_EQ(refused.error().detail, pki().Url("down"));
    // No authority at all counts as a fault of the settings, not of the network.
    auto empty = longterm::RequestTimeStamp({}, kSignatureValue, trust, ShortLimits());
    EXPECT_EQ(empty.error().code, Code::kBadSetting);
}

TEST_F(TimeStampTest, TheIssuersATokenLeavesOutAreFetched) {
    const longterm::Trust trust = TestTrust();
    const std::vector<std::string> authorities = {pki().Url("tsa_intermediate")};
    auto token = longterm::RequestTimeStamp(authorities, kSignatureValue, trust, ShortLimits());
    ASSERT_TRUE(token.Ok()) << Describe(token.error());
    // Without the fetch the chain stops at the authority.
    const Exchange exchange = AskByHand(pki().Url("tsa_intermediate"));
    // The intermediates argument is left out here, and this call is expected to end in kUntrusted
    // rather than to look for the issuer itself.
    auto alone =
        longterm::CheckTimeStampReply(exchange.reply, kSignatureValue, exchange.nonce, trust);
    ASSERT_FALSE(alone.Ok());
    EXPECT_EQ(alone.error().code, Code::kUntrusted);
    // The same reply passes once the intermediate is handed over, so the missing issuer was its
    // only fault.
    const std::vector<longterm::Bytes> intermediates = {pki().Read("inter")};
    EXPECT_TRUE(longterm::CheckTimeStampReply(exchange.reply, kSignatureValue, exchange.nonce,
                                              trust, intermediates)
                    .Ok());
}

TEST_F(TimeStampTest, EachFaultOfTheAuthorityHasItsCode) {
    const longterm::Trust trust = TestTrust();
    const longterm::Trust system = std::move(longterm::LoadTrust("")).value();
    // `trust` is a pointer because the last case needs another set of anchors; both sets outlive
    // the table. `detail` is the authority's URL when the exchange or the imprint is at fault, and
    // the certificate's subject when the certificate is.
    struct Case {
        std::string url;
        const longterm::Trust* trust;
        Code code;
        std::string detail;
    } cases[] = {
        {pki().Url("down"), &trust, Code::kUnreachable, pki().Url("down")},
        {pki().Url("tsa_slow"), &trust, Code::kTimeout, pki().Url("tsa_slow")},
        {pki().Url("tsa_big"), &trust, Code::kTooLarge, pki().Url("tsa_big")},
        {pki().Url("tsa_wrong_imprint"), &trust, Code::kWrongImprint,
         pki().Url("tsa_wrong_imprint")},
        {pki().Url("tsa_no_eku"), &trust, Code::kNotTimeStamping,
         "CN=Torvel Test Not Time-Stamping,O=Torvel Test,C=EE"},
        // The authority is good, but its root is not among the system's.
        {pki().Url("tsa"), &system, Code::kUntrusted,
         "CN=Torvel Test Time-Stamping,O=Torvel Test,C=EE"},
    };
    for (const Case& c : cases) {
        // A list of one, so the error told can only be this authority's.
        const std::vector<std::string> authorities = {c.url};
        auto token =
            longterm::RequestTimeStamp(authorities, kSignatureValue, *c.trust, ShortLimits());
        // An unexpected success ends the test, because there is no error to read; a wrong code or
        // detail is noted and the next case still runs.
        ASSERT_FALSE(token.Ok()) << c.url;
        EXPECT_EQ(token.error().code, c.code) << c.url << ": " << Describe(token.error());
        EXPECT_EQ(token.error().detail, c.detail);
    }
}

// Starts from one real reply that passes, then changes one thing for each case, so each code can
// be traced to that change.
TEST_F(TimeStampTest, TheReplyMustAnswerThisRequest) {
    const longterm::Trust trust = TestTrust();
    const Exchange exchange = AskByHand(pki().Url("tsa"));
    // An empty nonce has no last byte for the change below.
    ASSERT_FALSE(exchange.nonce.empty());
    EXPECT_TRUE(
        longterm::CheckTimeStampReply(exchange.reply, kSignatureValue, exchange.nonce, trust).Ok());

    std::vector<std::uint8_t> other_nonce = exchange.nonce;
    // Changing one bit keeps the length, so only a comparison of the bytes can tell the two nonces
    // apart.
    other_nonce.back() ^= 1;
    std::vector<std::uint8_t> other_value = kSignatureValue;
    other_value.push_back(0);
    // The signature is the reply's last field: its last byte changed breaks it.
    std::vector<std::uint8_t> tampered = exchange.reply;
    tampered.back() ^= 1;
    // One byte short: the outer DER length now promises more than is there.
    std::vector<std::uint8_t> truncated(exchange.reply.begin(), exchange.reply.end() - 1);
    std::vector<std::uint8_t> trailing = exchange.reply;
    // The outer DER length ends before this byte, so a parser that did not look at what is left
    // over would accept the reply.
    trailing.push_back(0);
    // The members are references, so the altered copies above must live until the loop is done.
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& reply;
        const std::vector<std::uint8_t>& value;
        const std::vector<std::uint8_t>& nonce;
        Code code;
    } cases[] = {
        {"another nonce", exchange.reply, kSignatureValue, other_nonce, Code::kWrongNonce},
        {"another value", exchange.reply, other_value, exchange.nonce, Code::kWrongImprint},
        {"a broken signature", tampered, kSignatureValue, exchange.nonce, Code::kBadSignature},
        {"a cut reply", truncated, kSignatureValue, exchange.nonce, Code::kBadReply},
        {"bytes after the reply", trailing, kSignatureValue, exchange.nonce, Code::kBadReply},
    };
    for (const Case& c : cases) {
        auto token = longterm::CheckTimeStampReply(c.reply, c.value, c.nonce, trust);
        ASSERT_FALSE(token.Ok()) << c.what;
        EXPECT_EQ(token.error().code, c.code) << c.what << ": " << Describe(token.error());
    }
}

}  // namespace
}  // namespace torvel::test
