// What the web page shows of the interpreter besides its output, and how it runs a line a
// token at a time: the data stack, the call stack, the stored text with its lines and subs,
// the token about to run or the one that failed. The state is a JSON text built on demand
// (never per token); when a run ends, a picture of it is kept before the teardown releases
// the stacks, so the page can show what a finished or failed run left. Also what each entry
// call did besides its output, as facts for its result. See web_state.cpp.
// Tests: unit/web_state_test.cpp, unit/web_result_test.cpp, tests/web/page_test.py.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The state as JSON (see web_state.cpp for its fields): built now while a run is open,
// else the picture the last run left when it ended ("{}" before any run has ended).
std::string state_json();

// What the last entry call did besides its output, as JSON (see web_state.cpp for its
// fields): the bytes its words wrote, whether its lines fit, the error that ended the run
// in it, and the words it ran.
std::string result_json();

extern "C" {

// A line run a token at a time, within the run that forth_start opened. forth_begin_line
// reads one line from the bytes (up to their first newline, as forth_line does) and
// stores it; its first token is then the one waiting to run, and nothing has run yet.
// forth_run_tokens runs at most count tokens of that line; once its text has run out it
// writes " ok" and the line is over. Each returns forth_running, or the exit status once
// the run has ended (an ERROR on the way, QUIT, or no bytes: the end of the input), or
// forth_no_run when no run is open. forth_run_tokens without a line begun runs nothing.
// A line begun while another is in progress takes its place (engine.js refuses that).
int forth_begin_line(const char* line, std::size_t size);
int forth_run_tokens(std::uint32_t count);

// 1 while a line begun by forth_begin_line has not run out, else 0.
int forth_line_in_progress();

// state_json() as UTF-8 bytes (it is ASCII), valid until the next call of forth_state.
const char* forth_state();
std::size_t forth_state_size();

// result_json() as bytes, valid until the next call of forth_result: to be asked right
// after an entry call, before the next one.
const char* forth_result();
std::size_t forth_result_size();
}
