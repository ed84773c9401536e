// The table of stored lines; see source_lines.h.
#include "main/source_lines.h"

#include <algorithm>
#include <cassert>

#include "main/repl.h"

namespace {

struct ENTRY {
    std::uint64_t number;  // the line's number in the input
    const char* start;     // where its text begins; it ends where the next entry's begins
};

// One entry per line with text: each takes at least one of the buffer's 1023 text bytes.
ENTRY entries[source_buffer_size - 1];
std::size_t entry_count = 0;
std::uint64_t line_count = 0;

const char* end_of(std::size_t index)
{
    return index + 1 < entry_count ? entries[index + 1].start : input_pos;
}

}  // namespace

void note_line(const char* start, std::size_t length)
{
    ++line_count;
    if (length == 0) return;
    assert(entry_count < std::size(entries));
    assert(entry_count == 0 || start == input_pos - length);
    entries[entry_count++] = ENTRY{line_count, start};
}

std::uint64_t lines_read() { return line_count; }

bool find_place(const char* p, SOURCE_PLACE& place)
{
    // Plain comparisons of p with the buffer's bounds: the report may be asked about any
    // pointer a broken record holds, and must never read outside the stored text.
    if (entry_count == 0 || p < entries[0].start || p >= input_pos) return false;
    const ENTRY* const last = entries + entry_count;
    const ENTRY* const holder = std::upper_bound(std::cbegin(entries), last, p, [](const char* q, const ENTRY& e) { return q < e.start; }) - 1;
    const auto index = static_cast<std::size_t>(holder - entries);
    place = SOURCE_PLACE{SOURCE_LINE{holder->number, holder->start, end_of(index)}, static_cast<std::size_t>(p - holder->start) + 1};
    return true;
}

bool next_stored_line(const SOURCE_LINE& line, SOURCE_LINE& next)
{
    SOURCE_PLACE place{};
    if (line.end >= input_pos || !find_place(line.end, place)) return false;
    next = place.line;
    return true;
}

void clear_source_lines()
{
    entry_count = 0;
    line_count = 0;
}
