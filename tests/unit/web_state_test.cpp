// The web page's view of the interpreter (web/engine/web_state.cpp), natively and under the
// sanitizers: the state after typed lines, a line stepped a token at a time (the token
// waiting at each step, the stacks, output identical to a whole run), the picture a run
// leaves when it ends, and an error in a sub inside a loop as the failing word found it.
// The same in a browser: tests/web/page_test.py.
#include <cstddef>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "main/repl.h"
#include "support/run_forth.h"
#include "support/web_output.h"
#include "web_entry.h"
#include "web_state.h"

namespace {

int line(std::string_view text) { return forth_line(text.data(), text.size()); }
int begin(std::string_view text) { return forth_begin_line(text.data(), text.size()); }

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

// Byte offsets of the n-th occurrence (from 0) of token in the stored text, as JSON.
std::string range_of(std::string_view stored, std::string_view token, int n = 0)
{
    std::size_t at = stored.find(token);
    while (n-- > 0) at = stored.find(token, at + 1);
    return "[" + std::to_string(at) + "," + std::to_string(at + token.size()) + "]";
}

// Each test starts in a run that has begun, its banner taken.
class WebState : public WEB_ENTRY_TEST {
protected:
    void SetUp() override
    {
        WEB_ENTRY_TEST::SetUp();
        ASSERT_EQ(forth_start(), forth_running);
        take_web_output();
    }
};

}  // namespace

TEST_F(WebState, AfterTypedLinesShowsTheStacksSubsAndStoredLines)
{
    ASSERT_EQ(line(": SQ DUP * ;\n"), forth_running);
    ASSERT_EQ(line("\n"), forth_running);  // counted, stores nothing
    ASSERT_EQ(line("1 3 / 49 49 / 2 5 0 DO \n"), forth_running);
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "open"), "true");
    EXPECT_EQ(json_field(state, "lineInProgress"), "false");
    EXPECT_EQ(json_field(state, "error"), "false");
    EXPECT_EQ(json_field(state, "token"), "null");
    // What `.` writes, and the double to its last bit.
    EXPECT_EQ(json_field(state, "data"), R"([["0.333333",0.33333333333333331],["1",0.99999999999999989],["2",2]])");
    EXPECT_EQ(json_field(state, "calls"),
              R"([{"loop":true,"sub":"","stale":false,"index":["0",0],"limit":["5",5],"start":["0",0],"at":[32,34]}])");
    EXPECT_EQ(json_field(state, "subs"), R"([{"name":"SQ","body":[5,12]}])");
    // ": SQ DUP * ;" then "1 3 / ... DO " back to back, without a separator.
    EXPECT_EQ(json_field(state, "source"), "\"" + hex(": SQ DUP * ;1 3 / 49 49 / 2 5 0 DO ") + "\"");
    EXPECT_EQ(json_field(state, "lines"), "[[1,0],[3,12]]");
    EXPECT_EQ(json_field(state, "linesRead"), "3");
    EXPECT_EQ(json_field(state, "dataSize"), "100");
    EXPECT_EQ(json_field(state, "callSize"), "100");
    EXPECT_EQ(json_field(state, "room"), "1023");
}

// Each step runs one token; the one waiting next is marked, and the stacks are as it finds
// them. Entering SQ moves into its body on line 1; LOOP jumps back to I.
TEST_F(WebState, SteppingMarksEachTokenAndGivesTheOutputOfAWholeRun)
{
    constexpr std::string_view defining = ": SQ DUP * ;";
    constexpr std::string_view looping = "2 0 DO I SQ . LOOP";
    const std::string stored = std::string{defining} + std::string{looping};
    ASSERT_EQ(line(std::string{defining} + "\n"), forth_running);
    std::string output = take_web_output();
    ASSERT_EQ(begin(looping), forth_running);
    EXPECT_EQ(forth_line_in_progress(), 1);
    const struct { std::string token; int n; std::string data; } steps[] = {
        {"2", 0, "[]"}, {"0", 0, R"([["2",2]])"}, {"DO", 0, R"([["2",2],["0",0]])"},
        {"I", 0, "[]"}, {"SQ", 1, R"([["0",0]])"}, {"DUP", 0, R"([["0",0]])"},
        {"*", 0, R"([["0",0],["0",0]])"}, {";", 0, R"([["0",0]])"}, {".", 0, R"([["0",0]])"},
        {"LOOP", 0, "[]"}, {"I", 0, "[]"}, {"SQ", 1, R"([["1",1]])"}, {"DUP", 0, R"([["1",1]])"},
        {"*", 0, R"([["1",1],["1",1]])"}, {";", 0, R"([["1",1]])"}, {".", 0, R"([["1",1]])"},
        {"LOOP", 0, "[]"},
    };
    int number = 0;
    for (const auto& step : steps) {
        ++number;
        const std::string state = state_json();
        EXPECT_EQ(json_field(state, "token"), range_of(stored, step.token, step.n)) << "step " << number;
        EXPECT_EQ(json_field(state, "data"), step.data) << "step " << number;
        EXPECT_EQ(json_field(state, "lineInProgress"), "true") << "step " << number;
        ASSERT_EQ(forth_run_tokens(1), forth_running) << "step " << number;
    }
    EXPECT_EQ(forth_line_in_progress(), 0);
    EXPECT_EQ(json_field(state_json(), "token"), "null");
    output += take_web_output();
    EXPECT_EQ(output, " ok\n0 1  ok\n");
    EXPECT_EQ(forth_run_tokens(1), forth_running);  // no line begun: nothing runs
    EXPECT_EQ(take_web_output(), "");

    std::cout.rdbuf(saved);
    const RUN_RESULT whole = run_forth(std::string{defining} + "\n" + std::string{looping} + "\n");
    EXPECT_EQ(whole.out, std::string{banner} + output);
}

