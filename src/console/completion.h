// Tab at the console, the same for the line editor and the Windows console: which names the
// text before the cursor completes to, and the list of names set in columns as a shell
// lists them. Pure functions over text; each console draws what they give.
// Tests: unit/completion_test.cpp (also under Wine).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The answer to a Tab: the name before the cursor (back to the last character that separates
// tokens) is completed from names. One match is completed and followed by a blank; several
// have their common beginning completed, and a Tab that adds nothing to them lists them when
// it comes again (again: the line and the cursor are as the last Tab left them), else beeps;
// with nothing typed every name is listed at once. A number is not completed, and no match
// beeps and changes nothing.
struct TAB_ANSWER {
    std::string added;              // to be inserted at the cursor
    std::vector<std::string> list;  // the names to list below the line; empty: none
    bool beep = false;
};
TAB_ANSWER answer_tab(std::string_view before_cursor, std::vector<std::string> names, bool again);

// The names sorted (by bytes) and laid out down the columns, each column as wide as its
// longest name and two blanks, as many columns as fit in width with one column left free at
// the right, where a terminal would wrap at once (at least one column). Every row ends in
// "\n", no row in blanks. Widths count characters; a DEL in a name, which a terminal shows as
// nothing, is listed as "^?".
std::string lay_out_in_columns(std::vector<std::string> names, std::size_t width);
