// A child process driven over its standard input and output, for the benchmarks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::bench {

class Child {
  public:
    explicit Child(const std::vector<std::string>& argv);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    void WriteAll(std::string_view bytes);
    // Reads exactly `size` bytes; false at the end of output.
    bool ReadExact(char* data, std::size_t size);
    // Reads one native-messaging frame.
    bool ReadFrame(std::string* text);
    void CloseInput();
    // Waits for the end; the peak resident set size of the child in KiB.
    long WaitPeakRssKiB();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

std::string Frame(std::string_view text);
std::string HostExecutable();

}  // namespace torvel::bench