TEST_F(WebState, InsideASubTheCallAndTheBodyAreShown)
{
    ASSERT_EQ(line(": SQ DUP * ;\n"), forth_running);
    ASSERT_EQ(begin("3 0 DO I SQ . LOOP"), forth_running);
    ASSERT_EQ(forth_run_tokens(6), forth_running);  // 3 0 DO I SQ DUP: '*' waits
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "token"), "[9,10]");
    EXPECT_EQ(json_field(state, "text"), "[5,12]");  // SQ's body is the current text
    EXPECT_EQ(json_field(state, "calls"),
              R"([{"loop":false,"sub":"SQ","stale":false,"at":[21,23]},)"
              R"({"loop":true,"sub":"","stale":false,"index":["0",0],"limit":["3",3],"start":["0",0],"at":[16,18]}])");
}

TEST_F(WebState, ALineWithoutTokensWaitsForNoneAndEndsWithOk)
{
    ASSERT_EQ(begin("   "), forth_running);
    EXPECT_EQ(json_field(state_json(), "token"), "null");
    EXPECT_EQ(forth_line_in_progress(), 1);
    ASSERT_EQ(forth_run_tokens(0), forth_running);
    EXPECT_EQ(forth_line_in_progress(), 0);
    EXPECT_EQ(take_web_output(), " ok\n");
}

TEST_F(WebState, StepsEndTheRunAsLinesDo)
{
    ASSERT_EQ(begin("1 2 QUIT 3"), forth_running);
    EXPECT_EQ(forth_run_tokens(3), forth_running);  // QUIT has run; the line goes on to its end
    EXPECT_EQ(forth_run_tokens(1), 0);
    EXPECT_EQ(take_web_output(), " ok\n");
    EXPECT_EQ(forth_begin_line("4\n", 2), forth_no_run);
    EXPECT_EQ(forth_run_tokens(1), forth_no_run);
    EXPECT_EQ(forth_line_in_progress(), 0);
    // The picture the run left as it ended: the stacks are gone, their values are not.
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "open"), "false");
    EXPECT_EQ(json_field(state, "data"), R"([["1",1],["2",2],["3",3]])");
    EXPECT_EQ(json_field(state, "error"), "false");
    EXPECT_EQ(json_field(state, "token"), "null");

    ASSERT_EQ(forth_start(), forth_running);
    EXPECT_EQ(forth_begin_line("", 0), 0);  // no bytes: the end of the input
}

// The stacks as the failing word found them: '+' had popped the 0 that I pushed before it
// found the stack empty; the call stack holds the sub call inside the loop.
TEST_F(WebState, AnErrorInASubInsideALoopIsShownWhereItHappened)
{
    constexpr std::string_view defining = ": BAD + + ;";
    constexpr std::string_view looping = "1 0 DO I BAD LOOP";
    ASSERT_EQ(line(std::string{defining} + "\n"), forth_running);
    ASSERT_EQ(begin(looping), forth_running);
    EXPECT_EQ(forth_run_tokens(100), 1);
    EXPECT_EQ(take_web_output(), " ok\nERROR: Stack underflow\n");
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "open"), "false");
    EXPECT_EQ(json_field(state, "error"), "true");
    EXPECT_EQ(json_field(state, "lineInProgress"), "false");
    EXPECT_EQ(json_field(state, "token"), "[6,7]");
    EXPECT_EQ(json_field(state, "data"), R"([["0",0]])");
    EXPECT_EQ(json_field(state, "calls"),
              R"([{"loop":false,"sub":"BAD","stale":false,"at":[20,23]},)"
              R"({"loop":true,"sub":"","stale":false,"index":["0",0],"limit":["1",1],"start":["0",0],"at":[15,17]}])");
}

