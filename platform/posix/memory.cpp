// The process's memory on Linux: the allocator's thresholds, page population and dumpability.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace torvel {
namespace {

// A huge page on x86-64 and arm64 with 4 KiB pages; where they are larger, fewer whole ones
// fit a block, and the advice covers those.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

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
    // Where the system makes huge pages on request, the whole huge pages inside the block come
    // as such: on virtual machines a fault costs more than the zeroing of its page, and one
    // fault then serves 2 MiB instead of 4 KiB (a 64 MiB copy into fresh memory takes tens of
    // milliseconds instead of hundreds). The advice is kept off smaller blocks, whose mapping
    // it would only split.
    const auto huge_begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const auto huge_end = end & ~(kHugePage - 1);
    if (huge_end > huge_begin)
        ::madvise(reinterpret_cast<void*>(huge_begin), huge_end - huge_begin, MADV_HUGEPAGE);
    // Kernels before 5.14 refuse the advice; the pages then fault in one by one as before.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace torvel
