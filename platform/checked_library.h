// Loading code only from files that no one but root and the user can change: the file and
// every folder above it are checked, and the file is loaded through the descriptor it was
// checked through, so what is checked is what is loaded.
#pragma once

#include <string>

namespace torvel {

struct CheckedLibrary {
    enum class Failure { kNone, kMissing, kUnsafe, kNotLoadable };
    // The loader's handle, or null with `failure` and `reason` saying why.
    void* handle = nullptr;
    Failure failure = Failure::kNone;
    std::string reason;
};

// Loads the shared library at `path` (links followed) with its symbols local, once the file
// and each folder from it up to the root belong to root or the user and are not writable by
// group or others; a folder that belongs to root and has the sticky bit set (/tmp) counts as
// safe, since no one else can replace what the user owns in it. The descriptor a file was loaded
// through stays open for the life of the process.
CheckedLibrary LoadCheckedLibrary(const std::string& path);

}  // namespace torvel