TEST_F(WebState, AnErrorWithoutATokenMarksNone)
{
    ASSERT_EQ(line("1 2\n"), forth_running);
    const std::string too_long(1100, '7');
    EXPECT_EQ(line(too_long + "\n"), 1);
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "error"), "true");
    EXPECT_EQ(json_field(state, "token"), "null");
    EXPECT_EQ(json_field(state, "data"), R"([["1",1],["2",2]])");
}

// A LOOP that jumps back into the line before reads I and LOOP as one token: the failing
// token runs from line 1 into line 2.
TEST_F(WebState, AGluedTokenRunsOnIntoTheNextLine)
{
    ASSERT_EQ(line("2 0 DO I\n"), forth_running);
    EXPECT_EQ(line("LOOP\n"), 1);
    EXPECT_EQ(take_web_output(), " ok\nERROR: Word <ILOOP> not found in dictionary\n");
    const std::string state = state_json();
    EXPECT_EQ(json_field(state, "token"), "[7,12]");
    EXPECT_EQ(json_field(state, "lines"), "[[1,0],[2,8]]");
}

// A ':' in A's body reads the ';' that would have ended A: its record stays on the call
// stack, with no sub running above it. The state names A from the record, marks the record
// stale, and points at the call.
TEST_F(WebState, ASubCallThatNeverReturnedPointsAtTheCall)
{
    ASSERT_EQ(line(": A : B ;\n"), forth_running);
    ASSERT_EQ(line("A\n"), forth_running);
    ASSERT_EQ(line("1\n"), forth_running);
    EXPECT_EQ(json_field(state_json(), "calls"), R"([{"loop":false,"sub":"A","stale":true,"at":[9,10]}])");
}

// What each step ran, as the engine found it: with I, LOOP and ';' redefined as subs, a
// token's name no longer tells what it runs. Beginning a line runs nothing, so what ran
// last stays (the page narrates a step that ended a line after the next line is begun). A
// name not found ran nothing.
TEST_F(WebState, EachStepSaysWhatItRanFromTheEngine)
{
    ASSERT_EQ(line(": I 5 ;\n"), forth_running);
    ASSERT_EQ(line(": LOOP 2 ;\n"), forth_running);
    const std::string number = R"({"kind":"number"})";
    const std::string semicolon = R"({"kind":"builtin","word":";"})";
    const struct { std::string_view line; std::vector<std::string> ran; } lines[] = {
        {"3 I LOOP DUP",
         {number, R"({"kind":"sub","name":"I"})", number, semicolon, R"({"kind":"sub","name":"LOOP"})", number,
          semicolon, R"({"kind":"builtin","word":"DUP"})"}},
        {": ; 7 ;", {R"({"kind":"builtin","word":":"})"}},
        {"; DROP", {R"({"kind":"sub","name":";"})", number, R"({"kind":"sub","name":";"})", number}},
    };
    std::string ran_before = R"({"kind":"builtin","word":":"})";  // ": LOOP 2 ;" runs one word
    for (const auto& stepped : lines) {
        ASSERT_EQ(begin(stepped.line), forth_running) << stepped.line;
        EXPECT_EQ(json_field(state_json(), "ran"), ran_before) << stepped.line;
        ASSERT_EQ(forth_run_tokens(0), forth_running) << stepped.line;  // nor does a step of no tokens
        EXPECT_EQ(json_field(state_json(), "ran"), ran_before) << stepped.line;
        int number_of_step = 0;
        for (const std::string& ran : stepped.ran) {
            ++number_of_step;
            ASSERT_EQ(forth_run_tokens(1), forth_running) << stepped.line << ", step " << number_of_step;
            EXPECT_EQ(json_field(state_json(), "ran"), ran) << stepped.line << ", step " << number_of_step;
        }
        ran_before = stepped.ran.back();
    }
    EXPECT_EQ(forth_line_in_progress(), 1);  // the ';' sub calls itself without end
    ASSERT_EQ(begin("NOPE"), forth_running);
    EXPECT_EQ(forth_run_tokens(1), 1);
    EXPECT_EQ(json_field(state_json(), "ran"), "null");
}

// A new run has run nothing yet: what the last one ran named an entry of a dictionary that
// is gone now.
TEST_F(WebState, ANewRunHasRunNothing)
{
    ASSERT_EQ(begin("1 DUP"), forth_running);
    ASSERT_EQ(forth_run_tokens(2), forth_running);
    EXPECT_EQ(json_field(state_json(), "ran"), R"({"kind":"builtin","word":"DUP"})");
    ASSERT_EQ(forth_start(), forth_running);
    EXPECT_EQ(json_field(state_json(), "ran"), "null");
}
