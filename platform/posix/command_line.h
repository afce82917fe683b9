// Command lines in the Windows form: one text holding the program and its arguments, split by
// the quoting rules of the Windows C run-time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvel {

// Splits a command line into the program and its arguments. The program ends at the next
// double quote when it starts with one, else at white space; the arguments follow the C
// run-time's rules (backslashes escape only a double quote, "" inside quotes is one quote).
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// Quotes one argument so that SplitCommandLine gives it back unchanged.
std::string QuoteArgument(std::string_view argument);

}  // namespace torvel
