// The signature time-stamp: an RFC 3161 request over the signature value, and the checks that
// make its reply fit to embed.
#include "components/longterm/timestamp.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>

#include "components/longterm/chain.h"
#include "components/longterm/openssl_util.h"

namespace torvel::longterm {
namespace {

// Obtains a time-stamp token over a signature value and lets it out only after checking it. For
// each authority RequestTimeStamp makes a nonce, has MakeRequest encode the query, posts it and
// hands the reply with the same nonce to CheckTimeStampReply. When that fails with kUntrusted,
// FetchSignerChain looks for the missing issuers and the same reply is checked again with them.
// TimeStampCertificates works apart from this path, on a token already obtained.
constexpr std::size_t kNonceBytes = 16;
constexpr std::size_t kSha256Bytes = 32;
// The detail of a fault in the reply itself, which the request names by its URL instead.
constexpr char kReply[] = "time-stamp reply";

using Digest = std::array<std::uint8_t, kSha256Bytes>;

Digest Sha256(std::span<const std::uint8_t> data) {
    Digest digest{};
    EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return digest;
}

// A positive nonce whose first byte is not zero, so it is the same bytes once read back.
Bytes NewNonce() {
    Bytes nonce(kNonceBytes);
    RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
    // Clearing the top bit keeps the DER integer from needing a padding byte, and setting the
    // lowest keeps the byte from being zero and dropped. So 0x80 becomes 0x01, and 0xFE becomes
    // 0x7F.
    nonce[0] = static_cast<std::uint8_t>((nonce[0] & 0x7F) | 0x01);
    return nonce;
}

Result<Bytes> MakeRequest(const Digest& imprint, std::span<const std::uint8_t> nonce) {
    const Error failed{Code::kBadReply, "time-stamp request"};
    Owned<TS_REQ> request(TS_REQ_new());
    TS_MSG_IMPRINT* message = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    Owned<BIGNUM> nonce_number(BN_bin2bn(nonce.data(), static_cast<int>(nonce.size()), nullptr));
    // message and algorithm are raw pointers, so this exit frees them by hand; the free functions
    // accept null.
    if (!request || !message || !algorithm || !nonce_number) {
        TS_MSG_IMPRINT_free(message);
        X509_ALGOR_free(algorithm);
        return failed;
    }
    X509_ALGOR_set_md(algorithm, EVP_sha256());
    // The setters copy what they are given, which is why algorithm and message are still freed
    // here afterwards. The chain stops at the first setter that fails.
    const bool built = TS_MSG_IMPRINT_set_algo(message, algorithm) == 1 &&
                       TS_MSG_IMPRINT_set_msg(message, const_cast<std::uint8_t*>(imprint.data()),
                                              static_cast<int>(imprint.size())) == 1 &&
                       TS_REQ_set_version(request.get(), 1) == 1 &&
                       TS_REQ_set_msg_imprint(request.get(), message) == 1;
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(message);
    ASN1_INTEGER* nonce_integer = BN_to_ASN1_INTEGER(nonce_number.get(), nullptr);
    const bool finished = built && nonce_integer &&
                          TS_REQ_set_nonce(request.get(), nonce_integer) == 1 &&
                          TS_REQ_set_cert_req(request.get(), 1) == 1;
    ASN1_INTEGER_free(nonce_integer);
    unsigned char* der = nullptr;
    // If an earlier step failed, length is 0 and der stays null, so the exit below has nothing to
    // free.
    const int length = finished ? i2d_TS_REQ(request.get(), &der) : 0;
    if (length <= 0)
        return failed;
    Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

bool HasOnlyCriticalTimeStamping(X509* cert) {
    // The flag is tested first because the usage bits mean nothing when the extension is absent.
    // The bits are compared for equality, not masked: a certificate for both time-stamping and
    // client authentication is refused.
    if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) == 0 ||
        X509_get_extended_key_usage(cert) != XKU_TIMESTAMP)
        return false;
    // The usage bits do not tell whether the extension was marked critical, so the extension
    // itself is looked up, with -1 starting the search at the first one.
    const int at = X509_get_ext_by_NID(cert, NID_ext_key_usage, -1);
    return at >= 0 && X509_EXTENSION_get_critical(X509_get_ext(cert, at)) == 1;
}

// The certificate that signed the token, among those it carries.
Owned<X509> TokenSigner(PKCS7* token) {
    STACK_OF(X509)* signers = PKCS7_get0_signers(token, nullptr, 0);
    ERR_clear_error();
    if (!signers)
        return nullptr;
    Owned<X509> signer;
    // The stack only borrows its certificates, so the one returned takes a reference of its own
    // and sk_X509_free releases the stack alone. A token with two or more signers yields null.
    if (sk_X509_num(signers) == 1 && X509_up_ref(sk_X509_value(signers, 0)) == 1)
        signer.reset(sk_X509_value(signers, 0));
    sk_X509_free(signers);
    return signer;
}

STACK_OF(X509) * TokenCertificates(PKCS7* token) {
    if (!PKCS7_type_is_signed(token) || !token->d.sign)
        return nullptr;
    // Borrowed from the token and valid only as long as it is; null when the token carries no
    // certificates.
    return token->d.sign->cert;
}

// The token's certificates and `extra` (DER), to build its signer's chain from.
Owned<STACK_OF(X509)> Pool(PKCS7* token, std::span<const Bytes> extra) {
    Owned<STACK_OF(X509)> pool(sk_X509_new_null());
    STACK_OF(X509)* carried = TokenCertificates(token);
    for (int i = 0; pool && carried && i < sk_X509_num(carried); ++i)
        if (!PushCopy(pool.get(), sk_X509_value(carried, i)))
            return nullptr;
    for (const Bytes& der : extra) {
        // An extra certificate that does not parse is skipped, while a failed PushCopy gives up
        // the whole pool.
        Owned<X509> cert = ParseCertificate(der);
        if (pool && cert && !PushCopy(pool.get(), cert.get()))
            return nullptr;
    }
    return pool;
}

// The chain of the certificate that signed the reply's token, its missing issuers fetched; empty
// when there is none to be had.
std::vector<Bytes> FetchSignerChain(std::span<const std::uint8_t> reply_der, const Trust& trust,
                                    const FetchLimits& limits) {
    std::vector<Bytes> chain;
    const unsigned char* p = reply_der.data();
    // Trailing bytes are not looked for here, since RequestTimeStamp calls this only after
    // CheckTimeStampReply has parsed the same reply to its end.
    Owned<TS_RESP> reply(d2i_TS_RESP(nullptr, &p, static_cast<long>(reply_der.size())));
    ERR_clear_error();
    PKCS7* token = reply ? TS_RESP_get_token(reply.get()) : nullptr;
    Owned<X509> signer = token ? TokenSigner(token) : nullptr;
    Owned<STACK_OF(X509)> pool = token ? Pool(token, {}) : nullptr;
    if (!signer || !pool)
        return chain;
    auto built = BuildChain(signer.get(), pool.get(), trust, limits, X509_PURPOSE_TIMESTAMP_SIGN);
    // A chain that could not be built leaves the result empty, and RequestTimeStamp then keeps the
    // error of the first check.
    for (int i = 0; built.Ok() && i < sk_X509_num(built->get()); ++i)
        chain.push_back(CertificateDer(sk_X509_value(built->get(), i)));
    return chain;
}

}  // namespace

