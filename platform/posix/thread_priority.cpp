// Thread priority on Linux: each thread has a nice value of its own.
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace torvel {
namespace {

// How much nicer than the rest of the process the background thread is; a window's thread
// then gets the processor about ten times as often when both want it.
constexpr int kBackgroundNice = 10;
constexpr int kNicest = 19;

}  // namespace

void LowerThisThreadsPriority() {
    const id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    ::setpriority(PRIO_PROCESS, thread, std::min(current + kBackgroundNice, kNicest));
}

}  // namespace torvel
