// The error report and the stack texts; see report.h. Everything here runs once, after an
// error (or when the console lists the stack), so it may allocate and take its time.
#include "main/report.h"

#include <algorithm>

#include "dict/dictionary.h"
#include "interp/source.h"
#include "main/repl.h"
#include "main/source_lines.h"
#include "stack/stack.h"
#include "words/output.h"

namespace {

std::string number_text(double x)
{
    char text[number_text_size];
    const std::size_t length = format_number(x, text);
    return {text, length};
}

// The values from the cell at index top to the bottom of the data stack, bottom first.
std::string stack_text_from(std::int32_t top)
{
    std::string text;
    if (data_stack == nullptr) return text;
    top = std::clamp(top, std::int32_t{0}, data_stack->size);
    for (std::int32_t i = data_stack->size - 1; i >= top; --i) {
        if (!text.empty()) text += ' ';
        text += number_text(data_stack->items[i]);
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

// What goes under one byte of the line so that the marks line up: a tab under a tab,
// nothing under the continuation bytes of UTF-8 (a character takes one column, and a C1
// control's two bytes show as one blank), and `mark` under everything else.
void append_under(std::string& out, char byte, char mark)
{
    if (byte == '\t') {
        out += '\t';
    } else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
        out += mark;
    }
}

std::string place_prefix(const SOURCE_PLACE& place)
{
    return "<stdin>:" + std::to_string(place.line.number) + ":" + std::to_string(place.column) + ": ";
}

// The line, then the marks under from..to (clipped to the line): '^' under the first byte,
// '~' under the rest, as compilers mark a token.
void append_excerpt(std::string& out, const SOURCE_LINE& line, const char* from, const char* to)
{
    const std::string number = std::to_string(line.number);
    const std::size_t width = std::max<std::size_t>(5, number.size() + 1);
    out += std::string(width - number.size(), ' ') + number + " | ";
    append_shown(out, line.start, line.end);
    out += '\n';
    out += std::string(width, ' ') + " | ";
    for (const char* p = line.start; p < line.end && p < from; ++p) append_under(out, *p, ' ');
    for (const char* p = std::max(from, line.start); p < line.end && p < to; ++p) append_under(out, *p, p == from ? '^' : '~');
    out += '\n';
}

// A note with a place: its line, and the stretch start..end marked in the stored text.
void append_note(std::string& out, const char* start, const char* end, const std::string& text)
{
    SOURCE_PLACE place{};
    if (!find_place(start, place)) {
        out += "note: " + text + '\n';
        return;
    }
    out += place_prefix(place) + "note: " + text + '\n';
    append_excerpt(out, place.line, start, end);
}

// The extent of the token that starts at p: up to the next separator, within the stored
// text and no further than `limit`.
const char* token_end_from(const char* p, const char* limit)
{
    while (p < limit && p < input_pos && !is_separator(*p)) ++p;
    return p;
}

// The sub whose body starts at body: the newest entry with that body. None when the record
// above it holds no sub's body (a ':' in the body read the ';' that would have returned).
const WORT* sub_with_body(const char* body)
{
    if (dictionary == nullptr) return nullptr;
    const auto found = std::find_if(dictionary->begin(), dictionary->end(),
                                    [body](const WORT& word) { return word.type == SUB && word.start == body; });
    return found == dictionary->end() ? nullptr : &*found;
}

// Whether the stored text just before end spells the sub's name.
bool names_sub(const char* end, const WORT& sub)
{
    const auto size = static_cast<std::ptrdiff_t>(sub.name.size());
    if (end > input_pos || end - source_buffer < size) return false;
    return std::equal(sub.name.begin(), sub.name.end(), end - size);
}

// A report with notes for every record on the call stack would be longer than any screen
// after a runaway recursion: beyond this many, the middle ones are only counted.
constexpr std::int32_t innermost_shown = 8;
constexpr std::int32_t outermost_shown = 2;

// One note per call-stack record, innermost first.
void append_call_notes(std::string& out)
{
    const std::vector<CALL_PLACE> places = call_places();
    const auto records = static_cast<std::int32_t>(places.size());
    for (std::int32_t n = 0; n < records; ++n) {
        if (n == innermost_shown && records > innermost_shown + outermost_shown) {
            const std::int32_t hidden = records - innermost_shown - outermost_shown;
            out += "note: ... " + std::to_string(hidden) + " more sub calls and loops ...\n";
            n = records - outermost_shown;
        }
        const CALL_PLACE& place = places[static_cast<std::size_t>(n)];
        if (is_loop_record(*place.record)) {
            append_note(out, place.start, place.end, "in a loop, " + loop_text(*place.record) + ", begun here");
        } else if (place.sub != nullptr) {
            append_note(out, place.start, place.end, "in sub " + place.sub->name + ", called here");
        } else if (place.start != nullptr) {
            append_note(out, place.start, place.end,
                        "in sub " + std::string{place.start, place.end} +
                            ", called here, which never returned: a ':' in its body read the ';' that would "
                            "have ended it");
        }
    }
}

void append_data_stack(std::string& out, std::int32_t top)
{
    const std::string values = stack_text_from(top);
    out += values.empty() ? "note: the data stack is empty\n" : "note: data stack (bottom to top): " + values + '\n';
}

// data_stack->top as the failing token found it: kept by the outer interpreter before a
// primitive runs; any other token has popped nothing.
std::int32_t top_as_found(const char* token_stop)
{
    if (data_stack == nullptr) return 0;
    if (token_start < token_stop && !is_decimal_digit(*token_start) && dictionary != nullptr) {
        const WORT* const word = find_word({token_start, static_cast<std::size_t>(token_stop - token_start)});
        if (word != nullptr && word->type == FUNCTION) return data_top_at_token;
    }
    return data_stack->top;
}

}  // namespace

std::string data_stack_text() { return stack_text_from(data_stack == nullptr ? 0 : data_stack->top); }

std::vector<std::string> open_loops_text()
{
    std::vector<std::string> loops;
    for (std::int32_t i = call_stack.top; i < call_stack.size; ++i)
        if (is_loop_record(call_stack.items[i])) loops.push_back(loop_text(call_stack.items[i]));
    return loops;
}

std::vector<CALL_PLACE> call_places()
{
    // A sub-call record keeps the caller's text and the position just past the token that
    // named the sub; the sub itself is the one whose body the text above the record runs
    // in (the current text for the newest record), and its name's length gives where the
    // calling token starts, even when that token was glued together from two lines.
    std::vector<CALL_PLACE> places;
    const char* callee_body = line_start;
    for (std::int32_t i = call_stack.top; i < call_stack.size; ++i) {
        const CALL_STRUCT& record = call_stack.items[i];
        if (is_loop_record(record)) {
            const char* const do_start = record.loop_pos - std::min<std::ptrdiff_t>(2, record.loop_pos - source_buffer);
            places.push_back(CALL_PLACE{&record, nullptr, do_start, record.loop_pos});
            continue;
        }
        const WORT* const sub = sub_with_body(callee_body);
        if (sub != nullptr && names_sub(record.scan_pos, *sub)) {
            const auto name_size = static_cast<std::ptrdiff_t>(sub->name.size());
            places.push_back(CALL_PLACE{&record, sub, record.scan_pos - name_size, record.scan_pos});
        } else if (record.scan_pos >= source_buffer && record.scan_pos <= input_pos) {
            // No sub runs this text: the call's own ';' was read by a ':' in its body, so
            // the record stayed behind. The calling token ends at scan_pos.
            const char* start = record.scan_pos;
            while (start > record.line_start && start > source_buffer && !is_separator(start[-1])) --start;
            places.push_back(CALL_PLACE{&record, nullptr, start, record.scan_pos});
        } else {
            places.push_back(CALL_PLACE{&record, nullptr, nullptr, nullptr});
        }
        callee_body = record.line_start;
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
    token = FAILING_TOKEN{token_start, end, top_as_found(end)};
    return true;
}

std::string token_error_report(std::string_view message)
{
    std::string out;
    SOURCE_PLACE place{};
    FAILING_TOKEN token{};
    std::int32_t found_top = data_stack == nullptr ? 0 : data_stack->top;
    if (!failing_token(token) || !find_place(token.start, place)) {
        out += "<stdin>:" + std::to_string(lines_read()) + ": error: " + std::string{message} + '\n';
    } else {
        const char* const end = token.end;
        found_top = token.data_top;
        out += place_prefix(place) + "error: " + std::string{message} + '\n';
        append_excerpt(out, place.line, token_start, end);
        SOURCE_LINE next{};
        if (end > place.line.end && next_stored_line(place.line, next)) {
            const std::string first = std::to_string(place.line.number);
            append_note(out, next.start, end,
                        "the token runs on into line " + std::to_string(next.number) +
                            ": lines are stored back to back, so a loop that jumps back reads the end of line " +
                            first + " and the start of the next as one token; end line " + first + " with a blank");
        }
    }
    append_call_notes(out);
    append_data_stack(out, found_top);
    return out;
}

std::string refused_line_report(std::string_view message, std::string_view head, std::size_t length, std::size_t room)
{
    const std::uint64_t number = lines_read() + 1;
    std::string out = "<stdin>:" + std::to_string(number) + ":1: error: " + std::string{message} + '\n';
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
    out += "note: this line has " + std::to_string(length) + " characters, and " + std::to_string(room) + " of the " +
           std::to_string(source_buffer_size - 1) +
           " a run may hold were left: every line of a run is kept, since subs and loops point into it\n";
    append_data_stack(out, data_stack == nullptr ? 0 : data_stack->top);
    return out;
}

std::string start_error_report(std::string_view message) { return "<stdin>: error: " + std::string{message} + '\n'; }
