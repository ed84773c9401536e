// The read-eval loop; see repl.h. Tests: transcripts/, unit/repl_test.cpp.
#include "main/repl.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "dict/dictionary.h"
#include "interp/error.h"
#include "interp/source.h"
#include "interp/step_budget.h"
#include "main/report.h"
#include "main/source_lines.h"
#include "platform/line_input.h"
#include "stack/stack.h"

char source_buffer[source_buffer_size];
char* input_pos = source_buffer;
unsigned char quit_flag = 0;

namespace {

bool line_begun = false;  // begin_line has run and the line's text has not yet run out
ERROR_FACTS last_error{};     // the report of the error that ended the run; text "" before
bool error_at_token = false;  // that error was raised by a token
void (*run_end_watcher)() = nullptr;
void (*loop_text_watcher)() = nullptr;

// A line that did not fit, kept for its report: it is not in the stored text.
struct REFUSED_LINE {
    bool refused = false;
    std::string head;         // what the reader stored of it, at most room bytes
    std::size_t length = 0;   // its whole length
    std::size_t room = 0;     // what the buffer had left
};
REFUSED_LINE refused_line;

}  // namespace

void word_quit() { quit_flag = 1; }

// Reads the next line behind the stored ones and makes it the current text. A line that
// does not fit ends the run before any of it runs, and leaves the stored text as it was,
// the bytes after its terminator included.
static LINE_STATUS store_next_line(LINE_SOURCE& input)
{
    const auto used = static_cast<std::size_t>(input_pos - source_buffer);
    const std::size_t room = source_buffer_size - 1 - used;  // keep one byte for the NUL
    std::size_t length = 0;
    const LINE_STATUS status = input.read_line(input_pos, room, length);
    if (status == LINE_STATUS::too_long) {
        // The reader stored the line's first bytes over the terminator and beyond.
        const std::size_t stored = std::min(length, room);
        refused_line = REFUSED_LINE{true, std::string{input_pos, stored}, length, room};
        std::fill(input_pos, input_pos + stored, '\0');
        *input_pos = '\0';
        throw_error(ERROR_KIND::source_buffer_full, "Source buffer full");
    }
    if (status != LINE_STATUS::line) {
        *input_pos = '\0';  // a failed read may have stored part of its line too
        return status;
    }
    input_pos[length] = '\0';
    line_start = input_pos;
    scan_pos = input_pos;
    line_end = input_pos + length;
    input_pos += length;
    note_line(line_start, length);
    return status;
}

static void release_run()
{
    delete data_stack;
    data_stack = nullptr;
    delete dictionary;
    dictionary = nullptr;
    last_token_ran = TOKEN_RAN{};  // it may name a released entry
}

static RUN_STATE end_run(int status)
{
    if (run_end_watcher != nullptr) run_end_watcher();
    release_run();  // data stack first, then the dictionary
    return {true, status};
}

// Where the error happened, on standard error, once standard output has its "ERROR: "
// line; kept for error_report() as well. Built before the teardown, from the state the
// error left.
static void write_report(const ERROR& error)
{
    if (refused_line.refused) {
        last_error = refused_line_facts(error.message, refused_line.head, refused_line.length, refused_line.room);
    } else if (line_start == nullptr) {
        last_error = start_error_facts(error.message);
    } else {
        last_error = token_error_facts(error.message);
        error_at_token = true;
    }
    std::cerr.write(last_error.text.data(), static_cast<std::streamsize>(last_error.text.size()));
    std::cerr.flush();
}

static void begin_loop_text()
{
    if (loop_text_watcher != nullptr) loop_text_watcher();
}

// The one place an ERROR is caught: whatever step of the run threw it, it is reported, the
// key is waited for, and the run ends.
template <typename STEP>
static RUN_STATE run_guarded(STEP step, void (*wait_key)())
{
    try {
        return step();
    } catch (const ERROR& error) {
        begin_loop_text();
        std::cout << "ERROR: " << error.message << std::endl;
        line_begun = false;
        write_report(error);
        wait_key();
        return end_run(1);
    }
}

RUN_STATE start_run(void (*wait_key)())
{
    std::cout << "FORTH-Interpreter Version 1.0" << std::endl
              << "Type QUIT to leave. Any error ends the run." << std::endl
              << std::endl;
    return run_guarded([] {
        data_stack = new STACK<double>{data_stack_cells};
        dictionary = new std::list<WORT>;
        register_primitives();
        return RUN_STATE{false, 0};
    }, wait_key);
}

// Reads and stores the next line; the run ends here at the end of the input or when the
// read fails. Returns whether there is a line to run.
static bool read_next_line(LINE_SOURCE& input, RUN_STATE& ended)
{
    switch (store_next_line(input)) {
    case LINE_STATUS::end: ended = end_run(0); return false;  // as after QUIT: the program has ended
    case LINE_STATUS::failed:
        // A truncated program must not look like a finished one.
        std::cerr << "forth: cannot read standard input: " << std::strerror(input.read_error()) << std::endl;
        ended = end_run(1);
        return false;
    default: return true;
    }
}

static RUN_STATE finish_line()
{
    begin_loop_text();
    std::cout << " ok" << std::endl;
    return quit_flag != 0 ? end_run(0) : RUN_STATE{false, 0};
}

RUN_STATE run_line(LINE_SOURCE& input, void (*wait_key)())
{
    return run_guarded([&input] {
        RUN_STATE ended{};
        if (!read_next_line(input, ended)) return ended;
        interpret();
        return finish_line();
    }, wait_key);
}

RUN_STATE begin_line(LINE_SOURCE& input, void (*wait_key)())
{
    return run_guarded([&input] {
        RUN_STATE ended{};
        if (!read_next_line(input, ended)) return ended;
        next_token();
        line_begun = true;
        return RUN_STATE{false, 0};
    }, wait_key);
}

RUN_STATE run_tokens(std::uint64_t count, void (*wait_key)())
{
    return run_guarded([count] {
        if (!line_begun || !interpret_tokens(count)) return RUN_STATE{false, 0};
        line_begun = false;
        return finish_line();
    }, wait_key);
}

bool line_in_progress() { return line_begun; }

const std::string& error_report() { return last_error.text; }

const ERROR_FACTS* error_facts() { return last_error.text.empty() ? nullptr : &last_error; }

bool error_by_token() { return error_at_token; }

bool line_refused() { return refused_line.refused; }

void watch_run_end(void (*watcher)()) { run_end_watcher = watcher; }

void watch_loop_text(void (*watcher)()) { loop_text_watcher = watcher; }

int run_session(LINE_SOURCE& input, void (*wait_key)())
{
    RUN_STATE state = start_run(wait_key);
    while (!state.ended) state = run_line(input, wait_key);
    return state.status;
}

void reset_interpreter_state(std::uint64_t step_limit)
{
    release_run();
    call_stack.top = call_stack.size;
    std::fill(call_stack.items, call_stack.items + call_stack.size, CALL_STRUCT{});
    std::memset(source_buffer, 0, sizeof source_buffer);
    input_pos = source_buffer;
    quit_flag = 0;
    line_start = line_end = scan_pos = token_start = token_end = nullptr;
    data_top_at_token = 0;
    clear_source_lines();
    line_begun = false;
    last_error = ERROR_FACTS{};
    error_kind = ERROR_KIND::none;
    error_at_token = false;
    refused_line = REFUSED_LINE{};
    clear_words_ran();
    steps_left = step_limit;
}
