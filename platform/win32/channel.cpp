// The request channel on Windows: the C run-time's descriptors, moved off the standard handles.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/channel.h"

namespace torvel {

std::ptrdiff_t ReadChannel(std::FILE* in, void* data, std::size_t size) {
    // One read takes at most what an int counts.
    const unsigned count = size > 0x7fffffff ? 0x7fffffffu : static_cast<unsigned>(size);
    return _read(_fileno(in), data, count);
}

namespace {

// Points a standard descriptor and the process's standard handle at the null device.
void ToNullDevice(int fd, DWORD standard_handle) {
    const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null < 0)
        return;
    _dup2(null, fd);
    _close(null);
    SetStdHandle(standard_handle, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

}  // namespace

StandardChannel TakeStandardStreams() {
    StandardChannel channel;
    const int in = _dup(0);
    const int out = _dup(1);
    ToNullDevice(0, STD_INPUT_HANDLE);
    ToNullDevice(1, STD_OUTPUT_HANDLE);
    // Text mode, as the console line mode wants it; MakeBinaryChannel switches for messages.
    channel.in = in >= 0 ? _fdopen(in, "r") : nullptr;
    channel.out = out >= 0 ? _fdopen(out, "w") : nullptr;
    return channel;
}

void MakeBinaryChannel(const StandardChannel& channel) {
    if (channel.in) {
        _setmode(_fileno(channel.in), _O_BINARY);
        std::setvbuf(channel.in, nullptr, _IOFBF, 65536);
    }
    if (channel.out) {
        _setmode(_fileno(channel.out), _O_BINARY);
        std::setvbuf(channel.out, nullptr, _IONBF, 0);
    }
}

}  // namespace torvel
