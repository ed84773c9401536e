// The read-eval loop and everything a run owns from start to end: the banner, the source
// buffer that keeps every line of the run, QUIT, the one catch of ERROR, and the teardown.
// Tests: transcripts/ (every one is a whole run), unit/repl_test.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "interp/step_budget.h"

class LINE_SOURCE;
struct ERROR_FACTS;

// Every line of the run, back to back without newlines, then one NUL. Text once stored is
// never moved or overwritten: sub bodies and loop positions point into it to the end.
// 1023 characters of text in a run, plus the terminator.
inline constexpr std::size_t source_buffer_size = 1024;
extern char source_buffer[source_buffer_size];
extern char* input_pos;           // where the next line goes: on the current terminator
extern unsigned char quit_flag;   // set by QUIT; the run ends after that line's " ok"

void word_quit();  // QUIT ( -- )

// A run, one line at a time, so that a caller that gets its lines one by one (the web
// console) drives the same loop as the program. ended: the run is over, torn down, and
// status is its exit status (0 after QUIT or the end of the input; 1 after an ERROR, which
// has been reported and followed by wait_key, or after a failed read, reported on standard
// error). Expects the start state (a fresh process, or reset_interpreter_state).
struct RUN_STATE {
    bool ended;
    int status;
};
RUN_STATE start_run(void (*wait_key)());                     // banner, data stack, dictionary
RUN_STATE run_line(LINE_SOURCE& input, void (*wait_key)());  // reads one line and runs it

// A line run in pieces, for a caller that must regain control between tokens (the web
// page's stepping, and its engine giving the browser a turn): begin_line reads and stores
// the next line and scans its first token, which is then the one waiting to run
// (token_start..token_end); the run may end there, as in run_line. run_tokens runs at most
// count tokens of the line begun; once its text has run out it writes " ok" and the line
// is over (and so is the run, after QUIT). line_in_progress: a line is begun and not over.
// An ERROR on the way ends the run as in run_line. run_line is the same without stops.
RUN_STATE begin_line(LINE_SOURCE& input, void (*wait_key)());
RUN_STATE run_tokens(std::uint64_t count, void (*wait_key)());
bool line_in_progress();

// The report of the ERROR that ended the run, as written to standard error (report.h); ""
// while the run goes on or when it ended otherwise.
const std::string& error_report();

// The same report as facts (its kind, place, notes, ...), or null when there is none.
const ERROR_FACTS* error_facts();

// Whether the ERROR that ended the run was raised by a token (the report marks token_start
// on), rather than by a line that did not fit or at the start; false after any other end.
bool error_by_token();

// Whether the run ended because a line did not fit in the source buffer.
bool line_refused();

// Called once a run has ended, just before its teardown releases the data stack and the
// dictionary, so that everything the run left can still be read: the web page keeps a
// picture of it to show. At most one; the program sets none. Once per run, never per token.
void watch_run_end(void (*watcher)());

// Called just before the read-eval loop writes text of its own after a line's words: its
// " ok", or "ERROR: " and the message (also when no word of the line ran). So the web
// page's engine can tell what the words wrote from what the loop added. At most one; the
// program sets none. Once per line, never per token.
void watch_loop_text(void (*watcher)());

// A whole run: start_run, then run_line until the run has ended. Returns the exit status.
int run_session(LINE_SOURCE& input, void (*wait_key)());

// Puts every piece of file-level state back as a fresh process has it (call_stack empty,
// source buffer zeroed, no data stack or dictionary), releasing whatever a run left, also
// after a STEP_LIMIT_REACHED. The next run may take step_limit steps (see step_budget.h);
// a fresh process has no limit. The program runs once per process and never needs it; the
// web page's engine (one per page, any number of runs), the fuzzer and the tests do.
void reset_interpreter_state(std::uint64_t step_limit = unlimited_steps);
