// The process's memory: the heap's tuning for messages, fresh pages, and keeping secrets.
#pragma once

#include <cstddef>

namespace torvel {

// Sets up the heap for requests and replies of up to megabytes: blocks of that size are kept
// for reuse instead of being handed back to the system after every message.
void TuneHeapForMessages();

// Makes the pages of a block that is about to be written present in one step, where the system
// offers that: otherwise the first write into each fresh page faults on its own, which costs
// more than the copy when the document buffer grows by megabytes. Large blocks get huge pages
// where the system offers them. Nothing else changes.
void PreparePagesForWriting(void* data, std::size_t size);

// Keeps other processes of the same user from reading this one's memory: no attaching, no core
// dumps, where the system offers that.
void ProtectProcessMemory();

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not leave out, for
// secrets about to be freed.
void WipeSecret(void* data, std::size_t size);

}  // namespace torvel
