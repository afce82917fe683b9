/*
 * Builds a CMS signature around a private-key operation that a callback performs. Both public
 * functions hash the content first and pass the digest to one shared routine, which sets up the
 * signer, adds the signed attributes, has their hash signed, checks the result against the
 * certificate and then adds a time-stamp. That order matters: the attributes must be complete
 * before they are hashed, and the time-stamp needs the finished signature value. The two kinds of
 * signature differ in their signed attributes and in whether the content can be joined on
 * afterwards.
 */
#include "components/signing_control/signed_data.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "components/signing_control/attached_content.h"

namespace torvel::signing_control {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using TimePtr = std::unique_ptr<ASN1_TIME, Deleter<ASN1_TIME, ASN1_TIME_free>>;
using SigningCertPtr =
    std::unique_ptr<ESS_SIGNING_CERT_V2, Deleter<ESS_SIGNING_CERT_V2, ESS_SIGNING_CERT_V2_free>>;

// Which signed attributes beside content type and message digest the signer info carries.
struct Profile {
    bool signing_time = true;
    bool signing_certificate = false;
};

// Empties OpenSSL's error queue, so that a later OpenSSL call on this thread does not report an
// error left over from here.
pkcs11::Error Failure(std::string message) {
    ERR_clear_error();
    return {pkcs11::ErrorKind::kInvalidArgument, CKR_OK, std::move(message)};
}

using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// The SHA-256 of the pieces read in order; empty on failure.
Bytes Sha256(std::span<const std::span<const std::uint8_t>> pieces) {
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    for (const std::span<const std::uint8_t> piece : pieces) {
        if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1)
            return {};
    }
    // Sized for the longest digest OpenSSL has, then cut to the length actually written, 32 bytes
    // for SHA-256.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return {};
    digest.resize(length);
    return digest;
}

Bytes Sha256(std::span<const std::uint8_t> data) {
    const std::span<const std::uint8_t> pieces[] = {data};
    return Sha256(pieces);
}

// Lengths below 128 take one byte; longer ones take a byte with the top bit set and the count of
// length bytes, then those bytes, highest first. So 127 is 7F, 128 is 81 80, and 300 (0x012C) is
// 82 01 2C.
void AppendDerLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    Bytes digits;
    for (; length > 0; length >>= 8)
        digits.insert(digits.begin(), static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
}

// The DER SET OF the signed attributes, which is what the signature covers: the encodings of
// the members in ascending order, compared byte by byte, a prefix before the longer one.
bool SignedAttributesDer(CMS_SignerInfo* info, Bytes* out) {
    std::vector<Bytes> members;
    const int count = CMS_signed_get_attr_count(info);
    for (int i = 0; i < count; ++i) {
        unsigned char* encoded = nullptr;
        const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(info, i), &encoded);
        if (length <= 0)
            return false;
        members.emplace_back(encoded, encoded + length);
        OPENSSL_free(encoded);
    }
    // A verifier encodes the attributes again in DER before hashing them, so any other order would
    // give a different hash and the signature would not match.
    std::sort(members.begin(), members.end(), [](const Bytes& a, const Bytes& b) {
        const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        return order != 0 ? order < 0 : a.size() < b.size();
    });
    std::size_t total = 0;
    for (const Bytes& member : members)
        total += member.size();
    // 0x31 is the tag of a SET. Inside the signer info the attributes carry a context tag in its
    // place, but CMS defines the signature over the encoding with the SET tag.
    out->assign(1, 0x31);
    AppendDerLength(*out, total);
    for (const Bytes& member : members)
        out->insert(out->end(), member.begin(), member.end());
    return true;
}

// The signing-certificate-v2 attribute: the SHA-256 of the certificate with its issuer and
// serial number, so the signature names the certificate it was made with.
bool AddSigningCertificate(CMS_SignerInfo* info, X509* certificate) {
    SigningCertPtr value(OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), certificate, nullptr, 1));
    unsigned char* der = nullptr;
    // With `der` null OpenSSL allocates the buffer itself, so it has to be freed once the
    // attribute holds its own copy.
    const int length = value ? i2d_ESS_SIGNING_CERT_V2(value.get(), &der) : 0;
    if (length <= 0)
        return false;
    const int added = CMS_signed_add1_attr_by_NID(info, NID_id_smime_aa_signingCertificateV2,
                                                  V_ASN1_SEQUENCE, der, length);
    OPENSSL_free(der);
    return added == 1;
}

// The time-stamp token over the signature value as an unsigned attribute. The token must be
// one whole DER ContentInfo: it is written into the signer info as it is.
bool AddTimeStampToken(CMS_SignerInfo* info, std::span<const std::uint8_t> token) {
    const unsigned char* p = token.data();
    // Parsing moves `p` past what it read, so bytes left after the structure make `p` stop short
    // of the end and the token is refused.
    CmsPtr parsed(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(token.size())));
    if (!parsed || p != token.data() + token.size())
        return false;
    return CMS_unsigned_add1_attr_by_NID(info, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                         token.data(), static_cast<int>(token.size())) == 1;
}

