// The error report and the stack texts; see report.h. Everything here runs once, after an
// error (or when the console lists the stack), so it may allocate and take its time.
#include "main/report.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "dict/dictionary.h"
#include "interp/number.h"
#include "interp/source.h"
#include "main/repl.h"
#include "main/source_lines.h"
#include "stack/stack.h"
#include "words/colon.h"
#include "words/output.h"

namespace {

std::string number_text(double x)
{
    char text[number_text_size];
    const std::size_t length = format_number(x, text);
    return {text, length};
}

// The values from the cell at index top to the bottom of the data stack, bottom first.
std::vector<double> stack_values_from(std::int32_t top)
{
    std::vector<double> values;
    if (data_stack == nullptr) return values;
    top = std::clamp(top, std::int32_t{0}, data_stack->size);
    for (std::int32_t i = data_stack->size - 1; i >= top; --i) values.push_back(data_stack->items[i]);
    return values;
}

// The same, each as `.` writes it, separated by single blanks.
std::string values_text(const std::vector<double>& values)
{
    std::string text;
    for (const double x : values) {
        if (!text.empty()) text += ' ';
        text += number_text(x);
    }
    return text;
}

std::string loop_text(const CALL_STRUCT& loop)
{
    return "index " + number_text(loop.index) + " (start " + number_text(loop.initial) + ", limit " +
           number_text(loop.limit) + ")";
}

// A stored line as it is shown: a control character would act on the terminal (a carriage
// return, an escape sequence), so each shows as a blank, one column as before; so do the
// two bytes of a C1 control (U+0080 to U+009F), which some terminals obey too. Tabs stay.
bool is_control(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

void append_shown(std::string& out, const char* start, const char* end)
{
    for (const char* p = start; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == 0xC2 && p + 1 < end && static_cast<unsigned char>(p[1]) >= 0x80 &&
            static_cast<unsigned char>(p[1]) <= 0x9F) {
            out += ' ';
            ++p;
        } else {
            out += is_control(byte) ? ' ' : *p;
        }
    }
}

std::string place_prefix(const SOURCE_PLACE& place)
{
    return "<stdin>:" + std::to_string(place.line.number) + ":" + std::to_string(place.column) + ": ";
}

// One character of a stored line as a terminal shows it: its bytes, and the columns it
// takes (a tab's depend on where it stands, so it is kept, in both lines, as a tab).
struct SHOWN_CHAR {
    const char* start;
    const char* end;
    int columns;
};
constexpr int tab_columns = -1;

// The display width of a code point, as terminals draw it: 0 for combining marks and other
// zero-width characters, 2 for the wide ones of East Asian scripts, fullwidth forms and
// most emoji, 1 for the rest. A short table of the ranges that matter, not all of Unicode.
int code_point_columns(std::uint32_t code)
{
    static const struct { std::uint32_t first, last; } zero_width[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
        {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    };
    static const struct { std::uint32_t first, last; } wide[] = {
        {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
        {0x26C4, 0x26C5}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F5}, {0x26FA, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x2753, 0x2757},
        {0x2795, 0x2797}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B55}, {0x2E80, 0x303E}, {0x3041, 0x33FF},
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    const auto holds = [code](const auto& range) { return code >= range.first && code <= range.last; };
    if (std::any_of(std::begin(zero_width), std::end(zero_width), holds)) return 0;
    if (std::any_of(std::begin(wide), std::end(wide), holds)) return 2;
    return 1;
}

// The next character at p (before end) as append_shown writes it. A byte that does not start
// a well-formed UTF-8 sequence is one character of one column, as terminals show it (a
// replacement mark); control characters show as one blank.
SHOWN_CHAR next_shown_char(const char* p, const char* end)
{
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\t') return SHOWN_CHAR{p, p + 1, tab_columns};
    if (byte < 0x80) return SHOWN_CHAR{p, p + 1, 1};
    const int size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    if (size == 1 || byte > 0xF4 || end - p < size) return SHOWN_CHAR{p, p + 1, 1};
    std::uint32_t code = byte & (0x7Fu >> size);
    for (int i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80) return SHOWN_CHAR{p, p + 1, 1};
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < 0xA0) return SHOWN_CHAR{p, p + size, 1};  // a C1 control: one blank
    return SHOWN_CHAR{p, p + size, code_point_columns(code)};
}

// An excerpt wider than this many columns is cut around the marked token, "..." on the cut
// side(s): a long line would otherwise fill several rows of a terminal with text far from
// the fault. A tab counts as a full tab stop here.
constexpr int excerpt_columns = 100;
constexpr int context_before = 30;  // columns kept before the token, when the line is cut
constexpr int tab_stop = 8;

int budget_columns(const SHOWN_CHAR& c) { return c.columns == tab_columns ? tab_stop : c.columns; }

// The line, then the marks under from..to (clipped to the line): '^' under the first
// column, '~' under the rest, as compilers mark a token; each character takes the columns
// a terminal gives it, and a tab stands under a tab so that both lines reach the same stop.
void append_excerpt(std::string& out, const SOURCE_LINE& line, const char* from, const char* to)
{
    std::vector<SHOWN_CHAR> chars;
    int total = 0;
    for (const char* p = line.start; p < line.end;) {
        chars.push_back(next_shown_char(p, line.end));
        total += budget_columns(chars.back());
        p = chars.back().end;
    }
    // The window first..last of chars that is shown.
    std::size_t first = 0;
    std::size_t last = chars.size();
    if (total > excerpt_columns) {
        const int budget = excerpt_columns - 6;  // room for "..." on both sides
        std::size_t mark = 0;
        while (mark < chars.size() && chars[mark].end <= from) ++mark;
        first = last = mark;
        int used = 0;
        const auto fits = [&](std::size_t i, int limit) { return used + budget_columns(chars[i]) <= limit; };
        while (last < chars.size() && chars[last].start < to && fits(last, budget)) used += budget_columns(chars[last++]);
        const int token_used = used;
        while (first > 0 && fits(first - 1, std::min(budget, token_used + context_before))) used += budget_columns(chars[--first]);
        while (last < chars.size() && fits(last, budget)) used += budget_columns(chars[last++]);
        while (first > 0 && fits(first - 1, budget)) used += budget_columns(chars[--first]);
    }
    const std::string cut_before = first > 0 ? "..." : "";
    const std::string number = std::to_string(line.number);
    const std::size_t width = std::max<std::size_t>(5, number.size() + 1);
    out += std::string(width - number.size(), ' ') + number + " | " + cut_before;
    if (first < last) append_shown(out, chars[first].start, chars[last - 1].end);
    out += last < chars.size() ? "...\n" : "\n";
    out += std::string(width, ' ') + " | " + std::string(cut_before.size(), ' ');
    bool marked = false;
    for (std::size_t i = first; i < last && chars[i].start < to; ++i) {
        const SHOWN_CHAR& c = chars[i];
        const bool in_token = c.end > from;
        if (c.columns == tab_columns) {
            out += '\t';
            marked = marked || in_token;
            continue;
        }
        int columns = c.columns;
        if (in_token && !marked) {
            out += '^';
            marked = true;
            columns = std::max(columns - 1, 0);
            out += std::string(static_cast<std::size_t>(columns), '~');
        } else {
            out += std::string(static_cast<std::size_t>(columns), in_token ? '~' : ' ');
        }
    }
    out += '\n';
}

// A note without a place, and a help: line.
void append_note(ERROR_FACTS& report, const std::string& text)
{
    report.text += "note: " + text + '\n';
    report.notes.push_back(text);
}

void append_hint(ERROR_FACTS& report, const std::string& text)
{
    report.text += "help: " + text + '\n';
    report.hints.push_back(text);
}

// A note with a place: its line, and the stretch start..end marked in the stored text.
void append_note(ERROR_FACTS& report, const char* start, const char* end, const std::string& text)
{
    SOURCE_PLACE place{};
    if (start == nullptr || !find_place(start, place)) {
        append_note(report, text);
        return;
    }
    report.text += place_prefix(place) + "note: " + text + '\n';
    report.notes.push_back(text);
    append_excerpt(report.text, place.line, start, end);
}

// Whether p points into the stored text, or just past it.
bool in_stored_text(const char* p) { return p != nullptr && p >= source_buffer && p <= input_pos; }

// The extent of the token that starts at p: up to the next separator, within the stored
// text and no further than `limit`.
const char* token_end_from(const char* p, const char* limit)
{
    while (p < limit && p < input_pos && !is_separator(*p)) ++p;
    return p;
}

// A report with notes for every record on the call stack would be longer than any screen
// after a runaway recursion. Identical sub calls in a row (a sub that calls itself from the
// same place) fold into one note with their count; beyond this many notes, the middle ones
// are only counted.
constexpr std::size_t innermost_shown = 8;
constexpr std::size_t outermost_shown = 2;

bool same_call(const CALL_PLACE& a, const CALL_PLACE& b)
{
    return !is_loop_record(*a.record) && !is_loop_record(*b.record) && a.sub == b.sub && a.start == b.start &&
           a.stale == b.stale;
}

// The note of one record, or of `times` identical sub-call records in a row.
void append_call_note(ERROR_FACTS& report, const CALL_PLACE& place, std::size_t times)
{
    if (is_loop_record(*place.record)) {
        append_note(report, place.start, place.end, "in a loop, " + loop_text(*place.record) + ", begun here");
        return;
    }
    if (place.sub == nullptr) return;
    std::string text = "in sub " + place.sub->name + ", called here";
    if (place.stale) text += ", which never returned: a ':' in its body read the ';' that would have ended it";
    if (times > 1) text += "; the same call " + std::to_string(times) + " times in all";
    append_note(report, place.start, place.end, text);
}

// One note per call-stack record, innermost first, identical calls in a row folded.
void append_call_notes(ERROR_FACTS& report, const std::vector<CALL_PLACE>& places)
{
    struct GROUP {
        std::size_t first;
        std::size_t times;
    };
    std::vector<GROUP> groups;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!groups.empty() && same_call(places[groups.back().first], places[i])) {
            ++groups.back().times;
        } else {
            groups.push_back(GROUP{i, 1});
        }
    }
    for (std::size_t n = 0; n < groups.size(); ++n) {
        if (n == innermost_shown && groups.size() > innermost_shown + outermost_shown) {
            std::size_t hidden = 0;
            for (std::size_t h = n; h < groups.size() - outermost_shown; ++h) hidden += groups[h].times;
            append_note(report, "... " + std::to_string(hidden) + " more sub calls and loops ...");
            n = groups.size() - outermost_shown;
        }
        append_call_note(report, places[groups[n].first], groups[n].times);
    }
}

