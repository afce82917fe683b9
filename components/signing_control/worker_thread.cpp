#include "components/signing_control/worker_thread.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <utility>

namespace torvel::signing_control {

void Mailbox::Post(std::function<void()> answer) {
    const std::lock_guard lock(mutex_);
    // Under the lock, so the receiver cannot go between the check and the post; a posted call
    // is dropped by Qt when its receiver is destroyed before it runs.
    if (receiver_)
        QMetaObject::invokeMethod(receiver_, std::move(answer), Qt::QueuedConnection);
}

void Mailbox::Close() {
    const std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void WorkerThread::Run(std::shared_ptr<Mailbox> mailbox, Work work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(mailbox), std::move(work));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
}

void WorkerThread::Loop() {
    while (true) {
        std::pair<std::shared_ptr<Mailbox>, Work> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        Answer answer;
        try {
            answer = next.second();
        } catch (const std::exception&) {
            // Work reports its own failures as answers; anything else ends it unanswered
            // rather than ending the process.
        }
        if (answer)
            next.first->Post(std::move(answer));
    }
}

}  // namespace torvel::signing_control
