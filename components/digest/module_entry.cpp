// The module's exports: the class object of CDigest and the unload test.
#include "components/digest/cdigest.h"
#include "platform/class_object.h"

namespace torvel::digest {
namespace {

// The count is a function-local static, so it is initialized on first use, whatever the order of
// other static objects.
std::atomic<long>& Locks() {
    static std::atomic<long> count{0};
    return count;
}

class ClassObject final : public StaticClassObject<ClassObject> {
  public:
    // Each lock needs a matching unlock, or the count never returns to zero.
    static void LockModule(bool lock) { Locks() += lock ? 1 : -1; }
    HRESULT Create(REFIID riid, void** object) { return MakeInstance<CDigest>(riid, object); }
};

ClassObject g_class_object;

}  // namespace
}  // namespace torvel::digest

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return torvel::digest::g_class_object.Serve(clsid, CLSID_CDigest, riid, object);
}

STDAPI DllCanUnloadNow() {
    using namespace torvel::digest;
    // Either a live object or an outstanding lock keeps the module loaded.
    return LiveObjects() == 0 && Locks() == 0 ? S_OK : S_FALSE;
}
