/*
 * Lists the X.509 certificates on a token and pairs them with private keys by querying the session
 * with attribute templates. FindSigningCertificates drives the rest: it filters the certificates,
 * looks up a key for those left and sorts the pairs. The key search tries the certificate's
 * CKA_ID, then compares public values on the private keys, then goes through public-key objects
 * whose CKA_ID leads back to a private key. No state is kept between calls, and a session error
 * ends the search without partial results, except when reading CKA_ALWAYS_AUTHENTICATE.
 */
#include "components/pkcs11/certificates.h"

#include <algorithm>

#include "components/pkcs11/x509_facts.h"

namespace torvel::pkcs11 {
namespace {

// CKA_EC_POINT holds the point as a DER OCTET STRING; some tokens store it bare.
bool SameEcPoint(const Bytes& attribute, const Bytes& point) {
    // An uncompressed point itself begins with 0x04, the same byte as the OCTET STRING tag, so the
    // first byte cannot tell the two forms apart; the whole value is compared first, then the
    // lengths decide.
    if (attribute == point)
        return true;
    // Up to 127 bytes, DER gives the length in one byte, so the wrapper adds exactly two: a
    // 65-byte point is stored as 04 41 and the point, 67 bytes in all. The size test also ensures
    // that the two bytes indexed below exist.
    if (point.size() > 127 || attribute.size() != point.size() + 2)
        return false;
    return attribute[0] == 0x04 && attribute[1] == point.size() &&
           std::equal(point.begin(), point.end(), attribute.begin() + 2);
}

// Makes moduli comparable byte for byte: 00 C1 05 becomes C1 05. The last byte is always kept, so
// 00 00 becomes 00, and an empty value stays empty.
Bytes WithoutLeadingZeros(Bytes bytes) {
    std::size_t skip = 0;
    while (skip + 1 < bytes.size() && bytes[skip] == 0)
        ++skip;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(skip));
    return bytes;
}

// Whether a key object (public or private) holds the public key `facts`.
Result<bool> HoldsPublicKey(const Session& session, CK_OBJECT_HANDLE object,
                            const PublicKeyFacts& facts) {
    const CK_ATTRIBUTE_TYPE type = facts.type == CKK_RSA ? CKA_MODULUS : CKA_EC_POINT;
    auto value = session.Attribute(object, type);
    if (!value.Ok())
        return value.error();
    // An empty value identifies no key, so it counts as no match and lets the caller try its next
    // candidate.
    if (value->empty())
        return false;
    if (facts.type == CKK_RSA)
        return WithoutLeadingZeros(std::move(value.value())) == facts.value;
    return SameEcPoint(*value, facts.value);
}

// The template points at the by-value parameters and at the caller's `id` bytes, so all of them
// must stay alive until Find returns. A null `id` leaves CKA_ID out of the match.
Result<std::vector<CK_OBJECT_HANDLE>> KeysOfClass(const Session& session, CK_OBJECT_CLASS cls,
                                                  CK_KEY_TYPE type, const Bytes* id) {
    std::vector<CK_ATTRIBUTE> match = {
        {CKA_CLASS, &cls, sizeof cls},
        {CKA_KEY_TYPE, &type, sizeof type},
    };
    if (id)
        match.push_back({CKA_ID, const_cast<std::uint8_t*>(id->data()), id->size()});
    return session.Find(match);
}

Result<std::optional<PrivateKey>> KeyTyped(const Session& session, CK_OBJECT_HANDLE handle) {
    auto type = session.UlongAttribute(handle, CKA_KEY_TYPE);
    if (!type.Ok())
        return type.error();
    // Absent or unreadable means the key asks for nothing more than the login.
    const auto always = session.Attribute(handle, CKA_ALWAYS_AUTHENTICATE);
    const bool always_authenticate = always.Ok() && always->size() == 1 && (*always)[0] != 0;
    return std::optional<PrivateKey>(PrivateKey{handle, *type, always_authenticate});
}

}  // namespace

