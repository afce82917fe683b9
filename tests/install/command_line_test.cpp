// Quoting for Windows-form command lines, and desktop entry Exec lines in that form.
#include <gtest/gtest.h>

#include "platform/posix/command_line.h"
#include "platform/posix/desktop_entry.h"

namespace torvel {
namespace {

TEST(CommandLine, QuotesOnlyWhatTheRunTimeWouldSplit) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"", R"("")"},
        {"two words", R"("two words")"},
        {R"(ends\)", R"(ends\)"},
        {R"(ends in space\ )", R"("ends in space\ ")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(dir\ "q"\)", R"("dir\ \"q\"\\")"},
        {"\ttab", "\"\ttab\""},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(QuoteArgument(argument), quoted) << argument;
}

TEST(DesktopEntry, ExecBecomesAnOpenCommand) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr %u", R"("/usr/lib/firefox-esr/firefox-esr" "%1")"},
        {R"("/opt/my apps/firefox" --name "a b" %U %i --x=%%)",
         R"("/opt/my apps/firefox" --name "a b" "%1" --x=%)"},
        {R"("/opt/a\\b/firefox" --say "\"hi\"")", R"("/opt/a\b/firefox" --say "\"hi\"")"},
        // Lines that break the quoting rules are handed on as written.
        {R"("/opt/firefox %u)", R"("/opt/firefox %u)"},
        {R"(X/opt/firefox" %u)", R"(X/opt/firefox" %u)"},
    };
    for (const auto& [exec, command] : cases)
        EXPECT_EQ(ExecToOpenCommand(exec), command) << exec;
}

}  // namespace
}  // namespace torvel
