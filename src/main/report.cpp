// The error report and the stack texts; see report.h. Everything here runs once, after an
// error (or when the console lists the stack), so it may allocate and take its time.
#include "main/report.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "dict/dictionary.h"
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

void append_data_stack(ERROR_FACTS& report, std::int32_t top)
{
    report.stack = stack_values_from(top);
    append_note(report, report.stack.empty() ? std::string{"the data stack is empty"}
                                             : "data stack (bottom to top): " + values_text(report.stack));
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
// near too many others for a guess to help.
std::size_t near_miss_limit(std::size_t size) { return size <= 2 ? 0 : size <= 4 ? 1 : 2; }

// The names of other languages' comments; none of them starts a comment here.
bool starts_comment(std::string_view name)
{
    static const std::string_view starters[] = {"\\", "(", "//", "/*", "#", "--", "<!--", "{-", "(*"};
    return std::any_of(std::begin(starters), std::end(starters),
                       [name](std::string_view starter) { return name.starts_with(starter); });
}

// help: lines for the likely causes of a name not found, at most two.
std::vector<std::string> not_found_hints(std::string_view name)
{
    std::vector<std::string> hints;
    if (name.starts_with(".\"")) hints.emplace_back(".\" needs a blank after it");
    if (starts_comment(name)) hints.emplace_back("this language has no comments");
    if (name.size() > 1 && name[0] == '-' && is_decimal_digit(name[1]))
        hints.push_back("a number cannot start with '-'; write " + std::string{name.substr(1)} + " MINUS");
    if (dictionary != nullptr && hints.empty()) {
        const WORT* same_letters = nullptr;
        const WORT* nearest = nullptr;
        std::size_t nearest_distance = near_miss_limit(name.size()) + 1;
        for (const WORT& word : *dictionary) {
            if (same_but_case(word.name, name)) {
                if (same_letters == nullptr) same_letters = &word;
            } else {
                const std::size_t distance = edit_distance(name, word.name, nearest_distance - 1);
                if (distance != 0 && distance < nearest_distance) {
                    nearest = &word;
                    nearest_distance = distance;
                }
            }
        }
        if (same_letters != nullptr) {
            hints.push_back("names are case-sensitive; the " + std::string{same_letters->type == SUB ? "sub" : "word"} +
                            " is " + same_letters->name);
        } else if (nearest != nullptr) {
            hints.push_back("did you mean " + nearest->name + "?");
        }
    }
    if (hints.size() > 2) hints.resize(2);
    return hints;
}

bool is_no_open_loop(ERROR_KIND kind)
{
    return kind == ERROR_KIND::loop_not_open || kind == ERROR_KIND::plus_loop_not_open || kind == ERROR_KIND::i_not_open;
}

// help: for I, LOOP or +LOOP run in a sub's body while a loop is open outside the sub.
std::vector<std::string> loop_hints(ERROR_KIND kind, const std::vector<CALL_PLACE>& places)
{
    if (!is_no_open_loop(kind) || places.empty() || is_loop_record(*places.front().record)) return {};
    const bool loop_outside = std::any_of(places.begin(), places.end(),
                                          [](const CALL_PLACE& place) { return is_loop_record(*place.record); });
    if (!loop_outside) return {};
    return {"the loop belongs to the caller, and a sub's body cannot see it; pass the index on the stack"};
}

}  // namespace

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
        SOURCE_LINE next{};
        if (end > place.line.end && next_stored_line(place.line, next)) {
            const std::string first = std::to_string(place.line.number);
            append_note(report, next.start, end,
                        "the token runs on into line " + std::to_string(next.number) +
                            ": lines are stored back to back, so a loop that jumps back reads the end of line " +
                            first + " and the start of the next as one token; end line " + first + " with a blank");
        } else if (report.kind == ERROR_KIND::word_not_found) {
            hints = not_found_hints(*report.token);
        }
    }
    append_cause(report, word, found_top);
    append_call_notes(report, places);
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
