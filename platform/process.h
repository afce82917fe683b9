// The running process's identity, and starting other programs.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace torvel {

// The full path of the running executable, in the ANSI code page.
std::string ExecutablePath();
// The path separator of the platform's file names ('\\' on Windows, '/' elsewhere).
char PathSeparator();

// A named object that marks a running host; creating it never fails the program and it is
// never waited on. Held while the object lives.
class NamedMutex {
  public:
    explicit NamedMutex(std::string_view name);
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex();
    void Close();

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Starts `program` with `arguments`, in the caller's environment and current folder, without a
// console and without inheriting handles; the process is not waited for. On POSIX each argument
// reaches the program exactly as given. On Windows the program and its arguments are each put
// in double quotes to make the command line, which is sound for paths: a Windows file name
// cannot hold a double quote. False when the program could not be started.
bool StartDetachedProcess(const std::string& program, std::span<const std::string> arguments);

}  // namespace torvel
