// IUnknown written once for the component objects of this program and of its tests: a count of
// references that deletes the object at zero, and QueryInterface over the interfaces it lists.
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/com.h"
#include "platform/interface.h"

namespace torvel {

// The four IDispatch methods of an interface that derives from IDispatch only for the layout of
// its function table: nothing calls it by name, so there is no type information to give.
template <class Interface>
class NoDispatch : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};

template <class Interface>
using ComInterfaceBase =
    std::conditional_t<std::is_base_of_v<IDispatch, Interface>, NoDispatch<Interface>, Interface>;

// An object implementing `First` and `Others`, made with one reference (MakeInstance hands that
// reference on). IUnknown, and IDispatch where `First` derives from it, answer with `First`.
template <class First, class... Others>
class ComObject : public ComInterfaceBase<First>, public ComInterfaceBase<Others>... {
  public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = Find(riid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ComObject() = default;
    virtual ~ComObject() = default;

  private:
    void* Find(REFIID riid) {
        if (riid == IID_IUnknown || riid == InterfaceTraits<First>::Iid())
            return static_cast<First*>(this);
        if constexpr (std::is_base_of_v<IDispatch, First>) {
            if (riid == IID_IDispatch)
                return static_cast<First*>(this);
        }
        void* found = nullptr;
        ((found = !found && riid == InterfaceTraits<Others>::Iid() ? static_cast<Others*>(this)
                                                                   : found),
         ...);
        return found;
    }

    std::atomic<ULONG> references_{1};
};

}  // namespace torvel
