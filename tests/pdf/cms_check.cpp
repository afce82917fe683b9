/*
 * Checks a CMS in two ways. VerifyCms writes its input to a temporary directory and lets the
 * openssl program verify the signature, while the Has and Holds functions decode the DER in this
 * process and look only at its structure. Those functions check no signature, and they answer
 * false both for input that does not decode and for a part that is absent, so a test that needs a
 * valid signature must call VerifyCms as well. No state is kept between calls.
 */
#include "tests/pdf/cms_check.h"

#include <openssl/cms.h>
#include <openssl/ess.h>
#include <openssl/x509.h>

#include <memory>

#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The pointer is null when the bytes do not decode, and each caller tests for that before use.
std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> Parse(
    std::span<const std::uint8_t> cms) {
    const unsigned char* p = cms.data();
    return {d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(cms.size())), &CMS_ContentInfo_free};
}

}  // namespace

CmsCheck VerifyCms(std::span<const std::uint8_t> cms, std::span<const std::uint8_t> certificate,
                   std::optional<std::span<const std::uint8_t>> detached_content) {
    TempDir dir;
    WriteFile(dir.File("signed.der"), Text(cms));
    WriteFile(dir.File("signer.der"), Text(certificate));
    CmsCheck check;
    // `-CAfile` reads PEM, so the DER certificate is converted first.
    const ProcessResult pem =
        RunProcess("/usr/bin/openssl", "",
                   {.arguments = {"x509", "-inform", "DER", "-in", dir.File("signer.der"), "-out",
                                  dir.File("signer.pem")}});
    // `verified` is still false here, and `output` tells why the certificate could not be read.
    if (pem.status != 0) {
        check.output = pem.err;
        return check;
    }
    // `-partial_chain` lets a certificate that is not self-signed be the anchor, `-purpose any`
    // lifts the demand for an e-mail signing certificate, and `-binary` keeps line ends as they
    // are. `-out` keeps the content apart from the messages.
    std::vector<std::string> arguments = {"cms", "-verify", "-binary", "-inform", "DER", "-in",
                                          dir.File("signed.der"), "-CAfile", dir.File("signer.pem"),
                                          // The signer may be issued by a CA of its own.
                                          "-partial_chain", "-purpose", "any", "-out",
                                          dir.File("content")};
    if (detached_content) {
        WriteFile(dir.File("detached"), Text(*detached_content));
        arguments.insert(arguments.end(), {"-content", dir.File("detached")});
    }
    const ProcessResult result =
        RunProcess("/usr/bin/openssl", "", {.arguments = std::move(arguments)});
    check.verified = result.status == 0;
    check.output = result.out + result.err;
    // The file is read only after success, so content that did not verify is never handed out.
    const std::string content = check.verified ? ReadFile(dir.File("content")) : std::string();
    check.content.assign(content.begin(), content.end());
    return check;
}

// CMS_get0_content gives the address of the content pointer: a detached signature has that place,
// but with null in it.
bool HoldsContent(std::span<const std::uint8_t> cms) {
    const auto parsed = Parse(cms);
    return parsed && CMS_get0_content(parsed.get()) && *CMS_get0_content(parsed.get());
}

// The search starts after index -1, that is at the first attribute, and gives a negative number
// when there is none; index 0 is a hit.
bool HasSigningTime(std::span<const std::uint8_t> cms) {
    const auto parsed = Parse(cms);
    if (!parsed)
        return false;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(parsed.get());
    return sk_CMS_SignerInfo_num(signers) == 1 &&
           CMS_signed_get_attr_by_NID(sk_CMS_SignerInfo_value(signers, 0), NID_pkcs9_signingTime,
                                      -1) >= 0;
}

bool HasSigningCertificateV2(std::span<const std::uint8_t> cms) {
    const auto parsed = Parse(cms);
    if (!parsed)
        return false;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(parsed.get());
    // Unlike the signers, which belong to `parsed`, this stack is the caller's, so each return
    // from here on must free it.
    STACK_OF(X509)* certificates = CMS_get1_certs(parsed.get());
    if (sk_CMS_SignerInfo_num(signers) != 1 || sk_X509_num(certificates) != 1) {
        sk_X509_pop_free(certificates, X509_free);
        return false;
    }
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    const int at = CMS_signed_get_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, -1);
    ASN1_TYPE* value =
        at >= 0 ? X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, at), 0) : nullptr;
    ESS_SIGNING_CERT_V2* named = nullptr;
    if (value && value->type == V_ASN1_SEQUENCE) {
        // A SEQUENCE value is kept with its DER header, so it can be decoded again as it stands.
        const unsigned char* p = value->value.sequence->data;
        named = d2i_ESS_SIGNING_CERT_V2(nullptr, &p, value->value.sequence->length);
    }
    // OpenSSL's own check that the attribute names the first certificate of the chain.
    const bool matches =
        named && OSSL_ESS_check_signing_certs(nullptr, named, certificates, 1) == 1;
    // Both free functions accept null, so one exit serves whether or not the attribute was found
    // and decoded.
    ESS_SIGNING_CERT_V2_free(named);
    sk_X509_pop_free(certificates, X509_free);
    return matches;
}

}  // namespace torvel::test
