// A component library in its smallest form: the two exports and a class object whose objects
// count their references and delete themselves.
#include "tests/platform/tiny_component.h"
#include "tests/support/class_factory.h"

namespace {

class Probe final : public ITinyProbe {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITinyProbe) {
            *object = static_cast<ITinyProbe*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Answer(LONG* value) override {
        *value = kTinyComponentAnswer;
        return S_OK;
    }

  private:
    ULONG references_ = 1;
};

torvel::test::ClassFactory<Probe> g_factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID, REFIID riid, void** object) {
    return g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
