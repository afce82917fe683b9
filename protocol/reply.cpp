#include "protocol/reply.h"

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/text.h"

namespace torvel {
namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};

// A parsed JSON Pointer, kept for the life of the process: replies use a few dozen fixed
// pointers, and parsing each once keeps setting members cheap.
const rapidjson::Pointer& CachedPointer(std::string_view pointer) {
    static std::unordered_map<std::string, rapidjson::Pointer, TextHash, std::equal_to<>> cache;
    auto it = cache.find(pointer);
    if (it == cache.end()) {
        it = cache.emplace(std::string(pointer), rapidjson::Pointer(pointer.data(), pointer.size()))
                 .first;
    }
    return it->second;
}

// Narrows the leading plain characters of `text` onto the end of `out` and returns how many
// there were. They pass through a small buffer on the stack, so the reply is written once.
std::size_t AppendPlainPrefix(std::u16string_view text, std::string& out) {
    char chunk[4096];
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t count = std::min(sizeof chunk, text.size() - done);
        const std::size_t plain = NarrowPlainAsciiPrefix(text.substr(done, count), chunk);
        out.append(chunk, plain);
        done += plain;
        if (plain < count)
            break;
    }
    return done;
}

}  // namespace

ReplyBuilder::ReplyBuilder() {
    document_.SetObject();
}

ReplyBuilder& ReplyBuilder::SetInt(std::string_view pointer, std::int32_t value) {
    CachedPointer(pointer).Set(document_, value);
    return *this;
}

ReplyBuilder& ReplyBuilder::SetString(std::string_view pointer, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // An empty view may hold no pointer at all (an absent request member), and the JSON
    // library refuses a null text even of length 0.
    rapidjson::Value copy(text.empty() ? "" : text.data(),
                          static_cast<rapidjson::SizeType>(text.size()), document_.GetAllocator());
    CachedPointer(pointer).Set(document_, copy);
    return *this;
}

std::string ReplyBuilder::Write() const {
    return WriteCompact(document_);
}

OperationReply::OperationReply(const Request& request) : reply_name_(ReplyName(request.name())) {
    builder_.SetInt(Pointer("generation"), request.generation());
}

OperationReply& OperationReply::SetInt(std::string_view member, std::int32_t value) {
    builder_.SetInt(Pointer(member), value);
    return *this;
}

OperationReply& OperationReply::SetString(std::string_view member, std::string_view text) {
    builder_.SetString(Pointer(member), text);
    return *this;
}

std::string OperationReply::Pointer(std::string_view member) const {
    std::string pointer;
    pointer.reserve(reply_name_.size() + member.size() + 2);
    pointer.append("/").append(reply_name_).append("/").append(member);
    return pointer;
}

std::string WriteCompact(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string BuildTextReply(std::string_view reply, std::int32_t generation, std::string_view member,
                           std::u16string_view text) {
    const std::string number = std::to_string(generation);
    std::string out;
    out.reserve(reply.size() + number.size() + member.size() + text.size() + 32);
    out.append("{\"").append(reply).append("\":{\"generation\":").append(number);
    out.append(",\"").append(member).append("\":\"");
    const std::size_t plain = AppendPlainPrefix(text, out);
    if (plain < text.size()) {
        // The rest, from the first character that is not plain, as ReplyBuilder writes it.
        const std::string rest = WideToAnsi(text.substr(plain));
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.String(rest.data(), static_cast<rapidjson::SizeType>(rest.size()));
        out.append(buffer.GetString() + 1, buffer.GetSize() - 2);
    }
    out.append("\"}}");
    return out;
}

std::string BuildErrorReply(std::int32_t generation, const TorvelError& error) {
    return ReplyBuilder()
        .SetInt("/generation", generation)
        .SetInt("/err_code", error.code)
        .SetString("/err_msg", error.message)
        .Write();
}

std::string ReplyName(std::string_view request_name) {
    std::string name = "repl";
    name.append(request_name.substr(3));
    return name;
}

}  // namespace torvel
