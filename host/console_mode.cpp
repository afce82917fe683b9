#include "host/console_mode.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/channel_reader.h"
#include "platform/memory.h"

namespace torvel {

int RunConsoleMode(std::FILE* in, std::FILE* out, const ServeRequest& serve) {
    ChannelReader reader(in);
    std::vector<char> line(kConsoleLineBuffer);
    while (reader.ReadLine(line.data(), line.size())) {
        std::size_t length = ::strnlen(line.data(), line.size());
        if (length > 0 && line[length - 1] == '\n')
            --length;
        const std::string reply = serve(std::string(line.data(), length));
        // The line may have held a PIN.
        WipeSecret(line.data(), length);
        if (out) {
            std::fwrite(reply.data(), 1, reply.size(), out);
            std::fputc('\n', out);
            // A pipe is fully buffered: each reply goes out before the next line is read.
            std::fflush(out);
        }
    }
    return 0;
}

}  // namespace torvel
