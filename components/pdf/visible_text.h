// Text as the control shows it: every character that draws nothing, changes the direction of
// the text around it or controls the output is replaced by a mark naming its code point, so
// the characters shown are the characters signed, in their order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::pdf {

// Whether the character is shown by its mark: control characters other than tab, line feed
// and carriage return; bidirectional controls; characters Unicode lets a renderer draw as
// nothing (zero-width, joiners, variation selectors, tags, fillers, the byte-order mark);
// line and paragraph separators; interlinear annotations; the object replacement character;
// and noncharacters (some of which Qt's text engine takes for frame boundaries).
bool IsShownByMark(char32_t c);

// "[U+202E]": the code point in upper-case hex, at least four digits.
std::string MarkOf(char32_t c);

// A piece of the text shown, UTF-8: the document's own characters, or one mark.
struct TextRun {
    std::string text;
    bool mark = false;
};

struct VisibleText {
    std::vector<TextRun> runs;
    std::size_t marks = 0;
};

// `text` is valid UTF-8 (a text document, see KindOf); an invalid byte would be shown by the
// mark of U+FFFD.
VisibleText MakeVisible(std::string_view text);

}  // namespace torvel::pdf
