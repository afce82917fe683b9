/*
 * Looks into another process through the files Linux keeps for it under /proc. Nothing is shared
 * between the functions: each opens the files for the given pid again, so an answer describes only
 * the time of the call. The memory dump pairs two of them, taking address ranges from maps and the
 * bytes from mem.
 */
#include "tests/support/process_memory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace torvel::test {
namespace {

// Nothing of the host's own is this large; a sanitizer's shadow memory is, and holds no data.
constexpr unsigned long long kLargestMapping = 1ull << 30;

}  // namespace

std::optional<std::string> ProcessMemory(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream maps(proc + "/maps");
    std::ifstream memory(proc + "/mem", std::ios::binary);
    if (!maps || !memory)
        return std::nullopt;
    std::string all;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        if (permissions[0] != 'r' || line.ends_with("[vvar]") || line.ends_with("[vsyscall]"))
            continue;
        // The range is hexadecimal: "1000-3000" gives begin 4096 and end 12288, a region of 8192
        // bytes.
        const auto dash = range.find('-');
        const auto begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (end - begin > kLargestMapping)
            continue;
        std::string region(end - begin, '\0');
        // A read cut short leaves the stream in a failed state, in which seekg does nothing;
        // clearing it lets the next region be read.
        memory.clear();
        memory.seekg(static_cast<std::streamoff>(begin));
        memory.read(region.data(), static_cast<std::streamsize>(region.size()));
        // Only the bytes really read are kept, not the zero filling behind them.
        all.append(region, 0, static_cast<std::size_t>(memory.gcount()));
    }
    return all;
}

std::vector<pid_t> ChildProcesses(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

std::vector<std::string> OpenFiles(pid_t pid) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        files.push_back(std::filesystem::read_symlink(entry.path(), error).string());
    }
    return files;
}

bool ProcessEnded(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:"))
            return line.find('Z') != std::string::npos;
    }
    // Without a status file there is no state line to find: the process is gone and already
    // reaped.
    return true;
}

}  // namespace torvel::test
