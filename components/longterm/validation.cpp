// The validation data: each leaf's chain to the trust, completed from the issuers its
// certificates name, and a checked OCSP response or CRL for every certificate below the anchor.
#include "components/longterm/validation.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "components/longterm/chain.h"
#include "components/longterm/openssl_util.h"

namespace torvel::longterm {
namespace {

// Clocks of the responder, the CRL's issuer and this machine may differ by this much.
constexpr long kLeewaySeconds = 5 * 60;
// An OCSP answer older than this is stale, whatever its next update says.
constexpr long kOcspMaxAgeSeconds = 7 * 24 * 60 * 60;
constexpr char kOcspRequestType[] = "application/ocsp-request";

// Gives the first non-empty URL among the certificate's CRL distribution points. Without the
// extension points is null, the loop is skipped and the empty result becomes kNoRevocationSource
// in Revocation.
std::string CrlUrl(X509* cert) {
    auto* points = static_cast<CRL_DIST_POINTS*>(
        X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr));
    std::string url;
    for (int i = 0; points && url.empty() && i < sk_DIST_POINT_num(points); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points, i);
        // The name is a union: type 0 is a full name, and the other kind, relative to the issuer,
        // must not be read through fullname.
        if (!point->distpoint || point->distpoint->type != 0)
            continue;
        const GENERAL_NAMES* names = point->distpoint->name.fullname;
        for (int j = 0; url.empty() && j < sk_GENERAL_NAME_num(names); ++j)
            url = UriOf(sk_GENERAL_NAME_value(names, j));
    }
    CRL_DIST_POINTS_free(points);
    return url;
}

// Parses the response, verifies its signature, finds the entry for cert, then checks its age and
// last its status. Collector and CheckOcspResponse both use it.
Result<bool> CheckOcsp(std::span<const std::uint8_t> response_der, X509* cert, X509* issuer,
                       const Trust& trust) {
    const Error bad_reply{Code::kBadReply, Subject(cert)};
    const unsigned char* p = response_der.data();
    Owned<OCSP_RESPONSE> response(
        d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(response_der.size())));
    ERR_clear_error();
    // A responder that answers with an error, such as try later, sends no basic response to look
    // into.
    if (!response || p != response_der.data() + response_der.size() ||
        OCSP_response_status(response.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        return bad_reply;
    Owned<OCSP_BASICRESP> basic(OCSP_response_get1_basic(response.get()));
    if (!basic)
        return bad_reply;
    // Signed by the issuer, or by a responder the issuer certified for OCSP signing, with a
    // chain to the trust.
    Owned<STACK_OF(X509)> issuers(sk_X509_new_null());
    // The owning stack releases each certificate in it, so issuer needs an extra reference. If the
    // push fails the stack never got that reference, and it is released by hand.
    if (!issuers || X509_up_ref(issuer) != 1)
        return bad_reply;
    if (sk_X509_push(issuers.get(), issuer) <= 0) {
        X509_free(issuer);
        return bad_reply;
    }
    // No entry is read before this passes, so the status and times below come from a signed
    // response.
    if (OCSP_basic_verify(basic.get(), issuers.get(), trust.store(), 0) != 1) {
        ERR_clear_error();
        return Error{Code::kBadSignature, Subject(cert)};
    }
    int status = -1;
    int reason = 0;
    ASN1_GENERALIZEDTIME* revoked_at = nullptr;
    ASN1_GENERALIZEDTIME* this_update = nullptr;
    ASN1_GENERALIZEDTIME* next_update = nullptr;
    bool found = false;
    // An entry names its certificate by hashes of the issuer and the serial number, and the lookup
    // matches only under the same hash. SHA-1 comes first because Revocation's request uses it.
    for (const EVP_MD* hash : {EVP_sha1(), EVP_sha256()}) {
        Owned<OCSP_CERTID> id(OCSP_cert_to_id(hash, cert, issuer));
        // The times set here point into basic and are not freed.
        if (id && OCSP_resp_find_status(basic.get(), id.get(), &status, &reason, &revoked_at,
                                        &this_update, &next_update) == 1) {
            found = true;
            break;
        }
    }
    if (!found)
        return bad_reply;
    // The 300-second leeway admits a this-update up to five minutes ahead, or a next-update passed
    // by as much. A this-update more than 604800 seconds old fails even if the next-update is
    // still to come; without a next-update, this age limit still holds.
    if (OCSP_check_validity(this_update, next_update, kLeewaySeconds, kOcspMaxAgeSeconds) != 1) {
        ERR_clear_error();
        return Error{Code::kUnknownStatus, Subject(cert)};
    }
    if (status == V_OCSP_CERTSTATUS_REVOKED)
        return Error{Code::kRevoked, Subject(cert)};
    // A responder that does not know the certificate gives no assurance, so that answer is refused
    // as well.
    if (status != V_OCSP_CERTSTATUS_GOOD)
        return Error{Code::kUnknownStatus, Subject(cert)};
    return true;
}

// The CRL must bear the issuer's name and verify with its key before its dates and entries count.
// The issuer's own chain is not looked at here; CollectValidationData passes one from a chain
// already built.
Result<bool> CheckCrlOf(X509_CRL* crl, X509* cert, X509* issuer) {
    if (X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(issuer)) != 0)
        return Error{Code::kBadReply, Subject(issuer)};
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    if (!key || X509_CRL_verify(crl, key) != 1) {
        ERR_clear_error();
        return Error{Code::kBadSignature, Subject(issuer)};
    }
    // At 12:00 a CRL issued up to 12:05 is accepted, and one whose next update was due at 11:55 or
    // later. Unlike an OCSP answer, a CRL without a next update is refused.
    std::time_t soon = std::time(nullptr) + kLeewaySeconds;
    std::time_t late = std::time(nullptr) - kLeewaySeconds;
    const ASN1_TIME* last = X509_CRL_get0_lastUpdate(crl);
    const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl);
    if (!last || X509_cmp_time(last, &soon) > 0 || !next || X509_cmp_time(next, &late) < 0)
        return Error{Code::kUnknownStatus, Subject(cert)};
    X509_REVOKED* entry = nullptr;
    // OpenSSL returns 2 for an entry that takes a certificate off the list again, which therefore
    // does not count as revoked. Other reasons, a hold among them, return 1.
    if (X509_CRL_get0_by_cert(crl, &entry, cert) == 1)
        return Error{Code::kRevoked, Subject(cert)};
    return true;
}

