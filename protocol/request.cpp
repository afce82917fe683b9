// Where the processor has SSE2 (every x86-64 one does), RapidJSON scans strings 16 bytes at a
// time. It must know before its headers are read.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif

#include "protocol/request.h"

#include <cstring>

namespace torvel {
namespace {

// The first member of that name, or null; anything but an object has none.
const rapidjson::Value* FindMemberOf(const rapidjson::Value& object, std::string_view name) {
    if (!object.IsObject())
        return nullptr;
    const auto key = rapidjson::StringRef(name.data(), name.size());
    const auto it = object.FindMember(rapidjson::Value(key));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::optional<std::int32_t> AsWrappedInt32(const rapidjson::Value& value) {
    if (value.IsInt64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetInt64()));
    if (value.IsUint64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetUint64()));
    return std::nullopt;
}

}  // namespace

bool ParseRequestInPlace(std::string& text, JsonDocument* document) {
    // The vector scan loads whole aligned blocks, so it may read past the zero byte that ends
    // the text, never further than the room kept after it.
    text.reserve(text.size() + kRequestTextRoom);
    // std::string keeps a zero byte after its last character, so the in-place parser stops at
    // the first zero byte of the text or at its end, whichever comes first.
    document->ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    return !document->HasParseError();
}

Request::Request(const JsonDocument& document, std::string_view name)
    : name_(name), body_(FindMemberOf(document, name)) {
    if (const rapidjson::Value* value = Member("generation"))
        generation_ = AsWrappedInt32(*value).value_or(0);
}

const rapidjson::Value* Request::Member(std::string_view member) const {
    return body_ ? FindMemberOf(*body_, member) : nullptr;
}

std::optional<std::string_view> Request::String(std::string_view member) const {
    const rapidjson::Value* value = Member(member);
    if (!value)
        return std::string_view();
    if (!value->IsString())
        return std::nullopt;
    const char* text = value->GetString();
    return std::string_view(text, ::strnlen(text, value->GetStringLength()));
}

std::optional<std::int32_t> Request::Integer(std::string_view member) const {
    const rapidjson::Value* value = Member(member);
    if (!value)
        return 0;
    return AsWrappedInt32(*value);
}

}  // namespace torvel
