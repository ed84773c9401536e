// Layouts for the line editor; see screen_layout.h. Tests: unit/screen_layout_test.cpp.
#include "console/screen_layout.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

std::string shown(std::string_view name)
{
    std::string text;
    for (const char c : name) {
        if (c == '\x7F') text += "^?";  // a terminal shows nothing for DEL
        else text += c;
    }
    return text;
}

}  // namespace

std::string lay_out_in_columns(std::vector<std::string> names, std::size_t width)
{
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    std::size_t longest = 0;
    for (std::string& name : names) {
        name = shown(name);
        longest = std::max(longest, name.size());  // names are ASCII: a byte is a column
    }
    // The last column needs no blanks after it; one column is left free at the right, where
    // a terminal would wrap at once.
    const std::size_t column_width = longest + 2;
    const std::size_t fit = width > longest ? (width - 1 - longest) / column_width + 1 : 1;
    const std::size_t rows = (names.size() + fit - 1) / fit;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t pending_blanks = 0;
        for (std::size_t i = row; i < names.size(); i += rows) {
            text.append(pending_blanks, ' ');
            text += names[i];
            pending_blanks = column_width - names[i].size();
        }
        text += '\n';
    }
    return text;
}

std::string wrap_words(std::string_view label, std::string_view text, std::size_t width)
{
    std::string wrapped{label};
    std::size_t used = label.size();
    bool row_has_word = false;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
        const std::size_t stop = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, stop - start);
        if (row_has_word && used + 1 + word.size() >= width) {
            wrapped += '\n';
            wrapped.append(label.size(), ' ');
            used = label.size();
            row_has_word = false;
        }
        if (row_has_word || used > 0) {
            wrapped += ' ';
            ++used;
        }
        wrapped += word;
        used += word.size();
        row_has_word = true;
        start = stop;
    }
    return wrapped + '\n';
}

std::size_t cursor_row(std::wstring_view text, std::size_t columns)
{
    if (columns == 0) return 0;
    std::size_t row = 0;
    std::size_t column = 0;
    const auto put = [&](std::size_t cells) {
        if (column + cells > columns) {  // does not fit: libedit pads the row and moves on
            ++row;
            column = 0;
        }
        column += cells;
        if (column >= columns) {
            ++row;
            column = 0;
        }
    };
    for (const wchar_t c : text) {
        if (c == L'\t') {
            do put(1);
            while (column % 8 != 0);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            put(1);  // "^X": two cells, written one by one
            put(1);
        } else if (std::iswprint(static_cast<std::wint_t>(c)) != 0) {
            const int cells = ::wcwidth(c);
            if (cells > 0) put(static_cast<std::size_t>(cells));
        } else {
            for (int i = c > 0xFFFF ? 8 : 7; i > 0; --i) put(1);  // "\U+XXXX"
        }
    }
    return row;
}
