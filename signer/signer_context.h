// The one context of the process: it owns the signer component, creating it on first use and
// dropping it when the add-reference count falls to zero, and keeps what spans requests: the
// challenge and whether it was answered, and the document buffer.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "contracts/idigest.h"
#include "platform/com_ptr.h"
#include "signer/byte_buffer.h"
#include "signer/torvel_error.h"
#include "signer/torvel_result.h"

namespace torvel {

// reqBufferSize reports a signed 32-bit length, so the document buffer never grows past it,
// whether by appending or by the signing dialog.
inline constexpr std::size_t kMaxBufferBytes = std::numeric_limits<std::int32_t>::max();
inline constexpr std::string_view kBufferLimitMessage = "Buffer must be less than 2GB";

class CSignerContext {
  public:
    CSignerContext() = default;
    CSignerContext(const CSignerContext&) = delete;
    CSignerContext& operator=(const CSignerContext&) = delete;
    ~CSignerContext();

    void AddRef();
    void Release();

    // Creates and sets up the component unless it is ready; the first step of every operation.
    TorvelError EnsureInstance();
    // Asks the component for the error of its last call.
    TorvelError CheckComponentError();
    static TorvelError ErrorFromHResult(HRESULT status);

    // Version and configuration.
    TorvelResult<std::string> GetVersion();
    TorvelError Configure();
    // Challenge handshake.
    TorvelResult<std::string> GetChallenge();
    TorvelError VerifyChallenge(std::string_view answer);
    // Login and certificate: the pair is (name, base64 data).
    TorvelError Login(std::string_view pin);
    TorvelResult<std::pair<std::string, std::string>> GetCertificate();
    // Digest signing: the base64 signature of a base64 digest.
    TorvelResult<std::string> Sign(std::string_view digest);
    // Document buffer.
    TorvelError ClearBuffer();
    TorvelError AppendBuffer(std::string_view text);
    TorvelResult<std::int32_t> GetBufferSize();
    // A window of the buffer as the component's base64 text, wide as the component gives it.
    TorvelResult<Bstr> ReadBuffer(std::int32_t offset, std::int32_t size);
    // Interactive signing: the user signs the buffer's document in the signing dialog.
    TorvelError InteractiveSign();

    // What the context holds, for tests.
    bool IsCreated() const { return m_bCreated; }
    bool HoldsComponent() const { return static_cast<bool>(m_spDigest); }
    std::int32_t RefCount() const { return m_nRefCount; }
    const std::string& Challenge() const { return m_strChallenge; }
    bool ChallengeVerified() const { return m_bChallengeVerified; }
    ByteBuffer& Buffer() { return m_buffer; }

  private:
    // The outcome of one component call: a failing status is "COM call failed", otherwise
    // whatever error the component reports for the call.
    TorvelError Checked(HRESULT status);
    // CheckComponentError, with the code that an error the component flags is reported under;
    // with `pin_codes` a wrong PIN is code 7, a wrong PIN leaving one try 12, a blocked one 13.
    TorvelError ComponentError(std::int32_t flagged_code, bool pin_codes = false);
    TorvelError CreateComponent();
    // The certificate lookup shared by the certificate request and signing.
    TorvelError SelectSigningCertificate(LONG* certificate);
    // Reads the configuration text and hands it back unchanged, making the component reload it.
    TorvelError ReloadConfiguration();

    bool m_bCreated = false;
    std::int32_t m_nRefCount = 0;
    std::string m_strChallenge;
    bool m_bChallengeVerified = false;
    ComPtr<IDigest> m_spDigest;
    ByteBuffer m_buffer;
};

}  // namespace torvel
