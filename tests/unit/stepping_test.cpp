// A line run in steps (begin_line, then run_tokens), as the web page steps through it: the
// token waiting to run after each step, and output, status and error report identical to a
// run without stops, for every transcript and example, one token at a time and in slices.
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interp/source.h"
#include "main/repl.h"
#include "platform/line_input.h"
#include "support/session.h"

static void no_key_wait() {}

struct STEPPED_RUN {
    std::string out;
    int status;
    std::string report;
    std::vector<std::string> waiting;  // the token waiting to run after each step
};

// A whole run, each line begun and then run count tokens at a time.
static STEPPED_RUN run_stepped(std::string_view input, std::uint64_t count)
{
    reset_interpreter_state();
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    std::ostringstream report;  // error_report() keeps it too
    std::streambuf* const saved_errors = std::cerr.rdbuf(report.rdbuf());
    LINE_READER reader{input};
    STEPPED_RUN run{};
    RUN_STATE state = start_run(no_key_wait);
    while (!state.ended) {
        state = begin_line(reader, no_key_wait);
        while (!state.ended && line_in_progress()) {
            run.waiting.emplace_back(token_start, token_end);
            state = run_tokens(count, no_key_wait);
        }
    }
    std::cout.rdbuf(saved);
    std::cerr.rdbuf(saved_errors);
    run.out = captured.str();
    run.status = state.status;
    run.report = error_report();
    reset_interpreter_state();
    return run;
}

TEST(Stepping, TheTokenWaitingFollowsSubsAndLoops)
{
    const STEPPED_RUN run = run_stepped(": SQ DUP * ;\n2 0 DO I SQ . LOOP\n", 1);
    const std::vector<std::string> expected = {
        ":",                                                          // the line of the definition
        "2", "0", "DO", "I", "SQ", "DUP", "*", ";", ".", "LOOP",      // the first pass
        "I", "SQ", "DUP", "*", ";", ".", "LOOP",                      // LOOP jumped back
    };
    EXPECT_EQ(run.waiting, expected);
    EXPECT_EQ(run.out.substr(run.out.find("\n\n") + 2), " ok\n0 1  ok\n");
}

TEST(Stepping, AnErrorEndsTheRunAsItDoesUnstepped)
{
    const STEPPED_RUN run = run_stepped("1 2 +\n+ +\n3 .\n", 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with(" ok\nERROR: Stack underflow\n")) << run.out;
    EXPECT_TRUE(run.report.starts_with("<stdin>:2:1: error: Stack underflow\n")) << run.report;
    EXPECT_FALSE(line_in_progress());
}

TEST(Stepping, EveryProgramGivesWhatARunWithoutStopsGives)
{
    const std::vector<PROGRAM_FILE> programs = every_program(TRANSCRIPT_DIR, EXAMPLES_DIR);
    ASSERT_GT(programs.size(), 50u);
    for (const auto& [path, input] : programs) {
        const SESSION_RESULT whole = run_in_process(input);
        const std::string whole_report{std::string_view{error_report()}};  // the next run replaces it
        for (const std::uint64_t count : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{1000}}) {
            const STEPPED_RUN stepped = run_stepped(input, count);
            EXPECT_EQ(stepped.out, whole.out) << path << " in steps of " << count;
            EXPECT_EQ(stepped.status, whole.status) << path << " in steps of " << count;
            EXPECT_EQ(stepped.report, whole_report) << path << " in steps of " << count;
        }
    }
}
