// The line editor: lines typed at a console, read through libedit. Emacs-style keys as in a
// shell, in every form the usual terminals send them (key_decoder.h): moving by characters
// and by tokens, Home/End, deleting and killing, Up/Down through the history, Ctrl-R to
// search it for the text typed, Tab to complete a word's name or list them, Ctrl-T to list
// the data stack and the open loops, F2 (Alt-T) to list the subs, F3 to bring back the last
// run that ended with an error or Ctrl-C (saved_run.h). Ctrl-C drops the line being typed,
// Ctrl-Z suspends, and a change of window size redraws the line. While a line runs the
// terminal does not echo: keys typed ahead are drawn once, when the editor reads them. Pasted text comes as
// text (bracketed paste, asked for only while a line is read). No prompt. The history is
// kept in a file from run to run (history_file.h); no init file is read, and of the
// environment only TERM (which the terminal library needs) and the variables that place
// the history file are. A line it hands out is handled exactly as a line the plain reader
// hands out. Tests: tests/terminal/line_editing_test.py, tests/terminal/restore_run_test.py,
// tests/terminal/key_fuzz.py, unit/key_decoder_test.cpp, unit/screen_layout_test.cpp,
// unit/history_file_test.cpp, unit/saved_run_test.cpp.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/line_input.h"

// Every name Tab may complete to, each once. Called at every Tab, so subs defined since the
// last one are offered too.
using WORD_NAMES = std::vector<std::string> (*)();

// One sub as F2 lists it.
struct SUB_TEXT {
    std::string text;  // ": NAME body ;", control characters shown as blanks
    bool replaced;     // a later definition of the same name hides it: it is never called again
};

// How much of the source buffer the run has used: every line of a run is kept in it.
struct SOURCE_USE {
    std::size_t used;      // characters of text stored so far
    std::size_t capacity;  // the most a run may hold
};

// What the editor may show of the run. The program passes it in: the console knows nothing
// of the dictionary, the stacks or the source buffer. Each function is called between two
// lines (at a key, or before a line is read); a null one leaves its key or note out.
struct RUN_VIEW {
    WORD_NAMES names;
    std::string (*data_stack)();               // bottom to top as `.` writes the values; "" when empty
    std::vector<std::string> (*open_loops)();  // one text per open loop, innermost first
    std::vector<SUB_TEXT> (*subs)();           // oldest first
    SOURCE_USE (*source_use)();
    // Whether the last line stored ends in a token that a loop left open will read again
    // when it goes round, run into the next line's first (lines are stored back to back).
    bool (*last_token_read_again)();
};

// The editor on standard input and standard output, which must both be terminals; null
// when it cannot work there (libedit knows no such terminal, or the build has no line
// editing), and the plain reader serves instead.
std::unique_ptr<LINE_SOURCE> open_line_editor(const RUN_VIEW& view);

// After an error, before the key wait: what the editor open at the console (if any) does then.
// Its run is kept for F3, output of lines brought back with F3 is shown again, and the
// terminal gets the user's settings back.
void line_editor_after_error();
