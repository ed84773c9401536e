// What the line editor lays out itself: names in columns as a shell lists them, the stack
// wrapped at the window's width, and the row of the cursor in a line that wraps, which the
// redraw after a change of window size depends on.
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/screen_layout.h"

TEST(ScreenLayout, NamesSortedDownTheColumns)
{
    const struct {
        std::vector<std::string> names;
        std::size_t width;
        const char* text;
    } cases[] = {
        {{}, 80, ""},
        {{"DUP"}, 80, "DUP\n"},
        // Each column as wide as the longest name and two blanks; sorted down, then across.
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 80, "DROP  DUP   OVER  ROT   SWAP\n"},
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 20, "DROP  OVER  SWAP\nDUP   ROT\n"},
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 12, "DROP  ROT\nDUP   SWAP\nOVER\n"},
        // One column free at the right: 3 names of 4 need 16 columns and a 17th.
        {{"AAAA", "BBBB", "CCCC"}, 17, "AAAA  BBBB  CCCC\n"},
        {{"AAAA", "BBBB", "CCCC"}, 16, "AAAA  CCCC\nBBBB\n"},
        // Narrower than the longest name: one column all the same.
        {{"SPACES", "CR"}, 3, "CR\nSPACES\n"},
        // Byte order, as the names are compared: signs, digits, upper case, lower case.
        {{"b", "B", "+", "a", "/MOD", "."}, 80, "+     .     /MOD  B     a     b\n"},
        // A terminal shows nothing for DEL: it is listed as ^?.
        {{"A\x7f", "B"}, 80, "A^?  B\n"},
        {{"A\x7f", "B", "C"}, 9, "A^?  C\nB\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lay_out_in_columns(c.names, c.width), c.text) << "width " << c.width << ", first " << (c.names.empty() ? "-" : c.names[0]);
}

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
