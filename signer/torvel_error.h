// The error record that every operation reports, and the table of codes and messages.
#pragma once

#include <cstdint>
#include <string>

namespace torvel {

enum : std::int32_t {
    ERR_NONE = 0,
    ERR_CREATE_INSTANCE = 1,
    ERR_COM_CALL = 2,
    ERR_PARSE_JSON = 3,
    ERR_GENERATE_CHALLENGE = 4,
    ERR_NO_CHALLENGE = 5,
    ERR_VERIFY_CHALLENGE = 6,
    ERR_LOGIN_FAILED = 7,
    ERR_USER_CANCELLED = 8,
    ERR_INVALID_OFFSET = 9,
    ERR_SIZE_LIMIT = 10,
    ERR_UNDEFINED = 11,
    // Outside the table (their messages are the component's): a login or signature refused
    // with a wrong PIN that leaves one try, and one refused because the PIN is blocked.
    ERR_PIN_FINAL_TRY = 12,
    ERR_PIN_BLOCKED = 13,
};

// The message of a code; "Undefined error" for any code outside the table.
std::string ErrorMessageFor(std::int32_t code);

struct TorvelError {
    std::int32_t code = ERR_NONE;
    std::string message = "No error";

    // An error carrying its code's message from the table.
    static TorvelError FromCode(std::int32_t code) { return {code, ErrorMessageFor(code)}; }
    static TorvelError None() { return {}; }
    bool Failed() const { return code != ERR_NONE; }
};

}  // namespace torvel
