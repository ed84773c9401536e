// Layouts for the line editor; see screen_layout.h. Tests: unit/screen_layout_test.cpp.
#include "console/screen_layout.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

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

namespace {

// The rows libedit draws characters on, in a terminal this many columns wide: control
// characters as ^X, tabs to the next multiple of 8, a wide character that does not fit moved
// to the next row (the row ends in padding), anything else it cannot show as \U+XXXX.
class ROWS {
public:
    struct ROW {
        std::size_t length = 0;  // up to its last cell that is not blank
        bool runs_on = false;    // its last column holds a character: the terminal wrapped there
    };

    explicit ROWS(std::size_t width) : columns{width} {}

    void write(wchar_t c)
    {
        if (c == L'\t') {
            do put(1, true);
            while (column % 8 != 0);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            put(1, false);  // "^X": two cells, written one by one
            put(1, false);
        } else if (std::iswprint(static_cast<std::wint_t>(c)) != 0) {
            const int cells = ::wcwidth(c);
            if (cells > 0) put(static_cast<std::size_t>(cells), c == L' ');
        } else {
            for (int i = c > 0xFFFF ? 8 : 7; i > 0; --i) put(1, false);
        }
    }

    std::size_t row() const { return rows.size() - 1; }  // where the next character goes
    std::size_t column = 0;
    std::vector<ROW> rows{1};

private:
    void put(std::size_t cells, bool blank)
    {
        if (column + cells > columns) {  // does not fit: libedit pads the row and moves on
            rows.emplace_back();
            column = 0;
        }
        column += cells;
        if (!blank) rows.back().length = column;
        if (column >= columns) {
            rows.back().runs_on = !blank;
            rows.emplace_back();
            column = 0;
        }
    }

    std::size_t columns;
};

}  // namespace

std::size_t cursor_row(std::wstring_view text, std::size_t columns)
{
    if (columns == 0) return 0;
    ROWS rows{columns};
    for (const wchar_t c : text) rows.write(c);
    return rows.row();
}

std::size_t rewrapped_cursor_row(std::wstring_view text, std::size_t cursor, std::size_t drawn, std::size_t columns)
{
    if (drawn == 0 || columns == 0) return 0;
    ROWS layout{drawn};
    std::size_t at_row = 0;  // the cursor's place as drawn
    std::size_t at_column = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == cursor || (i == text.size() && cursor > text.size())) {
            at_row = layout.row();
            at_column = layout.column;
        }
        if (i < text.size()) layout.write(text[i]);
    }
    // Rows that run on are one line to the terminal, wrapped again at the new width.
    std::size_t row = 0;
    std::size_t first = 0;  // the first drawn row of the line the terminal has them in
    for (std::size_t r = 0; r < at_row; ++r) {
        if (layout.rows[r].runs_on) continue;
        const std::size_t length = (r - first) * drawn + layout.rows[r].length;
        row += std::max<std::size_t>(1, (length + columns - 1) / columns);
        first = r + 1;
    }
    return row + ((at_row - first) * drawn + at_column) / columns;
}