std::size_t (*report_columns)() = nullptr;  // see wrap_reports_at

// A stack too long for the terminal's width is wrapped between values in the text, each row
// short of the last column, the values of the further rows under those of the first (or two
// columns in, where that leaves too little room); the note in the facts is one line.
void append_data_stack(ERROR_FACTS& report, std::int32_t top)
{
    report.stack = stack_values_from(top);
    if (report.stack.empty()) {
        append_note(report, "the data stack is empty");
        return;
    }
    report.notes.push_back("data stack (bottom to top): " + values_text(report.stack));
    const std::string_view label = "note: data stack (bottom to top):";
    const std::size_t columns = report_columns != nullptr ? report_columns() : 0;
    const std::size_t indent = columns >= label.size() + 12 ? label.size() : 1;
    report.text += label;
    std::size_t used = label.size();
    for (const double value : report.stack) {
        const std::string text = number_text(value);
        if (columns > 0 && used > indent && used + 1 + text.size() >= columns) {
            report.text += '\n';
            report.text.append(indent, ' ');
            used = indent;
        }
        report.text += ' ' + text;
        used += 1 + text.size();
    }
    report.text += '\n';
}

// A token that a loop read across the end of a stored line (lines are stored back to back,
// so a pass that jumps back into an earlier line reads on through the later ones as one
// text): start..end in the stored text, from line `first` into line `last`.
struct GLUED_TOKEN {
    const char* start;
    const char* end;
    SOURCE_LINE first;
    SOURCE_LINE last;
};

