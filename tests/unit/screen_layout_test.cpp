// What the line editor lays out itself: the stack wrapped at the window's width, and the row
// of the cursor in a line that wraps, which the redraw after a change of window size depends on.
#include <clocale>
#include <gtest/gtest.h>
#include <string>

#include "console/screen_layout.h"

TEST(ScreenLayout, WordsWrappedUnderTheirLabel)
{
    const struct {
        const char* label;
        const char* text;
        std::size_t width;
        const char* wrapped;
    } cases[] = {
        {"data stack:", "empty", 80, "data stack: empty\n"},
        {"data stack:", "1 2 3", 80, "data stack: 1 2 3\n"},
        {"stack:", "10 20 30 40 50", 16, "stack: 10 20 30\n       40 50\n"},
        {"stack:", "10 20 30 40 50", 15, "stack: 10 20\n       30 40\n       50\n"},
        // A word longer than the row still goes on a row of its own, whole.
        {"s:", "1 123456789 2", 8, "s: 1\n   123456789\n   2\n"},
        {"", "1 2 3", 4, "1 2\n3\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap_words(c.label, c.text, c.width), c.wrapped) << c.label << " " << c.text << " at " << c.width;
}

// As libedit draws: a full row moves the cursor to the next one, control characters take two
// cells (^X), a tab goes to the next multiple of 8, and a wide character that does not fit at
// the end of a row goes to the next one whole.
TEST(ScreenLayout, CursorRowOfAWrappedLine)
{
    const char* const before = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const struct {
        std::wstring text;
        std::size_t columns;
        std::size_t row;
    } cases[] = {
        {L"", 80, 0},
        {std::wstring(79, L'x'), 80, 0},
        {std::wstring(80, L'x'), 80, 1},
        {std::wstring(100, L'x'), 80, 1},
        {std::wstring(100, L'x'), 40, 2},
        {std::wstring(100, L'x'), 20, 5},
        {std::wstring(100, L'x'), 101, 0},
        {std::wstring(9, L'x') + L'\x01', 10, 1},   // ^A takes the 10th and 11th cells
        {std::wstring(8, L'x') + L'\x01', 10, 1},   // exactly to the end of the row
        {std::wstring(7, L'x') + L'\x01', 10, 0},
        {L"x\t", 10, 0},                             // to column 8
        {L"xxxxxxxxx\t", 10, 1},                     // column 9, then to 16: on the next row
        {std::wstring(9, L'x') + L"\u4e2d", 10, 1}, // a wide character that does not fit
        {std::wstring(8, L'x') + L"\u4e2d", 10, 1}, // one that fills the row
        {std::wstring(7, L'x') + L"\u4e2d", 10, 0},
        {L"e\u0301", 1, 1},                          // a combining accent takes no cell
        {std::wstring(5, L'\xe9'), 5, 1},
        {L"(reverse-i-search)`': " + std::wstring(60, L'x'), 80, 1},
        {L"x", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursor_row(c.text, c.columns), c.row) << c.text.size() << " characters at " << c.columns << " columns";
    (void)std::setlocale(LC_CTYPE, saved.c_str());
}

// A line libedit drew whole, in a terminal that wraps its lines again when its width changes:
// a row whose last column holds a character ran on into the next, and the two are one line;
// a row that ends in a blank was ended by a line end, and is a line of its own.
TEST(ScreenLayout, CursorRowWhenTheTerminalWrapsAgain)
{
    const struct {
        std::wstring text;
        std::size_t cursor;
        std::size_t drawn;
        std::size_t columns;
        std::size_t row;
    } cases[] = {
        {L"abcdefgh", 8, 4, 8, 1},     // every row runs on: one line of 8, the cursor after it
        {L"abcdefgh", 5, 4, 3, 1},     // ... narrower: "abc" "def" "gh"
        {L"ab d efg", 3, 4, 2, 1},     // "ab d" runs on: the cursor on "d", at 3
        {L"abc efgh", 8, 4, 2, 4},     // "abc " ends in a line end: "ab" "c", then "ef" "gh" and the cursor
        {L"abc efgh", 8, 4, 10, 1},    // wider: "abc" stays a line of its own
        {L"abc efgh", 2, 4, 2, 1},     // the cursor in the first line
        {L"ab  ef", 3, 4, 2, 1},       // a row written up to "b", the cursor further on
        {std::wstring(30, L'x'), 30, 10, 7, 4},
        {L"", 0, 10, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrapped_cursor_row(c.text, c.cursor, c.drawn, c.columns), c.row)
            << c.text.size() << " characters, cursor at " << c.cursor << ", drawn at " << c.drawn << ", now " << c.columns;
}
