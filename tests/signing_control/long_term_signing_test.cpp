// Signatures with a time-stamp token and PDFs with a document security store, on SoftHSM2
// tokens, against a time-stamping authority and OCSP responder made of openssl commands on
// files: the token checked by `openssl ts -verify` over the signature value it covers, the
// CMS by `openssl cms -verify`, the PDF by pdfsig and qpdf, the stored OCSP response by
// `openssl ocsp`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>

#include "components/pdf/dss_update.h"
#include "components/signing_control/pdf_signature.h"
#include "components/signing_control/signed_data.h"
#include "components/signing_control/token_signer.h"
#include "tests/digest/test_tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/long_term_checks.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using signing_control::PdfSignatureOptions;
using signing_control::TimeStamper;
using signing_control::TokenSigner;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 2024-03-01 12:34:56 UTC.
constexpr std::time_t kSigningTime = 1709296496;
// What the signing flow keeps in /Contents for a token.
constexpr std::size_t kTokenRoom = 16 * 1024;

// The iterator range keeps zero bytes, so binary DER passes through a std::string unharmed on its
// way to WriteFile.
std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A test CA, a time-stamping authority whose certificate it issued (critical timeStamping
// usage), and OCSP responses it signs for that certificate; all in a folder of their own.
class OfflineAuthority {
  public:
    // The order matters: the CA's key must exist before it can issue the authority's certificate,
    // and both PEM files before Der converts them at the end.
    OfflineAuthority() {
        const std::string ec = "ec_paramgen_curve:P-256";
        // With -nodes the key is written unencrypted, so the later commands that sign with it
        // never stop to ask for a passphrase.
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout",
                 File("ca.key"), "-out", File("ca.pem"), "-subj", "/CN=Torvel Test CA", "-days",
                 "2"});
        Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout",
                 File("tsa.key"), "-out", File("tsa.csr"), "-subj", "/CN=Torvel Test TSA"});
        // The usage is given in an extension file because the request carries no extensions.
        // openssl will not use or accept a time-stamping certificate that lacks the critical
        // timeStamping usage.
        WriteFile(File("tsa.ext"),
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=critical,timeStamping\n");
        // Serial 2 is fixed because the status index below lists the certificate as 02, and the
        // OCSP responder finds it by that number.
        Openssl({"x509", "-req", "-in", File("tsa.csr"), "-CA", File("ca.pem"), "-CAkey",
                 File("ca.key"), "-set_serial", "2", "-days", "2", "-extfile", File("tsa.ext"),
                 "-out", File("tsa.pem")});
        // openssl takes the serial of each token from this file and writes the next one back, so
        // it has to exist before the first stamp.
        WriteFile(File("serial"), "01\n");
        // The digests entry lists the imprint hashes the authority accepts. It must include
        // SHA-256, the hash Stamp asks for, or the request is rejected.
        WriteFile(File("tsa.cnf"),
                  "[ tsa ]\ndefault_tsa = config\n[ config ]\nserial = " + File("serial") +
                      "\nsigner_cert = " + File("tsa.pem") + "\nsigner_key = " + File("tsa.key") +
                      "\ndefault_policy = 1.2.3.4.1\ndigests = sha256\n"
                      "ess_cert_id_alg = sha256\nsigner_digest = sha256\n");
        // The tab-separated columns of OpenSSL's certificate index: V for valid, the expiry, an
        // empty revocation date, the serial, the file name and the subject. The empty column must
        // stay, or the serial is read from the wrong place.
        WriteFile(File("index.txt"), "V\t301231235959Z\t\t02\tunknown\t/CN=Torvel Test TSA\n");
        ca_ = Der(File("ca.pem"));
        tsa_ = Der(File("tsa.pem"));
    }

    const Bytes& ca() const { return ca_; }
    const Bytes& tsa() const { return tsa_; }

    // The DER token over `signature_value`, made as a time-stamping authority answers.
    Bytes Stamp(std::span<const std::uint8_t> signature_value) const {
        // Each call overwrites the same file names, so calls must not overlap. With -cert the
        // request asks for the authority's certificate inside the token, which lets VerifyToken
        // build the chain from the CA file alone.
        WriteFile(File("value.bin"), Text(signature_value));
        Openssl({"ts", "-query", "-data", File("value.bin"), "-sha256", "-cert", "-out",
                 File("request.tsq")});
        // With -token_out the bare token is written instead of the whole time-stamp response
        // around it, since the token is what goes into the signature.
        Openssl({"ts", "-reply", "-config", File("tsa.cnf"), "-queryfile", File("request.tsq"),
                 "-token_out", "-out", File("token.der")});
        return ToBytes(ReadFile(File("token.der")));
    }

    // The function holds a bare pointer to this object and must not outlive it. A failing openssl
    // command shows as a test failure from Openssl and not as an error in the result.
    TimeStamper Stamper() const {
        return [this](std::span<const std::uint8_t> value) -> pkcs11::Result<Bytes> {
            return Stamp(value);
        };
    }

    // openssl's verdict on `token` over `signature_value`, chained to the CA.
    ProcessResult VerifyToken(std::span<const std::uint8_t> token,
                              std::span<const std::uint8_t> signature_value) const {
        // The files have names of their own, so a check never overwrites what Stamp wrote. The
        // result is returned unjudged, and the caller compares the status and can print the
        // output.
        WriteFile(File("check.der"), Text(token));
        WriteFile(File("check.bin"), Text(signature_value));
        return RunProcess(
            kOpenssl, "",
            {.arguments = {"ts", "-verify", "-data", File("check.bin"), "-in", File("check.der"),
                           "-token_in", "-CAfile", File("ca.pem")}});
    }

    // A good status for the authority's certificate, signed by the CA.
    Bytes OcspResponse() const {
        // This first command only writes the request. Without a nonce the response is not tied to
        // one exchange, so it can be stored in a PDF and verified later.
        Openssl({"ocsp", "-issuer", File("ca.pem"), "-cert", File("tsa.pem"), "-no_nonce",
                 "-reqout", File("ocsp.req")});
        // The CA signs the response itself, so no separate responder certificate is needed. The
        // status is looked up in index.txt by serial 02 and found valid.
        Openssl({"ocsp", "-index", File("index.txt"), "-rsigner", File("ca.pem"), "-rkey",
                 File("ca.key"), "-CA", File("ca.pem"), "-reqin", File("ocsp.req"), "-respout",
                 File("ocsp.der"), "-ndays", "1"});
        return ToBytes(ReadFile(File("ocsp.der")));
    }

    // Issuer and certificate are given again so that openssl can pick out the status of this
    // certificate in the stored response.
    ProcessResult VerifyOcsp(std::span<const std::uint8_t> response) const {
        WriteFile(File("check.ocsp"), Text(response));
        return RunProcess(
            kOpenssl, "",
            {.arguments = {"ocsp", "-respin", File("check.ocsp"), "-CAfile", File("ca.pem"),
                           "-issuer", File("ca.pem"), "-cert", File("tsa.pem"), "-no_nonce"}});
    }

  private:
    std::string File(std::string_view name) const { return dir_.File(name); }

    // EXPECT is used because ASSERT cannot return from a constructor or from a function with a
    // value. After a failure the remaining steps still run, so the first one reported is the one
    // to look at.
    void Openssl(std::vector<std::string> arguments) const {
        const ProcessResult result = RunProcess(kOpenssl, "", {.arguments = arguments});
        EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.err;
    }

    Bytes Der(const std::string& pem) const {
        Openssl({"x509", "-in", pem, "-outform", "DER", "-out", pem + ".der"});
        return ToBytes(ReadFile(pem + ".der"));
    }

    // Members are built before the constructor's body runs, so the folder is there for the first
    // command. The const methods still write files into it.
    TempDir dir_;
    Bytes ca_;
    Bytes tsa_;
};

