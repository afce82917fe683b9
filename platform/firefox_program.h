// Where the system keeps the Firefox program, for starting it with a file to open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The path of the Firefox program the system registers: on Windows the program of the open
// command in firefox.exe's application registration; elsewhere the program of the Firefox
// desktop entry. Empty when there is none.
std::optional<std::string> FindFirefoxProgram();

// The program of an open command as the registry holds it, a quoted path and then arguments:
// the first character is dropped, for the quote that opens the path, and the text up to the next
// double quote is the path. Empty when no double quote follows.
std::optional<std::string_view> ProgramOfOpenCommand(std::string_view command);

}  // namespace torvel
