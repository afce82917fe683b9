// Reads the request channel through a block of its own, handing out exact byte counts and
// whole lines. Bytes are wiped from the block as they are taken, so a request (a PIN among
// them) stays nowhere in the reader once its caller has it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

namespace torvel {

class ChannelReader {
  public:
    explicit ChannelReader(std::FILE* in);
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;
    ~ChannelReader();

    // Reads up to `size` bytes, fewer only at the end of input or after a failed read.
    std::size_t Read(char* data, std::size_t size);
    // Reads up to `size` - 1 bytes, stopping after a line end, and ends them with a zero byte.
    // False when nothing was left to read.
    bool ReadLine(char* data, std::size_t size);
    // A read of the channel failed; the failure is kept.
    bool Failed() const { return failed_; }

  private:
    // One read of the channel; 0 at its end or after a failure, both of which are kept.
    std::size_t ReadSome(char* data, std::size_t size);
    // Fills the empty block; false at the end of input or on failure.
    bool Fill();
    // Hands `size` bytes from the front of the block to `data` and wipes them there.
    void Take(char* data, std::size_t size);

    std::FILE* in_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace torvel