// The checks run from cheap to costly, and each has its own error code. RequestTimeStamp relies on
// kUntrusted meaning only that the signer's chain did not verify.
Result<Bytes> CheckTimeStampReply(std::span<const std::uint8_t> reply_der,
                                  std::span<const std::uint8_t> signature_value,
                                  std::span<const std::uint8_t> nonce, const Trust& trust,
                                  std::span<const Bytes> intermediates) {
    const Error bad_reply{Code::kBadReply, kReply};
    const unsigned char* p = reply_der.data();
    Owned<TS_RESP> reply(d2i_TS_RESP(nullptr, &p, static_cast<long>(reply_der.size())));
    ERR_clear_error();
    if (!reply || p != reply_der.data() + reply_der.size())
        return bad_reply;
    const long status =
        ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(reply.get())));
    if (status != TS_STATUS_GRANTED && status != TS_STATUS_GRANTED_WITH_MODS)
        return bad_reply;
    PKCS7* token = TS_RESP_get_token(reply.get());
    TS_TST_INFO* info = TS_RESP_get_tst_info(reply.get());
    if (!token || !info)
        return bad_reply;

    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info);
    const ASN1_OCTET_STRING* hashed = TS_MSG_IMPRINT_get_msg(imprint);
    const Digest expected = Sha256(signature_value);
    // The algorithm must match as well as the bytes, as the digest means nothing under another
    // name. The four-iterator std::equal compares lengths too, so a 20-byte hash fails without a
    // read past its end.
    if (OBJ_obj2nid(TS_MSG_IMPRINT_get_algo(imprint)->algorithm) != NID_sha256 || !hashed ||
        !std::equal(expected.begin(), expected.end(), ASN1_STRING_get0_data(hashed),
                    ASN1_STRING_get0_data(hashed) + ASN1_STRING_length(hashed)))
        return Error{Code::kWrongImprint, kReply};

    const ASN1_INTEGER* reply_nonce = TS_TST_INFO_get_nonce(info);
    Owned<BIGNUM> got(reply_nonce ? ASN1_INTEGER_to_BN(reply_nonce, nullptr) : nullptr);
    // Read big-endian, as MakeRequest did, so the two nonces compare as numbers. A reply without a
    // nonce leaves got null and is refused.
    Owned<BIGNUM> sent(BN_bin2bn(nonce.data(), static_cast<int>(nonce.size()), nullptr));
    if (!got || !sent || BN_is_negative(got.get()) || BN_cmp(got.get(), sent.get()) != 0)
        return Error{Code::kWrongNonce, kReply};

    Owned<X509> signer = TokenSigner(token);
    if (!signer)
        return bad_reply;
    if (!HasOnlyCriticalTimeStamping(signer.get()))
        return Error{Code::kNotTimeStamping, Subject(signer.get())};

    Owned<STACK_OF(X509)> pool = Pool(token, intermediates);
    if (!pool)
        return bad_reply;
    Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    // The pool only offers certificates to build the chain with; trust comes from the store alone.
    // context is declared after pool and so is destroyed before it.
    if (!context ||
        X509_STORE_CTX_init(context.get(), trust.store(), signer.get(), pool.get()) != 1)
        return bad_reply;
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_TIMESTAMP_SIGN);
    // Verified apart from the signature below, whose call also checks the chain: a missing issuer
    // then shows as kUntrusted, which leads to fetching it, and not as kBadSignature.
    if (X509_verify_cert(context.get()) != 1) {
        ERR_clear_error();
        return Error{Code::kUntrusted, Subject(signer.get())};
    }
    // The signature over the time-stamp info and the signing-certificate attribute naming the
    // signer (the chain again, which passed above).
    X509* verified_signer = nullptr;
    if (TS_RESP_verify_signature(token, pool.get(), trust.store(), &verified_signer) != 1) {
        ERR_clear_error();
        return Error{Code::kBadSignature, Subject(signer.get())};
    }
    // The call hands back a reference of its own, which is not needed as signer already holds the
    // certificate.
    X509_free(verified_signer);

    unsigned char* der = nullptr;
    // Only the token is encoded, without the status that surrounds it in the reply.
    const int length = i2d_PKCS7(token, &der);
    if (length <= 0)
        return bad_reply;
    Bytes token_der(der, der + length);
    OPENSSL_free(der);
    return token_der;
}