// Made on first use and shared, so keys and certificates are generated once per process. It is
// never deleted, which keeps the pointer inside each Stamper valid until the process ends.
const OfflineAuthority& Authority() {
    static const OfflineAuthority* authority = new OfflineAuthority;
    return *authority;
}

// The signed PDF as pieces whose body borrows `pdf`, and what SignPdf tells of it.
pkcs11::Result<pdf::BytePieces> SignPdfOnToken(std::span<const std::uint8_t> pdf,
                                               const PdfSignatureOptions& options,
                                               const TimeStamper& stamper,
                                               pdf::PdfDocumentFacts* signed_facts = nullptr) {
    TokenSigner signer({Tokens().module, kRsaToken});
    // The token signer hands the callback the certificate and a signing function, and SignPdf
    // builds the document with them. An error from either comes back through the one result.
    auto result = signer.Sign(std::string_view(kPin), {}, [&](auto certificate, const auto& sign) {
        return signing_control::SignPdf(pdf, certificate, options, sign, stamper, signed_facts);
    });
    if (!result.Ok())
        return result.error();
    return std::move(result->cms);
}

struct LongTermCase {
    const char* name;
    // A function and not the bytes, because the cases are listed before the tests run, while
    // SignedOnce needs the token and should only run inside a test.
    std::function<Bytes()> make;
    int signatures_before;
};

// GoogleTest finds this by argument lookup. Without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const LongTermCase& c, std::ostream* out) {
    *out << c.name;
}

class LongTermPdf : public ::testing::TestWithParam<LongTermCase> {};