// The token start..end as lines: false unless it starts in one stored line and ends in a
// later one.
bool glued_token(const char* start, const char* end, GLUED_TOKEN& token)
{
    SOURCE_PLACE first{};
    SOURCE_PLACE last{};
    if (end <= start || !find_place(start, first) || !find_place(end - 1, last) || last.line.start == first.line.start)
        return false;
    token = GLUED_TOKEN{start, end, first.line, last.line};
    return true;
}

// How lines came to be read as one token, and what keeps them apart.
std::string glue_cause(const GLUED_TOKEN& token)
{
    const std::string first = "line " + std::to_string(token.first.number);
    const std::string last = "line " + std::to_string(token.last.number);
    if (token.first.end != token.last.start) {
        return "lines are stored back to back, so a loop that jumps back reads the end of " + first +
               " through the start of " + last + " as one token; blanks at the ends of these lines keep them apart";
    }
    return "lines are stored back to back, so a loop that jumps back reads the end of " + first + " and the start of " +
           last + " as one token; a blank at the end of " + first + " or at the start of " + last + " keeps them apart";
}

// The tokens that a scan from `from` read across the ends of stored lines before it stood
// at `stands` (each starts before it), added to `found` unless there already.
void find_glued(const char* from, const char* stands, std::vector<GLUED_TOKEN>& found)
{
    SOURCE_PLACE place{};
    if (!in_stored_text(from) || !in_stored_text(stands) || from >= stands || !find_place(from, place)) return;
    SOURCE_LINE line = place.line;
    SOURCE_LINE next{};
    while (line.end < stands && next_stored_line(line, next)) {
        const char* const boundary = line.end;
        if (boundary <= from || is_separator(boundary[-1]) || is_separator(*boundary)) {
            line = next;
            continue;
        }
        // A LOOP that a glued token swallows did not end the pass: the text ran out at the end
        // of the line the loop had jumped back from, and the lines after were read apart.
        // Which line that was, nothing kept: say nothing more of this text.
        const std::string_view after{boundary, static_cast<std::size_t>(next.end - boundary)};
        if (after.starts_with("LOOP") || after.starts_with("+LOOP")) return;
        const char* start = boundary;
        while (start > from && !is_separator(start[-1])) --start;
        GLUED_TOKEN token{};
        if (!glued_token(start, token_end_from(boundary, stands), token)) return;
        if (std::none_of(found.begin(), found.end(), [&token](const GLUED_TOKEN& seen) { return seen.start == token.start; }))
            found.push_back(token);
        line = token.last;
    }
}

