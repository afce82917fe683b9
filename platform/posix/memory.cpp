// The process's memory on Linux: the allocator's thresholds, page population and dumpability.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace torvel {

void TuneHeapForMessages() {
    // Every message allocates its text, a wide copy and the decoded bytes, each up to a few
    // megabytes. By default such blocks are mapped for each message and unmapped after it, and
    // touching fresh pages costs more than the work on them. Below 4 MiB blocks now come from
    // the heap, which keeps what is freed; the document buffer, larger, stays mapped so that it
    // grows by remapping rather than by copying.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void ProtectProcessMemory() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void WipeSecret(void* data, std::size_t size) {
    ::explicit_bzero(data, size);
}

void PreparePagesForWriting(void* data, std::size_t size) {
    // Only whole pages inside the block: the pages at its edges may be shared with other
    // blocks, and are touched once at most anyway.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    // Kernels before 5.14 refuse the advice; the pages then fault in one by one as before.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace torvel
