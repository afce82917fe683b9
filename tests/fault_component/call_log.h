// The call log: one line per call, appended to the file that TORVELHOST_TEST_FAULT_LOG names, so
// tests can read back the exact sequence of calls and their arguments.
#pragma once

#include <string>
#include <string_view>

#include "platform/com.h"

namespace torvel::fault {

class CallLog {
  public:
    // No path: nothing is logged.
    explicit CallLog(const char* path) : path_(path ? path : "") {}
    // Appends the line and a line feed; the file is opened for each line, so what was logged
    // survives however the process ends.
    void Write(std::string_view line) const;

  private:
    std::string path_;
};

// A text as a double-quoted, one-line form: quotes, backslashes and control characters
// escaped, lone surrogates as \uXXXX, the rest as UTF-8. A null text is written as null.
std::string QuoteText(BSTR text);
std::string QuoteText(std::u16string_view text);

// What a VARIANT holds: "bytes:32" (a byte array and its count), "I4:5", "I4[]:3", "empty", or
// "vt:0x..." for anything else.
std::string DescribeVariant(const VARIANT& value);

}  // namespace torvel::fault
