// The module's entry points: the class object for CDigest and the unload test.
#include "platform/class_object.h"
#include "tests/fault_component/fault_digest.h"
#include "tests/fault_component/module_state.h"

namespace torvel::fault {
namespace {

class ClassObject final : public StaticClassObject<ClassObject> {
  public:
    static void LockModule(bool lock) { ModuleState::Get().Lock(lock); }
    // Creation follows the script like every other call.
    HRESULT Create(REFIID riid, void** object) {
        ModuleState& state = ModuleState::Get();
        const int instance = state.NextInstance();
        const Plan plan = state.Call(instance, "CreateInstance", {});
        if (plan.status)
            return *plan.status;
        return MakeInstance<FaultDigest>(riid, object, instance, plan.error);
    }
};

ClassObject g_class_object;

}  // namespace
}  // namespace torvel::fault

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return torvel::fault::g_class_object.Serve(clsid, CLSID_CDigest, riid, object);
}

STDAPI DllCanUnloadNow() {
    return torvel::fault::ModuleState::Get().CanUnload() ? S_OK : S_FALSE;
}