// The tokens read across the ends of stored lines, before the failing token, in the pass
// under way of every open loop that has jumped back: such a pass reads from just after
// its DO through the lines stored after it as one text, where the first pass read each line
// apart. An open loop's index moves only as the loop jumps back, so a loop whose index is
// not its start has. Each text on the call stack is scanned from the earliest of its loops
// that has jumped back to where it stands: the failing token, or the call of the sub that
// runs above it. Innermost text first.
std::vector<GLUED_TOKEN> glued_tokens_read(const std::vector<CALL_PLACE>& places)
{
    std::vector<GLUED_TOKEN> found;
    const char* stands = token_start;
    const char* from = nullptr;
    for (const CALL_PLACE& place : places) {
        const CALL_STRUCT& record = *place.record;
        if (is_loop_record(record)) {
            if (record.index != record.initial && (from == nullptr || record.loop_pos < from)) from = record.loop_pos;
            continue;
        }
        if (from != nullptr) find_glued(from, stands, found);
        stands = record.scan_pos;
        from = nullptr;
    }
    if (from != nullptr) find_glued(from, stands, found);
    return found;
}

// A note on a token read across lines: its place, the line it starts in and then each line
// it runs into, its part marked in each.
void append_glued_note(ERROR_FACTS& report, const GLUED_TOKEN& token, const std::string& text)
{
    append_note(report, token.start, token.end, text);
    SOURCE_LINE line = token.first;
    SOURCE_LINE next{};
    while (line.start != token.last.start && next_stored_line(line, next)) {
        append_excerpt(report.text, next, next.start, token.end);
        line = next;
    }
}

// A report on a long loop of glued lines would repeat itself: beyond this many, the tokens
// read across lines are only counted.
constexpr std::size_t glued_notes_shown = 3;

void append_glued_notes(ERROR_FACTS& report, const std::vector<GLUED_TOKEN>& tokens)
{
    for (std::size_t i = 0; i < tokens.size() && i < glued_notes_shown; ++i) {
        const GLUED_TOKEN& token = tokens[i];
        std::string shown;
        append_shown(shown, token.start, token.end);
        append_glued_note(report, token,
                          shown + " was read as one " + (is_decimal_digit(*token.start) ? "number" : "name") + ": " +
                              glue_cause(token));
    }
    if (tokens.size() > glued_notes_shown) {
        const std::size_t more = tokens.size() - glued_notes_shown;
        append_note(report, "... " + std::to_string(more) + (more == 1 ? " more token" : " more tokens") +
                                " read across the ends of lines ...");
    }
}

// The entry the failing token ran, as the outer interpreter found it and kept it as the
// error passed; null for a number or a name not found.
const WORT* failing_word() { return last_token_ran.word; }

// data_stack->top as the failing token found it: kept by the outer interpreter before a
// primitive runs; any other token has popped nothing.
std::int32_t top_as_found()
{
    if (data_stack == nullptr) return 0;
    const WORT* const word = failing_word();
    return word != nullptr && word->type == FUNCTION ? data_top_at_token : data_stack->top;
}

