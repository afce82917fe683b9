#include "platform/posix/host_descriptors.h"

#include <unistd.h>

#include <atomic>

namespace torvel::posix {
namespace {

// Lock-free, so that a child forked at any moment reads a whole list; -1 is a free slot.
std::atomic<int> g_marked[] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

void MarkHostDescriptor(int fd) {
    if (fd < 0)
        return;
    for (auto& slot : g_marked) {
        int free = -1;
        if (slot.compare_exchange_strong(free, fd))
            return;
    }
}

void UnmarkHostDescriptor(int fd) {
    for (auto& slot : g_marked) {
        int marked = fd;
        slot.compare_exchange_strong(marked, -1);
    }
}

void CloseHostDescriptors() {
    for (auto& slot : g_marked) {
        if (const int fd = slot.exchange(-1); fd >= 0)
            ::close(fd);
    }
}

}  // namespace torvel::posix