Result<Bytes> RequestTimeStamp(std::span<const std::string> authorities,
                               std::span<const std::uint8_t> signature_value, const Trust& trust,
                               const FetchLimits& limits) {
    if (authorities.empty())
        return Error{Code::kBadSetting, "time-stamping authorities"};
    // Each pass that does not return sets this, and the list is not empty, so a real error is
    // returned at the end.
    Error last;
    for (const std::string& url : authorities) {
        const Bytes nonce = NewNonce();
        auto request = MakeRequest(Sha256(signature_value), nonce);
        // A request that cannot be built is no fault of the authority, so the others are not
        // tried.
        if (!request.Ok())
            return request.error();
        auto reply = HttpPost(url, kTimeStampQueryType, *request, limits);
        if (!reply.Ok()) {
            last = reply.error();
            continue;
        }
        auto token = CheckTimeStampReply(*reply, signature_value, nonce, trust);
        if (!token.Ok() && token.error().code == Code::kUntrusted) {
            const std::vector<Bytes> chain = FetchSignerChain(*reply, trust, limits);
            if (!chain.empty())
                token = CheckTimeStampReply(*reply, signature_value, nonce, trust, chain);
        }
        if (token.Ok())
            return token;
        last = token.error();
        // The check does not know the URL, so its general detail is replaced here to show which
        // authority failed. A detail that holds a certificate's subject is kept.
        if (last.detail == kReply)
            last.detail = url;
    }
    return last;
}

std::vector<Bytes> TimeStampCertificates(std::span<const std::uint8_t> token_der) {
    const unsigned char* p = token_der.data();
    Owned<PKCS7> token(d2i_PKCS7(nullptr, &p, static_cast<long>(token_der.size())));
    ERR_clear_error();
    std::vector<Bytes> certificates;
    if (!token)
        return certificates;
    Owned<X509> signer = TokenSigner(token.get());
    if (signer)
        certificates.push_back(CertificateDer(signer.get()));
    STACK_OF(X509)* all = TokenCertificates(token.get());
    for (int i = 0; all && i < sk_X509_num(all); ++i) {
        X509* cert = sk_X509_value(all, i);
        // The signer is already first and is left out here. Carried certificates A, B, C with B
        // the signer come out as B, A, C.
        if (!signer || X509_cmp(cert, signer.get()) != 0)
            certificates.push_back(CertificateDer(cert));
    }
    return certificates;
}

}  // namespace torvel::longterm
