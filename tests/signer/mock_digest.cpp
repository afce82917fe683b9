/*
 * Records each call made on the mock signer component as a line of text and answers it as a
 * working component would. The MockDigest constructor gives each method a default action, which
 * describes the arguments, passes the text to Recorder::Enter and fills the out parameters when
 * the status it gets back is a success. One planned fault in the shared Recorder makes the call at
 * a chosen log index fail, by its status or through the values QueryLastError gives. That index is
 * a position in the log, so a test that clears the log also restarts the count. DigestFactory
 * hands the mocks out in queue order.
 */
#include "tests/signer/mock_digest.h"

#include <algorithm>
#include <cstring>

#include "platform/com_ptr.h"
#include "platform/text.h"

namespace torvel::test {
namespace {

using ::testing::_;

// The length comes from SysStringLen, not from a terminator, so zero characters inside are passed
// on; a null BSTR has length 0 and shows as ''.
std::string Text(BSTR text) {
    return "'" + WideToAnsi(std::u16string_view(text, SysStringLen(text))) + "'";
}

BSTR Alloc(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Puts a new byte array holding `bytes` into an empty VARIANT.
void PutBytes(VARIANT* value, std::string_view bytes) {
    *value = Variant::FromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
                 .Detach();
}

}  // namespace

// The call is logged before the fault is looked at, so a failed call is in the log as well. The
// index is the log size before the entry: at = 2 fails the third call, and the calls after it
// succeed again. A flagged fault is left to QueryLastError.
HRESULT Recorder::Enter(std::string call) {
    const std::size_t index = calls.size();
    calls.push_back(std::move(call));
    if (fault && !fault->flagged && fault->at == index)
        return fault->status;
    return S_OK;
}

// Asked after Enter has added the entry, so the call's own index is size - 1: with at = 1 this
// holds while the log has two entries.
bool Recorder::Flags() const {
    return fault && fault->flagged && fault->at + 1 == calls.size();
}

std::string Describe(const VARIANT& value) {
    if (value.vt == VT_EMPTY)
        return "empty";
    if (value.vt == VT_I4)
        return "I4:" + std::to_string(value.lVal);
    const auto view = ByteArrayView::Of(value);
    if (!view)
        return "vt:" + std::to_string(value.vt);
    const auto bytes = view->Bytes();
    LONG lower = 0;
    SafeArrayGetLBound(value.parray, 1, &lower);
    const std::string size =
        (lower != 0 ? "@" + std::to_string(lower) : "") + "[" + std::to_string(bytes.size()) + "]";
    // Long contents are cut down to their size before the zero test, so 100 zero bytes show as
    // "bytes[100]" while 32 show as "zeros[32]".
    if (bytes.size() > 64)
        return "bytes" + size;
    // all_of holds for an empty range; without the first test an empty array would show as
    // "zeros[0]" rather than ''.
    if (!bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; })) {
        return "zeros" + size;
    }
    if (std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b >= 0x20 && b < 0x7F; })) {
        return (lower != 0 ? size : "") + "'" + std::string(bytes.begin(), bytes.end()) + "'";
    }
    return "bytes" + size;
}

