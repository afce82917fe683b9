// The system's application registrations on POSIX: freedesktop.org desktop entries.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The Exec line of the first desktop entry with one among `ids` (file names such as
// "firefox.desktop", in this order of preference), looked up in the applications/ folders of
// $XDG_DATA_HOME and then $XDG_DATA_DIRS. Empty when there is none.
std::optional<std::string> FindDesktopEntryExec(std::initializer_list<std::string_view> ids);

// The program an Exec line starts, its first argument, with the full path from $PATH when it
// names no folder. Empty when the line breaks the desktop entry quoting rules.
std::optional<std::string> ExecProgram(std::string_view exec);

}  // namespace torvel
