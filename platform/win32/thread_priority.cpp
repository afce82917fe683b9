// Thread priority on Windows: the scheduler's per-thread levels.
#include <windows.h>

#include "platform/thread_priority.h"

namespace torvel {

void LowerThisThreadsPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace torvel
