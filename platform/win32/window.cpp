// The dialog seam over Win32: a modal dialog from the executable's dialog resource, its
// messages handed to the handler, and an ATL host window for the control.
#include <windows.h>

#include "platform/control_hosting.h"
#include "platform/win32/control_hosting.h"
#include "platform/window.h"

namespace torvel {
namespace {

HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(handle);
}
WindowHandle ToHandle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

class Win32Dialog final : public DialogWindow {
  public:
    explicit Win32Dialog(DialogHandler& handler) : handler_(handler) {}

    // The dialog procedure: the handler's messages are handled here, all others go to the
    // dialog manager.
    INT_PTR Message(HWND window, UINT message, WPARAM wparam) {
        window_ = window;
        switch (message) {
            case WM_TIMER:
                if (!ended_)
                    handler_.OnTimer(*this, static_cast<unsigned>(wparam));
                return TRUE;
            case WM_DESTROY:
                handler_.OnDestroy(*this);
                return FALSE;
            case WM_SIZE:
                handler_.OnSize(*this);
                return TRUE;
            case WM_INITDIALOG:
                return handler_.OnInitDialog(*this) ? TRUE : FALSE;
            case WM_COMMAND: {
                const int id = LOWORD(wparam);
                if (HIWORD(wparam) != BN_CLICKED || (id != IDOK && id != IDCANCEL))
                    return FALSE;
                if (!ended_)
                    handler_.OnCommand(*this, id);
                return TRUE;
            }
            default:
                return FALSE;
        }
    }

    WindowRect ClientRect() override {
        RECT rect{};
        GetClientRect(window_, &rect);
        return {rect.left, rect.top, rect.right, rect.bottom};
    }

    WindowHandle Item(int id) override { return ToHandle(GetDlgItem(window_, id)); }

    WindowHandle CreateHostWindow(const WindowRect& rect) override {
        return ToHandle(CreateWindowExW(0, win32::kHostWindowClass, nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
                                        rect.top, rect.Width(), rect.Height(), window_, nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
    }

    HRESULT AttachControl(WindowHandle host, IUnknown* control) override {
        return win32::AttachControlToHost(ToHwnd(host), control);
    }

    void Move(WindowHandle window, const WindowRect& rect, bool repaint) override {
        MoveWindow(ToHwnd(window), rect.left, rect.top, rect.Width(), rect.Height(),
                   repaint ? TRUE : FALSE);
    }

    void Enable(WindowHandle window, bool enable) override {
        EnableWindow(ToHwnd(window), enable ? TRUE : FALSE);
    }

    void Invalidate(WindowHandle window, bool erase) override {
        InvalidateRect(ToHwnd(window), nullptr, erase ? TRUE : FALSE);
    }

    void SetTimer(unsigned id, unsigned interval_ms) override {
        ::SetTimer(window_, id, interval_ms, nullptr);
    }

    void EndDialog(int result) override {
        if (ended_)
            return;
        ended_ = true;
        ::EndDialog(window_, result);
    }

    void BringToFront() override {
        SetForegroundWindow(window_);
        BringWindowToTop(window_);
    }

    void Hide() override { ShowWindow(window_, SW_HIDE); }

    bool DestroyChild(WindowHandle window) override { return DestroyWindow(ToHwnd(window)) != 0; }

  private:
    DialogHandler& handler_;
    HWND window_ = nullptr;
    // Once ended, the dialog takes no more commands or ticks.
    bool ended_ = false;
};

// The dialog being created on this thread: messages may arrive before WM_INITDIALOG carries its
// parameter, WM_SIZE among them.
thread_local Win32Dialog* t_creating = nullptr;

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* dialog = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<Win32Dialog*>(lparam);
        SetWindowLongPtrW(window, DWLP_USER, lparam);
    }
    if (!dialog)
        dialog = t_creating;
    return dialog ? dialog->Message(window, message, wparam) : FALSE;
}

}  // namespace

WindowHandle GetActiveWindow() {
    return ToHandle(::GetActiveWindow());
}

// The template is the executable's dialog resource of the same identifier; it names no
// controls to create, so there is no ActiveX initialisation data to read.
int RunModalDialog(const DialogTemplate& dialog, DialogHandler& handler, WindowHandle owner) {
    if (!ControlHostingInitialized())
        InitControlHosting();
    const HMODULE module = GetModuleHandleW(nullptr);
    // RT_DIALOG, the resource type of dialog templates, by its number.
    constexpr WORD kDialogType = 5;
    const HRSRC resource =
        FindResourceW(module, MAKEINTRESOURCEW(dialog.resource_id), MAKEINTRESOURCEW(kDialogType));
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const auto* dialog_template =
        loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    if (!dialog_template)
        return kDialogFailed;
    Win32Dialog window(handler);
    Win32Dialog* const outer = t_creating;
    t_creating = &window;
    const INT_PTR result = DialogBoxIndirectParamW(
        module, dialog_template, ToHwnd(owner), DialogProcedure, reinterpret_cast<LPARAM>(&window));
    t_creating = outer;
    return result == -1 ? kDialogFailed : static_cast<int>(result);
}

}  // namespace torvel
