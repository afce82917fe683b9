// Finding the Firefox program: the program part of a registered open command, and the program
// of a desktop entry's Exec line.
#include <gtest/gtest.h>

#include <optional>

#include "platform/firefox_program.h"
#include "platform/posix/desktop_entry.h"

namespace torvel {
namespace {

TEST(ProgramOfOpenCommand, FirstCharacterDroppedAndCutAtTheNextQuote) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {R"("D:\Web\firefox.exe" -osint -url "%1")", R"(D:\Web\firefox.exe)"},
        // A value that does not start with a quote still loses its first character.
        {R"(XD:\Web\firefox.exe" -url "%1")", R"(D:\Web\firefox.exe)"},
        {R"(D:\Web\firefox.exe -url "%1")", R"(:\Web\firefox.exe -url )"},
        {R"("")", ""},
        // Without a second quote there is no program.
        {R"("D:\Web\firefox.exe)", std::nullopt},
        {R"(")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [command, program] : cases)
        EXPECT_EQ(ProgramOfOpenCommand(command), program) << command;
}

TEST(DesktopEntry, ExecProgramIsTheFirstArgumentUnquoted) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr %u", "/usr/lib/firefox-esr/firefox-esr"},
        {R"("/opt/my apps/firefox" --name "a b" %U %i --x=%%)", "/opt/my apps/firefox"},
        {R"("/opt/a\\b/firefox" --say "\"hi\"")", R"(/opt/a\b/firefox)"},
        {R"("/opt/say \"hi\"/firefox" %u)", R"(/opt/say "hi"/firefox)"},
        {"  /opt/firefox", "/opt/firefox"},
        // Lines that break the quoting rules name no program.
        {R"("/opt/firefox %u)", std::nullopt},
        {R"(X/opt/firefox" %u)", std::nullopt},
        {R"("/opt/firefox"%u)", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [exec, program] : cases)
        EXPECT_EQ(ExecProgram(exec), program) << exec;
}

}  // namespace
}  // namespace torvel
