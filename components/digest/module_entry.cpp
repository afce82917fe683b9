// The module's exports: the class factory of CDigest and the unload test.
#include "components/digest/cdigest.h"

namespace torvel::digest {
namespace {

std::atomic<long>& Locks() {
    static std::atomic<long> count{0};
    return count;
}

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
    // The factory is a static object: its references only keep the module in use.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++Locks()); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--Locks()); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* digest = new (std::nothrow) CDigest();
        if (!digest)
            return E_OUTOFMEMORY;
        const HRESULT hr = digest->QueryInterface(riid, object);
        digest->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            ++Locks();
        } else {
            --Locks();
        }
        return S_OK;
    }
};

ClassFactory g_factory;

}  // namespace
}  // namespace torvel::digest

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_CDigest))
        return CLASS_E_CLASSNOTAVAILABLE;
    return torvel::digest::g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() {
    using namespace torvel::digest;
    return LiveObjects() == 0 && Locks() == 0 ? S_OK : S_FALSE;
}
