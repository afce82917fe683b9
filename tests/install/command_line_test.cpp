// Splitting and quoting of Windows-form command lines, and desktop entry Exec lines in that form.
#include <gtest/gtest.h>

#include "platform/posix/command_line.h"
#include "platform/posix/desktop_entry.h"

namespace torvel {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, SplitsByTheRunTimeRules) {
    const std::pair<const char*, Arguments> cases[] = {
        {R"("C:\Program Files\x.exe" "a b" c)", {R"(C:\Program Files\x.exe)", "a b", "c"}},
        {R"(prog a\\b "c\"d" e\\\"f "g\\" h)",
         {"prog", R"(a\\b)", R"(c"d)", R"(e\"f)", R"(g\)", "h"}},
        {R"("C:\dir\" "")", {R"(C:\dir\)", ""}},
        {R"(  prog   "a ""quoted"" word"  )", {"prog", R"(a "quoted" word)"}},
        {"", {}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

TEST(CommandLine, QuotingRoundTrips) {
    for (const char* argument :
         {"plain", "", "two words", R"(ends\)", R"(say "hi")", R"(dir\ with\\ "q"\\)", "\ttab"}) {
        const auto split = SplitCommandLine("prog " + QuoteArgument(argument));
        ASSERT_EQ(split.size(), 2u) << argument;
        EXPECT_EQ(split[1], argument);
    }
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
