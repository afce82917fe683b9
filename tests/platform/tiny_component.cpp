// A component library in its smallest form: the two exports and a class object whose objects
// count their references and delete themselves.
#include "tests/platform/tiny_component.h"
#include "platform/com_object.h"
#include "tests/support/class_factory.h"

namespace {

class Probe final : public torvel::ComObject<ITinyProbe> {
  public:
    HRESULT STDMETHODCALLTYPE Answer(LONG* value) override {
        *value = kTinyComponentAnswer;
        return S_OK;
    }
};

torvel::test::ClassFactory<Probe> g_factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID, REFIID riid, void** object) {
    return g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
