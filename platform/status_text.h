// The system's own wording of a component-model status.
#pragma once

#include <string>

#include "platform/com.h"

namespace torvel {

// The system's own text for a status, as the system words it (ending in CR LF), or the empty
// text when the system has none.
std::u16string SystemStatusText(HRESULT status);

}  // namespace torvel
