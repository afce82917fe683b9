// The system's application registrations on POSIX: freedesktop.org desktop entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The Exec line of the first desktop entry among `ids` (file names such as "firefox.desktop")
// found in the applications/ folders of $XDG_DATA_HOME and then $XDG_DATA_DIRS. Empty when no
// entry is found or the entry has no Exec line.
std::optional<std::string> FindDesktopEntryExec(std::initializer_list<std::string_view> ids);

// An Exec line in the form of a Windows open command: the quoted full path of the program, then
// its arguments quoted by the Windows rules, with the file and URL field codes as "%1". A line
// that breaks the desktop entry quoting rules is handed on as written.
std::string ExecToOpenCommand(std::string_view exec);

}  // namespace torvel
