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

// An Exec line in the form of a Windows open command: the quoted full path of the program, then
// its arguments quoted by the Windows rules, with the file and URL field codes as "%1". A line
// that breaks the desktop entry quoting rules is handed on as written.
std::string ExecToOpenCommand(std::string_view exec);

}  // namespace torvel
