// The run kept for F3: when a run at a terminal ends with an error or with Ctrl-C, its lines
// are kept, and at the start of a later run F3 brings them back (the line editor runs them
// again without their output, and puts the line the run ended in back to be fixed). This file
// owns the kept file's place, its format and how it is written, and this run's lines as they
// are read; the editor only hands it lines and reads what was kept.
//
// The file: "<history file>.run", beside the history file (none without one). A first line
// says how the run ended ("forth run: error" or "forth run: interrupted"), then the lines
// that ran, oldest first, then the line it ended in, each ended by "\n"; lines as in the
// history file (UTF-8, no NUL, CR or LF, at most history_file_longest bytes, a longer last
// line cut there); empty lines are left out, as they change nothing. It is written whole or
// not at all: to "<file>.<pid>.tmp", made 0600, synced, and renamed over the file, so that
// two runs that end at once leave one whole run, the one that ended last. Nothing is kept
// for a run that is not at a terminal (the editor alone hands lines here).
// Tests: unit/saved_run_test.cpp, tests/terminal/restore_run_test.py.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RUN_END : unsigned char { error, interrupt };

struct SAVED_RUN {
    RUN_END end;
    std::vector<std::string> lines;  // the lines that ran, oldest first
    std::string last;                // the line the run ended in, which failed or was interrupted
};

std::string saved_run_path(const std::string& history_path);  // "" when there is no history file

// The run kept at path; none when there is none, or the file is not one (it is then left alone).
std::optional<SAVED_RUN> read_saved_run(const std::string& path);

// Whether the run kept at path is news: it ended after the last line typed at any terminal (the
// history file's last change), so the run that follows it says that F3 brings it back.
bool saved_run_is_news(const std::string& path, const std::string& history_path);

// This run's lines, kept as they are read so that the run can be saved at its end. State of
// this file alone, since a signal handler writes it out.
void keep_this_run_at(const std::string& path);  // from now on; "" keeps nothing
void keep_line(std::string_view line);           // a line read, about to run (empty: nothing)
bool this_run_has_lines();                        // whether a line with text has been kept

// This run, saved at the place given; its last line kept is the one it ended in. Only system
// calls on what keep_line prepared: safe in a signal handler, as Ctrl-C's needs it. Does
// nothing when no line was kept.
void save_this_run(RUN_END end) noexcept;
