#include "protocol/reply.h"
#include "protocol/request.h"

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace torvel {

ReplyBuilder::ReplyBuilder() {
    document_.SetObject();
}

ReplyBuilder& ReplyBuilder::SetInt(std::string_view pointer, std::int32_t value) {
    CachedPointer(pointer).Set(document_, value);
    return *this;
}

ReplyBuilder& ReplyBuilder::SetString(std::string_view pointer, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    rapidjson::Value copy(text.data(), static_cast<rapidjson::SizeType>(text.size()),
                          document_.GetAllocator());
    CachedPointer(pointer).Set(document_, copy);
    return *this;
}

std::string ReplyBuilder::Write() const {
    return WriteCompact(document_);
}

std::string WriteCompact(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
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
