// A parsed request and the reading of its members.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// A parsed request. An integer too long for 64 bits is held as a double, as a number with a
// fraction or exponent is; the document knows it apart and keeps its value modulo 2^32.
class JsonDocument : public rapidjson::Document {
  public:
    using rapidjson::Document::Document;

    // The value modulo 2^32 of an integer beyond 64 bits; none for any other value.
    std::optional<std::uint32_t> LongInteger(const rapidjson::Value& value) const;

  private:
    friend bool ParseRequestInPlace(std::string& text, JsonDocument* document);

    std::map<const rapidjson::Value*, std::uint32_t> long_integers_;
};

// The room a request text keeps after its end for the parser's scan of 16 bytes at a time;
// a text with less capacity is moved once to make it.
inline constexpr std::size_t kRequestTextRoom = 16;

// Parses a request text up to its first zero byte with the strict grammar. The text is parsed
// in place: the document refers to it, so it must outlive the document, and it is changed.
// Nesting depth costs heap, not stack, so any text gets an answer.
bool ParseRequestInPlace(std::string& text, JsonDocument* document);

// One request of a document, found by its name at the top level, as in
// {"reqSign":{"generation":1,"digest":"…"}}. The first member of that name counts; a value
// that is not an object has no members.
class Request {
  public:
    Request(const JsonDocument& document, std::string_view name);

    bool Found() const { return body_ != nullptr; }
    std::string_view name() const { return name_; }
    // The "generation" member, an integer of any length, taken modulo 2^32 as a signed 32-bit
    // number; 0 when absent or not an integer.
    std::int32_t generation() const { return generation_; }
    // A string member up to its first zero character: empty when absent, no value when the
    // member holds another type.
    std::optional<std::string_view> String(std::string_view member) const;
    // An integer member as it is, an integer beyond 64 bits as the nearest 64-bit one (so it
    // is out of any 32-bit range): 0 when absent, no value when the member holds another type.
    std::optional<std::int64_t> Integer(std::string_view member) const;

  private:
    const rapidjson::Value* Member(std::string_view member) const;

    const JsonDocument& document_;
    std::string_view name_;
    const rapidjson::Value* body_ = nullptr;
    std::int32_t generation_ = 0;
};

}  // namespace torvel