// The state of one CollectValidationData call. It refers to the caller's trust and limits, so it
// must not outlive them. CollectValidationData initialises it by position, so the order of the
// fields matters.
struct Collector {
    const Trust& trust;
    const FetchLimits& limits;
    ValidationData data;
    std::set<Bytes> certificates;
    // Keyed by DER, so a certificate shared by several chains has its revocation looked up once.
    std::set<Bytes> checked;
    // CRLs that passed for at least one certificate, by the URL they came from.
    std::map<std::string, Owned<X509_CRL>> crls;

    void AddCertificate(X509* cert) {
        Bytes der = CertificateDer(cert);
        // The set takes a copy and the output gets the original, so the certificates are listed
        // once each in the order first met.
        if (certificates.insert(der).second)
            data.certificates.push_back(std::move(der));
    }

    Result<bool> Revocation(X509* cert, X509* issuer) {
        // Marked before the check has passed. That holds because a failure ends the whole
        // collection, so a marked certificate met again has passed.
        if (!checked.insert(CertificateDer(cert)).second)
            return true;
        // OCSP is preferred, and a failure there is returned as it is: the CRL is used only when
        // the certificate names no OCSP responder.
        if (const std::string url = AccessUrl(cert, NID_ad_OCSP); !url.empty()) {
            Owned<OCSP_REQUEST> request(OCSP_REQUEST_new());
            OCSP_CERTID* id = OCSP_cert_to_id(nullptr, cert, issuer);
            // On success the request owns id; on failure it is still ours to free.
            if (!request || !id || !OCSP_request_add0_id(request.get(), id)) {
                OCSP_CERTID_free(id);
                return Error{Code::kBadReply, url};
            }
            unsigned char* der = nullptr;
            const int length = i2d_OCSP_REQUEST(request.get(), &der);
            if (length <= 0)
                return Error{Code::kBadReply, url};
            const Bytes body(der, der + length);
            OPENSSL_free(der);
            auto response = HttpPost(url, kOcspRequestType, body, limits);
            if (!response.Ok())
                return response.error();
            if (auto good = CheckOcsp(*response, cert, issuer, trust); !good.Ok())
                return good;
            // Kept exactly as received, since a new encoding might differ from what was checked.
            data.ocsp_responses.push_back(std::move(*response));
            return true;
        }
        const std::string url = CrlUrl(cert);
        if (url.empty())
            return Error{Code::kNoRevocationSource, Subject(cert)};
        auto known = crls.find(url);
        if (known == crls.end()) {
            auto fetched = HttpGet(url, limits);
            if (!fetched.Ok())
                return fetched.error();
            Owned<X509_CRL> crl = ParseServedCrl(*fetched);
            if (!crl)
                return Error{Code::kBadReply, url};
            if (auto good = CheckCrlOf(crl.get(), cert, issuer); !good.Ok())
                return good;
            unsigned char* der = nullptr;
            // The CRL may have been served as PEM, so it is encoded again and data holds DER in
            // either case.
            const int length = i2d_X509_CRL(crl.get(), &der);
            if (length <= 0)
                return Error{Code::kBadReply, url};
            data.crls.emplace_back(der, der + length);
            OPENSSL_free(der);
            crls.emplace(url, std::move(crl));
            return true;
        }
        // A second certificate naming the same URL needs no download and adds no second copy to
        // data, but its own entry and the CRL's issuer are still checked.
        return CheckCrlOf(known->second.get(), cert, issuer);
    }
};

}  // namespace

