// The interpreter's state for the web page, and a line run a token at a time; see
// web_state.h. Everything here runs between tokens or after a run, never inside one: the
// stepping calls are begin_line and run_tokens, the read-eval loop's own pieces, so a
// stepped line runs through the same execute-token step as any other.
//
// The JSON text, every position a byte offset into source_buffer and every range [from, to):
//   open            a run is open (false in the picture an ended run left)
//   lineInProgress  a line begun token by token has not run out
//   error           the run ended with an ERROR
//   token           the token waiting to run (a line in progress), or the one that raised
//                   the ERROR, or null
//   text            the current text (an input line or a sub's body) while a line is in
//                   progress, else null
//   data            the data stack bottom to top, each value as [what `.` writes, the
//                   double itself]: after an ERROR raised by a word, as that word found it
//   ran             what the last token run ran, as the engine found it (never from the
//                   token's text), also when a line begun after it has run nothing yet:
//                   null (no token has run in the run, or the last was a name not found),
//                   {kind: "number"}, {kind: "builtin", word: its name} or {kind: "sub",
//                   name: its name}; a redefined ';' or LOOP is a sub
//   calls           the call stack innermost first: {loop: true, sub: "", stale: false,
//                   index, limit, start (each as a value above), at: its DO} or {loop: false,
//                   sub: the name of the sub its record entered, stale: true when the text
//                   running above the record is not that sub's body (a ':' in the body read
//                   the ';' that would have returned), at: the calling token, or null when
//                   the record points outside the stored text}
//   subs            every sub defined, oldest first: {name, body: start up to past its ';'}
//   source          the stored text, two hex digits per byte
//   lines           each stored line with text: [its line number, where it starts]
//   linesRead       every line read, empty ones included
//   dataSize, callSize, room: the capacities (100, 100, and 1023 characters)
//
// The result of an entry call, besides its output and exit status (result_json), from the
// facts the interpreter recorded as it ran; engine.js adds them to each call's result:
//   written   how many bytes of the call's output its words wrote: all of it, or up to the
//             " ok" or "ERROR: " line that the read-eval loop added
//   fit       false when a line of the call did not fit in the source buffer
//   error     null, or the report of the error that ended the run in the call as facts:
//             {kind (error_kind_name), message, line, column (null where the report names
//             none), token (the failing token's text, or null), notes, hints (the text of
//             each note: and help: line, without its place and excerpt), stack (the data
//             stack as the report shows it, bottom first, as numbers)}
//   wordsRun  the names of the entries that ran in the call, each once, in the order they
//             first ran (words_ran)
// Tests: unit/web_state_test.cpp, unit/web_result_test.cpp, tests/web/page_test.py,
// tests/web/browser_test.py.
#include "web_state.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "dict/dictionary.h"
#include "interp/source.h"
#include "main/repl.h"
#include "main/report.h"
#include "main/source_lines.h"
#include "platform/line_input.h"
#include "stack/stack.h"
#include "web_entry.h"
#include "words/output.h"