TEST_P(LongTermPdf, TimeStampAndStoreVerifyAndEverySignatureStaysValid) {
    const LongTermCase& c = GetParam();
    const OfflineAuthority& authority = Authority();
    const Bytes& certificate = Tokens().rsa_certificate;
    // Fetched once for both rounds. A second fetch could give different bytes, and then the check
    // that a repeated response is stored once would no longer hold.
    const Bytes ocsp = authority.OcspResponse();
    Bytes previous = c.make();
    ASSERT_FALSE(previous.empty());

    // The second round signs the result of the first, store included. AlreadySigned starts with
    // one signature, so it expects two after the first round and three after the second.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("signature " + std::to_string(round));
        pdf::PdfDocumentFacts signed_facts;
        const auto pieces =
            SignPdfOnToken(previous, {.time = kSigningTime, .extra_room = kTokenRoom},
                           authority.Stamper(), &signed_facts);
        ASSERT_TRUE(pieces.Ok()) << pieces.error().message;
        const Bytes signed_pdf = pieces->Joined();
        // The signature is checked before the store is added, so a failure here cannot come from
        // the update. The CMS taken out of it also supplies the token and the signature value that
        // the token covers.
        const PdfSignatureCheck signature = CheckSignedPdf(signed_pdf, certificate);
        ASSERT_TRUE(signature.cms_verified) << signature.openssl;
        const SignerTimeStamp stamp = TimeStampOf(signature.cms);
        ASSERT_FALSE(stamp.token.empty());
        const ProcessResult token = authority.VerifyToken(stamp.token, stamp.signature_value);
        EXPECT_EQ(token.status, 0) << token.out << token.err;

        // The first store holds the authority's chain, the second adds the signer's and repeats
        // the CA and the response, which are not added twice.
        const pdf::DssData add = round == 1
                                     ? pdf::DssData{{authority.tsa(), authority.ca()}, {ocsp}, {}}
                                     : pdf::DssData{{certificate, authority.ca()}, {ocsp}, {}};
        // As the signing flow makes it: over the pieces, from what signing knew of the PDF.
        auto update = pdf::MakeDssUpdate(*pieces, signed_facts, add);
        ASSERT_TRUE(update.Ok()) << update.error().message;
        // The store is an incremental update appended behind the signed bytes. Nothing the
        // signature covers is moved or rewritten, which is why the earlier signatures can stay
        // valid.
        Bytes long_term = signed_pdf;
        long_term.insert(long_term.end(), update->begin(), update->end());

        const PdfSignatureCheck check = CheckSignedPdf(long_term, certificate);
        const int signatures = c.signatures_before + round;
        EXPECT_EQ(check.signatures, signatures) << check.pdfsig;
        EXPECT_EQ(check.valid, signatures) << check.pdfsig;
        EXPECT_TRUE(check.structure_ok) << check.qpdf;
        const DssContents dss = ReadDss(long_term);
        // ElementsAre also checks the order. The second round passes the signer's certificate
        // first and the CA second, yet the signer's comes last, because stored entries keep their
        // places and only the new one is added.
        if (round == 1)
            EXPECT_THAT(dss.certificates, ElementsAre(authority.tsa(), authority.ca()));
        else
            EXPECT_THAT(dss.certificates,
                        ElementsAre(authority.tsa(), authority.ca(), certificate));
        // ASSERT is needed here, as front() below must not be called on an empty list.
        ASSERT_THAT(dss.ocsp_responses, ElementsAre(ocsp));
        const ProcessResult status = authority.VerifyOcsp(dss.ocsp_responses.front());
        EXPECT_EQ(status.status, 0) << status.err;
        EXPECT_THAT(status.out + status.err, HasSubstr("Response verify OK"));
        // This must stay the last step: the pieces that MakeDssUpdate reads borrow the bytes of
        // `previous`, so it may not change while they are in use.
        previous = std::move(long_term);
    }
}

// ClassicPdf signed once without a time-stamp.
Bytes SignedOnce() {
    // Kept in a variable because the pieces borrow it until Joined copies them. If signing fails
    // the result is empty, which the test's first ASSERT reports.
    const Bytes original = ClassicPdf();
    const auto signed_pdf = SignPdfOnToken(original, {.time = kSigningTime}, {});
    return signed_pdf.Ok() ? signed_pdf->Joined() : Bytes();
}

