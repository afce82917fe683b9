// The module's exports: the class factory of the signing control and the unload test.
#include <new>

#include "components/signing_control/signing_control.h"

namespace torvel::signing_control {
namespace {

class ClassFactory final : public IClassFactory {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: references do not count.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new (std::nothrow) CSigningControl();
        if (!control)
            return E_OUTOFMEMORY;
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

ClassFactory g_factory;

}  // namespace
}  // namespace torvel::signing_control

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_CSigningControl))
        return CLASS_E_CLASSNOTAVAILABLE;
    return torvel::signing_control::g_factory.QueryInterface(iid, object);
}

// Qt keeps pointers into the modules that use it (meta-objects, plug-in data) for the life of
// the process, so this module is never unloaded.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
