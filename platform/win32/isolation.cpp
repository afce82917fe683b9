// Isolated work on Windows runs in the caller: the system's own dialogs neither hang on a
// display nor end the process when one goes away.
#include "platform/isolation.h"

namespace torvel {
namespace {

class InProcessOutlet final : public IsolatedOutlet {
  public:
    explicit InProcessOutlet(IsolatedReceiver& receiver) : receiver_(receiver) {}
    bool PassBytes(std::span<const std::uint8_t> bytes) override {
        return receiver_.TakeBytes(bytes);
    }
    void Finish(std::span<const std::uint8_t> record) override {
        finished_ = true;
        receiver_.TakeRecord(record);
    }
    bool finished() const { return finished_; }

  private:
    IsolatedReceiver& receiver_;
    bool finished_ = false;
};

}  // namespace

IsolatedEnd RunIsolated(const std::function<void(IsolatedOutlet&)>& work,
                        IsolatedReceiver& receiver) {
    InProcessOutlet outlet(receiver);
    work(outlet);
    return outlet.finished() ? IsolatedEnd::kFinished : IsolatedEnd::kNoWindow;
}

}  // namespace torvel
