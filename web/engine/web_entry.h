// The web build's entry: what forth.js calls in the WebAssembly module, and the one
// function it must provide. Plain C functions over bytes, so that JavaScript can call them
// without any binding layer. See web_entry.cpp. Tests: tests/web/, unit/web_entry_test.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

// How many tokens a line runs before the entry's loop takes over again. The browser first
// runs WebAssembly in baseline code and optimises a function while it runs, but a call in
// progress keeps the code it started with: a line that loops for seconds would run in
// baseline code to its end. Leaving the interpreter's loop every so many tokens and calling
// it again lets the line go on in the optimised code once that is ready. A slice takes well
// under a millisecond, so its cost (one call and one try block) does not show.
inline constexpr std::uint64_t forth_slice_tokens = 100000;

struct RUN_STATE;

// What forth_start, forth_line and forth_end return instead of an exit status.
inline constexpr int forth_running = -1;  // the run goes on: give it the next line
inline constexpr int forth_no_run = -2;   // refused: no run is open (none started, or it has ended)

extern "C" {

// A whole run: the bytes are its standard input. Returns the exit status (0 after QUIT or
// at the end of the input, 1 after an ERROR). The output goes to forth_web_output.
int forth_run(const char* input, std::size_t size);

// A run fed a line at a time. forth_start writes the banner and opens a run (ending any
// run still open). forth_line reads one line from the bytes, up to their first newline
// (what follows it is ignored; no bytes at all are the end of the input), and runs it.
// forth_end ends the input, as Ctrl-D does at the console. Each returns forth_running, or
// the exit status once the run has ended, or forth_no_run.
int forth_start();
int forth_line(const char* line, std::size_t size);
int forth_end();

// The error report of the run that ended last (empty unless it ended with an ERROR): where
// the error happened, the calls and loops that led there and the data stack, as the
// console program writes it to standard error. UTF-8 text as far as the program's own
// text is. Valid until the next run or line.
const char* forth_report();
std::size_t forth_report_size();

// Provided by the host (web/engine/output.js in the browser): receives each piece of standard
// output, in order, as it is written. The bytes are only valid during the call.
void forth_web_output(const char* bytes, std::size_t size);
}

// For the other C entry points of the web build (web_state.cpp), so that they keep the
// run open or closed as these do: whether a line-at-a-time run is open, and the result of
// a step of it (forth_running, or the exit status once it has ended, the output flushed).
bool web_run_open();
int web_run_result(RUN_STATE state);

// What each entry call did, besides its output, for forth_result (web_state.h). Every
// entry call that is not refused begins with web_begin_call: its output starts there,
// and the words it runs are listed afresh (words_ran, interp/source.h).
void web_begin_call();
std::uint64_t web_written_size();  // the bytes of the call's output that its words wrote:
                                   // all of it, or up to where the read-eval loop began its
                                   // own " ok" or "ERROR: " line
bool web_call_ended_run();         // the run ended in the call
