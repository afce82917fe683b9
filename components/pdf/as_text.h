// A document's bytes seen as text, for the parts of the PDF path that read it as PDF syntax.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace torvel::pdf {

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace torvel::pdf
