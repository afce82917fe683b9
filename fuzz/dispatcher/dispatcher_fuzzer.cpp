// Any sequence of requests, one per line, through the dispatcher and a complete in-process
// signer component: every request gets exactly one reply, and nothing leaks or crashes,
// whatever the buffer and challenge state the earlier lines left behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contracts/idigest.h"
#include "platform/com.h"
#include "platform/posix/isolation_seam.h"
#include "protocol/dispatcher.h"
#include "signer/signer_context.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

namespace {

// The fault-injection component, linked in and registered for the process, without a script
// or a log: every call succeeds with its predictable default.
void RegisterComponent() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The dialog's request reaches its decision without a child process or a window system.
    torvel::posix::AnswerNoWindowSystem();
    CoInitialize(nullptr);
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    if (FAILED(DllGetClassObject(CLSID_CDigest, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory))) ||
        FAILED(CoRegisterClassObject(CLSID_CDigest, factory, CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie))) {
        std::abort();
    }
    factory->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RegisterComponent();
    torvel::CSignerContext context;
    // An answered challenge first, so the gated requests reach the component too.
    torvel::DispatchRequest(context, R"({"reqGetChallenge":{}})");
    torvel::DispatchRequest(context, R"({"reqVerifyChallenge":{"encryptedChallenge":"AAAA"}})");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string reply =
            torvel::DispatchRequest(context, std::string(rest.substr(0, end)));
        if (reply.empty() || reply.front() != '{' || reply.back() != '}')
            std::abort();
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
