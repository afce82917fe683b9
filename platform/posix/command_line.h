// Arguments quoted for command lines in the Windows form, where one text holds the program and
// its arguments and the C run-time splits them again.
#pragma once

#include <string>
#include <string_view>

namespace torvel {

// Quotes one argument so that the C run-time's rules split it back unchanged: backslashes
// escape only a double quote, which is escaped itself.
std::string QuoteArgument(std::string_view argument);

}  // namespace torvel
