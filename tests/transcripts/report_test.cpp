// The error report on standard error, seen as a script or an editor sees it: the real
// binary with no terminal, its whole standard error compared. Standard output is the
// transcript tests' business; here it only has to end with the same message. Each row is
// a program and the exact report; the layout (the place, the excerpt with the token marked,
// a note per sub call and loop, innermost first, the data stack as the failing word found
// it) is the point of the table.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_forth.h"

// Concatenates text times times, in order; when times is zero or less the loop never runs and the
// result is an empty string. The tables use it for inputs and reports too long to type. For
// example, "0" + repeat(" DUP", 100) is 401 characters and the k-th DUP starts at column 4k − 1.
// The hundredth DUP finds 100 values already on the stack (the 0 and 99 copies), so it fails at
// column 399, as DataStackOverflow expects.
static std::string repeat(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// One row of SaysWhereAndHowItGotThere. The members are std::string rather than string_view
// because several rows are built during static initialization from repeat and std::string(n, c)
// temporaries, and those need storage of their own.
struct REPORT_CASE {
    // Row name, streamed into every EXPECT message so that a failing row can be told apart inside
    // the single test.
    std::string what;
    std::string input;
    // Exact expected standard error, compared whole. Its first line must hold " error: " and then
    // the message, because the test cuts the message out of that line to check standard output.
    std::string report;
};

// Worked from the rows: the column after <stdin>:line: counts bytes, while the caret line counts
// display columns. In WideCharactersTakeTwoColumns the / is byte 17 but sits under display column
// 15: 3 columns for the ." and its blank, 4 for the two wide characters at two columns each, then
// 8 more. In the cut rows the excerpt between the dots spans 94 columns, for example 45 copies of
// "2 " plus NOPE, or 94 of the 130 A's.
static const REPORT_CASE report_cases[] = {
    {"TheLoopExample", ": SQ DUP * ;\n.\" squares \"\n5 0 DO I SQ + LOOP\n",
         "<stdin>:3:13: error: Stack underflow\n"
         "    3 | 5 0 DO I SQ + LOOP\n"
         "      |             ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:3:5: note: in a loop, index 0 (start 0, limit 5), begun here\n"
         "    3 | 5 0 DO I SQ + LOOP\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 0\n"},
    {"UnderflowNamesTheFailingPlus", "1 2 3 + + + +\n",
         "<stdin>:1:11: error: Stack underflow\n"
         "    1 | 1 2 3 + + + +\n"
         "      |           ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "note: data stack (bottom to top): 6\n"},
    {"StackAsTheWordFoundIt", "1 +\n",
         "<stdin>:1:3: error: Stack underflow\n"
         "    1 | 1 +\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "note: data stack (bottom to top): 1\n"},
    {"EmptyLinesCount", "\n\n1 +\n",
         "<stdin>:3:3: error: Stack underflow\n"
         "    3 | 1 +\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "note: data stack (bottom to top): 1\n"},
    {"SubsAndNestedLoopsInnermostFirst", ": SQ DUP + + ;\n: CUBE SQ ;\n5 0 DO 3 1 DO CUBE LOOP LOOP\n",
         "<stdin>:1:6: error: Stack underflow\n"
         "    1 | : SQ DUP + + ;\n"
         "      |      ^~~\n"
         "note: 'DUP' takes 1 value, and the data stack held none\n"
         "<stdin>:2:8: note: in sub SQ, called here\n"
         "    2 | : CUBE SQ ;\n"
         "      |        ^~\n"
         "<stdin>:3:15: note: in sub CUBE, called here\n"
         "    3 | 5 0 DO 3 1 DO CUBE LOOP LOOP\n"
         "      |               ^~~~\n"
         "<stdin>:3:12: note: in a loop, index 1 (start 1, limit 3), begun here\n"
         "    3 | 5 0 DO 3 1 DO CUBE LOOP LOOP\n"
         "      |            ^~\n"
         "<stdin>:3:5: note: in a loop, index 0 (start 0, limit 5), begun here\n"
         "    3 | 5 0 DO 3 1 DO CUBE LOOP LOOP\n"
         "      |     ^~\n"
         "note: the data stack is empty\n"},
    {"LoopsBegunOnEarlierLines", "4 0 DO\n3 0 DO\nI J\nLOOP LOOP\n",
         "<stdin>:3:3: error: Word <J> not found in dictionary\n"
         "    3 | I J\n"
         "      |   ^\n"
         "<stdin>:2:5: note: in a loop, index 0 (start 0, limit 3), begun here\n"
         "    2 | 3 0 DO\n"
         "      |     ^~\n"
         "<stdin>:1:5: note: in a loop, index 0 (start 0, limit 4), begun here\n"
         "    1 | 4 0 DO\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 0\n"
         "help: there is no J here; I gives only the innermost loop's index: keep the outer index on the stack\n"},
    {"TokenGluedFromTwoLines", ": SQ DUP * ;\n10 0 DO I SQ\nLOOP\n",
         "<stdin>:2:11: error: Word <SQLOOP> not found in dictionary\n"
         "    2 | 10 0 DO I SQ\n"
         "      |           ^~\n"
         "<stdin>:3:1: note: the token runs on into line 3: lines are stored back to back, so a loop that jumps back reads the end of line 2 and the start of line 3 as one token; a blank at the end of line 2 or at the start of line 3 keeps them apart\n"
         "    3 | LOOP\n"
         "      | ^~~~\n"
         "<stdin>:2:6: note: in a loop, index 1 (start 0, limit 10), begun here\n"
         "    2 | 10 0 DO I SQ\n"
         "      |      ^~\n"
         "note: data stack (bottom to top): 0 1\n"},
    {"GluedNumberOnTheStack", "3 0 DO 1\n2 + . LOOP\n",
         "<stdin>:2:3: error: Stack underflow\n"
         "    2 | 2 + . LOOP\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:1:5: note: in a loop, index 1 (start 0, limit 3), begun here\n"
         "    1 | 3 0 DO 1\n"
         "      |     ^~\n"
         "<stdin>:1:8: note: 12 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 1 and the start of line 2 as one token; a blank at the end of line 1 or at the start of line 2 keeps them apart\n"
         "    1 | 3 0 DO 1\n"
         "      |        ^\n"
         "    2 | 2 + . LOOP\n"
         "      | ^\n"
         "note: data stack (bottom to top): 12\n"},
    {"GluedNumberBeforeTheCallThatFailed", ": ADD + ;\n3 0 DO 1\n2 ADD . LOOP\n",
         "<stdin>:1:7: error: Stack underflow\n"
         "    1 | : ADD + ;\n"
         "      |       ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:3:3: note: in sub ADD, called here\n"
         "    3 | 2 ADD . LOOP\n"
         "      |   ^~~\n"
         "<stdin>:2:5: note: in a loop, index 1 (start 0, limit 3), begun here\n"
         "    2 | 3 0 DO 1\n"
         "      |     ^~\n"
         "<stdin>:2:8: note: 12 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 2 and the start of line 3 as one token; a blank at the end of line 2 or at the start of line 3 keeps them apart\n"
         "    2 | 3 0 DO 1\n"
         "      |        ^\n"
         "    3 | 2 ADD . LOOP\n"
         "      | ^\n"
         "note: data stack (bottom to top): 12\n"},
    {"GluedNumberAcrossThreeLines", "3 0 DO 1\n2\n\n3 + . LOOP\n",
         "<stdin>:4:3: error: Stack underflow\n"
         "    4 | 3 + . LOOP\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:1:5: note: in a loop, index 2 (start 0, limit 3), begun here\n"
         "    1 | 3 0 DO 1\n"
         "      |     ^~\n"
         "<stdin>:1:8: note: 123 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 1 through the start of line 4 as one token; blanks at the ends of these lines keep them apart\n"
         "    1 | 3 0 DO 1\n"
         "      |        ^\n"
         "    2 | 2\n"
         "      | ^\n"
         "    4 | 3 + . LOOP\n"
         "      | ^\n"
         "note: data stack (bottom to top): 123\n"},
    {"GluedTokensBeyondThreeAreCounted", "3 0 DO 1\n2 3\n4 5\n6 7\n8 1 I - 1 SWAP / LOOP\n",
         "<stdin>:5:16: error: Division by zero\n"
         "    5 | 8 1 I - 1 SWAP / LOOP\n"
         "      |                ^\n"
         "<stdin>:1:5: note: in a loop, index 1 (start 0, limit 3), begun here\n"
         "    1 | 3 0 DO 1\n"
         "      |     ^~\n"
         "<stdin>:1:8: note: 12 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 1 and the start of line 2 as one token; a blank at the end of line 1 or at the start of line 2 keeps them apart\n"
         "    1 | 3 0 DO 1\n"
         "      |        ^\n"
         "    2 | 2 3\n"
         "      | ^\n"
         "<stdin>:2:3: note: 34 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 2 and the start of line 3 as one token; a blank at the end of line 2 or at the start of line 3 keeps them apart\n"
         "    2 | 2 3\n"
         "      |   ^\n"
         "    3 | 4 5\n"
         "      | ^\n"
         "<stdin>:3:3: note: 56 was read as one number: lines are stored back to back, so a loop that jumps back reads the end of line 3 and the start of line 4 as one token; a blank at the end of line 3 or at the start of line 4 keeps them apart\n"
         "    3 | 4 5\n"
         "      |   ^\n"
         "    4 | 6 7\n"
         "      | ^\n"
         "note: ... 1 more token read across the ends of lines ...\n"
         "note: data stack (bottom to top): 1 2 3 4 5 6 7 8 1 12 34 56 78 1 0\n"},
    {"NoGlueNoteInTheFirstPass", "3 0 DO 1\n2 + NOPE\n",
         "<stdin>:2:5: error: Word <NOPE> not found in dictionary\n"
         "    2 | 2 + NOPE\n"
         "      |     ^~~~\n"
         "<stdin>:1:5: note: in a loop, index 0 (start 0, limit 3), begun here\n"
         "    1 | 3 0 DO 1\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 3\n"},
    {"NoGlueNoteAfterABlank", "3 0 DO 1 \n2 + . 1 I - 1 SWAP / LOOP\n",
         "<stdin>:2:20: error: Division by zero\n"
         "    2 | 2 + . 1 I - 1 SWAP / LOOP\n"
         "      |                    ^\n"
         "<stdin>:1:5: note: in a loop, index 1 (start 0, limit 3), begun here\n"
         "    1 | 3 0 DO 1 \n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 1 1 0\n"},
    // ALOOP swallowed the LOOP, so the pass ran on past the end of line 4 into line 5, which
    // was read apart: nothing says which line the loop jumped back from, so no note.
    {"NoGlueNoteWhereAGluedTokenSwallowedTheLoop", ": A ;\n: ALOOP ;\n3 0 DO 7 A\nLOOP\n1 2 NOPE\n",
         "<stdin>:5:5: error: Word <NOPE> not found in dictionary\n"
         "    5 | 1 2 NOPE\n"
         "      |     ^~~~\n"
         "<stdin>:3:5: note: in a loop, index 1 (start 0, limit 3), begun here\n"
         "    3 | 3 0 DO 7 A\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 7 7 1 2\n"},
    {"WordNotFound", "1 2 NOPE 3\n",
         "<stdin>:1:5: error: Word <NOPE> not found in dictionary\n"
         "    1 | 1 2 NOPE 3\n"
         "      |     ^~~~\n"
         "note: data stack (bottom to top): 1 2\n"},
    {"LiteralIsMarkedWhole", "7 12.3x\n",
         "<stdin>:1:3: error: Wrong float number format\n"
         "    1 | 7 12.3x\n"
         "      |   ^~~~~\n"
         "note: data stack (bottom to top): 7\n"},
    {"RadixBase", "99r1\n",
         "<stdin>:1:1: error: False radix-base\n"
         "    1 | 99r1\n"
         "      | ^~~~\n"
         "note: the data stack is empty\n"},
    {"ColonNamesItself", "1 : 1X ;\n",
         "<stdin>:1:3: error: Wrong sub-name, cannot be a number\n"
         "    1 | 1 : 1X ;\n"
         "      |   ^\n"
         "note: data stack (bottom to top): 1\n"},
    {"ColonWithoutSemicolon", ": X 1 2\n",
         "<stdin>:1:1: error: Error in 'dp', sub must end with ;\n"
         "    1 | : X 1 2\n"
         "      | ^\n"
         "<stdin>:1:3: note: the definition of X has no ';': a definition must end with ';' on the same line as its ':'\n"
         "    1 | : X 1 2\n"
         "      |   ^\n"
         "note: the data stack is empty\n"},
    {"DotQuoteWithoutClosingQuote", "1 .\" abc\n",
         "<stdin>:1:3: error: Error in '.\"', text must end with \"\n"
         "    1 | 1 .\" abc\n"
         "      |   ^~\n"
         "note: data stack (bottom to top): 1\n"},
    {"SemicolonWithLoopOpen", "5 0 DO 1 ;\n",
         "<stdin>:1:10: error: Error in ';', loop still open\n"
         "    1 | 5 0 DO 1 ;\n"
         "      |          ^\n"
         "<stdin>:1:5: note: in a loop, index 0 (start 0, limit 5), begun here\n"
         "    1 | 5 0 DO 1 ;\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 1\n"},
    {"LoopInsideASubWithoutLoop", ": X LOOP ;\n X\n",
         "<stdin>:1:5: error: Error in 'LOOP', no open loop\n"
         "    1 | : X LOOP ;\n"
         "      |     ^~~~\n"
         "<stdin>:2:2: note: in sub X, called here\n"
         "    2 |  X\n"
         "      |  ^\n"
         "note: the data stack is empty\n"
         "help: a loop must be closed in the text that opened it: put DO and its LOOP in the same sub, or both outside any sub\n"},
    {"PlusLoopUnderflowKeepsItsLoop", ": Y 2 0 DO +LOOP ;\n1 Y\n",
         "<stdin>:1:12: error: Stack underflow\n"
         "    1 | : Y 2 0 DO +LOOP ;\n"
         "      |            ^~~~~\n"
         "note: '+LOOP' takes 1 value, and the data stack held none\n"
         "<stdin>:1:9: note: in a loop, index 1 (start 0, limit 2), begun here\n"
         "    1 | : Y 2 0 DO +LOOP ;\n"
         "      |         ^~\n"
         "<stdin>:2:3: note: in sub Y, called here\n"
         "    2 | 1 Y\n"
         "      |   ^\n"
         "note: the data stack is empty\n"},
    {"IInsideASubCalledFromALoop", ": X I ;\n3 0 DO X LOOP\n",
         "<stdin>:1:5: error: Error in 'I', no open loop\n"
         "    1 | : X I ;\n"
         "      |     ^\n"
         "<stdin>:2:8: note: in sub X, called here\n"
         "    2 | 3 0 DO X LOOP\n"
         "      |        ^\n"
         "<stdin>:2:5: note: in a loop, index 0 (start 0, limit 3), begun here\n"
         "    2 | 3 0 DO X LOOP\n"
         "      |     ^~\n"
         "note: the data stack is empty\n"
         "help: the loop belongs to the caller, and a sub's body cannot see it; pass the index on the stack\n"},
    {"DivisionByZeroShowsBothOperands", "1 0 /\n",
         "<stdin>:1:5: error: Division by zero\n"
         "    1 | 1 0 /\n"
         "      |     ^\n"
         "note: data stack (bottom to top): 1 0\n"},
    {"ModByZero", "1 2 MOD 0 MOD\n",
         "<stdin>:1:11: error: Division by zero\n"
         "    1 | 1 2 MOD 0 MOD\n"
         "      |           ^~~\n"
         "note: data stack (bottom to top): 1 0\n"},
    {"TabsLineUp", "1\t2 +\tFOO\n",
         "<stdin>:1:7: error: Word <FOO> not found in dictionary\n"
         "    1 | 1\t2 +\tFOO\n"
         "      |  \t   \t^~~\n"
         "note: data stack (bottom to top): 3\n"},
    {"Utf8TakesOneColumn", ".\" caf\xc3""\xa9"" \" X\n",
         "<stdin>:1:12: error: Word <X> not found in dictionary\n"
         "    1 | .\" caf\xc3""\xa9"" \" X\n"
         "      |           ^\n"
         "note: the data stack is empty\n"},
    {"ControlCharactersShowAsBlanks", "5 0 DO I .\r\nLOOP\r\n\x1b""[31m +\n",
         "<stdin>:3:2: error: Word <[31m> not found in dictionary\n"
         "    3 |  [31m +\n"
         "      |  ^~~~\n"
         "note: the data stack is empty\n"},
    {"SubThatNeverReturned", ": X : Y ;\nX\n1 +\n",
         "<stdin>:3:3: error: Stack underflow\n"
         "    3 | 1 +\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:2:1: note: in sub X, called here, which never returned: a ':' in its body read the ';' that would have ended it\n"
         "    2 | X\n"
         "      | ^\n"
         "note: data stack (bottom to top): 1\n"},
    {"StaleCallAfterALoopJumpedBack", ": W ;\n2 0 DO W \n: W : Q 1 ; LOOP\n+\n",
         "<stdin>:4:1: error: Stack underflow\n"
         "    4 | +\n"
         "      | ^\n"
         "note: '+' takes 2 values, and the data stack held none\n"
         "<stdin>:2:8: note: in sub W, called here, which never returned: a ':' in its body read the ';' that would have ended it\n"
         "    2 | 2 0 DO W \n"
         "      |        ^\n"
         "<stdin>:2:5: note: in a loop, index 1 (start 0, limit 2), begun here\n"
         "    2 | 2 0 DO W \n"
         "      |     ^~\n"
         "note: the data stack is empty\n"},
    {"StaleCallOfAGluedToken", ": X ;\n: Y ;\n: XY : Z ;\n2 0 DO 1 X\nY LOOP\n+ +\n",
         "<stdin>:6:3: error: Stack underflow\n"
         "    6 | + +\n"
         "      |   ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:4:10: note: in sub XY, called here, which never returned: a ':' in its body read the ';' that would have ended it\n"
         "    4 | 2 0 DO 1 X\n"
         "      |          ^\n"
         "<stdin>:4:5: note: in a loop, index 1 (start 0, limit 2), begun here\n"
         "    4 | 2 0 DO 1 X\n"
         "      |     ^~\n"
         "<stdin>:4:10: note: XY was read as one name: lines are stored back to back, so a loop that jumps back reads the end of line 4 and the start of line 5 as one token; a blank at the end of line 4 or at the start of line 5 keeps them apart\n"
         "    4 | 2 0 DO 1 X\n"
         "      |          ^\n"
         "    5 | Y LOOP\n"
         "      | ^\n"
         "note: data stack (bottom to top): 2\n"},
    {"GluedCallNamedWhole", ": X ;\n: Y ;\n: XY 0 / ;\n2 0 DO 1 X\nY LOOP\n",
         "<stdin>:3:8: error: Division by zero\n"
         "    3 | : XY 0 / ;\n"
         "      |        ^\n"
         "<stdin>:4:10: note: in sub XY, called here\n"
         "    4 | 2 0 DO 1 X\n"
         "      |          ^\n"
         "<stdin>:4:5: note: in a loop, index 1 (start 0, limit 2), begun here\n"
         "    4 | 2 0 DO 1 X\n"
         "      |     ^~\n"
         "<stdin>:4:10: note: XY was read as one name: lines are stored back to back, so a loop that jumps back reads the end of line 4 and the start of line 5 as one token; a blank at the end of line 4 or at the start of line 5 keeps them apart\n"
         "    4 | 2 0 DO 1 X\n"
         "      |          ^\n"
         "    5 | Y LOOP\n"
         "      | ^\n"
         "note: data stack (bottom to top): 1 1 0\n"},
    {"StaleCallInsideANestedSub", ": IN : Q ;\n: OUT 1 IN ;\nOUT\n+ +\n",
         "<stdin>:4:1: error: Stack underflow\n"
         "    4 | + +\n"
         "      | ^\n"
         "note: '+' takes 2 values, and the data stack held 1\n"
         "<stdin>:2:9: note: in sub IN, called here, which never returned: a ':' in its body read the ';' that would have ended it\n"
         "    2 | : OUT 1 IN ;\n"
         "      |         ^~\n"
         "<stdin>:3:1: note: in sub OUT, called here\n"
         "    3 | OUT\n"
         "      | ^~~\n"
         "note: data stack (bottom to top): 1\n"},
    {"RecursiveCallsFromTwoPlacesFoldApart", ": R DUP 0 = 0 MAX 1 R ;\n: S 5 R ;\n3 S\n",
         "<stdin>:1:5: error: Stack overflow\n"
         "    1 | : R DUP 0 = 0 MAX 1 R ;\n"
         "      |     ^~~\n"
         "note: the data stack is full: it holds 100 values\n"
         "<stdin>:1:21: note: in sub R, called here; the same call 49 times in all\n"
         "    1 | : R DUP 0 = 0 MAX 1 R ;\n"
         "      |                     ^\n"
         "<stdin>:2:7: note: in sub R, called here\n"
         "    2 | : S 5 R ;\n"
         "      |       ^\n"
         "<stdin>:3:3: note: in sub S, called here\n"
         "    3 | 3 S\n"
         "      |   ^\n"
         "note: data stack (bottom to top): 3 5" + repeat(" 0 1", 49) + "\n"},
    {"HintCaseOfABuiltIn", "3 dup\n",
         "<stdin>:1:3: error: Word <dup> not found in dictionary\n"
         "    1 | 3 dup\n"
         "      |   ^~~\n"
         "note: data stack (bottom to top): 3\n"
         "help: names are case-sensitive; the word is DUP\n"},
    {"HintLoopClosedWhereItWasOpened", ": X LOOP ;\n3 0 DO X LOOP\n",
         "<stdin>:1:5: error: Error in 'LOOP', no open loop\n"
         "    1 | : X LOOP ;\n"
         "      |     ^~~~\n"
         "<stdin>:2:8: note: in sub X, called here\n"
         "    2 | 3 0 DO X LOOP\n"
         "      |        ^\n"
         "<stdin>:2:5: note: in a loop, index 0 (start 0, limit 3), begun here\n"
         "    2 | 3 0 DO X LOOP\n"
         "      |     ^~\n"
         "note: the data stack is empty\n"
         "help: a loop must be closed in the text that opened it: put DO and its LOOP in the same sub, or both outside any sub\n"},
    {"HintPlusLoopClosedWhereItWasOpened", ": X 1 +LOOP ;\n3 0 DO X\n",
         "<stdin>:1:7: error: Error in '+LOOP', no open loop\n"
         "    1 | : X 1 +LOOP ;\n"
         "      |       ^~~~~\n"
         "<stdin>:2:8: note: in sub X, called here\n"
         "    2 | 3 0 DO X\n"
         "      |        ^\n"
         "<stdin>:2:5: note: in a loop, index 0 (start 0, limit 3), begun here\n"
         "    2 | 3 0 DO X\n"
         "      |     ^~\n"
         "note: data stack (bottom to top): 1\n"
         "help: a loop must be closed in the text that opened it: put DO and its +LOOP in the same sub, or both outside any sub\n"},
    {"DataStackOverflow", "0" + repeat(" DUP", 100) + "\n",
         "<stdin>:1:399: error: Stack overflow\n"
         "    1 | ...UP" + repeat(" DUP", 23) + "\n"
         "      |    " + std::string(91, ' ') + "^~~\n"
         "note: the data stack is full: it holds 100 values\n"
         "note: data stack (bottom to top): " + repeat("0 ", 99) + "0\n"},
    {"SemicolonWithNoSubRunning", "1 ;\n",
         "<stdin>:1:3: error: Stack underflow\n"
         "    1 | 1 ;\n"
         "      |   ^\n"
         "note: the call stack is empty: ';' ends the body of a sub, and no sub is running\n"
         "note: data stack (bottom to top): 1\n"},
    {"IWithNoLoopOpen", "I\n",
         "<stdin>:1:1: error: Stack underflow\n"
         "    1 | I\n"
         "      | ^\n"
         "note: the call stack is empty: 'I' belongs inside a loop, and no loop is open\n"
         "note: the data stack is empty\n"},
    {"RotUnderflowCountsValues", "1 2 ROT\n",
         "<stdin>:1:5: error: Stack underflow\n"
         "    1 | 1 2 ROT\n"
         "      |     ^~~\n"
         "note: 'ROT' takes 3 values, and the data stack held 2\n"
         "note: data stack (bottom to top): 1 2\n"},
    {"ColonAloneNamesNoSub", "1 :\n",
         "<stdin>:1:3: error: Error in 'dp', sub must end with ;\n"
         "    1 | 1 :\n"
         "      |   ^\n"
         "note: ':' needs a name, then the body and a ';', all on the same line\n"
         "note: data stack (bottom to top): 1\n"},
    {"UnclosedDefinitionNamesTheSub", ": SQUARE DUP *\n",
         "<stdin>:1:1: error: Error in 'dp', sub must end with ;\n"
         "    1 | : SQUARE DUP *\n"
         "      | ^\n"
         "<stdin>:1:3: note: the definition of SQUARE has no ';': a definition must end with ';' on the same line as its ':'\n"
         "    1 | : SQUARE DUP *\n"
         "      |   ^~~~~~\n"
         "note: the data stack is empty\n"},
    {"WideCharactersTakeTwoColumns", ".\" \xe6""\x97""\xa5""\xe6""\x9c""\xac"" \" 1 0 /\n",
         "<stdin>:1:17: error: Division by zero\n"
         "    1 | .\" \xe6""\x97""\xa5""\xe6""\x9c""\xac"" \" 1 0 /\n"
         "      |               ^\n"
         "note: data stack (bottom to top): 1 0\n"},
    {"CombiningMarkTakesNone", ".\" e\xcc""\x81"" \" X\n",
         "<stdin>:1:10: error: Word <X> not found in dictionary\n"
         "    1 | .\" e\xcc""\x81"" \" X\n"
         "      |        ^\n"
         "note: the data stack is empty\n"},
    {"LongLineCutAroundTheToken", repeat("1 ", 53) + "NOPE" + repeat(" 2", 60) + "\n",
         "<stdin>:1:107: error: Word <NOPE> not found in dictionary\n"
         "    1 | ..." + repeat("1 ", 15) + "NOPE" + repeat(" 2", 30) + "...\n"
         "      |    " + std::string(30, ' ') + "^~~~\n"
         "note: data stack (bottom to top): " + repeat("1 ", 52) + "1\n"},
    {"LongLineCutOnTheLeftOnly", repeat("2 ", 60) + "NOPE\n",
         "<stdin>:1:121: error: Word <NOPE> not found in dictionary\n"
         "    1 | ..." + repeat("2 ", 45) + "NOPE\n"
         "      |    " + std::string(90, ' ') + "^~~~\n"
         "note: data stack (bottom to top): " + repeat("2 ", 59) + "2\n"},
    {"LongLineCutOnTheRightOnly", "NOPE" + repeat(" 2", 60) + "\n",
         "<stdin>:1:1: error: Word <NOPE> not found in dictionary\n"
         "    1 | NOPE" + repeat(" 2", 45) + "...\n"
         "      | ^~~~\n"
         "note: the data stack is empty\n"},
    {"InvalidByteTakesOneColumn", ".\" \xff"" \" X\n",
         "<stdin>:1:8: error: Word <X> not found in dictionary\n"
         "    1 | .\" \xff"" \" X\n"
         "      |        ^\n"
         "note: the data stack is empty\n"},
    {"TabsInACutLineStillLineUp", repeat("1\t", 13) + "1 NOPE" + repeat(" 2", 33) + "\n",
         "<stdin>:1:29: error: Word <NOPE> not found in dictionary\n"
         "    1 | ...1\t1\t1\t1 NOPE" + repeat(" 2", 30) + " ...\n"
         "      |     \t \t \t  ^~~~\n"
         "note: data stack (bottom to top): " + repeat("1 ", 13) + "1\n"},
    {"WideCharactersCutByColumns", ".\" " + repeat("\xe6\x97\xa5", 60) + " \" X\n",
         "<stdin>:1:187: error: Word <X> not found in dictionary\n"
         "    1 | ..." + repeat("\xe6\x97\xa5", 45) + " \" X\n"
         "      |    " + std::string(93, ' ') + "^\n"
         "note: the data stack is empty\n"},
    {"TokenWiderThanTheExcerpt", "1 " + std::string(130, 'A') + "\n",
         "<stdin>:1:3: error: Word <" + std::string(130, 'A') + "> not found in dictionary\n"
         "    1 | ..." + std::string(94, 'A') + "...\n"
         "      |    ^" + std::string(93, '~') + "\n"
         "note: data stack (bottom to top): 1\n"},
    {"SourceBufferFull", ": SQ DUP * ;\n3 SQ\n" + repeat("1 ", 600) + "\n",
         "<stdin>:3:1: error: Source buffer full\n"
         "    3 | 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ...\n"
         "      | ^\n"
         "note: this line has 1200 characters, and 1007 of the 1023 a run may hold were left: every line of a run is kept, since subs and loops point into it\n"
         "note: data stack (bottom to top): 9\n"},
};

// A single test walks the whole table. EXPECT rather than ASSERT lets the remaining rows run after
// one fails, and c.what names the row in each message.
TEST(ErrorReport, SaysWhereAndHowItGotThere)
{
    for (const REPORT_CASE& c : report_cases) {
        const RUN_RESULT run = run_forth(c.input);
        // Every row ends its run in an error, and such a run must exit with status 1, unlike the 0
        // that NoneWithoutAnError expects.
        EXPECT_EQ(run.status, 1) << c.what;
        // Standard error is compared byte for byte, so one blank more in an excerpt fails the row.
        // RecursiveCallsFromTwoPlacesFoldApart shows how exact this is. S leaves 3 5 and the first
        // R adds 0 1. Each self-call of R adds another 0 1, so after 48 self-calls the stack holds
        // 100 values and the DUP of the 49th overflows. Hence the 49 folded calls and the 49
        // copies of " 0 1".
        EXPECT_EQ(run.err, c.report) << c.what;
        // Cuts the message out of the report's first line. It starts 8 characters after " error: "
        // (the length of that marker) and ends at the first newline. For "<stdin>:1:3: error:
        // Stack underflow\n" that gives "Stack underflow", so standard output must end with
        // "ERROR: Stack underflow\n".
        const std::string message = c.report.substr(c.report.find(" error: ") + 8, c.report.find('\n') - c.report.find(" error: ") - 8);
        // Only the tail of standard output is checked, because what a row printed before failing
        // (a loop's indexes, a text) differs from row to row. The whole output is streamed on
        // failure.
        EXPECT_TRUE(run.out.ends_with("ERROR: " + message + "\n")) << c.what << "\n" << run.out;
    }
}

// The help: lines alone: each slip they are meant for, and the near-slips that must get
// none (a hint that is wrong costs more than no hint).
struct HINT_CASE {
    // Row name, streamed into each failure message.
    std::string what;
    // Program text; even the rows that expect no hint must end in an error, because the test
    // checks status 1 for each.
    std::string input;
    // The text of each help: line after its prefix, in the order printed. An empty list asserts
    // that no help: line appears at all, which is what the near-slip rows rely on.
    std::vector<std::string> hints;
};

// Hint tails shared by several rows so that each row checks the same wording. They are defined
// above hint_cases because static objects in one file are initialized in order of definition, and
// the table copies them as it is built.
static const std::string loop_in_a_sub =
    "a loop must be closed in the text that opened it: put DO and its LOOP in the same sub, or both outside any sub";
// Appended after "there is no IF here; " and likewise for ELSE and THEN, so one sentence serves
// all three rows.
static const std::string flags = "choose with flags and arithmetic instead, as the lesson on choosing shows";
// Tail for the BEGIN, UNTIL, WHILE and REPEAT rows.
static const std::string counted = "the only loops are counted ones, DO ... LOOP and DO ... +LOOP";
// Tail for the VARIABLE, CONSTANT, @ and ! rows.
static const std::string no_variables = "there are no variables: keep values on the stack";
// Every comment form in the table, from ( ... ) and (* *) to \, // and #, expects this same line.
static const std::string no_comments = "this language has no comments";
// For ( ) used as grouping, whether glued to a number, spaced out or inside one token. It is kept
// apart from no_comments, which serves the ( ) rows whose contents read as a comment.
static const std::string no_grouping =
    "there is no grouping with ( ): the stack does it, so write the values first and then the word, as in 3 4 + for 3 + 4";

// Rows pair a slip with its hint and a near-slip with none. -5, -2.5 and -2r101 get the MINUS
// hint, but -1e5, -5x and the radix forms with a bad digit or base get nothing. D0 gets "did you
// mean DO?", while DU gets nothing. A redefined DUP still points at the word DUP, and a sub
// spelled in another case is named as a sub.
static const HINT_CASE hint_cases[] = {
    {"MinusInteger", "5 -5 +\n", {"a number cannot start with '-'; write 5 MINUS"}},
    {"MinusFraction", "1 -2.5\n", {"a number cannot start with '-'; write 2.5 MINUS"}},
    {"MinusRadix", "5 -2r101\n", {"a number cannot start with '-'; write 2r101 MINUS"}},
    {"MinusExponentIsNoNumberEither", "2 -1e5 *\n", {}},
    {"MinusLetterIsNoNumberEither", "-5x\n", {}},
    {"MinusRadixDigitTooBig", "-2r102\n", {}},
    {"MinusRadixBaseTooBig", "-27r1\n", {}},
    {"LoopInASubCalledFromALoop", ": NEXT LOOP ;\n3 0 DO I . NEXT\n", {loop_in_a_sub}},
    {"LoopInASubWithNoLoopOpen", ": X LOOP ;\nX\n", {loop_in_a_sub}},
    {"PlusLoopInASub", ": STEP 2 +LOOP ;\n9 0 DO I . STEP\n",
     {"a loop must be closed in the text that opened it: put DO and its +LOOP in the same sub, or both outside any sub"}},
    {"IInASubCalledFromALoop", ": X I ;\n3 0 DO X LOOP\n",
     {"the loop belongs to the caller, and a sub's body cannot see it; pass the index on the stack"}},
    {"IInASubWithNoLoopOpen", ": X I ;\nX\n", {}},
    {"CaseOfABuiltIn", "3 dup\n", {"names are case-sensitive; the word is DUP"}},
    {"CaseOfASub", ": sq DUP * ;\n3 SQ\n", {"names are case-sensitive; the sub is sq"}},
    {"CaseNamesTheBuiltInBeforeASub", ": Dup DUP DUP ;\n2 dup\n", {"names are case-sensitive; the word is DUP, and Dup is a sub"}},
    {"CaseOfARedefinedBuiltIn", ": DUP DUP DUP ;\n2 dup\n", {"names are case-sensitive; the word is DUP"}},
    {"DotQuoteGluedToItsText", ".\"Hello\" CR\n", {".\" needs a blank after it"}},
    {"ClosingQuoteGluedToTheText", ".\" hello\"\n", {"the closing \" must stand alone, with a blank before it; here it is part of hello\""}},
    {"QuoteInsideTheText", "1 .\" say \"hi\" now\n", {"the closing \" must stand alone, with a blank before it; here it is part of \"hi\""}},
    {"NoClosingQuoteAtAll", ".\" hello\n", {}},
    {"GroupingGluedToANumber", "(3 + 4)\n", {no_grouping}},
    {"GroupingWithBlanks", "2 ( 3 + 4 ) *\n", {no_grouping}},
    {"GroupingInOneToken", "(2*3)\n", {no_grouping}},
    {"StackCommentOfAnotherForth", ": SQ ( n -- n*n ) DUP * ;\n3 SQ\n", {no_comments}},
    {"CommentOfWords", "3 4 ( w h ) *\n", {no_comments}},
    {"CommentWithANumber", "( see lesson 3 )\n", {no_comments}},
    {"PascalComment", "(* note *)\n", {no_comments}},
    {"BackslashComment", "1 \\ note\n", {no_comments}},
    {"SlashSlashComment", "// two\n", {no_comments}},
    {"HashComment", "# two\n", {no_comments}},
    {"NearMissOfTwoLetters", "5 0 D0\n", {"did you mean DO?"}},
    {"TwoLettersNearTwoWords", "1 DU\n", {}},
    {"NearMiss", "1 DUPP\n", {"did you mean DUP?"}},
    {"SwappedLetters", "1 2 SWPA\n", {"did you mean SWAP?"}},
    {"StrangeName", "1 2 NOPE 3\n", {}},
    {"Negate", "5 NEGATE\n", {"there is no NEGATE here; MINUS changes the sign"}},
    {"DotS", "1 2 .S\n", {"there is no .S here; Ctrl-T lists the stack at the console, and the page shows it in its state panel"}},
    {"Nip", "1 2 NIP\n", {"there is no NIP here; write SWAP DROP"}},
    {"NipInLowerCase", "1 2 nip\n", {"there is no NIP here; write SWAP DROP"}},
    {"Tuck", "1 2 TUCK\n", {"there is no TUCK here; write SWAP OVER"}},
    {"TwoDupIsReadAsANumber", "1 2 2DUP\n", {"there is no 2DUP here; write OVER OVER"}},
    {"TwoDrop", "1 2 2DROP\n", {"there is no 2DROP here; write DROP DROP"}},
    {"OtherNumberSlipsGetNone", "1 2 2SWAP\n", {}},
    {"J", "3 0 DO 2 0 DO J LOOP LOOP\n",
     {"there is no J here; I gives only the innermost loop's index: keep the outer index on the stack"}},
    {"If", "1 IF\n", {"there is no IF here; " + flags}},
    {"Else", "ELSE\n", {"there is no ELSE here; " + flags}},
    {"Then", "THEN\n", {"there is no THEN here; " + flags}},
    {"Begin", "BEGIN\n", {"there is no BEGIN here; " + counted}},
    {"Until", "UNTIL\n", {"there is no UNTIL here; " + counted}},
    {"While", "WHILE\n", {"there is no WHILE here; " + counted}},
    {"Repeat", "REPEAT\n", {"there is no REPEAT here; " + counted}},
    {"Variable", "VARIABLE X\n", {"there is no VARIABLE here; " + no_variables}},
    {"Constant", "10 CONSTANT TEN\n", {"there is no CONSTANT here; " + no_variables}},
    {"Fetch", "1 @\n", {"there is no @ here; " + no_variables}},
    {"Store", "1 2 !\n", {"there is no ! here; " + no_variables}},
    {"OtherForthWordAsASubInAnotherCase", ": nip SWAP DROP ;\n1 2 NIP\n", {"names are case-sensitive; the sub is nip"}},
    {"NoHintForAGluedToken", ": SQ DUP * ;\n3 0 DO I SQ\nLOOP\n", {}},
};

// Looks at help: lines alone, so a row need not spell out the rest of the report.
TEST(ErrorReport, HintsForCommonSlips)
{
    for (const HINT_CASE& c : hint_cases) {
        const RUN_RESULT run = run_forth(c.input);
        // Every hint row is an error run, including those that expect no hint.
        EXPECT_EQ(run.status, 1) << c.what;
        std::vector<std::string> hints;
        // Splits standard error at each newline; getline also yields a last line that has no
        // newline.
        std::istringstream lines{run.err};
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("help: ")) hints.push_back(line.substr(6));
        // Comparing vectors checks count, order and text together, so an extra hint, a missing one
        // or two in swapped order each fail the row.
        EXPECT_EQ(hints, c.hints) << c.what << "\n" << run.err;
    }
}

// A runaway recursion fills the call stack with the same call: its notes fold into one with
// the count, and the report says which stack was full.
TEST(ErrorReport, FoldsARunawayRecursion)
{
    const RUN_RESULT run = run_forth(": R 1 R ;\nR\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "<stdin>:1:7: error: Stack overflow\n"
                       "    1 | : R 1 R ;\n"
                       "      |       ^\n"
                       "note: the call stack is full: it holds 100 sub calls and loops together, and a sub that "
                       "calls itself without end fills it\n"
                       "<stdin>:1:7: note: in sub R, called here; the same call 99 times in all\n"
                       "    1 | : R 1 R ;\n"
                       "      |       ^\n"
                       "<stdin>:2:1: note: in sub R, called here\n"
                       "    2 | R\n"
                       "      | ^\n"
                       "note: data stack (bottom to top): " +
                           repeat("1 ", 99) + "1\n");
}

// Two subs that call each other leave no two identical calls in a row: the report names
// the innermost calls and the outermost ones and counts the rest, rather than print a
// hundred notes.
TEST(ErrorReport, CountsTheMiddleOfADeepCallStack)
{
    const RUN_RESULT run = run_forth(": A B ;\n: B A ;\nA\n");
    EXPECT_EQ(run.status, 1);
    // Only the error line and the first note are matched exactly; the call notes after them are
    // checked by counting.
    const std::string head = "<stdin>:2:5: error: Stack overflow\n"
                             "    2 | : B A ;\n"
                             "      |     ^\n"
                             "note: the call stack is full: it holds 100 sub calls and loops together, and a sub "
                             "that calls itself without end fills it\n";
    EXPECT_TRUE(run.err.starts_with(head)) << run.err;
    const std::string calls_b = "<stdin>:1:5: note: in sub B, called here\n";
    const std::string calls_a = "<stdin>:2:5: note: in sub A, called here\n";
    // Counts whole note lines, searching again one character past each hit. Each note starts with
    // <stdin>: and ends with a newline, so one hit cannot begin inside another.
    const auto count = [&run](const std::string& note) {
        std::size_t notes = 0;
        for (std::size_t at = run.err.find(note); at != std::string::npos; at = run.err.find(note, at + 1)) ++notes;
        return notes;
    };
    // Entries 93 to 100 alternate B and A, giving 4 B notes; entries 3 to 92 fold into one line,
    // and entry 2 is the fifth B.
    EXPECT_EQ(count(calls_b), 5u) << run.err;  // 4 of the 8 innermost, and the second outermost
    EXPECT_EQ(count(calls_a), 4u) << run.err;
    // No two neighbouring entries are the same call, so nothing is folded into a "same call" count
    // as it was in FoldsARunawayRecursion.
    EXPECT_EQ(run.err.find("same call"), std::string::npos) << run.err;
    // 8 innermost entries plus 90 counted plus 2 outermost make the call stack's 100 entries.
    EXPECT_NE(run.err.find("note: ... 90 more sub calls and loops ...\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("<stdin>:3:1: note: in sub A, called here\n"), std::string::npos) << run.err;
    // Neither sub pushes anything, so the data stack is empty when the overflow is found.
    EXPECT_TRUE(run.err.ends_with("note: the data stack is empty\n")) << run.err;
}

// No report where no ERROR ended the run: a redefinition only warns, and QUIT, the end of
// the input and a line that only fits exactly are no errors.
TEST(ErrorReport, NoneWithoutAnError)
{
    // The first program redefines DUP as a sub that pushes 1; in the second, + is never reached;
    // the third lacks a final newline. "1 ." plus 1020 blanks is 1023 characters, the figure that
    // SourceBufferFull's note gives for a run. In that note, 1023 − 12 − 4 = 1007 shows that the
    // earlier lines are counted without their newlines.
    const std::string programs[] = {": DUP 1 ; DUP .\n", "1 2 QUIT +\n", "5 0 DO I . LOOP", "1 ." + std::string(1020, ' ') + "\n"};
    for (const std::string& program : programs) {
        const RUN_RESULT run = run_forth(program);
        EXPECT_EQ(run.status, 0) << program;
        // An empty standard error is required even for the redefinition, so its warning must not
        // go to standard error.
        EXPECT_EQ(run.err, "") << program;
    }
}
