// A document written as borrowed bytes between two small owned ones: a signed document that
// holds the original whole (the signed PDF after it, an attached CMS around it) is copied once,
// straight to wherever it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace torvel::pdf {

struct BytePieces {
    std::vector<std::uint8_t> head;
    // Borrowed: whoever holds the pieces keeps these bytes alive as long.
    std::span<const std::uint8_t> body;
    std::vector<std::uint8_t> tail;

    std::size_t Size() const { return head.size() + body.size() + tail.size(); }

    // Writes all Size() bytes to `out`.
    void CopyTo(std::uint8_t* out) const {
        for (const std::span<const std::uint8_t> piece :
             {std::span<const std::uint8_t>(head), body, std::span<const std::uint8_t>(tail)}) {
            if (!piece.empty())
                std::memcpy(out, piece.data(), piece.size());
            out += piece.size();
        }
    }

    // The pieces in one buffer of their own, for callers that read the whole at once.
    std::vector<std::uint8_t> Joined() const {
        std::vector<std::uint8_t> joined(Size());
        CopyTo(joined.data());
        return joined;
    }
};

}  // namespace torvel::pdf