Result<std::vector<CertificateObject>> FindCertificates(const Session& session,
                                                        Visibility visibility) {
    CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE type = CKC_X_509;
    CK_BBOOL is_private = CK_FALSE;
    std::vector<CK_ATTRIBUTE> match = {{CKA_CLASS, &cls, sizeof cls},
                                       {CKA_CERTIFICATE_TYPE, &type, sizeof type}};
    if (visibility == Visibility::kPublicOnly)
        match.push_back({CKA_PRIVATE, &is_private, sizeof is_private});
    auto handles = session.Find(match);
    if (!handles.Ok())
        return handles.error();
    std::vector<CertificateObject> certificates;
    for (CK_OBJECT_HANDLE handle : *handles) {
        auto der = session.Attribute(handle, CKA_VALUE);
        if (!der.Ok())
            return der.error();
        // PKCS #11 lets a certificate object carry a URL in place of its value; without DER there
        // is nothing to match a key against.
        if (der->empty())
            continue;
        auto id = session.Attribute(handle, CKA_ID);
        if (!id.Ok())
            return id.error();
        auto label = session.Attribute(handle, CKA_LABEL);
        if (!label.Ok())
            return label.error();
        certificates.push_back({handle, std::move(id.value()),
                                std::string(label->begin(), label->end()), std::move(der.value())});
    }
    return certificates;
}

Result<std::optional<PrivateKey>> FindPrivateKey(const Session& session,
                                                 const CertificateObject& certificate) {
    const auto facts = PublicKeyOf(certificate.der);
    if (!facts)
        return std::optional<PrivateKey>();

    // The key type is part of the match, so an RSA key sharing the CKA_ID of an EC certificate is
    // not picked. When no key matches, the search falls through to comparing public values.
    if (!certificate.id.empty()) {
        auto by_id = KeysOfClass(session, CKO_PRIVATE_KEY, facts->type, &certificate.id);
        if (!by_id.Ok())
            return by_id.error();
        if (!by_id->empty())
            return KeyTyped(session, by_id->front());
    }

    auto private_keys = KeysOfClass(session, CKO_PRIVATE_KEY, facts->type, nullptr);
    if (!private_keys.Ok())
        return private_keys.error();
    for (CK_OBJECT_HANDLE key : *private_keys) {
        auto holds = HoldsPublicKey(session, key, *facts);
        if (!holds.Ok())
            return holds.error();
        if (*holds)
            return KeyTyped(session, key);
    }
    // Private EC keys rarely carry their point: go through the public-key objects.
    auto public_keys = KeysOfClass(session, CKO_PUBLIC_KEY, facts->type, nullptr);
    if (!public_keys.Ok())
        return public_keys.error();
    for (CK_OBJECT_HANDLE key : *public_keys) {
        auto holds = HoldsPublicKey(session, key, *facts);
        if (!holds.Ok())
            return holds.error();
        if (!*holds)
            continue;
        auto id = session.Attribute(key, CKA_ID);
        if (!id.Ok())
            return id.error();
        // An empty CKA_ID cannot single out a private key, so the search moves on to another
        // public key with the same value.
        if (id->empty())
            continue;
        auto paired = KeysOfClass(session, CKO_PRIVATE_KEY, facts->type, &id.value());
        if (!paired.Ok())
            return paired.error();
        if (!paired->empty())
            return KeyTyped(session, paired->front());
    }
    return std::optional<PrivateKey>();
}

Result<bool> HasKeyAskingPinPerSignature(const Session& session) {
    CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
    CK_BBOOL always = CK_TRUE;
    CK_ATTRIBUTE match[] = {{CKA_CLASS, &cls, sizeof cls},
                            {CKA_ALWAYS_AUTHENTICATE, &always, sizeof always}};
    auto found = session.Find(match);
    if (!found.Ok())
        return found.error();
    return !found->empty();
}

Result<std::vector<SigningCertificate>> FindSigningCertificates(const Session& session,
                                                                bool only_valid) {
    auto certificates = FindCertificates(session);
    if (!certificates.Ok())
        return certificates.error();
    struct Ranked {
        SigningPreference preference;
        SigningCertificate item;
    };
    std::vector<Ranked> ranked;
    for (CertificateObject& certificate : *certificates) {
        // The checks that need only the DER come first, which spares the token a key search for
        // certificates that would be dropped anyway.
        if (only_valid && !CurrentlyValid(certificate.der))
            continue;
        const auto preference = PreferenceOf(certificate.der);
        if (!preference)
            continue;
        auto key = FindPrivateKey(session, certificate);
        if (!key.Ok())
            return key.error();
        if (!key->has_value())
            continue;
        // The certificate is moved out only here, after FindPrivateKey has finished reading it.
        ranked.push_back({*preference, {std::move(certificate), **key}});
    }
    // Stability keeps the token's order among equals: if B and C tie and both outrank A, then A,
    // B, C becomes B, C, A.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.preference > b.preference; });
    std::vector<SigningCertificate> result;
    for (Ranked& r : ranked)
        result.push_back(std::move(r.item));
    return result;
}

}  // namespace torvel::pkcs11
