// The web build's entry (web/engine/web_entry.cpp), built natively so that it also runs under the
// sanitizers: whole runs, the line-at-a-time calls and what they refuse, and output handed
// over in pieces of at most one 4096-byte chunk, one at every flush. The same entry in the
// browser: tests/web/.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "main/repl.h"
#include "support/run_forth.h"
#include "support/web_output.h"
#include "web_entry.h"

using namespace std::string_view_literals;

static std::vector<std::string>& pieces = web_output_pieces();  // every piece handed over, in order

static std::string output_so_far() { return take_web_output(); }

using WebEntry = WEB_ENTRY_TEST;

TEST_F(WebEntry, RunGivesTheBytesAndStatusOfTheConsoleProgram)
{
    const struct { std::string_view input, expected; int status; } cases[] = {
        {"2 3 + .\n", "5  ok\n", 0},
        {"5 .", "5  ok\n", 0},                             // a last line without its newline
        {"", "", 0},
        {"1 . QUIT 2 .\n3 .\n", "1 2  ok\n", 0},
        {"1 0 /\n2 .\n", "ERROR: Division by zero\n", 1},  // nothing runs after an error
        {"1 .\0 JUNK\n2 .\n"sv, "1  ok\n2  ok\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forth_run(c.input.data(), c.input.size()), c.status) << "input: " << c.input;
        EXPECT_EQ(output_so_far(), std::string{banner} + std::string{c.expected}) << "input: " << c.input;
    }
}

// Each call in turn, with what it returns and writes.
TEST_F(WebEntry, LineAtATimeSaysWhenTheRunHasEnded)
{
    enum CALL { start, line, end };
    const struct { CALL call; std::string_view bytes; int result; std::string_view output; } steps[] = {
        {line, "1 .\n", forth_no_run, ""},
        {end, "", forth_no_run, ""},
        {start, "", forth_running, banner},
        {line, "3 0 DO I \n", forth_running, " ok\n"},
        {line, "LOOP . . .\n", forth_running, "2 1 0  ok\n"},
        {line, "\n", forth_running, " ok\n"},
        {line, "4 .\n5 .\n", forth_running, "4  ok\n"},  // one line per call: the rest is ignored
        {line, "6 .", forth_running, "6  ok\n"},
        {line, "I\n", 1, "ERROR: Stack underflow\n"},
        {line, "7 .\n", forth_no_run, ""},
        {start, "", forth_running, banner},
        {line, "QUIT\n", 0, " ok\n"},
        {start, "", forth_running, banner},
        {line, "", 0, ""},  // no bytes: the end of the input
        {start, "", forth_running, banner},
        {end, "", 0, ""},
        {end, "", forth_no_run, ""},
    };
    int number = 0;
    for (const auto& step : steps) {
        ++number;
        const int result = step.call == start ? forth_start()
                           : step.call == line ? forth_line(step.bytes.data(), step.bytes.size())
                                               : forth_end();
        EXPECT_EQ(result, step.result) << "step " << number;
        EXPECT_EQ(output_so_far(), step.output) << "step " << number;
    }
}

TEST_F(WebEntry, RunEndsASessionStillOpen)
{
    ASSERT_EQ(forth_start(), forth_running);
    constexpr std::string_view defining = ": SQ DUP * ;\n";
    ASSERT_EQ(forth_line(defining.data(), defining.size()), forth_running);
    constexpr std::string_view program = "3 SQ .\n";
    EXPECT_EQ(forth_run(program.data(), program.size()), 1);  // a fresh run: SQ is unknown
    EXPECT_EQ(forth_line(program.data(), program.size()), forth_no_run);
}

TEST_F(WebEntry, OutputComesAtEveryFlushInPiecesOfAtMostAChunk)
{
    constexpr std::string_view program = "1 . CR 2 .\n5000 SPACES 3 .\n";
    ASSERT_EQ(forth_run(program.data(), program.size()), 0);
    const std::vector<std::string> expected = {
        "FORTH-Interpreter Version 1.0\n", "Type QUIT to leave. Any error ends the run.\n", "\n",
        "1 \n", "2  ok\n", std::string(4096, ' '), std::string(904, ' ') + "3  ok\n"};
    EXPECT_EQ(pieces, expected);
}

static std::string report_now() { return std::string{forth_report(), forth_report_size()}; }

// The report the console program writes to standard error, kept for the page instead.
TEST_F(WebEntry, TheErrorReportIsKeptUntilTheNextRun)
{
    constexpr std::string_view failing = "1 2\n3 + + +\n";
    EXPECT_EQ(forth_run(failing.data(), failing.size()), 1);
    EXPECT_EQ(report_now(), "<stdin>:2:7: error: Stack underflow\n"
                            "    2 | 3 + + +\n"
                            "      |       ^\n"
                            "note: '+' takes 2 values, and the data stack held 1\n"
                            "note: data stack (bottom to top): 6\n");
    ASSERT_EQ(forth_start(), forth_running);
    EXPECT_EQ(report_now(), "");
    constexpr std::string_view line = "NOPE\n";
    EXPECT_EQ(forth_line(line.data(), line.size()), 1);
    EXPECT_TRUE(report_now().starts_with("<stdin>:1:1: error: Word <NOPE> not found in dictionary\n")) << report_now();
    constexpr std::string_view good = "1 .\n";
    EXPECT_EQ(forth_run(good.data(), good.size()), 0);
    EXPECT_EQ(report_now(), "");
}

// The entry runs a line in slices of forth_slice_tokens tokens. A line of many slices, and
// an error, QUIT or the line's end on either side of a slice's edge, give what the console
// program gives: the same output, exit status and error report, whole or a line at a time.
// A line whose rest starts at the token numbered first (from 1): a loop, "N 0 DO I DROP
// LOOP", is 3N + 3 tokens, and up to two pushes of 1 fill the gap.
static std::string loop_then(std::uint64_t first, std::string_view rest)
{
    const std::uint64_t passes = (first - 4) / 3;
    std::string line = std::to_string(passes) + " 0 DO I DROP LOOP";
    for (std::uint64_t token = 3 * passes + 4; token < first; ++token) line += " 1";
    return line + " " + std::string{rest};
}

TEST_F(WebEntry, LinesRunInSlicesEndAsInTheConsoleProgram)
{
    std::vector<std::string> programs;
    for (const std::uint64_t token : {forth_slice_tokens - 1, forth_slice_tokens, forth_slice_tokens + 1,
                                      2 * forth_slice_tokens, 2 * forth_slice_tokens + 1}) {
        programs.push_back(loop_then(token, "NOPE\n"));  // an error at that very token
        programs.push_back(loop_then(token, "QUIT 5 .\n6 .\n"));
        programs.push_back(loop_then(token, ". CR\n") + loop_then(token, "0 /\n7 .\n"));
    }
    programs.push_back("250000 0 DO I \n1 + 2 * DROP LOOP 8 .\n");  // a loop over two lines
    programs.push_back(": S 40000 0 DO I DROP LOOP ; S S S 9 .\nS S I\n");  // in a sub, then an error
    for (const std::string& program : programs) {
        const RUN_RESULT console = run_forth(program);
        const std::string_view shown{program.data(), std::min<std::size_t>(program.size(), 60)};
        EXPECT_EQ(forth_run(program.data(), program.size()), console.status) << "program: " << shown;
        EXPECT_EQ(output_so_far(), console.out) << "program: " << shown;
        EXPECT_EQ(report_now(), console.err) << "program: " << shown;

        int result = forth_start();
        std::size_t from = 0;
        while (result == forth_running && from < program.size()) {
            const std::size_t newline = program.find('\n', from);
            result = forth_line(program.data() + from, newline - from + 1);
            from = newline + 1;
        }
        if (result == forth_running) result = forth_end();
        EXPECT_EQ(result, console.status) << "a line at a time: " << shown;
        EXPECT_EQ(output_so_far(), console.out) << "a line at a time: " << shown;
        EXPECT_EQ(report_now(), console.err) << "a line at a time: " << shown;
    }
}
