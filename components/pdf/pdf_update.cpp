/*
 * Builds an incremental update in memory in one forward pass, so each offset is known as soon as
 * its bytes are reached. AppendUpdate writes the objects and notes where they begin, sorts those
 * entries by object number, and hands them to the table or the stream branch, which share Runs and
 * TrailerEntries. The closing startxref points at the section just written, and its /Prev leads to
 * the one before.
 */
#include "components/pdf/pdf_update.h"

#include <algorithm>
#include <cstdio>

namespace torvel::pdf {
namespace {

// A cross-reference stream row: type (1 byte), offset, generation (2 bytes).
constexpr int kGenerationWidth = 2;

struct Entry {
    PdfRef ref;
    std::size_t offset;
};

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Runs of consecutive object numbers, as (first, count).
std::vector<std::pair<int, int>> Runs(const std::vector<Entry>& sorted) {
    std::vector<std::pair<int, int>> runs;
    for (const Entry& entry : sorted) {
        // Numbers 3, 4, 7 give (3, 2) and (7, 1): 4 equals 3 + 1 and extends the run, while 7 is
        // not 3 + 2. The input must be in ascending order; a repeated number starts a run of its
        // own.
        if (!runs.empty() && runs.back().first + runs.back().second == entry.ref.number)
            ++runs.back().second;
        else
            runs.emplace_back(entry.ref.number, 1);
    }
    return runs;
}

std::string TrailerEntries(const PdfDocumentFacts& facts, int size) {
    std::string text = "/Size " + std::to_string(size) + " /Root " + facts.root.Text();
    if (!facts.info.empty())
        text += " /Info " + facts.info;
    if (!facts.id.empty())
        text += " /ID " + facts.id;
    return text + " /Prev " + std::to_string(facts.last_xref_offset);
}

void AppendTable(std::vector<std::uint8_t>& out, const std::vector<Entry>& sorted) {
    Append(out, "xref\n");
    // Carries on from one run to the next without restarting, which works because the run counts
    // add up to the number of entries.
    auto entry = sorted.begin();
    for (const auto& [first, count] : Runs(sorted)) {
        Append(out, std::to_string(first) + " " + std::to_string(count) + "\n");
        for (int i = 0; i < count; ++i, ++entry) {
            // Ten digits, a space, five digits, a space, the n and a two-byte line end make 20
            // characters, plus the terminating zero. Table rows have this fixed width so that a
            // reader can compute where a row is.
            char line[21];
            std::snprintf(line, sizeof line, "%010zu %05d n\r\n", entry->offset,
                          entry->ref.generation);
            Append(out, line);
        }
    }
}

std::string StreamRows(const std::vector<Entry>& sorted, int offset_width) {
    std::string rows;
    for (const Entry& entry : sorted) {
        rows += '\x01';
        // High byte first: offset 0x1234 at width 2 with generation 0 gives the row 01 12 34 00
        // 00.
        for (int shift = (offset_width - 1) * 8; shift >= 0; shift -= 8)
            rows += static_cast<char>((entry.offset >> shift) & 0xFF);
        for (int shift = (kGenerationWidth - 1) * 8; shift >= 0; shift -= 8)
            rows += static_cast<char>((entry.ref.generation >> shift) & 0xFF);
    }
    return rows;
}

}  // namespace

PdfUpdate AppendUpdate(std::size_t original_size, std::uint8_t last_byte,
                       const PdfDocumentFacts& facts, const std::vector<PdfObject>& objects,
                       int size) {
    PdfUpdate update;
    std::vector<std::uint8_t>& out = update.bytes;
    if (last_byte != '\n' && last_byte != '\r')
        out.push_back('\n');
    // Offsets in the cross-reference section count from the start of the original document.
    const std::size_t base = original_size;

    std::vector<Entry> entries;
    for (const PdfObject& object : objects) {
        // This offset is that of the "obj" line, while update.offsets takes the start of the body
        // after it. Those stay in the caller's order, since only `entries` is sorted later.
        entries.push_back({object.ref, base + out.size()});
        Append(out, std::to_string(object.ref.number) + " " +
                        std::to_string(object.ref.generation) + " obj\n");
        update.offsets.push_back(out.size());
        Append(out, object.body);
        Append(out, "\nendobj\n");
    }

    const std::size_t section = base + out.size();
    update.section = section;
    // A cross-reference stream is an object itself and uses up a number: with `size` 12 it becomes
    // object 12, and 13 is the first one free.
    update.size = facts.xref_stream ? size + 1 : size;
    if (!facts.xref_stream) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.ref.number < b.ref.number; });
        AppendTable(out, entries);
        Append(out, "trailer\n<< " + TrailerEntries(facts, size) + " >>\n");
    } else {
        // The stream describes itself too, under the next free number.
        const PdfRef own{size, 0};
        entries.push_back({own, section});
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.ref.number < b.ref.number; });
        // The section comes after all the objects, so its offset is the largest and a width that
        // holds it holds the others. For 70000 the width is 3, as 70000 >> 16 is 1 and 70000 >> 24
        // is 0. Stopping at 8 avoids a shift by the full 64 bits.
        int offset_width = 1;
        while (offset_width < 8 && (section >> (offset_width * 8)) != 0)
            ++offset_width;
        const std::string rows = StreamRows(entries, offset_width);
        std::string index;
        for (const auto& [first, count] : Runs(entries))
            index +=
                (index.empty() ? "" : " ") + std::to_string(first) + " " + std::to_string(count);
        Append(out, std::to_string(own.number) + " 0 obj\n<< /Type /XRef " +
                        TrailerEntries(facts, size + 1) + " /W [1 " + std::to_string(offset_width) +
                        " " + std::to_string(kGenerationWidth) + "] /Index [" + index +
                        "] /Length " + std::to_string(rows.size()) + " >>\nstream\n");
        Append(out, rows);
        Append(out, "\nendstream\nendobj\n");
    }
    Append(out, "startxref\n" + std::to_string(section) + "\n%%EOF\n");
    return update;
}

}  // namespace torvel::pdf
