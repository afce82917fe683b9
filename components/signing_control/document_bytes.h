// The document a control shows and signs, shared by the window, the worker and a signed result
// that borrows it: the control's own copy, or its caller's bytes, lent for as long as the caller
// holds the control.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace torvel::signing_control {

class DocumentBytes {
  public:
    static std::shared_ptr<const DocumentBytes> Own(std::vector<std::uint8_t> copy) {
        auto held = std::make_shared<DocumentBytes>();
        held->owned_ = std::move(copy);
        held->view_ = held->owned_;
        return held;
    }
    static std::shared_ptr<const DocumentBytes> Lend(std::span<const std::uint8_t> bytes) {
        auto held = std::make_shared<DocumentBytes>();
        held->view_ = bytes;
        return held;
    }

    std::span<const std::uint8_t> View() const { return view_; }

  private:
    std::vector<std::uint8_t> owned_;
    std::span<const std::uint8_t> view_;
};

}  // namespace torvel::signing_control
