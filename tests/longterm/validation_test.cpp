// Validation data from the loopback responder and CRLs: the chains completed from the issuers'
// locations, each OCSP response as openssl's own client accepts it, and each status that refuses.
#include <cstdlib>
#include <string>

#include "components/longterm/validation.h"
#include "tests/longterm/pki_fixture.h"

namespace torvel::test {
namespace {

using longterm::Bytes;
using longterm::Code;

// Adds nothing to PkiTest; it gives these tests a suite name of their own.
class ValidationTest : public PkiTest {};

TEST_F(ValidationTest, CollectsBothChainsWithTheirStatus) {
    const longterm::Trust trust = TestTrust();
    // The intermediate is not at hand: it is fetched from the location the signer names.
    const std::vector<Bytes> leaves = {pki().Read("signer"), pki().Read("tsa")};
    // The empty second argument means that no intermediates are supplied, so the signer's chain
    // can only be completed by a fetch.
    auto data = longterm::CollectValidationData(leaves, {}, trust, ShortLimits());
    ASSERT_TRUE(data.Ok()) << Describe(data.error());
    // Order is left open but the count is not: both chains end at the root, and it must be listed
    // once.
    EXPECT_THAT(data->certificates,
                ::testing::UnorderedElementsAre(pki().Read("signer"), pki().Read("inter"),
                                                pki().Read("root"), pki().Read("tsa")));
    // The signer has a responder; the intermediate and the authority have the root's CRL,
    // fetched once.
    ASSERT_EQ(data->ocsp_responses.size(), 1u);
    EXPECT_THAT(data->crls, ::testing::ElementsAre(pki().Read("root_crl", {})));
    TempDir dir;
    WriteFile(dir.File("response.der"), data->ocsp_responses[0]);
    // The status of the pipeline is grep's, so the check rests on the status line saying "good".
    // `-respin` reads the stored response instead of asking a responder, and `-no_nonce` keeps a
    // nonce out of the request openssl builds for itself, which this response could not repeat.
    const std::string verify = "openssl ocsp -respin " + dir.File("response.der") + " -issuer " +
                               pki().File("inter", "pem") + " -cert " +
                               pki().File("signer", "pem") + " -CAfile " + pki().File("anchors") +
                               " -no_nonce 2>&1 | grep -q ': good'";
    EXPECT_EQ(std::system(verify.c_str()), 0);
}

TEST_F(ValidationTest, EachBadStatusRefusesWithTheCertificate) {
    const longterm::Trust trust = TestTrust();
    const longterm::Trust system = std::move(longterm::LoadTrust("")).value();
    // `detail` is the subject of the certificate that stopped the collection, which need not be
    // the leaf: in the last case the chain is built up to the test root, and the root is named as
    // the one `system` does not trust.
    struct Case {
        const char* leaf;
        const longterm::Trust* trust;
        Code code;
        std::string detail;
    } cases[] = {
        {"revoked", &trust, Code::kRevoked, "CN=Torvel Test Revoked Signer,O=Torvel Test,C=EE"},
        {"unknown", &trust, Code::kUnknownStatus,
         "CN=Torvel Test Unknown Signer,O=Torvel Test,C=EE"},
        // The test server's certificate names neither a responder nor a CRL.
        {"https", &trust, Code::kNoRevocationSource, "CN=127.0.0.1"},
        {"signer", &system, Code::kUntrusted, "CN=Torvel Test Root,O=Torvel Test,C=EE"},
    };
    for (const Case& c : cases) {
        // One leaf for each call, so the refusal cannot come from another chain.
        const std::vector<Bytes> leaves = {pki().Read(c.leaf)};
        auto data = longterm::CollectValidationData(leaves, {}, *c.trust, ShortLimits());
        ASSERT_FALSE(data.Ok()) << c.leaf;
        EXPECT_EQ(data.error().code, c.code) << c.leaf << ": " << Describe(data.error());
        EXPECT_EQ(data.error().detail, c.detail);
    }
}

// CheckCrl and CheckOcspResponse are called directly, with answers paired with the wrong
// certificate or issuer, or altered, which the collection above would not produce from a
// well-behaved server.
TEST_F(ValidationTest, ChecksEachAnswerAgainstItsCertificateAndIssuer) {
    const longterm::Trust trust = TestTrust();
    const Bytes inter_crl = pki().Read("inter_crl", {});
    // The changed bit leaves the structure readable, so the refusal expected is kBadSignature and
    // not kBadReply.
    Bytes forged_crl = inter_crl;
    forged_crl.back() ^= 1;  // the end of the CRL's signature
    // The same CRL passes for a good certificate first; the refusals below then come from what
    // each case changes.
    EXPECT_TRUE(longterm::CheckCrl(inter_crl, pki().Read("signer"), pki().Read("inter")).Ok());
    // The CRL is held by value, since some rows build theirs in place; `cert` and `issuer` are
    // names that the loop reads through pki().
    struct Case {
        const char* what;
        Bytes crl;
        const char* cert;
        const char* issuer;
        Code code;
    } cases[] = {
        {"revoked", inter_crl, "revoked", "inter", Code::kRevoked},
        {"another issuer's", inter_crl, "signer", "root", Code::kBadReply},
        {"forged", forged_crl, "signer", "inter", Code::kBadSignature},
        {"stale", pki().Read("inter_stale_crl", {}), "signer", "inter", Code::kUnknownStatus},
        {"no CRL", Bytes{0x30, 0x00}, "signer", "inter", Code::kBadReply},
    };
    for (const Case& c : cases) {
        auto checked = longterm::CheckCrl(c.crl, pki().Read(c.cert), pki().Read(c.issuer));
        ASSERT_FALSE(checked.Ok()) << c.what;
        EXPECT_EQ(checked.error().code, c.code) << c.what << ": " << Describe(checked.error());
    }

    // An OCSP response answers for one certificate only.
    const std::vector<Bytes> leaves = {pki().Read("signer")};
    auto data = longterm::CollectValidationData(leaves, {}, trust, ShortLimits());
    ASSERT_TRUE(data.Ok()) << Describe(data.error());
    // Refers into `data`, which lives to the end of the test; at() throws if no response was
    // collected.
    const Bytes& response = data->ocsp_responses.at(0);
    EXPECT_TRUE(
        longterm::CheckOcspResponse(response, pki().Read("signer"), pki().Read("inter"), trust)
            .Ok());
    // The issuer is unchanged and only the certificate differs. A response about another
    // certificate is a bad reply, not an unknown status.
    auto other =
        longterm::CheckOcspResponse(response, pki().Read("unknown"), pki().Read("inter"), trust);
    ASSERT_FALSE(other.Ok());
    EXPECT_EQ(other.error().code, Code::kBadReply);
    Bytes forged_response = response;
    // The middle byte may fall in any field of the response, so only the refusal is checked and
    // not its code.
    forged_response[forged_response.size() / 2] ^= 1;
    EXPECT_FALSE(longterm::CheckOcspResponse(forged_response, pki().Read("signer"),
                                             pki().Read("inter"), trust)
                     .Ok());
}

TEST_F(ValidationTest, TrustAnchorsMustBeReadable) {
    TempDir dir;
    // A file that exists but holds no certificate must be refused like a missing one, rather than
    // load as an empty set of anchors.
    WriteFile(dir.File("empty.pem"), {});
    for (const std::string& path : {dir.File("missing.pem"), dir.File("empty.pem")}) {
        auto trust = longterm::LoadTrust(path);
        ASSERT_FALSE(trust.Ok()) << path;
        EXPECT_EQ(trust.error().code, Code::kBadSetting);
        EXPECT_EQ(trust.error().detail, path);
    }
}

}  // namespace
}  // namespace torvel::test