// The lambdas keep the recorder by reference, so it must outlive the mock. These are defaults: an
// action a test gives with WillOnce replaces one whole, logging included.
MockDigest::MockDigest(Recorder& r) {
    ON_CALL(*this, SetMode(_)).WillByDefault([&r](LONG mode) {
        return r.Enter("SetMode(" + std::to_string(mode) + ")");
    });
    ON_CALL(*this, SetConfiguration(_)).WillByDefault([&r](BSTR configuration) {
        return r.Enter("SetConfiguration(" + Text(configuration) + ")");
    });
    ON_CALL(*this, SelectCertificate(_, _, _, _))
        .WillByDefault([&r](BSTR filter, LONG flags, LONG* certificate, LONG* count) {
            const HRESULT hr =
                r.Enter("SelectCertificate(" + Text(filter) + "," + std::to_string(flags) + ")");
            // Out parameters are written on success alone, so a failed call leaves the caller's
            // values as they were.
            if (SUCCEEDED(hr))
                *certificate = kCertificateHandle, *count = 1;
            return hr;
        });
    ON_CALL(*this, GetConfiguration(_)).WillByDefault([&r](BSTR* configuration) {
        const HRESULT hr = r.Enter("GetConfiguration()");
        if (SUCCEEDED(hr))
            *configuration = Alloc(r.configuration);
        return hr;
    });
    ON_CALL(*this, SetOption(_, _)).WillByDefault([&r](LONG index, VARIANT value) {
        return r.Enter("SetOption(" + std::to_string(index) + "," + Describe(value) + ")");
    });
    ON_CALL(*this, QueryLastError(_, _, _))
        .WillByDefault([&r](LONG* failed, LONG* number, BSTR* message) {
            // Read before anything is written: the caller has to zero all three values first,
            // because a call with no flagged fault writes none of them and stale values would pass
            // for an error. A caller that forgets is logged as "unpreset", which does not match
            // the expected calls.
            const bool preset = *failed == 0 && *number == 0 && *message == nullptr;
            const HRESULT hr = r.Enter(preset ? "QueryLastError()" : "QueryLastError(unpreset)");
            if (SUCCEEDED(hr) && r.Flags()) {
                *failed = r.fault->flag;
                *number = r.fault->number;
                if (r.fault->message)
                    *message = Alloc(*r.fault->message);
            }
            return hr;
        });
    ON_CALL(*this, CommitConfiguration()).WillByDefault([&r] {
        return r.Enter("CommitConfiguration()");
    });
    ON_CALL(*this, LoginWithPin(_, _)).WillByDefault([&r](BSTR pin, LONG flags) {
        return r.Enter("LoginWithPin(" + Text(pin) + "," + std::to_string(flags) + ")");
    });
    ON_CALL(*this, GetCertificateData(_, _)).WillByDefault([&r](LONG certificate, VARIANT* data) {
        const HRESULT hr = r.Enter("GetCertificateData(" + std::to_string(certificate) + "," +
                                   Describe(*data) + ")");
        if (SUCCEEDED(hr)) {
            // PutBytes overwrites the VARIANT without freeing what it holds, so the array the
            // caller passed in has to be cleared first; its description is already in the log.
            VariantClear(data);
            PutBytes(data, r.certificate_bytes);
        }
        return hr;
    });
    ON_CALL(*this, CreateDigest(_, _, _))
        .WillByDefault([&r](LONG kind, VARIANT data, LONG* digest) {
            const HRESULT hr =
                r.Enter("CreateDigest(" + std::to_string(kind) + "," + Describe(data) + ")");
            if (SUCCEEDED(hr))
                *digest = kDigestHandle;
            return hr;
        });
    ON_CALL(*this, ReleaseDigest(_)).WillByDefault([&r](LONG digest) {
        return r.Enter("ReleaseDigest(" + std::to_string(digest) + ")");
    });
    ON_CALL(*this, SignDigest(_, _, _))
        .WillByDefault([&r](LONG digest, LONG certificate, VARIANT* signature) {
            const HRESULT hr =
                r.Enter("SignDigest(" + std::to_string(digest) + "," + std::to_string(certificate) +
                        "," + Describe(*signature) + ")");
            if (SUCCEEDED(hr)) {
                VariantClear(signature);
                PutBytes(signature, r.signature_bytes);
            }
            return hr;
        });
    ON_CALL(*this, GetVersion(_, _)).WillByDefault([&r](LONG* number, BSTR* version) {
        const HRESULT hr = r.Enter("GetVersion()");
        if (SUCCEEDED(hr))
            *number = 5, *version = Alloc(r.version);
        return hr;
    });
    ON_CALL(*this, OpenCertificate(_, _)).WillByDefault([&r](LONG certificate, LONG* info) {
        const HRESULT hr = r.Enter("OpenCertificate(" + std::to_string(certificate) + ")");
        if (SUCCEEDED(hr))
            *info = kInfoHandle;
        return hr;
    });
    ON_CALL(*this, LoadCertificate(_, _)).WillByDefault([&r](VARIANT data, LONG* handle) {
        const HRESULT hr = r.Enter("LoadCertificate(" + Describe(data) + ")");
        if (SUCCEEDED(hr))
            *handle = kLoadedCertificateHandle;
        return hr;
    });
    ON_CALL(*this, CloseCertificate(_)).WillByDefault([&r](LONG info) {
        return r.Enter("CloseCertificate(" + std::to_string(info) + ")");
    });
    ON_CALL(*this, GetCertificateName(_, _, _, _))
        .WillByDefault([&r](LONG info, LONG form, LONG flags, BSTR* name) {
            const HRESULT hr = r.Enter("GetCertificateName(" + std::to_string(info) + "," +
                                       std::to_string(form) + "," + std::to_string(flags) + ")");
            if (SUCCEEDED(hr))
                *name = Alloc(r.certificate_name);
            return hr;
        });
    // Base64 is not the point here: the texts are the bytes themselves, one character each.
    ON_CALL(*this, EncodeBytes(_, _)).WillByDefault([&r](VARIANT data, BSTR* text) {
        HRESULT hr = r.Enter("EncodeBytes(" + Describe(data) + ")");
        if (FAILED(hr))
            return hr;
        const auto view = ByteArrayView::Of(data);
        if (!view)
            return E_INVALIDARG;
        // Each byte becomes one character of the same value, 0 to 255; DecodeText goes the other
        // way by keeping the low byte of each character, so these texts survive a round trip.
        std::u16string chars(view->Bytes().begin(), view->Bytes().end());
        *text = Alloc(chars);
        return S_OK;
    });
    ON_CALL(*this, DecodeText(_, _)).WillByDefault([&r](BSTR text, VARIANT* data) {
        const HRESULT hr = r.Enter("DecodeText(" + Text(text) + "," + Describe(*data) + ")");
        if (FAILED(hr))
            return hr;
        std::string bytes;
        for (UINT i = 0; i < SysStringLen(text); ++i)
            bytes.push_back(static_cast<char>(text[i]));
        PutBytes(data, bytes);
        return S_OK;
    });
    ON_CALL(*this, GenerateChallenge(_, _)).WillByDefault([&r](LONG count, VARIANT* data) {
        const HRESULT hr =
            r.Enter("GenerateChallenge(" + std::to_string(count) + "," + Describe(*data) + ")");
        if (FAILED(hr))
            return hr;
        // Unlike the other array answers, this one is written into the array the caller made. Its
        // size must equal that of challenge_bytes, 32 by default, or the copy could run past the
        // end; count is just logged.
        const auto view = ByteArrayView::Of(*data);
        if (!view || view->Bytes().size() != r.challenge_bytes.size())
            return E_INVALIDARG;
        std::memcpy(data->parray->pvData, r.challenge_bytes.data(), r.challenge_bytes.size());
        return S_OK;
    });
    ON_CALL(*this, Configure()).WillByDefault([&r] { return r.Enter("Configure()"); });
    ON_CALL(*this, VerifySignature(_, _, _, _))
        .WillByDefault([&r](LONG certificate, LONG digest, VARIANT signature, LONG* result) {
            const HRESULT hr = r.Enter("VerifySignature(" + std::to_string(certificate) + "," +
                                       std::to_string(digest) + "," + Describe(signature) + ")");
            // A signature that does not match is told through the result, with a successful
            // status.
            if (SUCCEEDED(hr))
                *result = r.verify_result;
            return hr;
        });
}

// One pointer answers for all three interfaces, since IDigest derives from IDispatch and that from
// IUnknown. With offers_digest false, a request for IDigest fails while the other two still
// succeed.
HRESULT MockDigest::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || (riid == IID_IDigest && offers_digest)) {
        *object = static_cast<IDigest*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT DigestFactory::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT DigestFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // A planned failure comes before the queue is touched, so the next mock stays for a later
    // creation.
    if (FAILED(status))
        return status;
    if (instances.empty())
        return E_UNEXPECTED;
    MockDigest* instance = instances.front();
    // The mock leaves the queue before it is asked for the interface, so one that refuses is used
    // up as well.
    instances.pop_front();
    return instance->QueryInterface(riid, object);
}

}  // namespace torvel::test
