// The interpreter as forth.js sees it: a whole run over bytes in memory, or a run fed one
// line at a time, with standard output handed to JavaScript in pieces as it is written.
// These few C functions are all the page's engine calls (web/engine/engine.js wraps them). There
// is no key wait after an error: a page has no terminal, and the run simply ends. Each run
// starts from the state of a fresh process (reset_interpreter_state), so one engine serves
// any number of runs. Tests: tests/web/ (in a browser), unit/web_entry_test.cpp.
#include "web_entry.h"

#include <iostream>
#include <streambuf>
#include <string_view>

#include "interp/source.h"
#include "main/repl.h"
#include "platform/line_input.h"

namespace {

// std::cout's buffer in the web build. It holds at most one chunk and hands it over at
// every flush (the interpreter flushes at each end of line it writes, as it does when its
// output is a pipe) and whenever the chunk is full, so output of any length needs no more
// memory than this, and a page can show what a long run has written so far. It allocates
// nothing, so a write cannot fail. It counts the bytes written, so that a call can say which
// of its bytes the words wrote.
class OUTPUT_PIECES final : public std::streambuf {
public:
    OUTPUT_PIECES() noexcept { setp(chunk, chunk + sizeof chunk); }

    std::uint64_t total() const { return handed + static_cast<std::uint64_t>(pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override
    {
        hand_over();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override
    {
        hand_over();
        return 0;
    }

private:
    void hand_over()
    {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        if (size != 0) forth_web_output(pbase(), size);
        handed += size;
        setp(chunk, chunk + sizeof chunk);
    }

    char chunk[4096]{};
    std::uint64_t handed = 0;  // bytes handed over so far
};

OUTPUT_PIECES output_pieces;

// What the entry call in progress (or the last one) did, besides its output: where its
// output began, where the read-eval loop's own text began in it (" ok" or "ERROR: "; none
// yet: no_loop_text), and whether the run ended in it.
constexpr std::uint64_t no_loop_text = ~std::uint64_t{0};
struct CALL {
    std::uint64_t output_start = 0;
    std::uint64_t loop_text_start = no_loop_text;
    bool ended_run = false;
};
CALL call;

void note_loop_text()
{
    if (call.loop_text_start == no_loop_text) call.loop_text_start = output_pieces.total();
}

// Set as the module starts, before any run.
bool start_watching() noexcept
{
    watch_loop_text(note_loop_text);
    return true;
}
const bool watching = start_watching();

// Standard error: the interpreter writes the error report there, which the page takes from
// error_report() instead, so the bytes themselves go nowhere.
class DISCARD final : public std::streambuf {
public:
    DISCARD() noexcept = default;

protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};
DISCARD no_error_stream;
bool run_open = false;  // a line-at-a-time run has started and not ended

void no_key_wait() {}

// The exit status of a run that has ended, or forth_running. Output that could not be
// written fails the run, as in the console program (with this buffer it cannot happen).
int finish(RUN_STATE state)
{
    std::cout.flush();
    run_open = !state.ended;
    call.ended_run = state.ended;
    if (run_open) return forth_running;
    return std::cout.good() ? state.status : 1;
}

// run_line as begin_line and slices of run_tokens (see forth_slice_tokens): the same
// output and the same end.
RUN_STATE run_line_in_slices(LINE_SOURCE& input)
{
    RUN_STATE state = begin_line(input, no_key_wait);
    while (!state.ended && line_in_progress()) state = run_tokens(forth_slice_tokens, no_key_wait);
    return state;
}

// Every run starts as a fresh process does; a run still open ends without a word.
void begin_run()
{
    reset_interpreter_state();
    std::cout.rdbuf(&output_pieces);
    std::cout.clear();
    std::cerr.rdbuf(&no_error_stream);
}

}  // namespace

void web_begin_call()
{
    static_cast<void>(watching);
    call = CALL{output_pieces.total(), no_loop_text, false};
    clear_words_ran();
}

std::uint64_t web_written_size()
{
    const std::uint64_t end = call.loop_text_start == no_loop_text ? output_pieces.total() : call.loop_text_start;
    return end - call.output_start;
}

bool web_call_ended_run() { return call.ended_run; }

int forth_run(const char* input, std::size_t size)
{
    begin_run();
    web_begin_call();
    LINE_READER reader{std::string_view{input, size}};
    RUN_STATE state = start_run(no_key_wait);
    while (!state.ended) state = run_line_in_slices(reader);
    return finish(state);
}

int forth_start()
{
    begin_run();
    web_begin_call();
    return finish(start_run(no_key_wait));
}

int forth_line(const char* line, std::size_t size)
{
    if (!run_open) return forth_no_run;
    web_begin_call();
    LINE_READER reader{std::string_view{line, size}};
    return finish(run_line_in_slices(reader));
}

int forth_end()
{
    if (!run_open) return forth_no_run;
    web_begin_call();
    LINE_READER reader{std::string_view{}};
    return finish(run_line_in_slices(reader));
}

const char* forth_report() { return error_report().c_str(); }

std::size_t forth_report_size() { return error_report().size(); }

bool web_run_open() { return run_open; }

int web_run_result(RUN_STATE state) { return finish(state); }
