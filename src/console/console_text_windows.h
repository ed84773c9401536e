// What the Windows console reader decides from text alone, apart from the console itself, so
// that it can be tested anywhere: the conversions between the console's UTF-16 and the
// interpreter's UTF-8, what a cooked read handed back (a line, a Tab, the end of input),
// and which key events end the key wait (the answer to a Tab: completion.h). console_windows.cpp does the
// talking to the console. Tests: tests/windows/console_text_test.cpp.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
// UTF-16 of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// Output for the console: UTF-8 as UTF-16, each LF as CR LF.
std::u16string console_text(std::string_view utf8);
// How much of bytes written in pieces can go to the console now: all but a UTF-8 sequence
// cut short at the end (at most three bytes), which waits for the rest of it.
std::size_t complete_utf8_length(std::string_view bytes);

// What one cooked ReadConsoleW handed back. The console ends a line typed with Enter in
// CR LF, stops at a Tab (its control wake-up) with the Tab put where the cursor stood, and
// takes Ctrl-Z at the start of a line, then Enter, for the end of input as the C runtime does.
enum class CONSOLE_READ_KIND {
    line,  // text: the line, without its CR LF
    tab,   // text: the line up to the cursor, without the Tab
    end,   // nothing more: Ctrl-Z, or a read of nothing
};
struct CONSOLE_READ {
    CONSOLE_READ_KIND kind;
    std::u16string text;
};
CONSOLE_READ classify_console_read(std::u16string_view got);

// Whether a key event ends the key wait: a key pressed (not released) that is not a
// modifier or lock key on its own (Shift, Ctrl, Alt, the Windows keys, Caps, Num and Scroll
// Lock), so that reaching for Shift to type a capital does not end the run unseen.
bool ends_key_wait(bool key_down, unsigned short virtual_key);
