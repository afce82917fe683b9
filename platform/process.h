// Starting other programs.
#pragma once

#include <string_view>

namespace torvel {

// Starts the program named by a command line in the platform's form (the program, then its
// arguments, split by the platform's quoting rules), in the caller's environment and current
// folder, without a console and without inheriting handles. The process is not waited for.
// False when it could not be started.
bool StartDetachedProcess(std::string_view command_line);

}  // namespace torvel