std::string quoted(std::string_view name) { return "'" + std::string{name} + "'"; }

std::string count_text(std::int32_t count)
{
    if (count == 0) return "none";
    return std::to_string(count) + (count == 1 ? " value" : " values");
}

// What a "Stack overflow" or "Stack underflow" was about, from the stack that threw it, and
// which sub an unclosed definition was to make: a note right under the error.
void append_cause(ERROR_FACTS& report, const WORT* word, std::int32_t found_top)
{
    const bool call_stack_failed = failed_stack == &call_stack;
    if (report.kind == ERROR_KIND::stack_overflow) {
        append_note(report, call_stack_failed
                                ? "the call stack is full: it holds " + std::to_string(call_stack_entries) +
                                      " sub calls and loops together, and a sub that calls itself without end fills it"
                                : "the data stack is full: it holds " + std::to_string(data_stack_cells) + " values");
    } else if (report.kind == ERROR_KIND::stack_underflow && word != nullptr && word->type == FUNCTION) {
        if (call_stack_failed) {
            append_note(report, word->function == word_semicolon
                                    ? std::string{"the call stack is empty: ';' ends the body of a sub, and no sub is running"}
                                    : "the call stack is empty: " + quoted(word->name) +
                                          " belongs inside a loop, and no loop is open");
        } else if (data_stack != nullptr) {
            const std::int32_t held = data_stack->size - std::clamp(found_top, std::int32_t{0}, data_stack->size);
            const std::int32_t takes = values_taken(*word);
            append_note(report, quoted(word->name) + " takes " + count_text(takes) + ", and the data stack held " +
                                    (held == 0 ? std::string{"none"} : std::to_string(held)));
        }
    } else if (report.kind == ERROR_KIND::sub_without_semicolon) {
        if (unclosed_sub_name.empty()) {
            append_note(report, "':' needs a name, then the body and a ';', all on the same line");
        } else {
            append_note(report, unclosed_sub_name.data(), unclosed_sub_name.data() + unclosed_sub_name.size(),
                        "the definition of " + std::string{unclosed_sub_name} +
                            " has no ';': a definition must end with ';' on the same line as its ':'");
        }
    }
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_but_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// Edits (a letter added, dropped or changed, or two neighbours swapped) that turn a into b,
// letters compared without case; anything above limit counts as limit + 1.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit)
{
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) && upper(a[i - 2]) == upper(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return std::min(d[a.size()][b.size()], limit + 1);
}

// How far a name not found may be from a known one to be offered instead: a short name is
// near too many others for a guess to help. A name of two letters gets a guess only when a
// single known name is one edit away (D0: DO; DU is as near DO as DUP, so neither).
std::size_t near_miss_limit(std::size_t size) { return size <= 1 ? 0 : size <= 4 ? 1 : 2; }
bool needs_single_near_miss(std::size_t size) { return size == 2; }

// The names of other languages' comments; none of them starts a comment here.
bool starts_comment(std::string_view name)
{
    static const std::string_view starters[] = {"\\", "(", "//", "/*", "#", "--", "<!--", "{-", "(*"};
    return std::any_of(std::begin(starters), std::end(starters),
                       [name](std::string_view starter) { return name.starts_with(starter); });
}

bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// Whether the text from a '(' (its token at start) to the first ')' of the line reads as a
// sum to group, (3 + 4) or ( 2*3 ), rather than the comments of other Forths, ( n -- n*n )
// or ( w h ): no "--", and an operator standing alone, or in or after a number that the
// '(' or a digit begins.
bool groups_arithmetic(const char* start, const char* line_end)
{
    if (std::string_view{start, static_cast<std::size_t>(line_end - start)}.starts_with("(*")) return false;
    bool arithmetic = false;
    for (const char* p = start; p < line_end;) {
        while (p < line_end && is_separator(*p)) ++p;
        const char* const token = p;
        while (p < line_end && !is_separator(*p)) ++p;
        std::string_view word{token, static_cast<std::size_t>(p - token)};
        const bool opened = word.starts_with('(');
        const bool closes = word.find(')') != std::string_view::npos;
        while (word.starts_with('(')) word.remove_prefix(1);
        word = word.substr(0, word.find(')'));
        if (word.find("--") != std::string_view::npos) return false;
        if (word.size() == 1 && is_operator(word[0])) arithmetic = true;
        if (!word.empty() && is_decimal_digit(word[0]) &&
            (opened || std::any_of(word.begin(), word.end(), is_operator)))
            arithmetic = true;
        if (closes) break;
    }
    return arithmetic;
}

// Words of other Forths that this language does without, each with what to write here. The
// name matches whatever its case: nip is as likely a slip as NIP.
struct OTHER_FORTH_WORD {
    std::string_view name;
    std::string_view instead;
};
constexpr std::string_view choose_with_flags = "choose with flags and arithmetic instead, as the lesson on choosing shows";
constexpr std::string_view counted_loops_only = "the only loops are counted ones, DO ... LOOP and DO ... +LOOP";
constexpr std::string_view no_variables = "there are no variables: keep values on the stack";
constexpr OTHER_FORTH_WORD other_forth_words[] = {
    {"NEGATE", "MINUS changes the sign"},
    {".S", "Ctrl-T lists the stack at the console, and the page shows it in its state panel"},
    {"NIP", "write SWAP DROP"},
    {"TUCK", "write SWAP OVER"},
    {"2DUP", "write OVER OVER"},
    {"2DROP", "write DROP DROP"},
    {"J", "I gives only the innermost loop's index: keep the outer index on the stack"},
    {"IF", choose_with_flags},
    {"ELSE", choose_with_flags},
    {"THEN", choose_with_flags},
    {"BEGIN", counted_loops_only},
    {"UNTIL", counted_loops_only},
    {"WHILE", counted_loops_only},
    {"REPEAT", counted_loops_only},
    {"VARIABLE", no_variables},
    {"CONSTANT", no_variables},
    {"@", no_variables},
    {"!", no_variables},
};

std::optional<std::string> other_forth_hint(std::string_view name)
{
    const OTHER_FORTH_WORD* const word = std::find_if(std::begin(other_forth_words), std::end(other_forth_words),
                                                      [name](const OTHER_FORTH_WORD& other) { return same_but_case(other.name, name); });
    if (word == std::end(other_forth_words)) return std::nullopt;
    return "there is no " + std::string{word->name} + " here; " + std::string{word->instead};
}

// The names that differ from the name not found only in case: the built-in word first (a
// slip of case is most often one of those), then the newest sub of another spelling.
std::optional<std::string> case_hint(std::string_view name)
{
    const WORT* word = nullptr;
    const WORT* sub = nullptr;
    for (const WORT& entry : *dictionary) {
        if (!same_but_case(entry.name, name)) continue;
        if (entry.type == FUNCTION && word == nullptr) word = &entry;
        if (entry.type == SUB && sub == nullptr) sub = &entry;
    }
    if (word != nullptr && sub != nullptr && sub->name != word->name)
        return "names are case-sensitive; the word is " + word->name + ", and " + sub->name + " is a sub";
    if (word != nullptr) return "names are case-sensitive; the word is " + word->name;
    if (sub != nullptr) return "names are case-sensitive; the sub is " + sub->name;
    return std::nullopt;
}

// The known name nearest to a name not found (letters compared without case), if it is
// near enough; for a name of two letters, only the one name one edit away.
std::optional<std::string> near_miss_hint(std::string_view name)
{
    const std::size_t limit = near_miss_limit(name.size());
    if (limit == 0) return std::nullopt;
    const WORT* nearest = nullptr;
    std::size_t nearest_distance = limit + 1;
    bool tied = false;
    for (const WORT& entry : *dictionary) {
        if (same_but_case(entry.name, name)) continue;
        const std::size_t distance = edit_distance(name, entry.name, nearest_distance);
        if (distance < nearest_distance) {
            nearest = &entry;
            nearest_distance = distance;
            tied = false;
        } else if (distance == nearest_distance && nearest != nullptr && entry.name != nearest->name) {
            tied = true;
        }
    }
    if (nearest == nullptr || (tied && needs_single_near_miss(name.size()))) return std::nullopt;
    return "did you mean " + nearest->name + "?";
}

// help: lines for the likely causes of a name not found, at most two. line_end: the end of
// the stored line that holds the name, for what follows a '('.
std::vector<std::string> not_found_hints(std::string_view name, const char* line_end)
{
    std::vector<std::string> hints;
    if (name.starts_with(".\"")) hints.emplace_back(".\" needs a blank after it");
    if (name.starts_with('(') && groups_arithmetic(name.data(), line_end)) {
        hints.emplace_back("there is no grouping with ( ): the stack does it, so write the values first and then "
                           "the word, as in 3 4 + for 3 + 4");
    } else if (starts_comment(name)) {
        hints.emplace_back("this language has no comments");
    }
    if (name.size() > 1 && name[0] == '-' && is_literal(name.substr(1)))
        hints.push_back("a number cannot start with '-'; write " + std::string{name.substr(1)} + " MINUS");
    // A name of the program's own in another case is the likeliest meaning; a word of other
    // Forths comes before a guess at a near name (2DUP is not DUP).
    if (dictionary != nullptr && hints.empty()) {
        std::optional<std::string> hint = case_hint(name);
        if (!hint) hint = other_forth_hint(name);
        if (!hint) hint = near_miss_hint(name);
        if (hint) hints.push_back(*hint);
    }
    if (hints.size() > 2) hints.resize(2);
    return hints;
}

// help: for a ." whose text has a closing '"' that is not a token of its own (." hello"):
// text_start..text_end is what the ." read, up to the end of its line.
std::vector<std::string> quote_hints(const char* text_start, const char* text_end)
{
    for (const char* p = text_start; p < text_end;) {
        while (p < text_end && is_separator(*p)) ++p;
        const char* const token = p;
        while (p < text_end && !is_separator(*p)) ++p;
        const std::string_view word{token, static_cast<std::size_t>(p - token)};
        if (word.find('"') != std::string_view::npos)
            return {"the closing \" must stand alone, with a blank before it; here it is part of " + std::string{word}};
    }
    return {};
}

bool is_literal_error(ERROR_KIND kind)
{
    return kind == ERROR_KIND::wrong_number_format || kind == ERROR_KIND::wrong_float_format ||
           kind == ERROR_KIND::false_radix_base || kind == ERROR_KIND::wrong_radix_format ||
           kind == ERROR_KIND::number_out_of_range;
}

bool is_no_open_loop(ERROR_KIND kind)
{
    return kind == ERROR_KIND::loop_not_open || kind == ERROR_KIND::plus_loop_not_open || kind == ERROR_KIND::i_not_open;
}

// help: for LOOP or +LOOP run in a sub's body, whose loop (if any) was opened outside it,
// and for I there while a loop is open outside the sub.
std::vector<std::string> loop_hints(ERROR_KIND kind, const std::vector<CALL_PLACE>& places)
{
    if (!is_no_open_loop(kind) || places.empty() || is_loop_record(*places.front().record)) return {};
    if (kind != ERROR_KIND::i_not_open) {
        const std::string word = kind == ERROR_KIND::loop_not_open ? "LOOP" : "+LOOP";
        return {"a loop must be closed in the text that opened it: put DO and its " + word +
                " in the same sub, or both outside any sub"};
    }
    const bool loop_outside = std::any_of(places.begin(), places.end(),
                                          [](const CALL_PLACE& place) { return is_loop_record(*place.record); });
    if (!loop_outside) return {};
    return {"the loop belongs to the caller, and a sub's body cannot see it; pass the index on the stack"};
}

}  // namespace