// The detached SignedData over content whose SHA-256 is `message_digest`.
pkcs11::Result<Bytes> Make(std::span<const std::uint8_t> message_digest,
                           std::span<const std::uint8_t> certificate, Profile profile,
                           const DigestSigner& sign, const TimeStamper& timestamp) {
    const unsigned char* p = certificate.data();
    X509Ptr signer(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())));
    EVP_PKEY* public_key = signer ? X509_get0_pubkey(signer.get()) : nullptr;
    if (!public_key)
        return Failure("The signing certificate cannot be read");

    // An open structure without signer or content: CMS_PARTIAL keeps OpenSSL from finishing it, so
    // that the signer can be added below, and CMS_DETACHED leaves the content out.
    CmsPtr cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_BINARY | CMS_DETACHED));
    if (!cms)
        return Failure("The signed document could not be made");

    // The certificate's own public key stands in for the private key, which stays on the
    // token: OpenSSL then sets the signer up without signing anything itself.
    CMS_SignerInfo* info = CMS_add1_signer(cms.get(), signer.get(), public_key, EVP_sha256(),
                                           CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP);
    TimePtr now(X509_gmtime_adj(nullptr, 0));
    // As the signer is left partial, OpenSSL has not filled in these attributes, and the digest
    // comes from the caller because the structure never sees the content. A length of -1 passes an
    // ASN.1 object in place of raw bytes, and `now->type` keeps the time as the kind OpenSSL chose
    // for the date.
    if (!info || message_digest.empty() || !now ||
        CMS_signed_add1_attr_by_NID(info, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                    OBJ_nid2obj(NID_pkcs7_data), -1) != 1 ||
        (profile.signing_time &&
         CMS_signed_add1_attr_by_NID(info, NID_pkcs9_signingTime, now->type, now.get(), -1) != 1) ||
        CMS_signed_add1_attr_by_NID(info, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                    message_digest.data(),
                                    static_cast<int>(message_digest.size())) != 1 ||
        (profile.signing_certificate && !AddSigningCertificate(info, signer.get()))) {
        return Failure("The signed document could not be made");
    }

    Bytes attributes;
    if (!SignedAttributesDer(info, &attributes))
        return Failure("The signed document could not be made");
    // What is signed is the hash of the attributes, not of the document; the document is bound
    // through the message digest among them. No signed attribute may be added or changed after
    // this point.
    auto signature = sign(Sha256(attributes));
    if (!signature.Ok())
        return signature.error();
    if (ASN1_STRING_set(CMS_SignerInfo_get0_signature(info), signature->data(),
                        static_cast<int>(signature->size())) != 1) {
        return Failure("The signed document could not be made");
    }
    // Checks the signature over the attributes with the certificate's public key, which catches a
    // token key that does not belong to the certificate. It runs before the time-stamp, so none is
    // requested for a signature that does not match.
    if (CMS_SignerInfo_verify(info) != 1)
        return Failure("The token's signature does not match the signing certificate");
    // The token goes into an unsigned attribute, outside what the signature covers, so adding it
    // now leaves the signature valid. An empty token is accepted and adds nothing, while an error
    // ends the signing.
    if (timestamp) {
        auto token = timestamp(*signature);
        if (!token.Ok())
            return token.error();
        if (!token->empty() && !AddTimeStampToken(info, *token))
            return Failure("The time-stamp token cannot be read");
    }

    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        return Failure("The signed document could not be made");
    Bytes result(der, der + length);
    OPENSSL_free(der);
    return result;
}

}  // namespace

pkcs11::Result<pdf::BytePieces> MakeSignedData(std::span<const std::uint8_t> document,
                                               std::span<const std::uint8_t> certificate,
                                               bool detached, const DigestSigner& sign,
                                               const TimeStamper& timestamp) {
    // Even an empty document has a digest of 32 bytes, so an empty one can only mean that hashing
    // failed.
    const Bytes digest = Sha256(document);
    if (digest.empty())
        return Failure("The signed document could not be made");
    auto der = Make(digest, certificate, {}, sign, timestamp);
    if (!der.Ok())
        return der.error();
    if (detached)
        return pdf::BytePieces{.head = std::move(der.value())};
    // Joining the document on after signing does not disturb the signature, which covers the
    // attributes and, through them, the digest of these same bytes. The document must outlive the
    // result, whose body points into it.
    auto attached = AttachContent(*der, document);
    if (!attached)
        return Failure("The signed document could not be made");
    return std::move(*attached);
}

pkcs11::Result<Bytes> MakePadesSignedData(std::span<const std::span<const std::uint8_t>> content,
                                          std::span<const std::uint8_t> certificate,
                                          const DigestSigner& sign, const TimeStamper& timestamp) {
    // The pieces are hashed as one continuous run, so where they are split does not matter but
    // their order does.
    const Bytes digest = Sha256(content);
    if (digest.empty())
        return Failure("The signed document could not be made");
    return Make(digest, certificate, {.signing_time = false, .signing_certificate = true}, sign,
                timestamp);
}

}  // namespace torvel::signing_control
