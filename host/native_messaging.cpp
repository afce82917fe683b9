/*
 * Handles one request at a time: a length, that many bytes of text, then the framed reply, before
 * the next length is read. Only the input ends the loop; after a failed write, requests are still
 * read and served.
 */
#include "host/native_messaging.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "host/channel_reader.h"
#include "protocol/request.h"

namespace torvel {

void FrameWriter::Write(std::string_view reply) {
    if (failed_ || !out_)
        return;
    const auto length = static_cast<std::uint32_t>(reply.size());
    std::uint8_t field[4];
    std::memcpy(field, &length, sizeof field);
    // An empty reply still goes out, as a length of zero with no text.
    if (std::fwrite(field, 1, sizeof field, out_) != sizeof field ||
        std::fwrite(reply.data(), 1, reply.size(), out_) != reply.size() ||
        std::fflush(out_) != 0) {
        failed_ = true;
    }
}

int RunNativeMessaging(std::FILE* in, std::FILE* out, const ServeRequest& serve,
                       std::chrono::milliseconds idle_pause) {
    if (!in)
        return -1;
    ChannelReader reader(in);
    FrameWriter writer(out);
    while (true) {
        std::uint8_t field[4];
        const std::size_t got = reader.Read(reinterpret_cast<char*>(field), sizeof field);
        // Tested before the count, since a failed read can also return 0 and would pass for a
        // normal end of input.
        if (reader.Failed())
            return -1;
        if (got == 0) {
            std::this_thread::sleep_for(idle_pause);
            return 0;
        }
        if (got < sizeof field)
            return -1;
        std::uint32_t length;
        std::memcpy(&length, field, sizeof length);
        // Checked before the text is allocated, so a corrupt length cannot demand up to 4 GiB.
        if (length > kMaxRequestBytes)
            return -1;

        std::string text;
        text.reserve(length + kRequestTextRoom);
        text.resize(length);
        // A length of 0 reads nothing and serves an empty request.
        const std::size_t filled = reader.Read(text.data(), length);
        if (reader.Failed())
            return -1;
        // A request cut short by the end of input is not answered.
        if (filled < length)
            return 0;
        writer.Write(serve(std::move(text)));
    }
}

}  // namespace torvel
