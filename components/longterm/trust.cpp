// The trust store: OpenSSL's default locations of the system's authorities and the deployer's
// anchors.
#include "components/longterm/trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>

namespace torvel::longterm {

void Trust::StoreFree::operator()(X509_STORE* store) const {
    X509_STORE_free(store);
}

Trust::Trust() : store_(X509_STORE_new()) {}
Trust::~Trust() = default;
Trust::Trust(Trust&&) noexcept = default;
Trust& Trust::operator=(Trust&&) noexcept = default;

Result<Trust> LoadTrust(std::string_view extra_pem_path) {
    Trust trust;
    if (!trust.store() || X509_STORE_set_default_paths(trust.store()) != 1)
        return Error{Code::kBadSetting, "system trust store"};
    if (extra_pem_path.empty())
        return trust;
    const std::string path(extra_pem_path);
    const Error unreadable{Code::kBadSetting, path};
    BIO* bio = BIO_new_file(path.c_str(), "r");
    if (!bio)
        return unreadable;
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(trust.store(), cert) == 1)
            ++added;
        X509_free(cert);
    }
    BIO_free(bio);
    ERR_clear_error();  // the end of the file is reported as an error
    if (added == 0)
        return unreadable;
    return trust;
}

}  // namespace torvel::longterm