// The last argument makes the case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LongTermPdf,
                         ::testing::Values(LongTermCase{"ClassicTable", ClassicPdf, 0},
                                           LongTermCase{"XrefStream", XrefStreamPdf, 0},
                                           LongTermCase{"AlreadySigned", SignedOnce, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(LongTermCms, AttachedAndDetachedCarryATokenOverTheirSignatureValue) {
    const OfflineAuthority& authority = Authority();
    const Bytes document = ToBytes("an invoice to keep for ten years\n");
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "attached");
        TokenSigner signer({Tokens().module, kEcToken});
        auto result =
            signer.Sign(std::string_view(kPin), {}, [&](auto certificate, const auto& sign) {
                return signing_control::MakeSignedData(document, certificate, detached, sign,
                                                       authority.Stamper());
            });
        ASSERT_TRUE(result.Ok()) << result.error().message;
        const Bytes cms = result->cms.Joined();
        // A detached CMS does not hold the document, so the verifier must be given it. The
        // attached one is checked from its own content, and both must yield the same document.
        const CmsCheck check = detached ? VerifyCms(cms, result->certificate, std::span(document))
                                        : VerifyCms(cms, result->certificate);
        EXPECT_TRUE(check.verified) << check.output;
        EXPECT_EQ(check.content, document);
        const SignerTimeStamp stamp = TimeStampOf(cms);
        const ProcessResult token = authority.VerifyToken(stamp.token, stamp.signature_value);
        EXPECT_EQ(token.status, 0) << token.out << token.err;
    }
}

// A valid ContentInfo of several kilobytes: a CMS that holds the content it signs.
Bytes LargeContentInfo() {
    TempDir dir;
    // The 12 KiB of content are embedded by -nodetach, so the result is larger than that: too big
    // for the default room, yet within the 16 KiB of kTokenRoom.
    WriteFile(dir.File("content"), std::string(12 * 1024, 'x'));
    RunProcess(kOpenssl, "",
               {.arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:P-256", "-nodes", "-keyout", dir.File("key.pem"),
                              "-out", dir.File("cert.pem"), "-subj", "/CN=Large", "-days", "1"}});
    // The exit status is not looked at here. The size check in the test that uses the result stops
    // it if a command failed.
    RunProcess(kOpenssl, "",
               {.arguments = {"cms", "-sign", "-binary", "-nodetach", "-in", dir.File("content"),
                              "-signer", dir.File("cert.pem"), "-inkey", dir.File("key.pem"),
                              "-outform", "DER", "-out", dir.File("large.der")}});
    return ToBytes(ReadFile(dir.File("large.der")));
}

struct StamperCase {
    const char* name;
    std::function<pkcs11::Result<Bytes>()> answer;
    std::size_t extra_room;
    // Only a part of the message that must appear, so the wording around it may change.
    const char* error;  // empty when the PDF is signed
    bool token;         // the signature carries the answer as its token
};

TEST(LongTermStamper, ItsAnswerDecidesTheSignatureAndTheRoomMustHoldIt) {
    const Bytes large = LargeContentInfo();
    ASSERT_GT(large.size(), 8u * 1024);
    // An empty answer counts as success and gives a signature without a token, whereas an error or
    // unreadable bytes give no signature. The last two cases differ only in the room: the same
    // answer fails with 0 extra bytes and fits with 16 KiB.
    const StamperCase cases[] = {
        {"NoToken", [] { return Bytes(); }, 0, "", false},
        {"Failure",
         [] {
             return pkcs11::Error{pkcs11::ErrorKind::kInvalidArgument, CKR_OK,
                                  "No time-stamping authority answered"};
         },
         kTokenRoom, "No time-stamping authority answered", false},
        {"NotDer", [] { return ToBytes("not a token"); }, kTokenRoom, "cannot be read", false},
        {"RoomTooSmall", [&] { return large; }, 0, "larger than the room", false},
        {"RoomKept", [&] { return large; }, kTokenRoom, "", true},
    };
    const Bytes original = ClassicPdf();
    for (const StamperCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer ignores the signature value, so `large` is no real time-stamp over it. That
        // is why the token is only compared byte for byte below and not given to openssl.
        const auto signed_pdf =
            SignPdfOnToken(original, {.time = kSigningTime, .extra_room = c.extra_room},
                           [&](std::span<const std::uint8_t>) { return c.answer(); });
        // Tests the first character of the text, so an empty string means that signing must
        // succeed.
        if (*c.error) {
            ASSERT_FALSE(signed_pdf.Ok());
            EXPECT_THAT(signed_pdf.error().message, HasSubstr(c.error));
            continue;
        }
        ASSERT_TRUE(signed_pdf.Ok()) << signed_pdf.error().message;
        const PdfSignatureCheck check =
            CheckSignedPdf(signed_pdf->Joined(), Tokens().rsa_certificate);
        EXPECT_TRUE(check.cms_verified) << check.openssl;
        EXPECT_EQ(check.valid, 1) << check.pdfsig;
        EXPECT_EQ(TimeStampOf(check.cms).token, c.token ? large : Bytes());
    }
}

}  // namespace
}  // namespace torvel::test
