// Where the processor has SSE2 (every x86-64 one does), RapidJSON scans strings 16 bytes at a
// time. It must know before its headers are read.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif

#include "protocol/request.h"

#include <rapidjson/pointer.h>

#include <cstring>
#include <unordered_map>

namespace torvel {

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};

}  // namespace

const rapidjson::Pointer& CachedPointer(std::string_view pointer) {
    // The program uses a few dozen fixed pointers; parsing each once keeps lookups cheap.
    static std::unordered_map<std::string, rapidjson::Pointer, TextHash, std::equal_to<>> cache;
    auto it = cache.find(pointer);
    if (it == cache.end()) {
        it = cache.emplace(std::string(pointer), rapidjson::Pointer(pointer.data(), pointer.size()))
                 .first;
    }
    return it->second;
}

bool ParseRequestInPlace(std::string& text, JsonDocument* document) {
    // The vector scan loads whole aligned blocks, so it may read past the zero byte that ends
    // the text, never further than the room kept after it.
    text.reserve(text.size() + kRequestTextRoom);
    // std::string keeps a zero byte after its last character, so the in-place parser stops at
    // the first zero byte of the text or at its end, whichever comes first.
    document->ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    return !document->HasParseError();
}

const rapidjson::Value* FindMember(const JsonDocument& document, std::string_view pointer) {
    // Our pointers name object members only; a name never parses as an array index, so a
    // pointer meeting an array, like any other non-object, resolves to nothing.
    const rapidjson::Pointer& parsed = CachedPointer(pointer);
    return parsed.IsValid() ? parsed.Get(document) : nullptr;
}

namespace {

std::optional<std::int32_t> AsWrappedInt32(const rapidjson::Value& value) {
    if (value.IsInt64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetInt64()));
    if (value.IsUint64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetUint64()));
    return std::nullopt;
}

}  // namespace

std::int32_t ReadGeneration(const JsonDocument& document, std::string_view request_name) {
    std::string pointer;
    pointer.reserve(request_name.size() + 12);
    pointer.append("/").append(request_name).append("/generation");
    const rapidjson::Value* value = FindMember(document, pointer);
    if (!value)
        return 0;
    return AsWrappedInt32(*value).value_or(0);
}

std::optional<std::string_view> ReadStringMember(const JsonDocument& document,
                                                 std::string_view pointer) {
    const rapidjson::Value* value = FindMember(document, pointer);
    if (!value)
        return std::string_view();
    if (!value->IsString())
        return std::nullopt;
    const char* text = value->GetString();
    return std::string_view(text, ::strnlen(text, value->GetStringLength()));
}

std::optional<std::int32_t> ReadIntegerMember(const JsonDocument& document,
                                              std::string_view pointer) {
    const rapidjson::Value* value = FindMember(document, pointer);
    if (!value)
        return 0;
    return AsWrappedInt32(*value);
}

}  // namespace torvel