void wrap_reports_at(std::size_t (*columns)()) { report_columns = columns; }

std::string data_stack_text() { return values_text(stack_values_from(data_stack == nullptr ? 0 : data_stack->top)); }

std::vector<std::string> open_loops_text()
{
    std::vector<std::string> loops;
    for (std::int32_t i = call_stack.top; i < call_stack.size; ++i)
        if (is_loop_record(call_stack.items[i])) loops.push_back(loop_text(call_stack.items[i]));
    return loops;
}

std::vector<CALL_PLACE> call_places()
{
    // The text that runs above a record is the current text for the newest sub-call record,
    // and the text saved by the next newer one for the others (a loop switches no text).
    std::vector<CALL_PLACE> places;
    const char* text_above = line_start;
    for (std::int32_t i = call_stack.top; i < call_stack.size; ++i) {
        const CALL_STRUCT& record = call_stack.items[i];
        const bool loop = is_loop_record(record);
        CALL_PLACE place{&record, loop ? nullptr : record.sub, nullptr, nullptr, !loop};
        // The token's bytes stand together in the stored text, even when a loop glued it
        // from the ends of two lines.
        const char* const token_stop = loop ? record.loop_pos : record.scan_pos;
        if (in_stored_text(record.call_token) && in_stored_text(token_stop) && record.call_token < token_stop) {
            place.start = record.call_token;
            place.end = token_stop;
        }
        if (!loop) {
            if (record.sub != nullptr) place.stale = text_above != record.sub->start;
            text_above = record.line_start;
        }
        places.push_back(place);
    }
    return places;
}

