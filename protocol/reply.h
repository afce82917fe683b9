// Building reply documents member by member and writing them as compact JSON text.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/request.h"
#include "signer/torvel_error.h"

namespace torvel {

// A reply document. Setting a member by pointer creates the objects on the way and appends
// missing members at the end, so members appear in the order they were first set.
class ReplyBuilder {
  public:
    ReplyBuilder();
    ReplyBuilder(const ReplyBuilder&) = delete;
    ReplyBuilder& operator=(const ReplyBuilder&) = delete;
    ReplyBuilder& SetInt(std::string_view pointer, std::int32_t value);
    // Copies the text up to its first zero byte.
    ReplyBuilder& SetString(std::string_view pointer, std::string_view text);
    // Compact text: no spaces or line breaks; UTF-8 bytes pass unchanged.
    std::string Write() const;

  private:
    // Most replies are small and fit in the pool inside the builder.
    char pool_[1024];
    rapidjson::MemoryPoolAllocator<> allocator_{pool_, sizeof pool_};
    rapidjson::Document document_{&allocator_};
};

// The success reply to a request: {"repl<Name>":{"generation":<its generation>,…}}, the
// members after the generation in the order they were set.
class OperationReply {
  public:
    explicit OperationReply(const Request& request);
    OperationReply& SetInt(std::string_view member, std::int32_t value);
    OperationReply& SetString(std::string_view member, std::string_view text);
    std::string Write() const { return builder_.Write(); }

  private:
    std::string Pointer(std::string_view member) const;

    std::string reply_name_;
    ReplyBuilder builder_;
};

// The reply {"<reply>":{"generation":<generation>,"<member>":"<text>"}} exactly as ReplyBuilder
// writes it, for a text as long as a window of the document: the wide text, up to its first
// zero character, goes straight into the reply, narrowed and escaped on the way.
std::string BuildTextReply(std::string_view reply, std::int32_t generation, std::string_view member,
                           std::u16string_view text);

// The error reply: generation, err_code and err_msg, in this order, at the top level.
std::string BuildErrorReply(std::int32_t generation, const TorvelError& error);

// Writes any JSON value compactly.
std::string WriteCompact(const rapidjson::Value& value);

// The reply member named after a request: "reqVersion" is answered by "replVersion".
std::string ReplyName(std::string_view request_name);

}  // namespace torvel
