// Chains to the trust, completed from the issuers the certificates name.
#include "components/longterm/chain.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "components/longterm/fetch.h"

namespace torvel::longterm {
namespace {

// Issuers fetched for one chain before giving up on it.
constexpr int kMaxIssuerFetches = 8;

// Other schemes found in certificates, such as ldap, cannot be fetched here and count as no URL.
bool IsHttp(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

std::string UriOf(const GENERAL_NAME* name) {
    if (!name || name->type != GEN_URI)
        return {};
    const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
    // The length is explicit because the ASN.1 string need not end in a NUL.
    std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                     static_cast<std::size_t>(ASN1_STRING_length(uri)));
    return IsHttp(text) ? text : std::string();
}

std::string AccessUrl(X509* cert, int method) {
    auto* access = static_cast<AUTHORITY_INFO_ACCESS*>(
        X509_get_ext_d2i(cert, NID_info_access, nullptr, nullptr));
    std::string url;
    // A matching entry without an http(s) location leaves url empty, so the search goes on to the
    // next one.
    for (int i = 0; access && url.empty() && i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
        const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access, i);
        if (OBJ_obj2nid(description->method) == method)
            url = UriOf(description->location);
    }
    AUTHORITY_INFO_ACCESS_free(access);
    return url;
}

bool PushCopy(STACK_OF(X509) * stack, X509* cert) {
    // The stack gets its own reference and the caller keeps the one it had; if the push fails, the
    // extra reference is given back.
    if (X509_up_ref(cert) != 1)
        return false;
    if (sk_X509_push(stack, cert) <= 0) {
        X509_free(cert);
        return false;
    }
    return true;
}

// Verifies, fetches the one issuer that is missing, adds it to the pool and verifies again. The
// pool is changed for the caller too, even when the chain fails later on.
Result<Owned<STACK_OF(X509)>> BuildChain(X509* leaf, STACK_OF(X509) * pool, const Trust& trust,
                                         const FetchLimits& limits, int purpose) {
    // With a limit of 8 there are at most eight fetches and nine verifications, which also ends a
    // loop of certificates that keep naming new issuers.
    for (int fetches = 0;; ++fetches) {
        // A fresh context each round, as a used one still holds the state of the failed
        // verification.
        Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
        if (!context || X509_STORE_CTX_init(context.get(), trust.store(), leaf, pool) != 1)
            return Error{Code::kUntrusted, Subject(leaf)};
        // Set after the initialization, which would reset it.
        X509_STORE_CTX_set_purpose(context.get(), purpose);
        // get1 gives the chain its own references, so it outlives the context.
        if (X509_verify_cert(context.get()) == 1)
            return Owned<STACK_OF(X509)>(X509_STORE_CTX_get1_chain(context.get()));
        ERR_clear_error();
        // The verification result lives in the context and not in the error queue cleared above.
        const int error = X509_STORE_CTX_get_error(context.get());
        X509* stuck = X509_STORE_CTX_get_current_cert(context.get());
        if (!stuck)
            stuck = leaf;
        const Error untrusted{Code::kUntrusted, Subject(stuck)};
        // Only a missing issuer can be cured by fetching; an expired certificate, for instance,
        // ends the search at once.
        if ((error != X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY &&
             error != X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT) ||
            fetches == kMaxIssuerFetches)
            return untrusted;
        const std::string url = AccessUrl(stuck, NID_ad_ca_issuers);
        if (url.empty())
            return untrusted;
        auto fetched = HttpGet(url, limits);
        if (!fetched.Ok())
            return fetched.error();
        Owned<X509> issuer = ParseServedCertificate(*fetched);
        // Compares names and key identifiers, not the signature. The next round verifies that, and
        // the fetched certificate joins the pool as an untrusted intermediate, never as an anchor.
        if (!issuer || X509_check_issued(issuer.get(), stuck) != X509_V_OK)
            return Error{Code::kBadReply, url};
        if (!PushCopy(pool, issuer.get()))
            return untrusted;
    }
}

}  // namespace torvel::longterm
