// Reading desktop entries: the data folders, the main group's Exec line and its program.
#include "platform/posix/desktop_entry.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace torvel {
namespace {

// Splits a colon-separated list and drops empty parts: "/a::/b" gives "/a" and "/b". An unset or
// empty variable takes the fallback.
std::vector<std::string> SplitFolders(const char* value, std::string_view fallback) {
    const std::string_view list = value && *value ? std::string_view(value) : fallback;
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further colon, find returns the largest size value; capping it at the list's
        // size keeps the step past the end from wrapping to 0 and looping forever.
        const auto end = std::min(list.find(':', start), list.size());
        if (end > start)
            folders.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// The order is the order of precedence: the user's own folder first, then the system folders. With
// neither variable set for the user, only the system folders remain.
std::vector<std::string> DataFolders() {
    std::vector<std::string> folders;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) {
        folders.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        folders.push_back(std::string(user) + "/.local/share");
    }
    for (auto& folder : SplitFolders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

// The value escapes of desktop entry strings; other escapes are left for the Exec quoting.
std::string UnescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end of the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                // The backslash stays, so an escaped double quote reaches SplitExec still escaped.
                // A doubled backslash has already become one by then, so a literal backslash
                // inside quotes takes four in the file.
                out.push_back('\\');
                out.push_back(value[i]);
        }
    }
    return out;
}

// Returns the first Exec value in the main group. An empty value still counts as found; SplitExec
// rejects it later.
std::optional<std::string> ReadExec(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::string line;
    bool in_main_group = false;
    while (std::getline(file, line)) {
        // Files with CRLF line ends would otherwise fail the exact comparison of the group name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            // Any other group header switches reading off, so the Exec lines of additional actions
            // are not taken for the main one.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto key = std::string_view(line).substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        // The key has to match exactly, which keeps TryExec from being mistaken for Exec.
        if (key != "Exec")
            continue;
        auto value = std::string_view(line).substr(eq + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        return UnescapeValue(value);
    }
    return std::nullopt;
}

// Splits an Exec line into its arguments; empty when the line breaks the quoting rules.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < exec.size() && exec[i] == ' ')
            ++i;
        if (i == exec.size())
            break;
        std::string argument;
        if (exec[i] == '"') {
            ++i;
            while (i < exec.size() && exec[i] != '"') {
                // Inside quotes a backslash makes the next character literal: "a\"b" becomes a"b
                // instead of ending at the inner quote.
                if (exec[i] == '\\' && i + 1 < exec.size())
                    ++i;
                argument.push_back(exec[i++]);
            }
            // The line ended before the closing quote.
            if (i == exec.size())
                return std::nullopt;
            ++i;
            // A closing quote must end the argument, so "a"b is refused rather than joined.
            if (i < exec.size() && exec[i] != ' ')
                return std::nullopt;
        } else {
            while (i < exec.size() && exec[i] != ' ') {
                // A quote may only open an argument, not appear in the middle of an unquoted one.
                // Backslashes out here are ordinary characters.
                if (exec[i] == '"')
                    return std::nullopt;
                argument.push_back(exec[i++]);
            }
        }
        arguments.push_back(std::move(argument));
    }
    // A line of nothing but spaces names no program. Refusing it here lets ExecProgram take the
    // first argument without checking.
    if (arguments.empty())
        return std::nullopt;
    return arguments;
}

// A name with a slash is returned unchanged. Others are tried in $PATH order, and a name found
// nowhere comes back bare, so a result does not prove that the program exists.
std::string FullProgramPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    for (const auto& folder : SplitFolders(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin")) {
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return program;
}

}  // namespace

// The ids form the outer loop, so preference among ids outranks folder order: the first id in
// /usr/share wins over the second id in the user's own folder.
std::optional<std::string> FindDesktopEntryExec(std::initializer_list<std::string_view> ids) {
    const auto folders = DataFolders();
    for (const auto id : ids) {
        for (const auto& folder : folders) {
            if (auto exec = ReadExec(folder + "/applications/" + std::string(id)))
                return exec;
        }
    }
    return std::nullopt;
}

// The whole line is split although only the first argument is used, so a quoting error in a later
// argument also gives an empty result.
std::optional<std::string> ExecProgram(std::string_view exec) {
    const auto arguments = SplitExec(exec);
    if (!arguments)
        return std::nullopt;
    return FullProgramPath(arguments->front());
}

}  // namespace torvel
