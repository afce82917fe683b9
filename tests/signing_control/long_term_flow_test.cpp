// One signature from the token to the document handed back, against the test PKI's
// time-stamping authority, OCSP responder and CRLs on loopback: each level reached as the
// settings ask, each failure refused or downgraded as the policy says, and what is handed back
// checked by tools we did not write (openssl ts and ocsp, pdfsig, qpdf).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/signing_control/signing_flow.h"
#include "tests/digest/test_tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/long_term_checks.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using longterm::Code;
using signing_control::LongTermPolicy;
using signing_control::SignatureLevel;
using signing_control::SignStage;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr auto kOff = LongTermPolicy::kOff;
constexpr auto kPreferred = LongTermPolicy::kPreferred;
constexpr auto kRequired = LongTermPolicy::kRequired;

// Tokens holding a key and certificate of the test PKI, by its name there.
constexpr char kSigner[] = "signer";
constexpr char kRevoked[] = "revoked";
constexpr char kUnknown[] = "unknown";

constexpr bool kPdf = true;
constexpr bool kText = false;
constexpr bool kRefused = true;
constexpr bool kSigned = false;
constexpr auto kBasic = SignatureLevel::kBasic;
constexpr auto kTimestamped = SignatureLevel::kTimestamped;
constexpr auto kLongTerm = SignatureLevel::kLongTerm;

struct FlowCase {
    const char* name;
    const char* authorities;  // see Settings
    LongTermPolicy timestamp;
    LongTermPolicy validation_data;
    const char* signer;
    bool pdf;
    // What comes of it: no signature, or one at `reached`; and the failure on the way.
    bool refused;
    SignatureLevel reached;
    Code error;
};

class LongTermFlow : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pki().Ok()) << "the test PKI did not start"; }

    static const TestPkiServer& pki() { return SharedPki(); }

    // Caps small enough for the slow authority to trip them quickly.
    static longterm::FetchLimits ShortLimits() {
        longterm::FetchLimits limits;
        limits.connect_timeout = std::chrono::milliseconds(1000);
        limits.total_timeout = std::chrono::milliseconds(2000);
        return limits;
    }

    // Signs `document` on the token of the PKI's `signer` under `settings` with the short
    // fetch limits, telling `stages` each stage.
    static signing_control::SignFlowResult Sign(std::span<const std::uint8_t> document, bool as_pdf,
                                                const char* signer,
                                                const signing_control::LongTermSettings& settings,
                                                std::vector<SignStage>* stages = nullptr) {
        signing_control::TokenSigner token({Tokens().module, PkiTokenLabel(signer)});
        pkcs11::Secret pin(std::span<const char>(kPin, sizeof kPin - 1));
        auto signed_document = signing_control::SignDocument(
            token, pin,
            {.document = document,
             .as_pdf = as_pdf,
             .pdf = {.time = 1709296496},
             .long_term = signing_control::SettingsFor(settings, as_pdf),
             .limits = ShortLimits()},
            [&](SignStage stage) {
                if (stages)
                    stages->push_back(stage);
            });
        EXPECT_TRUE(pin.Empty());
        return signed_document;
    }

    // `authorities`: URL names of the test PKI, separated by commas.
    static signing_control::LongTermSettings Settings(std::string_view authorities,
                                                      LongTermPolicy timestamp,
                                                      LongTermPolicy validation_data) {
        signing_control::LongTermSettings settings{.timestamp = timestamp,
                                                   .validation_data = validation_data,
                                                   .trust_anchors = pki().File("anchors")};
        for (std::size_t at = 0; at <= authorities.size();) {
            const std::size_t end = std::min(authorities.find(',', at), authorities.size());
            settings.timestamp_authorities.push_back(pki().Url(authorities.substr(at, end - at)));
            at = end + 1;
        }
        return settings;
    }

    // Signs under the case's settings and checks what comes of it.
    static void Check(const FlowCase& c) {
        const Bytes document =
            c.pdf ? ClassicPdf() : Bytes{'a', 'n', ' ', 'i', 'n', 'v', 'o', 'i', 'c', 'e'};
        std::vector<SignStage> stages;
        const auto [result, report] =
            Sign(document, c.pdf, c.signer, Settings(c.authorities, c.timestamp, c.validation_data),
                 &stages);

        EXPECT_EQ(report.refused, c.refused);
        EXPECT_EQ(report.error.code, c.error)
            << longterm::CodeName(report.error.code) << " (" << report.error.detail << ")";
        EXPECT_EQ(report.reached, c.reached);
        ASSERT_EQ(result.Ok(), !c.refused) << result.error().message;
        if (c.refused)
            return;
        if (c.reached >= SignatureLevel::kTimestamped) {
            EXPECT_THAT(stages, Contains(SignStage::kTimeStamping));
        }
        const Bytes output = result->cms.Joined();
        Bytes cms = output;
        if (c.pdf) {
            const PdfSignatureCheck check = CheckSignedPdf(output, pki().Read(c.signer));
            EXPECT_EQ(check.valid, 1) << check.pdfsig;
            // The store's update comes after the signature.
            EXPECT_EQ(check.last_covers_all, c.reached < SignatureLevel::kLongTerm) << check.pdfsig;
            EXPECT_TRUE(check.structure_ok) << check.qpdf;
            EXPECT_TRUE(check.cms_verified) << check.openssl;
            cms = check.cms;
        } else {
            EXPECT_TRUE(VerifyCms(output, pki().Read(c.signer)).verified);
        }
        const ProcessResult token_check = VerifyToken(pki(), cms);
        if (c.reached >= SignatureLevel::kTimestamped) {
            EXPECT_THAT(token_check.out, HasSubstr("Verification: OK")) << token_check.err;
        } else {
            EXPECT_NE(token_check.status, 0);
        }
        const DssContents dss = c.pdf ? ReadDss(output) : DssContents{};
        if (c.reached < SignatureLevel::kLongTerm) {
            EXPECT_TRUE(dss.certificates.empty());
            return;
        }
        // The signer's chain and the authority's, each certificate's status beside it: OCSP for
        // the signer, CRLs for the CAs' own certificates.
        for (const char* name : {"signer", "inter", "tsa"})
            EXPECT_THAT(dss.certificates, Contains(pki().Read(name))) << name;
        ASSERT_FALSE(dss.ocsp_responses.empty());
        for (const Bytes& response : dss.ocsp_responses) {
            const ProcessResult status = VerifyOcsp(pki(), response);
            EXPECT_THAT(status.out + status.err, HasSubstr("Response verify OK"));
        }
        EXPECT_FALSE(dss.crls.empty());
    }
};

