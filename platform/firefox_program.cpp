// The program part of a registered open command.
#include "platform/firefox_program.h"

namespace torvel {

std::optional<std::string_view> ProgramOfOpenCommand(std::string_view command) {
    if (command.empty())
        return std::nullopt;
    command.remove_prefix(1);
    const auto quote = command.find('"');
    if (quote == std::string_view::npos)
        return std::nullopt;
    return command.substr(0, quote);
}

}  // namespace torvel
