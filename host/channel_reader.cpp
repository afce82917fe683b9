/*
 * Serves reads from a block filled ahead of demand. Read and ReadLine drain its unread range,
 * begin_ up to end_, through Take, and call Fill only once that range is empty, because Fill
 * overwrites the block from its start. The end and failure flags set in ReadSome stay set, so the
 * channel is not asked again after either.
 */
#include "host/channel_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/channel.h"
#include "platform/memory.h"

namespace torvel {
namespace {

// Small requests arrive several to a read; larger ones bypass the block.
constexpr std::size_t kBlockBytes = 65536;

}  // namespace

ChannelReader::ChannelReader(std::FILE* in) : in_(in), block_(kBlockBytes) {}

ChannelReader::~ChannelReader() {
    // Input read ahead but never taken is still in the block here.
    WipeSecret(block_.data(), block_.size());
}

std::size_t ChannelReader::ReadSome(char* data, std::size_t size) {
    // A null stream reads as empty and sets neither flag, so Failed() stays false.
    if (failed_ || ended_ || !in_)
        return 0;
    const std::ptrdiff_t got = ReadChannel(in_, data, size);
    if (got < 0)
        failed_ = true;
    else if (got == 0)
        ended_ = true;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool ChannelReader::Fill() {
    begin_ = 0;
    end_ = ReadSome(block_.data(), block_.size());
    return end_ > 0;
}

void ChannelReader::Take(char* data, std::size_t size) {
    std::memcpy(data, block_.data() + begin_, size);
    WipeSecret(block_.data() + begin_, size);
    begin_ += size;
}

std::size_t ChannelReader::Read(char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (begin_ == end_) {
            // What the block could not hold whole goes straight to the caller.
            if (size - done >= block_.size()) {
                // With 10 bytes buffered and 100000 wanted, the 10 are taken first and 99990 are
                // asked for here; if 60000 arrive, the remaining 39990 go through the block.
                const std::size_t got = ReadSome(data + done, size - done);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            if (!Fill())
                break;
        }
        const std::size_t count = std::min(size - done, end_ - begin_);
        Take(data + done, count);
        done += count;
    }
    return done;
}

bool ChannelReader::ReadLine(char* data, std::size_t size) {
    if (size == 0)
        return false;
    std::size_t done = 0;
    while (done + 1 < size) {
        if (begin_ == end_ && !Fill())
            break;
        const char* first = block_.data() + begin_;
        const std::size_t available = std::min(size - 1 - done, end_ - begin_);
        const void* newline = std::memchr(first, '\n', available);
        // The added one takes the line end too: for "ab\ncd" the count is 3, and "cd" stays
        // buffered for the next call.
        const std::size_t count =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - first) + 1
                    : available;
        Take(data + done, count);
        done += count;
        if (newline)
            break;
    }
    data[done] = '\0';
    return done > 0;
}

}  // namespace torvel
