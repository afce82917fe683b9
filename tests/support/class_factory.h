// The class factory that the test components share.
#pragma once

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

template <class Object>
HRESULT GetClassObject(REFCLSID requested, REFCLSID served, REFIID iid, void** object) {
    static ClassFactory<Object> factory;
    return factory.Serve(requested, served, iid, object);
}

}  // namespace torvel::test