namespace {

std::string kept_state;  // the state as the last run left it; none before a run has ended
std::string state_bytes;   // what forth_state hands out
std::string result_bytes;  // what forth_result hands out

void no_key_wait() {}

std::size_t offset_of(const char* p) { return static_cast<std::size_t>(p - source_buffer); }

void append_range(std::string& out, const char* from, const char* to)
{
    out += '[' + std::to_string(offset_of(from)) + ',' + std::to_string(offset_of(to)) + ']';
}

// The double to the last bit: 17 significant digits read back as the same double in
// JavaScript. No infinity or NaN ever reaches a stack.
void append_number(std::string& out, double x)
{
    char exact[32];
    const int length = std::snprintf(exact, sizeof exact, "%.17g", x);
    out.append(exact, static_cast<std::size_t>(length));
}

// [what `.` writes, the double to the last bit].
void append_value(std::string& out, double x)
{
    char shown[number_text_size];
    out += "[\"" + std::string{shown, format_number(x, shown)} + "\",";
    append_number(out, x);
    out += ']';
}

// Text as a JSON string. Names hold bytes 0x21 to 0x7F only, since every other byte
// separates tokens, and so do the report's texts; control characters are escaped all the
// same, and other bytes are passed on as they are.
void append_string(std::string& out, std::string_view name)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_data(std::string& out, std::int32_t top)
{
    out += "\"data\":[";
    if (data_stack != nullptr) {
        top = std::clamp(top, std::int32_t{0}, data_stack->size);
        for (std::int32_t i = data_stack->size - 1; i >= top; --i) {
            append_value(out, data_stack->items[i]);
            if (i > top) out += ',';
        }
    }
    out += "],\"dataSize\":" + std::to_string(data_stack_cells);
}

void append_calls(std::string& out)
{
    out += ",\"calls\":[";
    bool first = true;
    for (const CALL_PLACE& place : call_places()) {
        if (!first) out += ',';
        first = false;
        const CALL_STRUCT& record = *place.record;
        if (is_loop_record(record)) {
            out += "{\"loop\":true,\"sub\":\"\",\"stale\":false,\"index\":";
            append_value(out, record.index);
            out += ",\"limit\":";
            append_value(out, record.limit);
            out += ",\"start\":";
            append_value(out, record.initial);
        } else {
            out += "{\"loop\":false,\"sub\":";
            append_string(out, place.sub != nullptr ? std::string_view{place.sub->name} : std::string_view{});
            out += ",\"stale\":";
            out += place.stale ? "true" : "false";
        }
        out += ",\"at\":";
        if (place.start != nullptr) {
            append_range(out, place.start, place.end);
        } else {
            out += "null";
        }
        out += '}';
    }
    out += "],\"callSize\":" + std::to_string(call_stack_entries);
}

void append_ran(std::string& out)
{
    out += ",\"ran\":";
    const TOKEN_RAN ran = last_token_ran;
    if (ran.number) {
        out += "{\"kind\":\"number\"}";
    } else if (ran.word != nullptr && ran.word->type == SUB) {
        out += "{\"kind\":\"sub\",\"name\":";
        append_string(out, ran.word->name);
        out += '}';
    } else if (ran.word != nullptr) {
        out += "{\"kind\":\"builtin\",\"word\":";
        append_string(out, ran.word->name);
        out += '}';
    } else {
        out += "null";
    }
}

void append_subs(std::string& out)
{
    out += ",\"subs\":[";
    if (dictionary != nullptr) {
        std::vector<const WORT*> subs;
        for (const WORT& word : *dictionary)
            if (word.type == SUB) subs.push_back(&word);
        bool first = true;
        for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub) {  // oldest first
            if (!first) out += ',';
            first = false;
            out += "{\"name\":";
            append_string(out, (*sub)->name);
            out += ",\"body\":";
            append_range(out, (*sub)->start, (*sub)->end);
            out += '}';
        }
    }
    out += ']';
}

void append_source(std::string& out)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += ",\"source\":\"";
    for (const char* p = source_buffer; p < input_pos; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    out += "\",\"lines\":[";
    SOURCE_PLACE place{};
    if (find_place(source_buffer, place)) {
        SOURCE_LINE line = place.line;
        for (bool more = true; more; more = next_stored_line(line, line)) {
            if (line.start != place.line.start) out += ',';
            out += '[' + std::to_string(line.number) + ',' + std::to_string(offset_of(line.start)) + ']';
        }
    }
    out += "],\"linesRead\":" + std::to_string(lines_read()) + ",\"room\":" + std::to_string(source_buffer_size - 1);
}

