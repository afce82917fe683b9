// The module's entry points: the class object for CDigest and the unload test.
#include "tests/fault_component/fault_digest.h"
#include "tests/fault_component/module_state.h"

namespace torvel::fault {
namespace {

class ClassFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The class object lives as long as the module; references only keep the module locked.
    ULONG STDMETHODCALLTYPE AddRef() override {
        ModuleState::Get().Lock(true);
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        ModuleState::Get().Lock(false);
        return 1;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ModuleState& state = ModuleState::Get();
        const int instance = state.NextInstance();
        const Plan plan = state.Call(instance, "CreateInstance", {});
        if (plan.status)
            return *plan.status;
        auto* digest = new FaultDigest(instance, plan.error);
        const HRESULT hr = digest->QueryInterface(riid, object);
        digest->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        ModuleState::Get().Lock(lock != FALSE);
        return S_OK;
    }
};

ClassFactory g_factory;

}  // namespace
}  // namespace torvel::fault

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_CDigest))
        return CLASS_E_CLASSNOTAVAILABLE;
    return torvel::fault::g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() {
    return torvel::fault::ModuleState::Get().CanUnload() ? S_OK : S_FALSE;
}
