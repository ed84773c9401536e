// What the line editor lays out on the screen by itself: lists of names in columns, a list of
// values wrapped, each as wide as the terminal, and the row the cursor stands on in a line
// that wraps. Pure functions over text: the editor writes what they give. Widths count
// columns of the terminal (wcwidth, in the editor's UTF-8 locale), not bytes.
// Tests: unit/screen_layout_test.cpp.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names sorted and laid out as a shell lists completions: down the columns, each
// column as wide as its longest name and two blanks, as many columns as fit in width (at
// least one). Every row ends in "\n" (the terminal, set up for editing, adds the carriage
// return). A DEL in a name is shown as "^?".
std::string lay_out_in_columns(std::vector<std::string> names, std::size_t width);

// The label, then the words of text (separated by blanks) one after the other, continued on
// further rows indented as far as the label reaches when the next word would pass width.
// Ends in "\n".
std::string wrap_words(std::string_view label, std::string_view text, std::size_t width);

// The row, counted from 0, on which the cursor stands after the editor has drawn this text
// (the prompt and the line up to the cursor) from the start of a row of a terminal this many
// columns wide; drawn as libedit draws: control characters as ^X, tabs to the next multiple
// of 8, a wide character that does not fit moved to the next row.
std::size_t cursor_row(std::wstring_view text, std::size_t columns);
