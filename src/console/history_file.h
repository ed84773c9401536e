// HISTORY_FILE: the lines typed at the console, kept from one run to the next. It owns the
// file's place, its format and how it is written; the line editor only hands it lines.
//
// The file: the lines, oldest first, each ended by "\n", at most history_file_lines of them;
// a line holds no "\n", "\r" or NUL and is valid UTF-8 (the editor never hands out others).
// Writing keeps every run's lines: under an exclusive lock (flock on "<file>.lock"), the file
// as it is now is read, the new line added behind it, the oldest lines dropped beyond the
// limit, and the result written to "<file>.<pid>.tmp", synced and renamed over the file
// (state_file.h). So two runs at once lose neither's lines, and a crash or a full disk leaves
// the old file whole. A file reached through a symbolic link is written through it: the link
// stays, and the temporary file and the rename are beside its target. The file is created
// 0600, directories on the way 0700.
//
// A file that cannot be used (unreadable, not a regular file, larger than history_file_bytes,
// or not in the format above) is left alone for the whole run: nothing read, nothing written,
// one note. A write that fails gives one note and ends the writing for the run. At most one
// note per run in all, and none ever ends or changes a run. Tests: unit/history_file_test.cpp,
// tests/terminal/line_editing_test.py (HistoryFile).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t history_file_lines = 1000;      // as many as Up goes back through
inline constexpr std::size_t history_file_longest = 4096;    // longer lines are not kept: a run
                                                             // holds 1023 characters anyway
inline constexpr std::size_t history_file_bytes = history_file_lines * (history_file_longest + 1);

// Where the history is kept, from the environment's values (null when unset): FORTH_HISTORY
// when set, none when it is set but empty or /dev/null; else $XDG_STATE_HOME/forth/history when that is
// an absolute path, else $HOME/.local/state/forth/history; none without a HOME. "" for none.
std::string history_file_path(const char* forth_history, const char* xdg_state_home, const char* home);

class HISTORY_FILE {
public:
    explicit HISTORY_FILE(std::string path);  // "" keeps nothing; reads the file at once

    const std::vector<std::string>& lines() const { return loaded; }  // oldest first
    void add(std::string_view line);  // kept at once in the file; see above for failures

    // The one note of the run, for standard error, once: "" when there is none, or it has
    // been taken.
    std::string take_note();

private:
    void note(std::string_view what, int error_number);
    bool write_with(std::string_view line);

    std::string path;                  // "" once the file is not to be used
    std::vector<std::string> loaded;
    std::string pending_note;
    bool noted = false;
};
