// The class factory and reference counting that the test components share.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace torvel::test {

template <class Object>
class ClassFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static: references do not count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* instance = new Object();
        const HRESULT hr = instance->QueryInterface(iid, object);
        instance->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Reference counting for an object made with one reference.
class RefCounted {
  public:
    virtual ~RefCounted() = default;
    ULONG AddRefImpl() { return ++references_; }
    ULONG ReleaseImpl() {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  private:
    std::atomic<ULONG> references_{1};
};

template <class Object>
HRESULT GetClassObject(REFCLSID requested, REFCLSID served, REFIID iid, void** object) {
    static ClassFactory<Object> factory;
    *object = nullptr;
    if (!(requested == served))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

}  // namespace torvel::test
