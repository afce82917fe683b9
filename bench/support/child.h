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
    // The child's peak resident set size since it started its program, in KiB. (The peak that
    // wait4 reports would include the parent's memory, shared until the child's exec.)
    long PeakRssKiB() const;
    // The processor time the child's main thread has used so far, in seconds; unlike the wall
    // clock it barely changes when other programs share the processors.
    double CpuSeconds() const;
    void Wait();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

std::string Frame(std::string_view text);
std::string HostExecutable();

}  // namespace torvel::bench
