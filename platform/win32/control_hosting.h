// Hosting a component's control in a window of the dialog, through the system's ATL library.
#pragma once

#include <windows.h>

#include "platform/com.h"

namespace torvel::win32 {

// The class of the windows that host controls.
inline constexpr wchar_t kHostWindowClass[] = L"AtlAxWin80";

// Places the control in a host window of class kHostWindowClass: through the host's
// IAxWinHostWindow where the host window offers it, else through the library's attach call.
HRESULT AttachControlToHost(HWND host, IUnknown* control);

}  // namespace torvel::win32
