// Long-term signatures against the test PKI (tests/support/test_pki.py): SoftHSM2 tokens beside
// the test tokens that hold one of its keys and certificates, so that a signature's chain has an
// OCSP responder and CRLs; and what openssl says of the time-stamp token and OCSP responses.
#pragma once

#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/digest/test_tokens.h"
#include "tests/support/host_process.h"
#include "tests/support/test_pki_server.h"

namespace torvel::test {

inline constexpr char kOpenssl[] = "/usr/bin/openssl";

inline ProcessResult Openssl(std::vector<std::string> arguments) {
    return RunProcess(kOpenssl, "", {.arguments = std::move(arguments)});
}

inline void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string PkiTokenLabel(const std::string& name) {
    return "Torvel PKI " + name;
}

// Makes the token PkiTokenLabel(name) with the PKI's key and certificate `name` (signer,
// revoked, unknown) under id 01, PIN kPin.
inline void ImportPkiToken(const TestPkiServer& pki, const std::string& name) {
    constexpr char kSofthsmUtil[] = "/usr/bin/softhsm2-util";
    constexpr char kPkcs11Tool[] = "/usr/bin/pkcs11-tool";
    // The test tokens' configuration first: the new token goes beside them.
    const TestTokens& tokens = Tokens();
    const std::string label = PkiTokenLabel(name);
    const std::string pin = kPin;
    const ProcessResult steps[] = {
        RunProcess(kSofthsmUtil, "",
                   {.arguments = {"--init-token", "--free", "--label", label, "--pin", pin,
                                  "--so-pin", "12345678"}}),
        RunProcess(kSofthsmUtil, "",
                   {.arguments = {"--import", pki.File(name, "key"), "--token", label, "--label",
                                  name, "--id", "01", "--pin", pin}}),
        RunProcess(kPkcs11Tool, "",
                   {.arguments = {"--module", tokens.module, "--token-label", label, "--login",
                                  "--pin", pin, "--write-object", pki.File(name, "der"), "--type",
                                  "cert", "--id", "01", "--label", name}}),
    };
    for (const ProcessResult& step : steps)
        ASSERT_EQ(step.status, 0) << step.out << step.err;
}

// One test PKI for the whole test program, its tokens made for the signer, the revoked signer
// and the one its responder does not know. It ends with the program.
inline const TestPkiServer& SharedPki() {
    static const TestPkiServer* const pki = [] {
        auto* server = new TestPkiServer;
        if (server->Ok()) {
            for (const char* name : {"signer", "revoked", "unknown"})
                ImportPkiToken(*server, name);
        }
        return server;
    }();
    return *pki;
}

// The signature value of a CMS's one signer and the time-stamp token it carries, if any.
struct SignerTimeStamp {
    Bytes signature_value;
    Bytes token;
};

inline SignerTimeStamp TimeStampOf(std::span<const std::uint8_t> der) {
    SignerTimeStamp found;
    const unsigned char* p = der.data();
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())), &CMS_ContentInfo_free);
    STACK_OF(CMS_SignerInfo)* infos = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    if (!infos || sk_CMS_SignerInfo_num(infos) != 1)
        return found;
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(info);
    found.signature_value.assign(value->data, value->data + value->length);
    const int at = CMS_unsigned_get_attr_by_NID(info, NID_id_smime_aa_timeStampToken, -1);
    const ASN1_TYPE* token =
        at < 0 ? nullptr : X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(info, at), 0);
    if (token && token->type == V_ASN1_SEQUENCE) {
        found.token.assign(token->value.sequence->data,
                           token->value.sequence->data + token->value.sequence->length);
    }
    return found;
}

// What the time-stamp token in `cms` says to `openssl ts -verify` over its signature value.
inline ProcessResult VerifyToken(const TestPkiServer& pki, std::span<const std::uint8_t> cms) {
    const SignerTimeStamp stamp = TimeStampOf(cms);
    if (stamp.token.empty())
        return {.err = "no time-stamp token", .status = -1};
    TempDir dir;
    WriteBytes(dir.File("token.der"), stamp.token);
    WriteBytes(dir.File("value.bin"), stamp.signature_value);
    return Openssl({"ts", "-verify", "-token_in", "-in", dir.File("token.der"), "-data",
                    dir.File("value.bin"), "-CAfile", pki.File("anchors")});
}

// What `openssl ocsp` says of a response the intermediate's delegated responder signed.
inline ProcessResult VerifyOcsp(const TestPkiServer& pki, std::span<const std::uint8_t> response) {
    TempDir dir;
    WriteBytes(dir.File("response.der"), response);
    return Openssl({"ocsp", "-respin", dir.File("response.der"), "-CAfile", pki.File("anchors"),
                    "-verify_other", pki.File("inter", "pem")});
}

}  // namespace torvel::test
