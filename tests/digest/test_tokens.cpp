/*
 * Makes the SoftHSM2 tokens by running a script, and holds the OpenSSL helpers that check what the
 * host returns. The first call of Tokens() does the work and keeps the folder, the certificates
 * and SOFTHSM2_CONF for the rest of the program; TokenHostEnvironment goes through it to hand the
 * same configuration to a host process. The other helpers keep no state. Signing and verifying
 * both take a finished digest and do not hash it.
 */
#include "tests/digest/test_tokens.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

Bytes ReadBytes(const std::string& path) {
    const std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// Members are destroyed in reverse order, so the environment variable is restored before the
// folder it points into goes.
struct Made {
    TempDir dir;
    std::optional<EnvGuard> softhsm_conf;
    TestTokens tokens;
    Made() {
        tokens.folder = dir.path();
        tokens.module = TORVEL_SOFTHSM_MODULE;
        const ProcessResult result =
            RunProcess("/bin/bash", "",
                       {.arguments = {TORVELHOST_SOURCE_DIR "/tests/digest/make_test_tokens.sh",
                                      dir.path(), tokens.module},
                        .timeout = std::chrono::milliseconds(120000)});
        // Throwing here leaves the static in Tokens() unset, so the next call runs the script
        // again.
        if (result.status != 0)
            throw std::runtime_error("making the test tokens failed: " + result.err);
        tokens.softhsm_conf = dir.File("softhsm2.conf");
        softhsm_conf.emplace("SOFTHSM2_CONF", tokens.softhsm_conf);
        tokens.rsa_certificate = ReadBytes(dir.File("rsa.der"));
        tokens.rsa_second_certificate = ReadBytes(dir.File("rsa-second.der"));
        tokens.ec_certificate = ReadBytes(dir.File("ec.der"));
        tokens.always_certificate = ReadBytes(dir.File("always.der"));
    }
};

// A deleter of its own: newer C libraries give fclose attributes that a function pointer type
// as a template argument would drop, with a warning.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

const TestTokens& Tokens() {
    static Made made;
    return made.tokens;
}

// The token name goes into the JSON unescaped, so it must not contain quotes or backslashes.
std::string SofthsmConfiguration(const std::string& token) {
    return R"({"module":")" TORVEL_SOFTHSM_MODULE R"(","token":")" + token + R"("})";
}

std::map<std::string, std::string> HostEnvironment(const std::string& config_home) {
    return {{"XDG_CONFIG_HOME", config_home}, {"TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR}};
}

std::map<std::string, std::string> TokenHostEnvironment(const std::string& config_home) {
    auto environment = HostEnvironment(config_home);
    environment["SOFTHSM2_CONF"] = Tokens().softhsm_conf;
    return environment;
}

Bytes Sha256(std::string_view data) {
    Bytes digest(32);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
    // EVP_EncodeBlock also writes a closing zero byte, hence the + 1. For 32 bytes: 34 / 3 * 4 + 1
    // = 45, and the resize to the returned 44 drops it.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

Bytes DecodeBase64(std::string_view text) {
    Bytes bytes(text.size() / 4 * 3 + 3);
    const int length =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    // Invalid base64 gives an empty result, the same as empty text.
    if (length < 0)
        return {};
    // EVP_DecodeBlock counts padding as zero bytes: 44 characters ending in one "=" give 33, and
    // taking off the padding leaves the real 32.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

Bytes SignWithPemKey(const std::string& path, std::span<const std::uint8_t> digest) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file)
        throw std::runtime_error("cannot open " + path);
    // No passphrase callback is given, so the key must be unencrypted; OpenSSL would otherwise ask
    // on the terminal.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(key.get(), nullptr), &EVP_PKEY_CTX_free);
    std::size_t length = 0;
    // Padding and digest type can be set only after sign_init. The last call passes no buffer and
    // just asks for the largest signature length.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &length, digest.data(), digest.size()) <= 0) {
        throw std::runtime_error("cannot sign with " + path);
    }
    Bytes signature(length);
    EVP_PKEY_sign(ctx.get(), signature.data(), &length, digest.data(), digest.size());
    signature.resize(length);
    return signature;
}

bool VerifiesWith(std::span<const std::uint8_t> certificate, std::span<const std::uint8_t> digest,
                  std::span<const std::uint8_t> signature) {
    // d2i_X509 moves the pointer it is given, so it gets a copy.
    const unsigned char* p = certificate.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        d2i_X509(nullptr, &p, static_cast<long>(certificate.size())), &X509_free);
    if (!cert)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(X509_get0_pubkey(cert.get()), nullptr), &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0)
        return false;
    // Padding exists only for RSA; an EC key goes straight to the digest type.
    if (EVP_PKEY_is_a(X509_get0_pubkey(cert.get()), "RSA")) {
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    }
    EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256());
    // Only 1 means a match; 0 is a mismatch and a negative value an error, such as a malformed
    // signature.
    return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
}

}  // namespace torvel::test
