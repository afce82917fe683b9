// The request channel on POSIX: descriptors duplicated away from the standard ones.
#include "platform/channel.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_descriptors.h"

namespace torvel {

std::ptrdiff_t ReadChannel(std::FILE* in, void* data, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(::fileno(in), data, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

StandardChannel TakeStandardStreams() {
    ::signal(SIGPIPE, SIG_IGN);
    StandardChannel channel;
    const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    // The channel lives as long as the process.
    posix::MarkHostDescriptor(in);
    posix::MarkHostDescriptor(out);
    channel.in = in >= 0 ? ::fdopen(in, "rb") : nullptr;
    channel.out = out >= 0 ? ::fdopen(out, "wb") : nullptr;
    return channel;
}

namespace {

// A pipe holds 64 KiB by default, so a message of a megabyte crosses it in sixteen turns of
// writer and reader. Room for a whole message lets each side move it in one. Where the channel
// is no pipe, or the system allows less, the size stays as it is.
void GrowPipe(std::FILE* stream) {
    constexpr int kMessageRoom = 1 << 20;
    ::fcntl(fileno(stream), F_SETPIPE_SZ, kMessageRoom);
}

}  // namespace

void MakeBinaryChannel(const StandardChannel& channel) {
    if (channel.in) {
        GrowPipe(channel.in);
        std::setvbuf(channel.in, nullptr, _IOFBF, 65536);
    }
    if (channel.out) {
        GrowPipe(channel.out);
        std::setvbuf(channel.out, nullptr, _IONBF, 0);
    }
}

}  // namespace torvel
