/*
 * Turns numeric error codes into fixed texts by a linear search through a small constant table,
 * with one fallback text for codes that match no entry.
 */
#include "signer/torvel_error.h"

#include <string_view>

namespace torvel {
namespace {

struct CodeMessage {
    std::int32_t code;
    std::string_view message;
};

constexpr CodeMessage kErrorTable[12] = {
    {ERR_NONE, "No error"},
    {ERR_CREATE_INSTANCE, "Failed to create CDigest instance"},
    {ERR_COM_CALL, "COM call failed"},
    {ERR_PARSE_JSON, "Error parsing JSON"},
    {ERR_GENERATE_CHALLENGE, "Error generating challenge"},
    {ERR_NO_CHALLENGE, "reqGetChallenge was not called"},
    {ERR_VERIFY_CHALLENGE, "Error verifying challenge"},
    {ERR_LOGIN_FAILED, "Login failed"},
    {ERR_USER_CANCELLED, "User cancelled"},
    {ERR_INVALID_OFFSET, "Invalid offset"},
    {ERR_SIZE_LIMIT, "Size must be less than 512KB"},
    {ERR_UNDEFINED, "Undefined error"},
};

}  // namespace

std::string ErrorMessageFor(std::int32_t code) {
    for (const auto& entry : kErrorTable) {
        if (entry.code == code)
            return std::string(entry.message);
    }
    // ERR_PIN_FINAL_TRY and ERR_PIN_BLOCKED end up here, so FromCode(13) would say "Undefined
    // error"; ComponentError pairs those codes with the component's own message instead.
    return "Undefined error";
}

}  // namespace torvel