// open: taken while the run goes on, rather than as it ends.
std::string build_state(bool open)
{
    const bool failed = !error_report().empty();
    const bool stepping = open && line_in_progress();
    FAILING_TOKEN failing{};
    const bool failed_at_token = failed && error_by_token() && failing_token(failing);
    std::string out = "{\"open\":";
    out += open ? "true" : "false";
    out += ",\"lineInProgress\":";
    out += stepping ? "true" : "false";
    out += ",\"error\":";
    out += failed ? "true" : "false";
    out += ",\"token\":";
    if (failed_at_token) {
        append_range(out, failing.start, failing.end);
    } else if (stepping && token_start != token_end) {
        append_range(out, token_start, token_end);
    } else {
        out += "null";
    }
    out += ",\"text\":";
    if (stepping) {
        append_range(out, line_start, line_end);
    } else {
        out += "null";
    }
    out += ',';
    append_data(out, failed_at_token ? failing.data_top : data_stack == nullptr ? 0 : data_stack->top);
    append_calls(out);
    append_ran(out);
    append_subs(out);
    append_source(out);
    out += '}';
    return out;
}

void keep_final_state() { kept_state = build_state(false); }

// Every run of the web build passes through here as it ends, whichever entry ran it: the
// watcher is set as the module starts, before any run.
bool start_watching() noexcept
{
    watch_run_end(keep_final_state);
    return true;
}
const bool watching = start_watching();

void append_strings(std::string& out, const std::vector<std::string>& texts)
{
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += ',';
        append_string(out, texts[i]);
    }
    out += ']';
}

void append_error(std::string& out, const ERROR_FACTS& error)
{
    out += "{\"kind\":";
    append_string(out, error_kind_name(error.kind));
    out += ",\"message\":";
    append_string(out, error.message);
    out += ",\"line\":" + (error.line == 0 ? std::string{"null"} : std::to_string(error.line));
    out += ",\"column\":" + (error.column == 0 ? std::string{"null"} : std::to_string(error.column));
    out += ",\"token\":";
    if (error.token) {
        append_string(out, *error.token);
    } else {
        out += "null";
    }
    out += ",\"notes\":";
    append_strings(out, error.notes);
    out += ",\"hints\":";
    append_strings(out, error.hints);
    out += ",\"stack\":[";
    for (std::size_t i = 0; i < error.stack.size(); ++i) {
        if (i != 0) out += ',';
        append_number(out, error.stack[i]);
    }
    out += "]}";
}

}  // namespace

std::string result_json()
{
    const ERROR_FACTS* const error = web_call_ended_run() ? error_facts() : nullptr;
    std::string out = "{\"written\":" + std::to_string(web_written_size()) + ",\"fit\":";
    out += web_call_ended_run() && line_refused() ? "false" : "true";
    out += ",\"error\":";
    if (error != nullptr) {
        append_error(out, *error);
    } else {
        out += "null";
    }
    out += ",\"wordsRun\":";
    append_strings(out, words_ran());
    out += '}';
    return out;
}

std::string state_json()
{
    static_cast<void>(watching);
    if (data_stack != nullptr) return build_state(true);
    return kept_state.empty() ? "{}" : kept_state;
}

int forth_begin_line(const char* line, std::size_t size)
{
    if (!web_run_open()) return forth_no_run;
    web_begin_call();
    LINE_READER reader{std::string_view{line, size}};
    return web_run_result(begin_line(reader, no_key_wait));
}

int forth_run_tokens(std::uint32_t count)
{
    if (!web_run_open()) return forth_no_run;
    web_begin_call();
    return web_run_result(run_tokens(count, no_key_wait));
}

int forth_line_in_progress() { return web_run_open() && line_in_progress() ? 1 : 0; }

const char* forth_state()
{
    state_bytes = state_json();
    return state_bytes.c_str();
}

std::size_t forth_state_size() { return state_bytes.size(); }

const char* forth_result()
{
    result_bytes = result_json();
    return result_bytes.c_str();
}

std::size_t forth_result_size() { return result_bytes.size(); }
