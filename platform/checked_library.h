// Loading code, and reading the settings that name code, only from files that no one but root
// and the user can change: the file and every folder on the way to it, links and their targets
// included, are checked, and the file is loaded through the descriptor it was checked through,
// so what is checked is what is loaded.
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

// Loads the shared library at `path` with its symbols local, once the file belongs to root or
// the user and is not writable by group or others, and so is every folder the path passes
// through: each folder as written, the folder holding each link, and each folder of the link's
// target, up from the root. A folder that belongs to root and has the sticky bit set (/tmp)
// counts as safe, since no one else can replace what the user owns in it. The descriptor a file
// was loaded through stays open for the life of the process.
CheckedLibrary LoadCheckedLibrary(const std::string& path);

struct CheckedText {
    enum class Failure { kNone, kMissing, kUnsafe, kUnreadable };
    std::string text;
    Failure failure = Failure::kNone;
    std::string reason;
};

// The content of the file at `path`, by the rule of LoadCheckedLibrary: settings that name code
// to load are held to the rule of that code.
CheckedText ReadCheckedFile(const std::string& path);

}  // namespace torvel
