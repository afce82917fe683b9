// Process-level services of the operating system that the host uses.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace torvel {

// The system's own text for a status, as the system words it (ending in CR LF), or the empty
// text when the system has none.
std::u16string SystemStatusText(HRESULT status);

// Sets up the heap for requests and replies of up to megabytes: blocks of that size are kept
// for reuse instead of being handed back to the system after every message.
void TuneHeapForMessages();

// Makes the pages of a block that is about to be written present in one step, where the system
// offers that: otherwise the first write into each fresh page faults on its own, which costs
// more than the copy when the document buffer grows by megabytes. Nothing else changes.
void PreparePagesForWriting(void* data, std::size_t size);

// Keeps other processes of the same user from reading this one's memory: no attaching, no core
// dumps, where the system offers that.
void ProtectProcessMemory();

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not leave out, for
// secrets about to be freed.
void WipeSecret(void* data, std::size_t size);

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

// The process-wide module object of the component framework.
class ModuleObject {
  public:
    HRESULT Init();
    void Term();
};

// Registers the window class that hosts controls in dialogs, and its messages.
HRESULT InitControlHosting();
bool ControlHostingInitialized();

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
