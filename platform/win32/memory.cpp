// The process's memory on Windows: only the wiping of secrets needs the system.
#include <windows.h>

#include "platform/memory.h"

namespace torvel {

// The Windows heap already keeps freed blocks of message size for reuse.
void TuneHeapForMessages() {}

void PreparePagesForWriting(void*, std::size_t) {}

// Windows keeps other users out of a process by its security descriptor; a process of the same
// user may read it, as every other program of that user.
void ProtectProcessMemory() {}

void WipeSecret(void* data, std::size_t size) {
    SecureZeroMemory(data, size);
}

}  // namespace torvel
