// The module's exports: the class factory of the signing control and the unload test.
#include "components/signing_control/signing_control.h"
#include "platform/class_object.h"

namespace torvel::signing_control {
namespace {

// The module never unloads (below), so nothing is counted.
class ClassObject final : public StaticClassObject<ClassObject> {
  public:
    static void LockModule(bool) {}
    HRESULT Create(REFIID iid, void** object) { return MakeInstance<CSigningControl>(iid, object); }
};

ClassObject g_class_object;

}  // namespace
}  // namespace torvel::signing_control

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return torvel::signing_control::g_class_object.Serve(clsid, CLSID_CSigningControl, iid, object);
}

// Qt keeps pointers into the modules that use it (meta-objects, plug-in data) for the life of
// the process, so this module is never unloaded.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
