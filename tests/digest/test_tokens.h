// SoftHSM2 tokens made once per test program in a temporary folder (make_test_tokens.sh), and
// the OpenSSL checks the tests make of what the component returns.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace torvel::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kPin[] = "1234";
inline constexpr char kRsaToken[] = "Torvel RSA";
inline constexpr char kEcToken[] = "Torvel EC";
inline constexpr char kEmptyToken[] = "Torvel Empty";
// Its key asks for the PIN at every signature.
inline constexpr char kAlwaysToken[] = "Torvel Always";

struct TestTokens {
    std::string folder;
    std::string softhsm_conf;
    std::string module;  // SoftHSM2's PKCS#11 module
    Bytes rsa_certificate;
    Bytes rsa_second_certificate;
    Bytes ec_certificate;
    Bytes always_certificate;
};

// Made on first use; SOFTHSM2_CONF is set in this process to the tokens' configuration.
const TestTokens& Tokens();

// {"module":<SoftHSM2>,"token":<token>}
std::string SofthsmConfiguration(const std::string& token);

// The environment a host process needs to reach the component, with its settings folder
// (XDG_CONFIG_HOME) at `config_home`; the second also reaches the test tokens.
std::map<std::string, std::string> HostEnvironment(const std::string& config_home);
std::map<std::string, std::string> TokenHostEnvironment(const std::string& config_home);

Bytes Sha256(std::string_view data);
std::string EncodeBase64(std::span<const std::uint8_t> bytes);
Bytes DecodeBase64(std::string_view text);
// RSA PKCS#1 v1.5 over the SHA-256 DigestInfo of `digest`, with the PEM private key at `path`.
Bytes SignWithPemKey(const std::string& path, std::span<const std::uint8_t> digest);
// Whether `signature` (RSA PKCS#1 v1.5, or DER ECDSA) over the SHA-256 `digest` verifies
// with the certificate's key.
bool VerifiesWith(std::span<const std::uint8_t> certificate, std::span<const std::uint8_t> digest,
                  std::span<const std::uint8_t> signature);

}  // namespace torvel::test