Result<ValidationData> CollectValidationData(std::span<const Bytes> leaves,
                                             std::span<const Bytes> known, const Trust& trust,
                                             const FetchLimits& limits) {
    Owned<STACK_OF(X509)> pool(sk_X509_new_null());
    if (!pool)
        return Error{Code::kBadReply, "certificates"};
    for (const Bytes& der : known) {
        // These certificates only help to build chains, so one that does not parse is skipped; a
        // leaf that does not parse fails the call.
        Owned<X509> cert = ParseCertificate(der);
        if (cert)
            PushCopy(pool.get(), cert.get());
    }
    Collector collector{trust, limits, {}, {}, {}, {}};
    for (const Bytes& leaf_der : leaves) {
        Owned<X509> leaf = ParseCertificate(leaf_der);
        if (!leaf)
            return Error{Code::kBadReply, "certificate"};
        auto chain = BuildChain(leaf.get(), pool.get(), trust, limits, X509_PURPOSE_ANY);
        if (!chain.Ok())
            return chain.error();
        const int length = sk_X509_num(chain->get());
        // For a chain of leaf, intermediate and root, the leaf is checked against the intermediate
        // and the intermediate against the root, and the root is only added. A chain of one
        // certificate needs no revocation data.
        for (int i = 0; i < length; ++i) {
            X509* cert = sk_X509_value(chain->get(), i);
            collector.AddCertificate(cert);
            // The anchor, last, is trusted as it is.
            if (i + 1 == length)
                break;
            auto good = collector.Revocation(cert, sk_X509_value(chain->get(), i + 1));
            if (!good.Ok())
                return good.error();
        }
    }
    // A member is not moved on return by itself; without std::move the collected data would be
    // copied.
    return std::move(collector.data);
}

Result<bool> CheckOcspResponse(std::span<const std::uint8_t> response_der,
                               std::span<const std::uint8_t> certificate_der,
                               std::span<const std::uint8_t> issuer_der, const Trust& trust) {
    Owned<X509> cert = ParseCertificate(certificate_der);
    Owned<X509> issuer = ParseCertificate(issuer_der);
    if (!cert || !issuer)
        return Error{Code::kBadReply, "certificate"};
    return CheckOcsp(response_der, cert.get(), issuer.get(), trust);
}

Result<bool> CheckCrl(std::span<const std::uint8_t> crl_der,
                      std::span<const std::uint8_t> certificate_der,
                      std::span<const std::uint8_t> issuer_der) {
    Owned<X509> cert = ParseCertificate(certificate_der);
    Owned<X509> issuer = ParseCertificate(issuer_der);
    const unsigned char* p = crl_der.data();
    Owned<X509_CRL> crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(crl_der.size())));
    ERR_clear_error();
    // Bytes after the CRL are refused, and PEM is not accepted here, unlike a CRL fetched by
    // Revocation.
    if (!cert || !issuer || !crl || p != crl_der.data() + crl_der.size())
        return Error{Code::kBadReply, "CRL"};
    return CheckCrlOf(crl.get(), cert.get(), issuer.get());
}

}  // namespace torvel::longterm
