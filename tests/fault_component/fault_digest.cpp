/*
 * Answers signer calls with fixed, repeatable results unless the script changes them. Apart from
 * QueryLastError, an operation starts with Begin, which drops the previous error and has the
 * shared ModuleState log, count and look up the call. A scripted status then returns at once;
 * otherwise output pointers are checked, results written, and Finish stores a scripted error.
 * Errors flagged this way travel beside an S_OK result, so the caller learns of them by asking
 * QueryLastError before its next other call. The digest handle and challenge counters are function
 * statics, shared by all instances.
 */
#include "tests/fault_component/fault_digest.h"

#include <vector>

#include "platform/com_ptr.h"
#include "tests/fault_component/call_log.h"
#include "tests/fault_component/module_state.h"
#include "tests/support/base64.h"

namespace torvel::fault {
namespace {

// What a call hands back when the script does not say otherwise.
constexpr char16_t kVersion[] = u"7.1.0.3";
constexpr char16_t kConfiguration[] = u"fault-configuration v1";
constexpr char16_t kCertificateName[] = u"Zo\u00EB Test";
constexpr char kCertificateBytes[] = "fault certificate";
constexpr char kSignatureBytes[] = "fault signature";
constexpr LONG kCertificateHandle = 101;
constexpr LONG kInfoHandle = 201;
constexpr LONG kLoadedCertificateHandle = 301;
// Default digest handles count up from here: the first is 401, the next 402.
constexpr LONG kFirstDigestHandle = 401;
constexpr LONG kMaxChallengeBytes = 1 << 20;

// Error numbers of the default behaviour.
constexpr LONG kErrorBadBase64 = 0x101;
constexpr LONG kErrorNotBytes = 0x102;
constexpr LONG kErrorBadCount = 0x103;

// Texts longer than this are logged by their length only, so a document does not fill the log.
constexpr std::size_t kLoggedTextLimit = 4096;

// Builds one name=value part of a log line, such as flags=0; callers join the parts with single
// spaces.
std::string Arg(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + std::string(value);
}
std::string Arg(std::string_view name, LONG value) {
    return Arg(name, std::to_string(value));
}

// A text of 4096 characters is still quoted in full, one of 4097 becomes <4097 chars>. A null text
// skips the length test and is left to QuoteText, which writes null.
std::string LoggedText(BSTR text) {
    if (text && SysStringLen(text) > kLoggedTextLimit) {
        return "<" + std::to_string(SysStringLen(text)) + " chars>";
    }
    return QuoteText(text);
}

// The length comes from the BSTR itself, so embedded NUL characters are kept. A null BSTR counts
// as an empty string. The view borrows the BSTR's memory and must not outlive it.
std::u16string_view View(BSTR text) {
    return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text))
                : std::u16string_view();
}

// The caller owns the new BSTR. The length is passed along, so the text need not end in a NUL.
BSTR AllocText(std::u16string_view text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// Made from a char array, the view stops before the terminating NUL, so kSignatureBytes gives 15
// bytes.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The bytes of a one-dimensional byte array, or nothing for any other value.
std::optional<std::vector<std::uint8_t>> BytesOf(const VARIANT& value) {
    // The type must match exactly: a by-reference array or an array of another element type is
    // refused.
    if (value.vt != (VT_ARRAY | VT_UI1))
        return std::nullopt;
    const auto view = ByteArrayView::Of(value);
    if (!view)
        return std::nullopt;
    return std::vector<std::uint8_t>(view->Bytes().begin(), view->Bytes().end());
}

void PutBytes(VARIANT* out, std::span<const std::uint8_t> bytes) {
    *out = Variant::FromBytes(bytes).Detach();
}

// Replaces what `out` holds with the scripted value, or with `bytes` when there is none.
void PutVariant(VARIANT* out, const Value* value, std::span<const std::uint8_t> bytes) {
    // `out` must hold an initialised VARIANT, because clearing frees whatever it owns; for the
    // same reason `bytes` must not point into it. Once cleared it is VT_EMPTY, which is the result
    // for a scripted null.
    VariantClear(out);
    if (!value) {
        PutBytes(out, bytes);
        return;
    }
    switch (value->kind) {
        case Value::Kind::Null:
            return;
        // Both number kinds give VT_I4, so a script can hand back a wrongly typed value where the
        // caller expects bytes.
        case Value::Kind::Long:
        case Value::Kind::Number:
            out->vt = VT_I4;
            out->lVal = value->number;
            return;
        case Value::Kind::Longs:
            *out = Variant::FromLongs(value->longs).Detach();
            return;
        case Value::Kind::Bytes:
            PutBytes(out, value->bytes);
            return;
        // A scripted text does not apply to a VARIANT result; the default bytes are returned as if
        // nothing were scripted.
        case Value::Kind::Text:
            PutBytes(out, bytes);
            return;
    }
}

// Null counts as a text here and as a VARIANT in IsVariant, since both outputs can express it: a
// null BSTR or VT_EMPTY.
bool IsText(const Value* value) {
    return value && (value->kind == Value::Kind::Text || value->kind == Value::Kind::Null);
}

bool IsVariant(const Value* value) {
    return value && value->kind != Value::Kind::Text;
}

// A scripted null gives a null BSTR, which a test can tell from an empty text. Values of the other
// kinds are ignored in favour of the fallback.
BSTR TextOr(const Value* value, std::u16string_view fallback) {
    if (value && value->kind == Value::Kind::Null)
        return nullptr;
    if (value && value->kind == Value::Kind::Text)
        return AllocText(value->text);
    return AllocText(fallback);
}

// A scripted null, text, byte array or list leaves the fallback in place.
LONG NumberOr(const Value* value, LONG fallback) {
    if (value && (value->kind == Value::Kind::Number || value->kind == Value::Kind::Long)) {
        return value->number;
    }
    return fallback;
}

}  // namespace

