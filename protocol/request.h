// A parsed request and the reading of its members by JSON Pointer.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

using JsonDocument = rapidjson::Document;

// The room a request text keeps after its end for the parser's scan of 16 bytes at a time;
// a text with less capacity is moved once to make it.
inline constexpr std::size_t kRequestTextRoom = 16;

// Parses a request text up to its first zero byte with the strict grammar. The text is parsed
// in place: the document refers to it, so it must outlive the document, and it is changed.
// Nesting depth costs heap, not stack, so any text gets an answer.
bool ParseRequestInPlace(std::string& text, JsonDocument* document);

// A parsed JSON Pointer, kept for the life of the process.
const rapidjson::Pointer& CachedPointer(std::string_view pointer);

// The value at a pointer such as "/reqSign/digest", or null when it does not resolve.
const rapidjson::Value* FindMember(const JsonDocument& document, std::string_view pointer);

// The generation of a request: its "/<request>/generation" member taken modulo 2^32 as a
// signed 32-bit number, 0 when absent or not an integer.
std::int32_t ReadGeneration(const JsonDocument& document, std::string_view request_name);

// A string member up to its first zero character: empty when absent, no value when the
// member holds another type.
std::optional<std::string_view> ReadStringMember(const JsonDocument& document,
                                                 std::string_view pointer);

// An integer member taken as a signed 32-bit number by the generation rule: 0 when absent, no
// value when the member holds another type.
std::optional<std::int32_t> ReadIntegerMember(const JsonDocument& document,
                                              std::string_view pointer);

}  // namespace torvel
