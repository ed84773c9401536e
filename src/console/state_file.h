// What the console's files in the user's state directory share (the history, history_file.h,
// and the run kept for F3, saved_run.h): what a line of them may hold, and how such a file is
// replaced by a new version. POSIX. Tests: unit/history_file_test.cpp, unit/saved_run_test.cpp.
#pragma once
#include <string>
#include <string_view>

// Whether text is valid UTF-8 without NUL, CR or LF: what a line of the files may hold.
bool is_line_text(std::string_view text);

// Each missing directory on the way to the file, created 0700; false with errno set when one
// cannot be.
bool make_parent_directories(const std::string& path);

// All of the bytes to fd; false with errno set when they cannot be (ENOSPC for a write that
// takes nothing). Only write(2): callable from a signal handler.
bool write_all(int fd, std::string_view bytes);

// The file a name stands for: a symbolic link followed to what it names (a link in a dotfiles
// setup, or a chain of them, relative ones taken from the link's directory), also when that
// does not exist yet; any other name as it is.
std::string followed_links(const std::string& path);

// The file at path replaced by bytes, whole or not at all: they are written to a temporary
// file beside it (the one a symbolic link names, so that the link stays and its target gets
// the bytes), made 0600, synced, and renamed over it. A crash or a full disk leaves the old
// file as it was. False with errno set on failure.
bool replace_file(const std::string& path, std::string_view bytes);