// `pending` comes from the script's plan for CreateInstance. The object is counted here because
// CanUnload must answer no while it is alive.
FaultDigest::FaultDigest(int instance, std::optional<FlaggedError> pending)
    : instance_(instance), pending_(std::move(pending)), configuration_(kConfiguration) {
    ModuleState::Get().ObjectCreated();
}

FaultDigest::~FaultDigest() {
    // Goes through Log, not Call, so the end of an object is written to the log but is neither
    // counted nor open to scripting.
    ModuleState::Get().Log(instance_, "Destroy");
    ModuleState::Get().ObjectDestroyed();
}

Plan FaultDigest::Begin(std::string_view operation, std::string_view arguments) {
    // Cleared before the plan is known, so a call that then returns a scripted status or E_POINTER
    // leaves no old error behind.
    pending_.reset();
    return ModuleState::Get().Call(instance_, operation, arguments);
}

// A scripted error replaces one set by Flag in the same call. Calls that return a scripted status
// or E_POINTER never get here, so an error scripted for them is dropped.
HRESULT FaultDigest::Finish(const Plan& plan) {
    if (plan.error)
        pending_ = plan.error;
    return S_OK;
}

// Must run between Begin, which would erase the error, and Finish, which may override it.
void FaultDigest::Flag(LONG number, std::u16string_view message) {
    pending_ = FlaggedError{number, std::u16string(message)};
}

