// "/InstallFirefoxAddon" through the real executable, with the Firefox registration coming from
// desktop entries in temporary XDG data folders and a fake Firefox that records its arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

constexpr char kFakeFirefox[] = R"(#!/bin/sh
out="$(dirname "$0")/argv"
for a in "$0" "$@"; do printf '%s\n' "$a"; done > "$out.part" && mv "$out.part" "$out"
)";

struct Case {
    const char* name;
    // The desktop entry, with @DIR@ standing for the temporary folder; none when null.
    const char* entry;
    const char* entry_file;  // below the data folders' applications/
    bool in_system_folder;
    // What the fake Firefox should see as $0 (below @DIR@), or null when nothing may start.
    const char* started;
};

const Case kCases[] = {
    {"QuotedPathWithSpaceAndArguments",
     "[Desktop Entry]\nName=Firefox\nExec=\"@DIR@/fake firefox/firefox\" --new-window %u\n",
     "firefox.desktop", false, "fake firefox/firefox"},
    {"ProgramFoundOnPath", "[Desktop Entry]\nExec=firefox %u\n", "firefox.desktop", false,
     "bin/firefox"},
    {"EsrEntryInSystemFolderMainGroupOnly",
     "[Desktop Action new]\nExec=@DIR@/bin/other\n[Desktop Entry]\nExec=@DIR@/bin/firefox -P %u\n"
     "[Desktop Action private]\nExec=@DIR@/bin/other --private\n",
     "firefox-esr.desktop", true, "bin/firefox"},
    // Exec lines that break the quoting rules name no program, even where the text would.
    {"QuoteInsideUnquotedProgram", "[Desktop Entry]\nExec=X@DIR@/fake firefox/firefox\" %u\n",
     "firefox.desktop", false, nullptr},
    {"UnclosedQuote", "[Desktop Entry]\nExec=\"@DIR@/fake firefox/firefox\n", "firefox.desktop",
     false, nullptr},
    {"NoDesktopEntry", nullptr, nullptr, false, nullptr},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void WriteScript(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, kFakeFirefox);
    ::chmod(path.c_str(), 0755);
}

// The arguments the fake Firefox in `folder` was started with, waiting up to `wait` for them.
std::optional<std::string> StartedWith(const std::string& folder, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const std::string file = folder + "/argv";
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadFile(file);
}

class InstallFirefoxAddonTest : public testing::TestWithParam<Case> {};

TEST_P(InstallFirefoxAddonTest, StartsFirefoxWithThePackageBesideTheExecutable) {
    const Case& c = GetParam();
    TempDir dir;
    for (const char* script : {"fake firefox/firefox", "bin/firefox", "bin/other"}) {
        WriteScript(dir.File(script));
    }
    const std::string user_data = dir.File("user"), system_data = dir.File("system");
    if (c.entry) {
        const std::string apps = (c.in_system_folder ? system_data : user_data) + "/applications";
        std::filesystem::create_directories(apps);
        WriteFile(apps + "/" + c.entry_file, Replace(c.entry, "@DIR@", dir.path()));
    }

    ProcessOptions options;
    options.arguments = {"/InstallFirefoxAddon"};
    options.environment = {{"XDG_DATA_HOME", user_data},
                           {"XDG_DATA_DIRS", dir.File("none") + ":" + system_data},
                           {"PATH", dir.File("bin") + ":/usr/bin:/bin"}};
    const auto result = RunHost("", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");

    const std::string package =
        std::filesystem::path(HostExecutable()).parent_path().string() + "/brellin-latest-fx.xpi";
    if (c.started) {
        const std::string program = dir.File(c.started);
        const auto argv =
            StartedWith(std::filesystem::path(program).parent_path(), std::chrono::seconds(10));
        ASSERT_TRUE(argv.has_value()) << "Firefox was not started";
        EXPECT_EQ(*argv, program + "\n" + package + "\n");
    }
    for (const char* folder : {"fake firefox", "bin"}) {
        if (c.started && dir.File(c.started).starts_with(dir.File(folder)))
            continue;
        EXPECT_FALSE(StartedWith(dir.File(folder), std::chrono::milliseconds(c.started ? 0 : 500))
                         .has_value())
            << "started from " << folder;
    }
}

// A POSIX file name may hold a double quote: the package path reaches Firefox as one argument
// however the folder of the executable is named.
TEST(InstallFirefoxAddon, QuoteInTheInstallFolderAddsNoArgument) {
    TempDir dir;
    WriteScript(dir.File("bin/firefox"));
    const std::string apps = dir.File("user/applications");
    std::filesystem::create_directories(apps);
    WriteFile(apps + "/firefox.desktop",
              "[Desktop Entry]\nExec=" + dir.File("bin/firefox") + " %u\n");
    const std::string folder = dir.File(R"(a" -P "evil)");
    std::filesystem::create_directories(folder);
    const std::string host = folder + "/torvelhost";
    std::filesystem::copy_file(HostExecutable(), host);

    ProcessOptions options;
    options.arguments = {"/InstallFirefoxAddon"};
    options.environment = {{"XDG_DATA_HOME", dir.File("user")},
                           {"XDG_DATA_DIRS", dir.File("none")}};
    const auto result = RunProcess(host, "", options);
    EXPECT_EQ(result.status, 0);
    const auto argv = StartedWith(dir.File("bin"), std::chrono::seconds(10));
    ASSERT_TRUE(argv.has_value()) << "Firefox was not started";
    EXPECT_EQ(*argv, dir.File("bin/firefox") + "\n" + folder + "/brellin-latest-fx.xpi\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallFirefoxAddonTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvel::test
