// One signature from the token to the document handed back, against the test PKI's
// time-stamping authority, OCSP responder and CRLs on loopback: each level reached as the
// settings ask, each failure refused or downgraded as the policy says, and what is handed back
// checked by tools we did not write (openssl ts and ocsp, pdfsig, qpdf).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "components/signing_control/signing_flow.h"
#include "tests/digest/test_tokens.h"
#include "tests/longterm/pki_fixture.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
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
constexpr char kOpenssl[] = "/usr/bin/openssl";
constexpr char kSofthsmUtil[] = "/usr/bin/softhsm2-util";
constexpr char kPkcs11Tool[] = "/usr/bin/pkcs11-tool";

// Tokens holding a key and certificate of the test PKI, by its name there.
constexpr char kSigner[] = "signer";
constexpr char kRevoked[] = "revoked";
constexpr char kUnknown[] = "unknown";

std::string TokenLabel(const std::string& name) {
    return "Torvel PKI " + name;
}

ProcessResult Openssl(std::vector<std::string> arguments) {
    return RunProcess(kOpenssl, "", {.arguments = std::move(arguments)});
}

// The signature value of a CMS's one signer and the time-stamp token it carries, if any.
struct SignerTimeStamp {
    Bytes signature_value;
    Bytes token;
};

SignerTimeStamp TimeStampOf(std::span<const std::uint8_t> der) {
    SignerTimeStamp found;
    const unsigned char* p = der.data();
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())), &CMS_ContentInfo_free);
    STACK_OF(CMS_SignerInfo)* infos = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    if (!infos || sk_CMS_SignerInfo_num(infos) != 1)
        return found;
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(info);
    found.signature_value.assign(value->data, value->data + value->length);
    const int at = CMS_unsigned_get_attr_by_NID(info, NID_id_smime_aa_timeStampToken, -1);
    const ASN1_TYPE* token =
        at < 0 ? nullptr : X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(info, at), 0);
    if (token && token->type == V_ASN1_SEQUENCE) {
        found.token.assign(token->value.sequence->data,
                           token->value.sequence->data + token->value.sequence->length);
    }
    return found;
}

struct FlowCase {
    const char* name;
    std::vector<const char*> authorities;  // URL names of the test PKI, in order
    LongTermPolicy timestamp;
    LongTermPolicy validation_data;
    const char* signer;
    bool pdf;
    // What comes of it: no signature, or one at `reached`; and the failure on the way.
    bool refused;
    SignatureLevel reached;
    Code error;
};

void PrintTo(const FlowCase& c, std::ostream* out) {
    *out << c.name;
}

class LongTermFlow : public PkiTest, public ::testing::WithParamInterface<FlowCase> {
  protected:
    static void SetUpTestSuite() {
        PkiTest::SetUpTestSuite();
        // The test tokens' configuration first: the new tokens go beside them.
        Tokens();
        for (const char* name : {kSigner, kRevoked, kUnknown})
            ImportIntoToken(name);
    }

    // A SoftHSM2 token beside the test tokens with the PKI's key and certificate `name`.
    static void ImportIntoToken(const std::string& name) {
        const std::string label = TokenLabel(name);
        const std::string pin = kPin;
        const ProcessResult steps[] = {
            RunProcess(kSofthsmUtil, "",
                       {.arguments = {"--init-token", "--free", "--label", label, "--pin", pin,
                                      "--so-pin", "12345678"}}),
            RunProcess(kSofthsmUtil, "",
                       {.arguments = {"--import", pki().File(name, "key"), "--token", label,
                                      "--label", name, "--id", "01", "--pin", pin}}),
            RunProcess(
                kPkcs11Tool, "",
                {.arguments = {"--module", Tokens().module, "--token-label", label, "--login",
                               "--pin", pin, "--write-object", pki().File(name, "der"), "--type",
                               "cert", "--id", "01", "--label", name}}),
        };
        for (const ProcessResult& step : steps)
            ASSERT_EQ(step.status, 0) << step.out << step.err;
    }

    // What the time-stamp token in `cms` says to `openssl ts -verify` over its signature value.
    static ProcessResult VerifyToken(std::span<const std::uint8_t> cms) {
        const SignerTimeStamp stamp = TimeStampOf(cms);
        if (stamp.token.empty())
            return {.err = "no time-stamp token", .status = -1};
        TempDir dir;
        WriteFile(dir.File("token.der"), stamp.token);
        WriteFile(dir.File("value.bin"), stamp.signature_value);
        return Openssl({"ts", "-verify", "-token_in", "-in", dir.File("token.der"), "-data",
                        dir.File("value.bin"), "-CAfile", pki().File("anchors")});
    }

    // What `openssl ocsp` says of a response the intermediate's delegated responder signed.
    static ProcessResult VerifyOcsp(std::span<const std::uint8_t> response) {
        TempDir dir;
        WriteFile(dir.File("response.der"), Bytes(response.begin(), response.end()));
        return Openssl({"ocsp", "-respin", dir.File("response.der"), "-CAfile",
                        pki().File("anchors"), "-verify_other", pki().File("inter", "pem")});
    }
};

