// The line editor: lines typed at a console, read through libedit. Emacs-style keys as in a
// shell, in every form the usual terminals send them (key_decoder.h): moving by characters
// and by tokens, Home/End, deleting and killing, Up/Down through the history, Ctrl-R to
// search it for the text typed, Tab to complete a word's name or list them, Ctrl-T to list
// the data stack and the open loops, F2 (Alt-T) to list the subs. Ctrl-C drops the line being
// typed, Ctrl-Z suspends, and a change of window size redraws the line. Pasted text comes as
// text (bracketed paste, asked for only while a line is read). No prompt. The history is
// kept in a file from run to run (history_file.h); no init file is read, and of the
// environment only TERM (which the terminal library needs) and the variables that place
// the history file are. A line it hands out is handled exactly as a line the plain reader
// hands out. Tests: tests/terminal/line_editing_test.py, tests/terminal/key_fuzz.py,
// unit/key_decoder_test.cpp, unit/screen_layout_test.cpp, unit/history_file_test.cpp.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/line_input.h"

// Every name Tab may complete to, each once. Called at every Tab, so subs defined since the
// last one are offered too.
using WORD_NAMES = std::vector<std::string> (*)();

// What the editor may show of the run at a key. The program passes it in: the console
// knows nothing of the dictionary or the stacks. Each function is called when its key is
// pressed, between two lines; a null one leaves its key without effect.
struct RUN_VIEW {
    WORD_NAMES names;
    std::string (*data_stack)();               // bottom to top as `.` writes the values; "" when empty
    std::vector<std::string> (*open_loops)();  // one text per open loop, innermost first
    std::vector<std::string> (*subs)();        // one text per sub, oldest first: ": NAME body ;"
};

// The editor on standard input and standard output, which must both be terminals; null
// when it cannot work there (libedit knows no such terminal, or the build has no line
// editing), and the plain reader serves instead.
std::unique_ptr<LINE_SOURCE> open_line_editor(const RUN_VIEW& view);
