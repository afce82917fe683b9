// The class factory and reference counting that the test components share.
#pragma once

#include <atomic>

#include "platform/class_object.h"
#include "platform/com.h"

namespace torvel::test {

template <class Object>
class ClassFactory final : public StaticClassObject<ClassFactory<Object>> {
  public:
    // Test modules stay loaded: nothing is counted.
    static void LockModule(bool) {}
    HRESULT Create(REFIID iid, void** object) { return MakeInstance<Object>(iid, object); }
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
    return factory.Serve(requested, served, iid, object);
}

}  // namespace torvel::test
