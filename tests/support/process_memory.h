// A running process as a privileged reader sees it: its readable memory, its descriptors and its
// children.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace torvel::test {

// Every readable mapping of the running process, or none when the system does not let us read
// it (only a privileged reader may look into a process that made itself undumpable).
std::optional<std::string> ProcessMemory(pid_t pid);

// The process's children.
std::vector<pid_t> ChildProcesses(pid_t pid);

// What the process's descriptors point at ("pipe:[N]", a file's path, ...).
std::vector<std::string> OpenFiles(pid_t pid);

// Whether the process has ended (a zombie that no one reaped has).
bool ProcessEnded(pid_t pid);

}  // namespace torvel::test
