// What the line editor lays out on the screen by itself: a list of values wrapped as wide as
// the terminal, and the row the cursor stands on in a line that wraps (lists of names in
// columns: completion.h). Pure functions over text: the editor writes what they give. Widths count
// columns of the terminal (wcwidth, in the editor's UTF-8 locale), not bytes.
// Tests: unit/screen_layout_test.cpp.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The label, then the words of text (separated by blanks) one after the other, continued on
// further rows indented as far as the label reaches when the next word would pass width.
// Ends in "\n".
std::string wrap_words(std::string_view label, std::string_view text, std::size_t width);

// The row, counted from 0, on which the cursor stands after the editor has drawn this text
// (the prompt and the line up to the cursor) from the start of a row of a terminal this many
// columns wide; drawn as libedit draws: control characters as ^X, tabs to the next multiple
// of 8, a wide character that does not fit moved to the next row.
std::size_t cursor_row(std::wstring_view text, std::size_t columns);

// The row of the cursor (before text[cursor]) after the window of a terminal that wraps its
// lines again has changed from drawn columns to columns, when libedit last drew the text whole
// at drawn columns. libedit ends a row whose last column it leaves blank with a line end, which
// makes it a line of its own to the terminal; a row whose last column holds a character runs on
// into the next, and the terminal joins the two. Each such line is wrapped again at the new
// width, taking at least one row.
std::size_t rewrapped_cursor_row(std::wstring_view text, std::size_t cursor, std::size_t drawn, std::size_t columns);