bool failing_token(FAILING_TOKEN& token)
{
    SOURCE_PLACE place{};
    if (token_start == nullptr || !find_place(token_start, place)) return false;
    // token_end may lie in a later line than token_start: a loop that jumped back into an
    // earlier line reads on across the lines stored after it.
    const char* const end = token_end_from(token_start, token_end);
    token = FAILING_TOKEN{token_start, end, top_as_found()};
    return true;
}

ERROR_FACTS token_error_facts(std::string_view message)
{
    ERROR_FACTS report{error_kind, std::string{message}, 0, 0, std::nullopt, {}, {}, {}, {}};
    SOURCE_PLACE place{};
    FAILING_TOKEN token{};
    std::int32_t found_top = data_stack == nullptr ? 0 : data_stack->top;
    const WORT* word = nullptr;
    std::vector<std::string> hints;
    const std::vector<CALL_PLACE> places = call_places();
    if (!failing_token(token) || !find_place(token.start, place)) {
        report.line = lines_read();
        report.text += "<stdin>:" + std::to_string(report.line) + ": error: " + report.message + '\n';
    } else {
        const char* const end = token.end;
        found_top = token.data_top;
        word = failing_word();
        report.line = place.line.number;
        report.column = place.column;
        report.token = std::string{token.start, end};
        report.text += place_prefix(place) + "error: " + report.message + '\n';
        append_excerpt(report.text, place.line, token_start, end);
        GLUED_TOKEN glued{};
        const std::string_view name{token.start, static_cast<std::size_t>(end - token.start)};
        if (glued_token(token.start, end, glued)) {
            // The error's own excerpt shows the line it starts in.
            append_note(report, glued.first.end, end,
                        "the token runs on into line " + std::to_string(glued.last.number) + ": " + glue_cause(glued));
        } else if (report.kind == ERROR_KIND::word_not_found) {
            hints = not_found_hints(name, place.line.end);
        } else if (is_literal_error(report.kind)) {
            if (std::optional<std::string> hint = other_forth_hint(name)) hints.push_back(*hint);
        } else if (report.kind == ERROR_KIND::text_without_quote) {
            hints = quote_hints(end, in_stored_text(line_end) && line_end > end ? line_end : place.line.end);
        }
    }
    append_cause(report, word, found_top);
    append_call_notes(report, places);
    append_glued_notes(report, glued_tokens_read(places));
    append_data_stack(report, found_top);
    if (hints.empty()) hints = loop_hints(report.kind, places);
    for (const std::string& hint : hints) append_hint(report, hint);
    return report;
}