TEST_P(LongTermFlow, ReachesTheLevelAskedOrWhatThePolicyLeaves) {
    const FlowCase& c = GetParam();
    signing_control::LongTermSettings settings{.timestamp = c.timestamp,
                                               .validation_data = c.validation_data,
                                               .trust_anchors = pki().File("anchors")};
    for (const char* name : c.authorities)
        settings.timestamp_authorities.push_back(pki().Url(name));
    const Bytes document =
        c.pdf ? ClassicPdf() : Bytes{'a', 'n', ' ', 'i', 'n', 'v', 'o', 'i', 'c', 'e'};
    signing_control::TokenSigner token({Tokens().module, TokenLabel(c.signer)});
    pkcs11::Secret pin(std::span<const char>(kPin, 4));
    std::vector<SignStage> stages;
    const auto [result, report] =
        signing_control::SignDocument(token, pin,
                                      {.document = document,
                                       .as_pdf = c.pdf,
                                       .pdf = {.time = 1709296496},
                                       .long_term = signing_control::SettingsFor(settings, c.pdf),
                                       .limits = ShortLimits()},
                                      [&](SignStage stage) { stages.push_back(stage); });

    EXPECT_TRUE(pin.Empty());
    EXPECT_EQ(report.refused, c.refused);
    EXPECT_EQ(report.error.code, c.error) << Describe(report.error);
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
    const ProcessResult token_check = VerifyToken(cms);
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
        const ProcessResult status = VerifyOcsp(response);
        EXPECT_THAT(status.out + status.err, HasSubstr("Response verify OK"));
    }
    EXPECT_FALSE(dss.crls.empty());
}

constexpr bool kPdf = true;
constexpr bool kText = false;
constexpr bool kRefused = true;
constexpr bool kSigned = false;
constexpr auto kBasic = SignatureLevel::kBasic;
constexpr auto kTimestamped = SignatureLevel::kTimestamped;
constexpr auto kLongTerm = SignatureLevel::kLongTerm;

INSTANTIATE_TEST_SUITE_P(
    Table, LongTermFlow,
    ::testing::Values(
        // name, authorities, timestamp, validation data, signer, document,
        // what comes of it, the level reached, the failure on the way.
        FlowCase{"PdfLongTerm",
                 {"tsa"},
                 kPreferred,
                 kPreferred,
                 kSigner,
                 kPdf,
                 kSigned,
                 kLongTerm,
                 Code::kNone},
        FlowCase{"PdfBothRequired",
                 {"tsa"},
                 kRequired,
                 kRequired,
                 kSigner,
                 kPdf,
                 kSigned,
                 kLongTerm,
                 Code::kNone},
        FlowCase{"PdfTimestampOnly",
                 {"tsa"},
                 kRequired,
                 kOff,
                 kSigner,
                 kPdf,
                 kSigned,
                 kTimestamped,
                 Code::kNone},
        // The container holds no validation data: the timestamp is as far as it goes.
        FlowCase{"TextTimestamped",
                 {"tsa"},
                 kPreferred,
                 kRequired,
                 kSigner,
                 kText,
                 kSigned,
                 kTimestamped,
                 Code::kNone},
        FlowCase{"NextAuthorityAfterOneDown",
                 {"down", "tsa"},
                 kRequired,
                 kPreferred,
                 kSigner,
                 kPdf,
                 kSigned,
                 kLongTerm,
                 Code::kNone},
        FlowCase{"DownRequired",
                 {"down"},
                 kRequired,
                 kOff,
                 kSigner,
                 kPdf,
                 kRefused,
                 kBasic,
                 Code::kUnreachable},
        FlowCase{"DownPreferred",
                 {"down"},
                 kPreferred,
                 kPreferred,
                 kSigner,
                 kPdf,
                 kSigned,
                 kBasic,
                 Code::kUnreachable},
        FlowCase{"DownWithStatusRequired",
                 {"down"},
                 kPreferred,
                 kRequired,
                 kSigner,
                 kPdf,
                 kRefused,
                 kBasic,
                 Code::kUnreachable},
        FlowCase{"SlowRequired",
                 {"tsa_slow"},
                 kRequired,
                 kOff,
                 kSigner,
                 kPdf,
                 kRefused,
                 kBasic,
                 Code::kTimeout},
        FlowCase{"WrongImprintPreferred",
                 {"tsa_wrong_imprint"},
                 kPreferred,
                 kOff,
                 kSigner,
                 kPdf,
                 kSigned,
                 kBasic,
                 Code::kWrongImprint},
        FlowCase{"NotTimeStampingRequired",
                 {"tsa_no_eku"},
                 kRequired,
                 kPreferred,
                 kSigner,
                 kPdf,
                 kRefused,
                 kBasic,
                 Code::kNotTimeStamping},
        FlowCase{"OversizedPreferredText",
                 {"tsa_big"},
                 kPreferred,
                 kOff,
                 kSigner,
                 kText,
                 kSigned,
                 kBasic,
                 Code::kTooLarge},
        // HTTPS to a server whose certificate the system does not trust.
        FlowCase{"UntrustedHttpsRequired",
                 {"https"},
                 kRequired,
                 kOff,
                 kSigner,
                 kPdf,
                 kRefused,
                 kBasic,
                 Code::kUnreachable},
        // A revoked signer gets no signature, whatever the policy of the validation data.
        FlowCase{"RevokedSignerPreferred",
                 {"tsa"},
                 kPreferred,
                 kPreferred,
                 kRevoked,
                 kPdf,
                 kRefused,
                 kTimestamped,
                 Code::kRevoked},
        FlowCase{"UnknownSignerPreferred",
                 {"tsa"},
                 kPreferred,
                 kPreferred,
                 kUnknown,
                 kPdf,
                 kSigned,
                 kTimestamped,
                 Code::kUnknownStatus},
        FlowCase{"UnknownSignerRequired",
                 {"tsa"},
                 kPreferred,
                 kRequired,
                 kUnknown,
                 kPdf,
                 kRefused,
                 kTimestamped,
                 Code::kUnknownStatus}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace torvel::test
