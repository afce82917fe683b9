// The test PKI's loopback services (tests/support/test_pki.py) for C++ tests: started in a
// temporary folder, stopped when the object goes (or when the test process dies, as the server
// ends when its standard input closes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/host_process.h"

namespace torvel::test {

class TestPkiServer {
  public:
    // Starts the server; Ok() says whether it came up and printed its description.
    TestPkiServer();
    TestPkiServer(const TestPkiServer&) = delete;
    TestPkiServer& operator=(const TestPkiServer&) = delete;
    ~TestPkiServer();

    bool Ok() const { return !urls_.empty(); }
    // A URL by its name in test_pki.py: tsa, tsa_slow, tsa_wrong_imprint, tsa_no_eku, tsa_big,
    // tsa_redirect, ocsp, log, down, https, base.
    std::string Url(std::string_view name) const;
    // A file of the PKI: File("signer", "der"), File("anchors"), File("inter_crl").
    std::string File(std::string_view name, std::string_view kind = {}) const;
    std::vector<std::uint8_t> Read(std::string_view name, std::string_view kind = "der") const;
    int slow_seconds() const { return slow_seconds_; }
    std::size_t big_bytes() const { return big_bytes_; }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    std::map<std::string, std::string> urls_;
    std::map<std::string, std::string> files_;
    int slow_seconds_ = 0;
    std::size_t big_bytes_ = 0;
};

}  // namespace torvel::test