std::string token_error_report(std::string_view message) { return token_error_facts(message).text; }

ERROR_FACTS refused_line_facts(std::string_view message, std::string_view head, std::size_t length, std::size_t room)
{
    const std::uint64_t number = lines_read() + 1;
    ERROR_FACTS report{error_kind, std::string{message}, number, 1, std::nullopt, {}, {}, {}, {}};
    std::string& out = report.text;
    out += "<stdin>:" + std::to_string(number) + ":1: error: " + report.message + '\n';
    // Enough of the line to know it by: up to 72 bytes, not ending inside a character.
    constexpr std::size_t shown_bytes = 72;
    std::size_t cut = std::min(head.size(), shown_bytes);
    while (cut < head.size() && cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
    std::string shown;
    append_shown(shown, head.data(), head.data() + cut);
    const std::string label = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(5, label.size() + 1);
    out += std::string(width - label.size(), ' ') + label + " | " + shown + (cut < length ? "...\n" : "\n");
    out += std::string(width, ' ') + " | ^\n";
    append_note(report, "this line has " + std::to_string(length) + " characters, and " + std::to_string(room) +
                            " of the " + std::to_string(source_buffer_size - 1) +
                            " a run may hold were left: every line of a run is kept, since subs and loops point into it");
    append_data_stack(report, data_stack == nullptr ? 0 : data_stack->top);
    return report;
}

ERROR_FACTS start_error_facts(std::string_view message)
{
    ERROR_FACTS report{error_kind, std::string{message}, 0, 0, std::nullopt, {}, {}, {}, {}};
    report.text = "<stdin>: error: " + report.message + '\n';
    return report;
}
