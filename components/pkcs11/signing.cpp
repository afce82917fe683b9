/*
 * Signs SHA-256 digests with a token key and converts ECDSA signatures between their raw and DER
 * forms. SignSha256 picks the mechanism from the key type and lets the session do the signing. An
 * RSA key signs the digest wrapped in a DigestInfo, and its result is returned untouched whatever
 * format was asked for. An EC key signs the bare digest, and the raw result passes through
 * EcdsaRawToDer when DER is wanted. The converters use OpenSSL's ECDSA_SIG and need no token.
 */
#include "components/pkcs11/signing.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>

#include <algorithm>
#include <memory>

namespace torvel::pkcs11 {
namespace {

struct SigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using SigPtr = std::unique_ptr<ECDSA_SIG, SigFree>;

}  // namespace

Bytes Sha256DigestInfo(std::span<const std::uint8_t> digest) {
    // SEQUENCE { SEQUENCE { OID sha256, NULL }, OCTET STRING digest }
    static constexpr std::uint8_t kPrefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                               0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                               0x01, 0x05, 0x00, 0x04, 0x20};
    // A 32-byte digest gives 19 + 32 = 51 bytes. The digest's length is not checked here;
    // SignSha256 does that before it calls.
    Bytes info(sizeof kPrefix + digest.size());
    std::copy(std::begin(kPrefix), std::end(kPrefix), info.begin());
    std::copy(digest.begin(), digest.end(), info.begin() + sizeof kPrefix);
    return info;
}

std::optional<Bytes> EcdsaRawToDer(std::span<const std::uint8_t> raw) {
    if (raw.empty() || raw.size() % 2 != 0)
        return std::nullopt;
    const int half = static_cast<int>(raw.size() / 2);
    BIGNUM* r = BN_bin2bn(raw.data(), half, nullptr);
    BIGNUM* s = BN_bin2bn(raw.data() + half, half, nullptr);
    SigPtr sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On each failure path here
    // they still belong to this function, and BN_free accepts null.
    if (!r || !s || !sig || !ECDSA_SIG_set0(sig.get(), r, s)) {
        BN_free(r);
        BN_free(s);
        return std::nullopt;
    }
    const int length = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (length <= 0)
        return std::nullopt;
    Bytes der(static_cast<std::size_t>(length));
    // i2d_ECDSA_SIG moves the pointer it is given past the bytes written, so it gets a copy of
    // der.data().
    unsigned char* out = der.data();
    i2d_ECDSA_SIG(sig.get(), &out);
    return der;
}

std::optional<Bytes> EcdsaDerToRaw(std::span<const std::uint8_t> der, std::size_t half) {
    const unsigned char* p = der.data();
    SigPtr sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
    // d2i_ECDSA_SIG leaves p just after the structure it parsed; anything short of the end means
    // trailing bytes, and the input is refused.
    if (!sig || p != der.data() + der.size()) {
        ERR_clear_error();
        return std::nullopt;
    }
    const BIGNUM* r = ECDSA_SIG_get0_r(sig.get());
    const BIGNUM* s = ECDSA_SIG_get0_s(sig.get());
    Bytes raw(half * 2);
    // DER drops leading zeros, and BN_bn2binpad puts them back: with a half of 32, a 31-byte r
    // gets one zero byte in front. A number longer than the half gives -1 and no result.
    if (BN_bn2binpad(r, raw.data(), static_cast<int>(half)) < 0 ||
        BN_bn2binpad(s, raw.data() + half, static_cast<int>(half)) < 0) {
        return std::nullopt;
    }
    return raw;
}

Result<Bytes> SignSha256(const Session& session, const PrivateKey& key,
                         std::span<const std::uint8_t> digest, EcdsaFormat format,
                         std::span<const char> pin) {
    if (digest.size() != kSha256Size) {
        return Error{ErrorKind::kInvalidArgument, CKR_ARGUMENTS_BAD,
                     "A SHA-256 digest has 32 bytes"};
    }
    // An empty PIN inside the optional is not the same as no optional: the first still makes the
    // session do a context login, for a PIN pad, and the second skips it.
    const auto context_pin =
        key.always_authenticate ? std::optional<std::span<const char>>(pin) : std::nullopt;
    if (key.type == CKK_RSA)
        return session.Sign(key.handle, CKM_RSA_PKCS, Sha256DigestInfo(digest), context_pin);
    if (key.type != CKK_EC) {
        return Error{ErrorKind::kUnsupportedKey, CKR_KEY_TYPE_INCONSISTENT,
                     "The key on the token cannot make this signature"};
    }
    auto raw = session.Sign(key.handle, CKM_ECDSA, digest, context_pin);
    if (!raw.Ok() || format == EcdsaFormat::kRaw)
        return raw;
    auto der = EcdsaRawToDer(*raw);
    if (!der) {
        return Error{ErrorKind::kToken, CKR_GENERAL_ERROR,
                     "The token returned a malformed ECDSA signature"};
    }
    return std::move(*der);
}

}  // namespace torvel::pkcs11
