// Locked memory on POSIX: an anonymous mapping of its own pages, mlock'd, left out of core
// dumps and kept from child processes.
#include "platform/locked_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/memory.h"

namespace torvel {

LockedMemory::LockedMemory(std::size_t size) {
    if (size == 0)
        return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (size + page - 1) / page * page;
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return;
    data_ = static_cast<char*>(pages);
    size_ = length;
    locked_ = mlock(data_, size_) == 0;
#ifdef MADV_DONTDUMP
    madvise(data_, size_, MADV_DONTDUMP);
#endif
    // A forked child (the isolated dialog) sees these pages zeroed; on a kernel without that,
    // it does not see them at all.
    if (madvise(data_, size_, MADV_WIPEONFORK) != 0)
        madvise(data_, size_, MADV_DONTFORK);
}

void LockedMemory::Release() {
    if (!data_)
        return;
    WipeSecret(data_, size_);
    if (locked_)
        munlock(data_, size_);
    munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    locked_ = false;
}

}  // namespace torvel
