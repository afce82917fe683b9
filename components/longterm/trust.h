// The certificate authorities a time-stamp token, an OCSP response and a chain are checked
// against: the system's store, plus the deployer's own anchors.
#pragma once

#include <memory>
#include <string_view>

#include "components/longterm/error.h"

typedef struct x509_store_st X509_STORE;

namespace torvel::longterm {

class Trust {
  public:
    Trust();
    ~Trust();
    Trust(Trust&&) noexcept;
    Trust& operator=(Trust&&) noexcept;

    // The store; shared, so a caller that keeps it for a verification takes its own reference.
    X509_STORE* store() const { return store_.get(); }

  private:
    struct StoreFree {
        void operator()(X509_STORE* store) const;
    };
    std::unique_ptr<X509_STORE, StoreFree> store_;
};

// The system's authorities (OpenSSL's default paths) and, when `extra_pem_path` is not empty,
// every certificate in that PEM file; kBadSetting with the path when it cannot be read or holds
// no certificate.
Result<Trust> LoadTrust(std::string_view extra_pem_path);

}  // namespace torvel::longterm
