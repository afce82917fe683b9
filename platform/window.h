// The window toolkit as dialog logic sees it: a modal dialog built from a template, the child
// windows in it, and the messages it delivers. Windows are opaque handles; a null handle is a
// window that does not exist.
#pragma once

#include <span>
#include <string_view>

#include "platform/com.h"

namespace torvel {

struct WindowObject;
using WindowHandle = WindowObject*;

// A rectangle in pixels; right and bottom lie just outside it.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

// Positions and sizes in dialog units: a quarter of the dialog font's average character width
// horizontally, an eighth of its height vertically.
struct DialogButtonTemplate {
    int id;
    std::u16string_view text;
    int x;
    int y;
    int width;
    int height;
    bool is_default;
};

// A dialog as its resource describes it.
struct DialogTemplate {
    int resource_id;
    std::u16string_view caption;
    int x;
    int y;
    int width;
    int height;
    // A frame with caption, system menu, sizing border, minimise and maximise boxes.
    bool overlapped_frame;
    int font_points;
    std::u16string_view font_face;
    std::span<const DialogButtonTemplate> buttons;
};

// What a modal run returns when the dialog could not be created or shown.
inline constexpr int kDialogFailed = -1;

// The dialog's own window, handed to every message handler.
class DialogWindow {
  public:
    virtual WindowRect ClientRect() = 0;
    // The child created from the template with this identifier.
    virtual WindowHandle Item(int id) = 0;
    // A child that hosts a component's control, visible, clipping its children.
    virtual WindowHandle CreateHostWindow(const WindowRect& rect) = 0;
    // Places the control's user interface in a host window made by CreateHostWindow.
    virtual HRESULT AttachControl(WindowHandle host, IUnknown* control) = 0;
    virtual void Move(WindowHandle window, const WindowRect& rect, bool repaint) = 0;
    virtual void Enable(WindowHandle window, bool enable) = 0;
    virtual void Invalidate(WindowHandle window, bool erase) = 0;
    // A repeating timer whose ticks arrive as OnTimer with this identifier.
    virtual void SetTimer(unsigned id, unsigned interval_ms) = 0;
    // Ends the modal run with this result once the current handler returns.
    virtual void EndDialog(int result) = 0;
    virtual void BringToFront() = 0;
    // Takes the window off the screen for what the handler still does before it ends the
    // dialog, so a window that waits for that work is never shown.
    virtual void Hide() = 0;
    virtual bool DestroyChild(WindowHandle window) = 0;

  protected:
    ~DialogWindow() = default;
};

// The messages of a dialog. OnSize may arrive before OnInitDialog. The close box and the
// Escape key arrive as OnCommand with the template's Cancel identifier (2).
class DialogHandler {
  public:
    // Returns true to let the platform set the focus.
    virtual bool OnInitDialog(DialogWindow& window) = 0;
    virtual void OnSize(DialogWindow& window) = 0;
    virtual void OnTimer(DialogWindow& window, unsigned id) = 0;
    // A click on the button with this identifier.
    virtual void OnCommand(DialogWindow& window, int id) = 0;
    // The last message: the window and its children are about to go.
    virtual void OnDestroy(DialogWindow& window) = 0;

  protected:
    ~DialogHandler() = default;
};

// The active window of the calling thread, or null.
WindowHandle GetActiveWindow();

// Builds the dialog, runs it modally until it ends and destroys it. Returns the result given to
// EndDialog, or kDialogFailed when the dialog could not be created or shown.
int RunModalDialog(const DialogTemplate& dialog, DialogHandler& handler, WindowHandle owner);

}  // namespace torvel
