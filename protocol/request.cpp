// Where the processor has SSE2 (every x86-64 one does), RapidJSON scans strings 16 bytes at a
// time. It must know before its headers are read.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif

#include "protocol/request.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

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

// Forwards the parser's events to the document and reads each number from its text:
// RapidJSON's own reading gives an integer beyond 64 bits as the nearest double, without the
// low bits that the generation rule keeps.
class NumberReader {
  public:
    using Ch = char;
    using SizeType = rapidjson::SizeType;

    explicit NumberReader(JsonDocument& document) : document_(document) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool value) { return document_.Bool(value); }
    bool Int(int value) { return document_.Int(value); }
    bool Uint(unsigned value) { return document_.Uint(value); }
    bool Int64(std::int64_t value) { return document_.Int64(value); }
    bool Uint64(std::uint64_t value) { return document_.Uint64(value); }
    bool Double(double value) {
        doubles_.emplace_back();
        return document_.Double(value);
    }
    bool String(const Ch* text, SizeType length, bool copy) {
        return document_.String(text, length, copy);
    }
    bool Key(const Ch* text, SizeType length, bool copy) {
        return document_.Key(text, length, copy);
    }
    bool StartObject() { return document_.StartObject(); }
    bool EndObject(SizeType members) { return document_.EndObject(members); }
    bool StartArray() { return document_.StartArray(); }
    bool EndArray(SizeType elements) { return document_.EndArray(elements); }

    // The parser has checked the text against JSON's grammar.
    bool RawNumber(const Ch* text, SizeType length, bool /*copy*/) {
        const std::string_view number(text, length);
        const bool negative = number.front() == '-';
        if (number.find_first_of(".eE") != std::string_view::npos) {
            double value = 0;
            std::from_chars(number.data(), number.data() + number.size(), value);
            return Double(value);
        }
        if (negative) {
            std::int64_t value = 0;
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            if (error == std::errc())
                return Int64(value);
        } else {
            std::uint64_t value = 0;
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            if (error == std::errc())
                return Uint64(value);
        }
        // Beyond 64 bits: the nearest double, and the value modulo 2^32.
        std::uint32_t wrapped = 0;
        for (const char digit : number.substr(negative ? 1 : 0))
            wrapped = wrapped * 10u + static_cast<std::uint32_t>(digit - '0');
        double value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        has_long_integers_ = true;
        doubles_.emplace_back(negative ? 0u - wrapped : wrapped);
        return document_.Double(value);
    }

    bool has_long_integers() const { return has_long_integers_; }
    // For each number held as a double, in the order read: its value modulo 2^32 when it is an
    // integer beyond 64 bits.
    const std::vector<std::optional<std::uint32_t>>& doubles() const { return doubles_; }

  private:
    JsonDocument& document_;
    bool has_long_integers_ = false;
    std::vector<std::optional<std::uint32_t>> doubles_;
};

// Visits every value of the document in the order of its text, without recursion.
template <class Visit>
void VisitInTextOrder(const rapidjson::Value& root, Visit visit) {
    std::vector<const rapidjson::Value*> pending{&root};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        visit(*value);
        if (value->IsArray()) {
            for (auto it = value->End(); it != value->Begin();)
                pending.push_back(&*--it);
        } else if (value->IsObject()) {
            for (auto it = value->MemberEnd(); it != value->MemberBegin();)
                pending.push_back(&(--it)->value);
        }
    }
}

std::optional<std::int32_t> AsWrappedInt32(const JsonDocument& document,
                                           const rapidjson::Value& value) {
    if (value.IsInt64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetInt64()));
    if (value.IsUint64())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetUint64()));
    if (const auto wrapped = document.LongInteger(value))
        return static_cast<std::int32_t>(*wrapped);
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> JsonDocument::LongInteger(const rapidjson::Value& value) const {
    const auto it = long_integers_.find(&value);
    if (it == long_integers_.end())
        return std::nullopt;
    return it->second;
}

bool ParseRequestInPlace(std::string& text, JsonDocument* document) {
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    // The vector scan loads whole aligned blocks, so it may read past the zero byte that ends
    // the text, never further than the room kept after it.
    text.reserve(text.size() + kRequestTextRoom);
    // std::string keeps a zero byte after its last character, so the in-place parser stops at
    // the first zero byte of the text or at its end, whichever comes first.
    rapidjson::InsituStringStream stream(text.data());
    NumberReader numbers(*document);
    bool parsed = false;
    auto parse = [&](rapidjson::Document&) {
        rapidjson::Reader reader;
        parsed = !reader.Parse<kFlags>(stream, numbers).IsError();
        return parsed;
    };
    document->Populate(parse);
    document->long_integers_.clear();
    if (!parsed)
        return false;
    if (numbers.has_long_integers()) {
        // The document holds the numbers in the order they were read.
        auto next = numbers.doubles().begin();
        VisitInTextOrder(*document, [&](const rapidjson::Value& value) {
            if (!value.IsDouble())
                return;
            if (const std::optional<std::uint32_t> wrapped = *next++)
                document->long_integers_.emplace(&value, *wrapped);
        });
    }
    return true;
}

Request::Request(const JsonDocument& document, std::string_view name)
    : document_(document), name_(name), body_(FindMemberOf(document, name)) {
    if (const rapidjson::Value* value = Member("generation"))
        generation_ = AsWrappedInt32(document_, *value).value_or(0);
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

std::optional<std::int64_t> Request::Integer(std::string_view member) const {
    const rapidjson::Value* value = Member(member);
    if (!value)
        return 0;
    if (value->IsInt64())
        return value->GetInt64();
    if (value->IsUint64())
        return std::numeric_limits<std::int64_t>::max();
    if (document_.LongInteger(*value))
        return value->GetDouble() < 0 ? std::numeric_limits<std::int64_t>::min()
                                      : std::numeric_limits<std::int64_t>::max();
    return std::nullopt;
}

}  // namespace torvel
