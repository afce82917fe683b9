// Runs the real host over the fault-injection component: a folder of its own for the script and
// the call log, native-messaging frames in and out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/host_process.h"

namespace torvel::test {

struct HostRun {
    ProcessResult process;
    std::vector<std::string> replies;
    // Bytes after the last whole reply frame.
    std::string rest;
};

class FaultHost {
  public:
    FaultHost();

    // Replaces the script; the next run reads it.
    void SetScript(std::string_view script) const;
    // Native messaging with the fault component, its script and its log.
    ProcessOptions Options() const;
    HostRun Run(const std::vector<std::string>& requests) const;
    HostRun Run(const std::vector<std::string>& requests, const ProcessOptions& options) const;

    // The call log, one entry per line; empty when nothing was logged.
    std::vector<std::string> Log() const;
    void ClearLog() const;
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
};

// The run ended by itself with status 0 and wrote nothing to standard error (where the
// sanitizers report), and the script had no line the component could not parse.
::testing::AssertionResult CleanRun(const HostRun& run, const FaultHost& host);

// The folder holding the fault-injection component.
std::string FaultComponentDir();

// The text as a JSON string literal, escaped as the host's replies escape it.
std::string JsonString(std::string_view text);
// The host's error reply for a generation, code and message.
std::string ErrorReply(int generation, int code, std::string_view message);

// The operation of a log line ("2 DecodeText text=..." gives "DecodeText").
std::string LoggedOperation(std::string_view line);

}  // namespace torvel::test
