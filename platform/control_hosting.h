// Hosting components' controls in dialog windows, set up once for the process.
#pragma once

#include "platform/com.h"

namespace torvel {

// Registers the window class that hosts controls in dialogs, and its messages.
HRESULT InitControlHosting();
bool ControlHostingInitialized();

}  // namespace torvel
