/*
 * Runs the host as a child process against a scripted component and turns its output back into
 * replies that a test can compare. A run frames the requests into one input, starts the process
 * with the settings from Options, and splits what comes back with Unframe. The script and the log
 * are files in the object's own folder and link the calls: a script must be written before the run
 * it is meant for, and the log read after it. CleanRun judges how a run ended, and the remaining
 * functions build expected JSON or take a log line apart.
 */
#include "tests/process/fault_host.h"

#include <cstdio>
#include <sstream>

namespace torvel::test {

std::string FaultComponentDir() {
    return TORVELHOST_FAULT_COMPONENT_DIR;
}

FaultHost::FaultHost() {
    // Makes the script file exist from the start, so a test that injects nothing can run at once.
    SetScript("");
}

void FaultHost::SetScript(std::string_view script) const {
    WriteFile(dir_.File("script"), script);
}

ProcessOptions FaultHost::Options() const {
    ProcessOptions options;
    // Chrome passes the calling extension's origin as the first argument.
    options.arguments = {"chrome-extension://fault-test/"};
    options.environment = {{"TORVELHOST_COMPONENT_PATH", FaultComponentDir()},
                           {"TORVELHOST_TEST_FAULT_SCRIPT", dir_.File("script")},
                           {"TORVELHOST_TEST_FAULT_LOG", dir_.File("log")}};
    return options;
}

HostRun FaultHost::Run(const std::vector<std::string>& requests) const {
    return Run(requests, Options());
}

HostRun FaultHost::Run(const std::vector<std::string>& requests,
                       const ProcessOptions& options) const {
    std::string input;
    for (const auto& request : requests)
        input += Frame(request);
    HostRun run;
    run.process = RunHost(input, options);
    // Bytes that form no whole frame end up in run.rest.
    run.replies = Unframe(run.process.out, &run.rest);
    return run;
}

std::vector<std::string> FaultHost::Log() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(dir_.File("log")));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

void FaultHost::ClearLog() const {
    // The result is ignored, so clearing a log that does not exist does no harm.
    std::remove(dir_.File("log").c_str());
}

::testing::AssertionResult CleanRun(const HostRun& run, const FaultHost& host) {
    // Checked first, because the exit status of a host that did not end by itself says little.
    if (run.process.timed_out)
        return ::testing::AssertionFailure() << "the host timed out";
    if (run.process.status != 0) {
        return ::testing::AssertionFailure() << "exit status " << run.process.status << "\n"
                                             << run.process.err;
    }
    if (run.process.err != ExpectedStandardError()) {
        return ::testing::AssertionFailure() << "standard error: " << run.process.err;
    }
    for (const auto& line : host.Log()) {
        if (line.starts_with("!"))
            return ::testing::AssertionFailure() << "log: " << line;
    }
    return ::testing::AssertionSuccess();
}

std::string JsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // index kHex out of range. As unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string ErrorReply(int generation, int code, std::string_view message) {
    // Tests compare this as text, so the order of the members and the missing spaces matter.
    return "{\"generation\":" + std::to_string(generation) +
           ",\"err_code\":" + std::to_string(code) + ",\"err_msg\":" + JsonString(message) + "}";
}

std::string LoggedOperation(std::string_view line) {
    const auto first = line.find(' ');
    if (first == std::string_view::npos)
        return {};
    line.remove_prefix(first + 1);
    // Without a second space, find() returns npos and the whole rest is taken: "2 Destroy" gives
    // "Destroy".
    return std::string(line.substr(0, line.find(' ')));
}

}  // namespace torvel::test
