// The fault script: which call of which operation fails, flags an error, or hands back a chosen
// value. Read from the file that TORVELHOST_TEST_FAULT_SCRIPT names; README.md gives the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

namespace torvel::fault {

// A value a call hands back in place of its default.
struct Value {
    enum class Kind { Text, Null, Number, Bytes, Long, Longs };
    Kind kind = Kind::Null;
    std::u16string text;
    LONG number = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<LONG> longs;
};

// An error the component reports through QueryLastError; no message means a null text.
struct FlaggedError {
    LONG number = 0;
    std::optional<std::u16string> message;
};

struct Rule {
    std::string operation;
    // The calls of the operation it applies to, counted from 1 over the whole process:
    // first..last, where last 0 means every later call too.
    int first = 1;
    int last = 0;
    enum class Action { Fail, Error, Return } action = Action::Fail;
    HRESULT status = S_OK;
    FlaggedError error;
    Value value;

    bool Matches(std::string_view op, int call) const {
        return op == operation && call >= first && (last == 0 || call <= last);
    }
};

// What the script says about one call.
struct Plan {
    std::optional<HRESULT> status;
    std::optional<FlaggedError> error;
    const Value* value = nullptr;
};

class Script {
  public:
    // Parses a whole script. Malformed lines are collected in problems(), not applied.
    static Script Parse(std::string_view text);

    Plan For(std::string_view operation, int call) const;
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::vector<Rule> rules_;
    std::vector<std::string> problems_;
};

// Texts in the script are UTF-8 with the escapes \\ \n \r \t and \uXXXX (one UTF-16 unit, so
// lone surrogates can be written).
std::optional<std::u16string> DecodeScriptText(std::string_view text);

}  // namespace torvel::fault
