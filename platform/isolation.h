// Work that shows a window, run where the window system cannot take the caller down with it:
// a server that hangs, goes away or ends the process ends only the work.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace torvel {

// What the isolated work hands back to its caller.
class IsolatedOutlet {
  public:
    // Hands the caller these bytes, at most once; the caller receives them once the work
    // finished (in the caller itself, at once). False when they cannot be passed.
    virtual bool PassBytes(std::span<const std::uint8_t> bytes) = 0;
    // The work's result as a small record: its last act.
    virtual void Finish(std::span<const std::uint8_t> record) = 0;

  protected:
    ~IsolatedOutlet() = default;
};

// The caller's side: the bytes, when the work passed any, then the record.
class IsolatedReceiver {
  public:
    // False when the bytes cannot be taken.
    virtual bool TakeBytes(std::span<const std::uint8_t> bytes) = 0;
    virtual void TakeRecord(std::span<const std::uint8_t> record) = 0;

  protected:
    ~IsolatedReceiver() = default;
};

enum class IsolatedEnd {
    // The work finished and its record was taken.
    kFinished,
    // The work ended, or was ended, before its window was shown and without finishing: there
    // is no working window system.
    kNoWindow,
    // The work ended after its window was shown without finishing.
    kLost,
};

// Runs `work` isolated and hands what it passes to `receiver`. Takes the bytes (when the work
// passed any) only when the work finished; a failed TakeBytes is the receiver's to report.
// On POSIX the work runs in a child process that holds only what it needs: it must show its
// window within a bounded time, and ends with the caller. On Windows it runs in the caller,
// and the bytes go to the receiver as they are passed.
IsolatedEnd RunIsolated(const std::function<void(IsolatedOutlet&)>& work,
                        IsolatedReceiver& receiver);

}  // namespace torvel
