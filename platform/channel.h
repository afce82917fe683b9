// The request channel: the process's standard input and output, taken for requests and replies.
#pragma once

#include <cstddef>
#include <cstdio>

namespace torvel {

// The standard input and output of the process, taken for the request channel. Taking them
// gives the channel streams of its own and points the standard descriptors at the null
// device, so that no library can write into replies or read requests; a closed reader no
// longer raises a signal but makes writes fail.
struct StandardChannel {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
};
StandardChannel TakeStandardStreams();
// Reads what the channel's input holds, up to `size` bytes, straight from its handle (never
// through the stream's buffer): the count, 0 at the end of input, or -1 when the read failed.
std::ptrdiff_t ReadChannel(std::FILE* in, void* data, std::size_t size);
// Binary streams, untranslated. Output is unbuffered, so every reply goes straight to the
// handle; input reads ahead, which never delays a request but saves a system call per frame.
void MakeBinaryChannel(const StandardChannel& channel);

}  // namespace torvel
