// The class object of an in-process component: a static object that makes instances of one
// class. Its references, like LockServer, only keep the module in use; the component says how
// it counts that.
#pragma once

#include <new>

#include "platform/com.h"

namespace torvel {

// `Derived` provides `static void LockModule(bool lock)` and
// `HRESULT Create(REFIID riid, void** object)`, which makes an instance and asks it for `riid`
// (MakeInstance below does the usual part).
template <class Derived>
class StaticClassObject : public IClassFactory {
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
    ULONG STDMETHODCALLTYPE AddRef() override {
        Derived::LockModule(true);
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        Derived::LockModule(false);
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return static_cast<Derived*>(this)->Create(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        Derived::LockModule(lock != FALSE);
        return S_OK;
    }

    // DllGetClassObject's answer for a module that serves the class `served` only.
    HRESULT Serve(REFCLSID requested, REFCLSID served, REFIID riid, void** object) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(requested == served))
            return CLASS_E_CLASSNOTAVAILABLE;
        return QueryInterface(riid, object);
    }
};

// Makes an `Object` (made with one reference) and asks it for `riid`.
template <class Object, class... Arguments>
HRESULT MakeInstance(REFIID riid, void** object, Arguments&&... arguments) {
    auto* instance = new (std::nothrow) Object(static_cast<Arguments&&>(arguments)...);
    if (!instance)
        return E_OUTOFMEMORY;
    const HRESULT hr = instance->QueryInterface(riid, object);
    instance->Release();
    return hr;
}

}  // namespace torvel
