// Runs the real executable over real pipes: feeds its standard input, collects its standard
// output and error, and reports how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::test {

struct ProcessResult {
    std::string out;
    std::string err;
    // The exit status as the program returned it, sign-extended from the low byte (-1 for 255);
    // INT32_MIN when killed by a signal or timed out.
    int status = 0;
    bool timed_out = false;
    std::chrono::milliseconds elapsed{0};
};

struct ProcessOptions {
    std::vector<std::string> arguments;
    // Added to, or replacing in, the environment of the test.
    std::map<std::string, std::string> environment;
    // Variables removed from the environment.
    std::vector<std::string> unset;
    std::chrono::milliseconds timeout{30000};
    // Close standard input after writing `input` (true), or keep it open until the program ends.
    bool close_input = true;
    // Close the reading end of standard output at once, as a browser that went away.
    bool close_output = false;
};

// The host executable built beside the tests, or the command in TORVELHOST_TEST_WINE_HOST,
// which runs the Windows build of the host under Wine.
std::string HostExecutable();
// The host is the Windows build, run under Wine.
bool HostUnderWine();
// What the host writes to standard error in every run: the development certificate's warning
// when the build has it, else nothing.
std::string ExpectedStandardError();
// The system's text for a status as the host reports it: `posix_text`, the POSIX layer's
// wording, or under Wine the text of Wine's own system, which the Wine test run lists in the
// file named by TORVELHOST_TEST_STATUS_TEXTS.
std::string SystemText(std::uint32_t status, std::string_view posix_text);
// Lines as the host writes them in console line mode: text mode ends them with CR LF on
// Windows.
std::string ConsoleLines(std::string_view lines);

// The test's environment with the options' changes, as NAME=VALUE entries.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options);

ProcessResult RunProcess(const std::string& program, std::string_view input,
                         const ProcessOptions& options = {});
inline ProcessResult RunHost(std::string_view input, const ProcessOptions& options = {}) {
    return RunProcess(HostExecutable(), input, options);
}

// The host's answer to reqNativeVersion with this generation.
std::string NativeVersionReply(std::int32_t generation);

// A native-messaging frame: 4-byte length in host byte order, then the text.
std::string Frame(std::string_view text);
// Splits a stream of frames; a trailing partial frame is returned in `rest`.
std::vector<std::string> Unframe(std::string_view stream, std::string* rest = nullptr);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);

}  // namespace torvel::test