// A second signature at the same level: the first's store is kept, and the new responses join
// it; every signature stays valid. On a cross-reference stream this time.
TEST_F(LongTermFlow, ASecondSignatureKeepsTheFirstsStore) {
    const auto settings = Settings("tsa", kRequired, kRequired);
    const Bytes original = XrefStreamPdf();
    const auto once = Sign(original, kPdf, kSigner, settings);
    ASSERT_TRUE(once.signed_document.Ok()) << once.signed_document.error().message;
    const Bytes first = once.signed_document->cms.Joined();
    const auto twice = Sign(first, kPdf, kSigner, settings);
    ASSERT_TRUE(twice.signed_document.Ok()) << twice.signed_document.error().message;
    EXPECT_EQ(twice.long_term.reached, kLongTerm);
    const Bytes second = twice.signed_document->cms.Joined();
    ASSERT_TRUE(std::equal(first.begin(), first.end(), second.begin()));

    const PdfSignatureCheck check = CheckSignedPdf(second, pki().Read(kSigner));
    EXPECT_EQ(check.signatures, 2) << check.pdfsig;
    EXPECT_EQ(check.valid, 2) << check.pdfsig;
    EXPECT_TRUE(check.structure_ok) << check.qpdf;
    EXPECT_THAT(VerifyToken(pki(), check.cms).out, HasSubstr("Verification: OK"));
    const DssContents before = ReadDss(first);
    const DssContents after = ReadDss(second);
    for (const Bytes& response : before.ocsp_responses)
        EXPECT_THAT(after.ocsp_responses, Contains(response));
    EXPECT_GT(after.ocsp_responses.size(), before.ocsp_responses.size());
    EXPECT_EQ(after.certificates.size(), before.certificates.size());
}

TEST_F(LongTermFlow, ReachesTheLevelAskedOrWhatThePolicyLeaves) {
    const FlowCase cases[] = {
        // name, authorities, timestamp, validation data, signer, document,
        // what comes of it, the level reached, the failure on the way.
        {"PdfLongTerm", "tsa", kPreferred, kPreferred, kSigner, kPdf, kSigned, kLongTerm,
         Code::kNone},
        {"PdfBothRequired", "tsa", kRequired, kRequired, kSigner, kPdf, kSigned, kLongTerm,
         Code::kNone},
        {"PdfTimestampOnly", "tsa", kRequired, kOff, kSigner, kPdf, kSigned, kTimestamped,
         Code::kNone},
        // The container holds no validation data: the timestamp is as far as it goes.
        {"TextTimestamped", "tsa", kPreferred, kRequired, kSigner, kText, kSigned, kTimestamped,
         Code::kNone},
        {"NextAuthorityAfterOneDown", "down,tsa", kRequired, kPreferred, kSigner, kPdf, kSigned,
         kLongTerm, Code::kNone},
        {"DownRequired", "down", kRequired, kOff, kSigner, kPdf, kRefused, kBasic,
         Code::kUnreachable},
        {"DownPreferred", "down", kPreferred, kPreferred, kSigner, kPdf, kSigned, kBasic,
         Code::kUnreachable},
        {"DownWithStatusRequired", "down", kPreferred, kRequired, kSigner, kPdf, kRefused, kBasic,
         Code::kUnreachable},
        {"SlowRequired", "tsa_slow", kRequired, kOff, kSigner, kPdf, kRefused, kBasic,
         Code::kTimeout},
        {"WrongImprintPreferred", "tsa_wrong_imprint", kPreferred, kOff, kSigner, kPdf, kSigned,
         kBasic, Code::kWrongImprint},
        {"NotTimeStampingRequired", "tsa_no_eku", kRequired, kPreferred, kSigner, kPdf, kRefused,
         kBasic, Code::kNotTimeStamping},
        {"OversizedPreferredText", "tsa_big", kPreferred, kOff, kSigner, kText, kSigned, kBasic,
         Code::kTooLarge},
        // HTTPS to a server whose certificate the system does not trust.
        {"UntrustedHttpsRequired", "https", kRequired, kOff, kSigner, kPdf, kRefused, kBasic,
         Code::kUnreachable},
        // A revoked signer gets no signature, whatever the policy of the validation data.
        {"RevokedSignerPreferred", "tsa", kPreferred, kPreferred, kRevoked, kPdf, kRefused,
         kTimestamped, Code::kRevoked},
        {"UnknownSignerPreferred", "tsa", kPreferred, kPreferred, kUnknown, kPdf, kSigned,
         kTimestamped, Code::kUnknownStatus},
        {"UnknownSignerRequired", "tsa", kPreferred, kRequired, kUnknown, kPdf, kRefused,
         kTimestamped, Code::kUnknownStatus}};
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

}  // namespace
}  // namespace torvel::test
