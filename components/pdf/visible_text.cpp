/*
 * Splits text into plain runs and marks, so that characters which would hide or reorder it are
 * spelled out. MakeVisible walks the code points, asks IsShownByMark about each, and closes the
 * current plain run when one needs a mark from MarkOf.
 */
#include "components/pdf/visible_text.h"

#include <cstdio>

#include "platform/utf8_reader.h"

namespace torvel::pdf {
namespace {

// Both ends are included. Tab, line feed and carriage return fall between the first ranges and so
// stay plain.
struct Range {
    char32_t first;
    char32_t last;
};

// Unicode's default-ignorable code points, bidirectional controls among them, and the other
// format and separator characters that hide or move text.
constexpr Range kMarked[] = {
    {0x0000, 0x0008},   {0x000B, 0x000C},   {0x000E, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},
    {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFDD0, 0xFDEF},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFC}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

}  // namespace

bool IsShownByMark(char32_t c) {
    // The last two code points of every plane are noncharacters.
    if ((c & 0xFFFE) == 0xFFFE)
        return true;
    for (const Range& range : kMarked) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

std::string MarkOf(char32_t c) {
    // At least four digits, more when needed: [U+00AD], [U+E0001].
    char text[16];
    std::snprintf(text, sizeof text, "[U+%04X]", static_cast<unsigned>(c));
    return text;
}

VisibleText MakeVisible(std::string_view text) {
    VisibleText visible;
    std::size_t plain_from = 0;
    std::size_t position = 0;
    const auto end_plain = [&](std::size_t at) {
        if (at > plain_from)
            visible.runs.push_back({std::string(text.substr(plain_from, at - plain_from)), false});
    };
    // For "ab", U+200B, "c" the runs are "ab", the mark [U+200B] and "c". The flag on a run tells
    // a mark from text that merely spells one.
    while (position < text.size()) {
        const std::size_t at = position;
        auto c = NextCodePoint(text, position);
        if (!c) {
            // An undecodable byte is marked as U+FFFD and skipped alone, so decoding resumes at
            // the next byte.
            c = 0xFFFD;
            ++position;
        } else if (!IsShownByMark(*c)) {
            continue;
        }
        end_plain(at);
        visible.runs.push_back({MarkOf(*c), true});
        ++visible.marks;
        plain_from = position;
    }
    end_plain(text.size());
    return visible;
}

}  // namespace torvel::pdf
