// Starting other programs.
#pragma once

#include <span>
#include <string>

namespace torvel {

// Starts `program` with `arguments`, in the caller's environment and current folder, without a
// console and without inheriting handles; the process is not waited for. On POSIX each argument
// reaches the program exactly as given. On Windows the program and its arguments are each put
// in double quotes to make the command line, which is sound for paths: a Windows file name
// cannot hold a double quote. False when the program could not be started.
bool StartDetachedProcess(const std::string& program, std::span<const std::string> arguments);

}  // namespace torvel
