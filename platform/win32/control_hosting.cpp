// Control hosting comes from the system's ATL library (atl.dll): its AtlAxWinInit registers the
// host window class "AtlAxWin" and the messages "WM_ATLGETHOST" and "WM_ATLGETCONTROL". The
// dialog asks for the class by the name "AtlAxWin80", which that library does not register, so
// the same class is registered again under that name (and "AtlAxWinLic80" after "AtlAxWinLic"):
// same window procedure, same hosting.
#include "platform/win32/control_hosting.h"

#include "platform/com_ptr.h"
#include "platform/control_hosting.h"
#include "platform/guid.h"
#include "platform/interface.h"

// The host window's own interface, as far as it is called here.
struct IAxWinHostWindow : IUnknown {
    TORVEL_SLOTS_BEGIN(3);
    TORVEL_RESERVED(3);
    TORVEL_RESERVED(4);
    TORVEL_SLOT(5, AttachControl, (IUnknown * control, HWND window));
};

TORVEL_DECLARE_IID(IAxWinHostWindow, "{B6EA2050-048A-11D1-82B9-00C04FB1625D}")

namespace torvel {
namespace {

using AtlAxWinInitFn = BOOL(WINAPI*)();
using AtlAxAttachControlFn = HRESULT(WINAPI*)(IUnknown*, HWND, IUnknown**);

struct AtlLibrary {
    HMODULE module = nullptr;
    AtlAxWinInitFn init = nullptr;
    AtlAxAttachControlFn attach = nullptr;
};

template <class Function>
Function Export(HMODULE module, const char* name) {
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loaded once and kept for the life of the process: its classes and windows live as long.
const AtlLibrary& Atl() {
    static const AtlLibrary library = [] {
        AtlLibrary atl;
        atl.module = LoadLibraryW(L"atl.dll");
        if (atl.module) {
            atl.init = Export<AtlAxWinInitFn>(atl.module, "AtlAxWinInit");
            atl.attach = Export<AtlAxAttachControlFn>(atl.module, "AtlAxAttachControl");
        }
        return atl;
    }();
    return library;
}

UINT g_get_host_message = 0;
bool g_initialized = false;

// Registers `alias` as a copy of the class `base` of the ATL library, unless a class of that
// name exists already.
bool RegisterAlias(HMODULE library, const wchar_t* base, const wchar_t* alias) {
    WNDCLASSEXW found{};
    found.cbSize = sizeof found;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), alias, &found))
        return true;
    WNDCLASSEXW copy{};
    copy.cbSize = sizeof copy;
    if (!GetClassInfoExW(library, base, &copy))
        return false;
    copy.lpszClassName = alias;
    copy.hInstance = GetModuleHandleW(nullptr);
    return RegisterClassExW(&copy) != 0;
}

}  // namespace

HRESULT InitControlHosting() {
    g_get_host_message = RegisterWindowMessageW(L"WM_ATLGETHOST");
    RegisterWindowMessageW(L"WM_ATLGETCONTROL");
    const AtlLibrary& atl = Atl();
    if (!atl.init || !atl.init())
        return E_FAIL;
    if (!RegisterAlias(atl.module, L"AtlAxWin", win32::kHostWindowClass))
        return E_FAIL;
    RegisterAlias(atl.module, L"AtlAxWinLic", L"AtlAxWinLic80");
    g_initialized = true;
    return S_OK;
}

bool ControlHostingInitialized() {
    return g_initialized;
}

namespace win32 {

HRESULT AttachControlToHost(HWND host, IUnknown* control) {
    if (!host || !control)
        return E_POINTER;
    // The host window answers its registered message with a reference on its host object.
    auto* answer = reinterpret_cast<IUnknown*>(SendMessageW(host, g_get_host_message, 0, 0));
    const auto unknown = ComPtr<IUnknown>::Adopt(answer);
    ComPtr<IAxWinHostWindow> site;
    if (unknown && SUCCEEDED(unknown.As(&site)) && site)
        return site->AttachControl(control, host);
    // Hosts that do not offer their interface (Wine's) take the control through the library.
    if (Atl().attach)
        return Atl().attach(control, host, nullptr);
    return E_NOINTERFACE;
}

}  // namespace win32
}  // namespace torvel
