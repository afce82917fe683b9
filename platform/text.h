// Conversions between the system's ANSI code page and wide (UTF-16) text. The ANSI code page
// is the platform's: the active code page on Windows, UTF-8 on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace torvel {

// Widens text up to its first zero byte.
std::u16string AnsiToWide(std::string_view text);
// Narrows wide text up to its first zero character.
std::string WideToAnsi(std::u16string_view text);

}  // namespace torvel