// The mode reaches only the log; it is not stored and changes no later result.
HRESULT FaultDigest::SetMode(LONG mode) {
    const Plan plan = Begin("SetMode", Arg("mode", mode));
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

HRESULT FaultDigest::SetConfiguration(BSTR configuration) {
    const Plan plan = Begin("SetConfiguration", Arg("text", LoggedText(configuration)));
    if (plan.status)
        return *plan.status;
    // Reached only when no status is scripted, so a failed call keeps the old text. A null
    // argument stores an empty text.
    configuration_ = View(configuration);
    return Finish(plan);
}

HRESULT FaultDigest::SelectCertificate(BSTR filter, LONG flags, LONG* certificate, LONG* count) {
    const Plan plan =
        Begin("SelectCertificate", Arg("filter", LoggedText(filter)) + " " + Arg("flags", flags));
    if (plan.status)
        return *plan.status;
    // Checked after Begin, so even a call with a null output is counted and logged. Past this
    // point a scripted number replaces the handle, while the count stays 1.
    if (!certificate || !count)
        return E_POINTER;
    *certificate = NumberOr(plan.value, kCertificateHandle);
    *count = 1;
    return Finish(plan);
}

// Returns the scripted text if there is one, otherwise what SetConfiguration stored last, or
// kConfiguration before that. A scripted value does not change the stored text.
HRESULT FaultDigest::GetConfiguration(BSTR* configuration) {
    const Plan plan = Begin("GetConfiguration");
    if (plan.status)
        return *plan.status;
    if (!configuration)
        return E_POINTER;
    *configuration = TextOr(plan.value, configuration_);
    return Finish(plan);
}

// The option is described in the log and not kept.
HRESULT FaultDigest::SetOption(LONG index, VARIANT value) {
    const Plan plan =
        Begin("SetOption", Arg("index", index) + " " + Arg("value", DescribeVariant(value)));
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

HRESULT FaultDigest::QueryLastError(LONG* failed, LONG* number, BSTR* message) {
    // Asking is a call of its own, counted and logged, but it keeps the error it reports.
    const Plan plan = ModuleState::Get().Call(instance_, "QueryLastError", {});
    if (plan.status)
        return *plan.status;
    if (!failed || !number || !message)
        return E_POINTER;
    // An error scripted for this very call is preferred but not stored, so the pending one shows
    // again on the next query. With neither, the outputs are 0, 0 and null. An error without a
    // message gives 1, its number and a null message.
    const std::optional<FlaggedError>& error = plan.error ? plan.error : pending_;
    *failed = error ? 1 : 0;
    *number = error ? error->number : 0;
    *message = error && error->message ? AllocText(*error->message) : nullptr;
    return S_OK;
}

HRESULT FaultDigest::CommitConfiguration() {
    const Plan plan = Begin("CommitConfiguration");
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

HRESULT FaultDigest::LoginWithPin(BSTR pin, LONG flags) {
    // The PIN itself is never logged, only its length.
    const std::string masked = pin ? "<" + std::to_string(SysStringLen(pin)) + " chars>" : "null";
    // A PIN of four characters is logged as pin=<4 chars>, a null one as pin=null. No PIN is
    // rejected on its own account; failures come from the script.
    const Plan plan = Begin("LoginWithPin", Arg("pin", masked) + " " + Arg("flags", flags));
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

HRESULT FaultDigest::GetCertificateData(LONG certificate, VARIANT* data) {
    // The incoming VARIANT is described before it is replaced, so tests can check what the caller
    // passed in. It must be initialised, since it is both read and cleared.
    const Plan plan =
        Begin("GetCertificateData", Arg("certificate", certificate) + " " +
                                        Arg("data", data ? DescribeVariant(*data) : "null"));
    if (plan.status)
        return *plan.status;
    if (!data)
        return E_POINTER;
    PutVariant(data, plan.value, AsBytes(kCertificateBytes));
    return Finish(plan);
}

HRESULT FaultDigest::CreateDigest(LONG kind, VARIANT data, LONG* digest) {
    const Plan plan =
        Begin("CreateDigest", Arg("kind", kind) + " " + Arg("data", DescribeVariant(data)));
    if (plan.status)
        return *plan.status;
    if (!digest)
        return E_POINTER;
    // The increment happens while the arguments of NumberOr are evaluated, so a scripted handle
    // uses up a number too: if the first digest gets a scripted handle, the next default is 402.
    // Refused data uses none.
    static LONG next_handle = kFirstDigestHandle;
    if (BytesOf(data)) {
        *digest = NumberOr(plan.value, next_handle++);
    } else {
        // The call still returns S_OK and `*digest` stays untouched, so the caller has to ask
        // QueryLastError.
        Flag(kErrorNotBytes, u"The digest is not a byte array");
    }
    return Finish(plan);
}

// No table of live handles is kept, so releasing an unknown or already released handle succeeds
// too.
HRESULT FaultDigest::ReleaseDigest(LONG digest) {
    const Plan plan = Begin("ReleaseDigest", Arg("digest", digest));
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

HRESULT FaultDigest::SignDigest(LONG digest, LONG certificate, VARIANT* signature) {
    const Plan plan =
        Begin("SignDigest", Arg("digest", digest) + " " + Arg("certificate", certificate) + " " +
                                Arg("signature", signature ? DescribeVariant(*signature) : "null"));
    if (plan.status)
        return *plan.status;
    if (!signature)
        return E_POINTER;
    // The default is the same 15 bytes for any digest and certificate; neither handle is looked
    // up.
    PutVariant(signature, plan.value, AsBytes(kSignatureBytes));
    return Finish(plan);
}

HRESULT FaultDigest::GetVersion(LONG* number, BSTR* version) {
    const Plan plan = Begin("GetVersion");
    if (plan.status)
        return *plan.status;
    // The script can replace only the version text; the number is 1 either way.
    if (!number || !version)
        return E_POINTER;
    *number = 1;
    *version = TextOr(plan.value, kVersion);
    return Finish(plan);
}

HRESULT FaultDigest::OpenCertificate(LONG certificate, LONG* info) {
    const Plan plan = Begin("OpenCertificate", Arg("certificate", certificate));
    if (plan.status)
        return *plan.status;
    if (!info)
        return E_POINTER;
    *info = NumberOr(plan.value, kInfoHandle);
    return Finish(plan);
}

HRESULT FaultDigest::LoadCertificate(VARIANT data, LONG* certificate) {
    const Plan plan = Begin("LoadCertificate", Arg("data", DescribeVariant(data)));
    if (plan.status)
        return *plan.status;
    if (!certificate)
        return E_POINTER;
    // Accepted data gets the same default handle each time, unlike digests. Only the type is
    // checked, not whether the bytes form a certificate.
    if (BytesOf(data)) {
        *certificate = NumberOr(plan.value, kLoadedCertificateHandle);
    } else {
        Flag(kErrorNotBytes, u"The certificate is not a byte array");
    }
    return Finish(plan);
}

HRESULT FaultDigest::CloseCertificate(LONG info) {
    const Plan plan = Begin("CloseCertificate", Arg("info", info));
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

// `form` and `flags` reach only the log, so the default name is the same for each form.
HRESULT FaultDigest::GetCertificateName(LONG info, LONG form, LONG flags, BSTR* name) {
    const Plan plan = Begin("GetCertificateName", Arg("info", info) + " " + Arg("form", form) +
                                                      " " + Arg("flags", flags));
    if (plan.status)
        return *plan.status;
    if (!name)
        return E_POINTER;
    *name = TextOr(plan.value, kCertificateName);
    return Finish(plan);
}

HRESULT FaultDigest::EncodeBytes(VARIANT data, BSTR* text) {
    const Plan plan = Begin("EncodeBytes", Arg("data", DescribeVariant(data)));
    if (plan.status)
        return *plan.status;
    if (!text)
        return E_POINTER;
    // A scripted text or null skips the look at `data`, so even a value that is not a byte array
    // succeeds. Other scripted kinds are ignored and the data is really encoded.
    if (IsText(plan.value)) {
        *text = TextOr(plan.value, u"");
    } else if (const auto bytes = BytesOf(data)) {
        *text = AllocText(test::EncodeBase64(*bytes));
    } else {
        Flag(kErrorNotBytes, u"EncodeBytes needs a byte array");
    }
    return Finish(plan);
}

HRESULT FaultDigest::DecodeText(BSTR text, VARIANT* data) {
    const Plan plan = Begin("DecodeText", Arg("text", LoggedText(text)));
    if (plan.status)
        return *plan.status;
    if (!data)
        return E_POINTER;
    // A scripted value wins over decoding, so a bad text then raises no error. The empty span is
    // never used, because IsVariant keeps out the text kind, the one that would fall back to it.
    if (IsVariant(plan.value)) {
        PutVariant(data, plan.value, {});
    } else if (const auto bytes = test::DecodeBase64(View(text))) {
        PutVariant(data, nullptr, *bytes);
    } else {
        Flag(kErrorBadBase64, u"Invalid base64 text");
    }
    return Finish(plan);
}

HRESULT FaultDigest::GenerateChallenge(LONG count, VARIANT* data) {
    const Plan plan =
        Begin("GenerateChallenge",
              Arg("count", count) + " " + Arg("data", data ? DescribeVariant(*data) : "null"));
    if (plan.status)
        return *plan.status;
    if (!data)
        return E_POINTER;
    // Lengths from 0 to 1048576 are accepted. A refused one leaves `data` as it was and does not
    // advance the counter.
    if (count < 0 || count > kMaxChallengeBytes) {
        Flag(kErrorBadCount, u"Invalid challenge length");
        return Finish(plan);
    }
    // Each challenge differs from the one before, and every run gives the same ones.
    static int generated = 0;
    ++generated;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low eight bits. The first challenge starts at 32 and the second at
        // 64; byte 5 of the third is 3 * 32 + 5 = 101. The eighth reaches 256 and starts at 0.
        bytes[i] = static_cast<std::uint8_t>(generated * 32 + i);
    }
    PutVariant(data, plan.value, bytes);
    return Finish(plan);
}

HRESULT FaultDigest::Configure() {
    const Plan plan = Begin("Configure");
    if (plan.status)
        return *plan.status;
    return Finish(plan);
}

// Nothing is verified: the result is 0 unless the script supplies a number, as "return number 5"
// does.
HRESULT FaultDigest::VerifySignature(LONG certificate, LONG digest, VARIANT signature,
                                     LONG* result) {
    const Plan plan =
        Begin("VerifySignature", Arg("certificate", certificate) + " " + Arg("digest", digest) +
                                     " " + Arg("signature", DescribeVariant(signature)));
    if (plan.status)
        return *plan.status;
    if (!result)
        return E_POINTER;
    *result = NumberOr(plan.value, 0);
    return Finish(plan);
}

}  // namespace torvel::fault
