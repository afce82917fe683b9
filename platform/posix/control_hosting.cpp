// Control hosting with Qt: nothing to register, only the state the dialog checks.
#include "platform/control_hosting.h"

namespace torvel {
namespace {

bool g_control_hosting = false;

}  // namespace

// Qt hosts a control's widget in any widget, so there is no window class to register; the
// flag lets the dialog refuse to create its host window before hosting was initialised, as the
// platform would.
HRESULT InitControlHosting() {
    g_control_hosting = true;
    return S_OK;
}

bool ControlHostingInitialized() {
    return g_control_hosting;
}

}  // namespace torvel
