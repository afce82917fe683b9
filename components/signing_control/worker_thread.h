// The control's worker thread: token calls and work that grows with the document run there, one
// at a time in the order given, so the window's thread only draws and takes input. Answers go
// back to the window's thread through a mailbox, which its widget closes when it goes.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace torvel::signing_control {

// Where answers from the worker go: `receiver`'s thread, until Close. After Close nothing more
// reaches the receiver, and answers already on their way are dropped with it.
class Mailbox {
  public:
    explicit Mailbox(QObject* receiver) : receiver_(receiver) {}
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Runs `answer` on the receiver's thread soon, unless the mailbox is closed.
    void Post(std::function<void()> answer);
    void Close();

  private:
    std::mutex mutex_;
    QObject* receiver_;
};

class WorkerThread {
  public:
    // What a piece of work hands back: run on the window's thread, or nothing.
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;

    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Drops the work not started yet and waits for the running one: a token call cannot be
    // interrupted, and it leaves the token as it found it when it returns.
    ~WorkerThread();

    // Runs `work` on the thread after the work given before; its answer goes to `mailbox`.
    void Run(std::shared_ptr<Mailbox> mailbox, Work work);

  private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::shared_ptr<Mailbox>, Work>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace torvel::signing_control
