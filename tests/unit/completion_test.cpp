// Tab at the console (console/completion.h), the same for the line editor and the Windows
// console: the answer to a Tab, and the names listed down columns. Runs under Wine too.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/completion.h"

static const std::vector<std::string> names{"DUP", "DROP", "DO", "SWAP", "SQ", "SQUARE", ".", ".\""};

TEST(Completion, AnswersATab)
{
    const struct {
        std::string_view before_cursor;
        bool again;
        std::string_view added;
        std::vector<std::string> list;
        bool beep;
    } cases[] = {
        {"SW", false, "AP ", {}, false},              // one match: completed, then a blank
        {"1 2 SW", false, "AP ", {}, false},          // the name after the last blank
        {"1\tSW", false, "AP ", {}, false},           // a tab separates as a blank does
        {"DU", false, "P ", {}, false},
        {"SQ", false, "", {}, true},                  // SQ and SQUARE: nothing to add, beep
        {"SQ", true, "", {"SQ", "SQUARE"}, false},    // the second Tab lists them
        {"SQU", false, "ARE ", {}, false},
        {"D", false, "", {}, true},
        {"D", true, "", {"DO", "DROP", "DUP"}, false},
        {"", false, "", {".", ".\"", "DO", "DROP", "DUP", "SQ", "SQUARE", "SWAP"}, false},  // nothing typed: all
        {"dup", false, "", {}, true},                 // names are matched as written
        {"XY", false, "", {}, true},                  // no match
        {"XY", true, "", {}, true},
        {"12", false, "", {}, true},                  // a number is not completed
        {"DUP ", false, "", {".", ".\"", "DO", "DROP", "DUP", "SQ", "SQUARE", "SWAP"}, false},
        {".", false, "", {}, true},
        {".", true, "", {".", ".\""}, false},
        {"caf\xC3\xA9 SW", false, "AP ", {}, false},  // a high byte separates tokens too
    };
    for (const auto& c : cases) {
        TAB_ANSWER answer = answer_tab(c.before_cursor, names, c.again);
        std::sort(answer.list.begin(), answer.list.end());
        EXPECT_EQ(answer.added, c.added) << "before the cursor: " << c.before_cursor << ", again: " << c.again;
        EXPECT_EQ(answer.list, c.list) << "before the cursor: " << c.before_cursor << ", again: " << c.again;
        EXPECT_EQ(answer.beep, c.beep) << "before the cursor: " << c.before_cursor << ", again: " << c.again;
    }
}

TEST(Completion, NamesSortedDownTheColumns)
{
    const struct {
        std::vector<std::string> names;
        std::size_t width;
        std::string_view text;
    } cases[] = {
        {{}, 80, ""},
        {{"DUP"}, 80, "DUP\n"},
        // Each column as wide as the longest name and two blanks; sorted down, then across.
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 80, "DROP  DUP   OVER  ROT   SWAP\n"},
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 20, "DROP  OVER  SWAP\nDUP   ROT\n"},
        {{"SWAP", "DUP", "OVER", "DROP", "ROT"}, 12, "DROP  ROT\nDUP   SWAP\nOVER\n"},
        {{"SWAP", "DUP", "DROP", "DO", "SQ"}, 80, "DO    DROP  DUP   SQ    SWAP\n"},
        // One column free at the right: 3 names of 4 need 16 columns and a 17th.
        {{"AAAA", "BBBB", "CCCC"}, 17, "AAAA  BBBB  CCCC\n"},
        {{"AAAA", "BBBB", "CCCC"}, 16, "AAAA  CCCC\nBBBB\n"},
        // Two columns of 6 + 2 and a last one of 6, with one column left free: 15 is enough.
        {{"AAAAAA", "B", "C", "D"}, 15, "AAAAAA  C\nB       D\n"},
        {{"AAAAAA", "B", "C", "D"}, 14, "AAAAAA\nB\nC\nD\n"},
        // Narrower than the longest name: one column all the same.
        {{"SPACES", "CR"}, 3, "CR\nSPACES\n"},
        {{"AAAAAA", "B", "C", "D"}, 5, "AAAAAA\nB\nC\nD\n"},
        // Byte order, as the names are compared: signs, digits, upper case, lower case.
        {{"b", "B", "+", "a", "/MOD", "."}, 80, "+     .     /MOD  B     a     b\n"},
        // A terminal shows nothing for DEL: it is listed as ^?.
        {{"A\x7f", "B"}, 80, "A^?  B\n"},
        {{"A\x7f", "B", "C"}, 9, "A^?  C\nB\n"},
        // Widths in characters: "\u00E9t\u00E9" is three wide, not five.
        {{"\xC3\xA9t\xC3\xA9", "X", "Y"}, 12, "X    \xC3\xA9t\xC3\xA9\nY\n"},
        {{"\xC3\xA9t\xC3\xA9", "X", "Y"}, 8, "X\nY\n\xC3\xA9t\xC3\xA9\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lay_out_in_columns(c.names, c.width), c.text)
            << "width " << c.width << ", first " << (c.names.empty() ? "-" : c.names[0]);
}
