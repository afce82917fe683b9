// What the checked loader lets tests reach: a call between the checks and the load.
#pragma once

#include <string>

namespace torvel::posix {

// Called with the resolved path after a library passed its checks and before it is loaded;
// null for none.
void SetAfterLibraryCheck(void (*hook)(const std::string& path));

}  // namespace torvel::posix
