// The error report built in process, on states that a run cannot reach through its input:
// call-stack records and token pointers at the edges of the stored text or past it. The
// report must still come out, one well-formed report, and never read outside the stored
// text (the sanitizer build runs this too). Whole reports of real runs: transcripts/report_test.cpp.
#include <gtest/gtest.h>
#include <string>

#include "interp/source.h"
#include "dict/dictionary.h"
#include "main/report.h"
#include "main/repl.h"
#include "stack/stack.h"
#include "support/session.h"

class ReportOnOddState : public testing::Test {
protected:
    // Two stored lines, the second "5 0 DO X", whose loop stays open; the run has ended,
    // so a data stack is made for the report to read.
    void SetUp() override
    {
        ASSERT_EQ(run_in_process(": X 1 ;\n5 0 DO X\n").status, 0);
        data_stack = new STACK<double>{data_stack_cells};
    }
    void TearDown() override
    {
        delete data_stack;
        data_stack = nullptr;
        reset_interpreter_state();
    }
    static void push_record(const CALL_STRUCT& record) { call_stack.push(record); }
};

TEST_F(ReportOnOddState, RecordsAtTheEdgesOfTheText)
{
    const char* const end = input_pos;
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, source_buffer, nullptr});      // loop_pos at the start
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, source_buffer + 1, nullptr});  // one byte in
    push_record(CALL_STRUCT{source_buffer, end, source_buffer, 0, 0, 0, nullptr, nullptr});   // a call at the start
    push_record(CALL_STRUCT{source_buffer, end, end, 0, 0, 0, nullptr, nullptr});             // a call at the end
    push_record(CALL_STRUCT{end, end, end + 3, 0, 0, 0, nullptr, nullptr});                   // past the stored text
    const WORT long_name{"LONGER_THAN_THE_TEXT_BEFORE_IT", source_buffer, source_buffer + 1};
    push_record(CALL_STRUCT{source_buffer, end, source_buffer + 3, 0, 0, 0, nullptr, &long_name});  // name before the text
    push_record(CALL_STRUCT{source_buffer, end, end + 3, 0, 0, 0, nullptr, &long_name});            // past the text
    token_start = end;
    token_end = end;
    const std::string report = token_error_report("Stack underflow");
    EXPECT_TRUE(report.starts_with("<stdin>:2: error: Stack underflow\n")) << report;
    EXPECT_TRUE(report.ends_with("note: the data stack is empty\n")) << report;
    // A call whose name would start before the stored text, or that ends past it, is named
    // from its record but points nowhere.
    std::size_t unplaced = 0;
    for (std::size_t at = report.find("\nnote: in sub LONGER_THAN_THE_TEXT_BEFORE_IT, called here"); at != std::string::npos;
         at = report.find("\nnote: in sub LONGER_THAN_THE_TEXT_BEFORE_IT, called here", at + 1))
        ++unplaced;
    EXPECT_EQ(unplaced, 2u) << report;
}

TEST_F(ReportOnOddState, TokenRunningPastTheStoredText)
{
    token_start = input_pos - 1;  // "X", the last stored byte
    token_end = input_pos + 5;    // a token can never end there; the mark stops at the text
    data_top_at_token = -7;       // nor can a top be negative: shown from the stack's bottom
    const std::string report = token_error_report("Word <X> not found in dictionary");
    EXPECT_EQ(report, "<stdin>:2:8: error: Word <X> not found in dictionary\n"
                      "    2 | 5 0 DO X\n"
                      "      |        ^\n"
                      "<stdin>:2:5: note: in a loop, index 0 (start 0, limit 5), begun here\n"
                      "    2 | 5 0 DO X\n"
                      "      |     ^~\n"
                      "note: the data stack is empty\n");
}

// A loop whose index has moved has jumped back, and the report reads the text from its
// loop_pos to where its text stands for tokens glued across lines: here ";5", the end of
// ": X 1 ;" and the start of "5 0 DO X". Records that point outside the text, or past where
// it stands, give no note and no read outside it.
TEST_F(ReportOnOddState, GluedTokensFromLoopRecords)
{
    const auto glued_notes = [] {
        token_start = input_pos - 1;  // the X of "5 0 DO X"
        token_end = input_pos;
        const std::string report = token_error_report("Word <X> not found in dictionary");
        std::size_t notes = 0;
        for (std::size_t at = report.find(" was read as one "); at != std::string::npos; at = report.find(" was read as one ", at + 1))
            ++notes;
        return std::pair{notes, report};
    };
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, input_pos + 3, nullptr});       // past the text
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, input_pos, nullptr});           // past the token
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 0, 2, 0, source_buffer + 1, nullptr});   // has not jumped
    EXPECT_EQ(glued_notes().first, 0u) << glued_notes().second;
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, source_buffer + 1, nullptr});   // after the ':'
    const auto [notes, report] = glued_notes();
    EXPECT_EQ(notes, 1u) << report;
    EXPECT_NE(report.find("<stdin>:1:7: note: ;5 was read as one name: "), std::string::npos) << report;
    // A sub's call whose scan_pos lies past the text ends the text above it there: the loops
    // below it belong to a text that stands nowhere.
    push_record(CALL_STRUCT{source_buffer, input_pos, input_pos + 5, 0, 0, 0, nullptr, nullptr});
    push_record(CALL_STRUCT{nullptr, nullptr, nullptr, 1, 2, 0, source_buffer + 1, nullptr});
    EXPECT_EQ(glued_notes().first, 1u) << glued_notes().second;
}

TEST_F(ReportOnOddState, NoDataStack)
{
    delete data_stack;
    data_stack = nullptr;
    token_start = source_buffer;
    token_end = source_buffer + 1;
    EXPECT_EQ(data_stack_text(), "");
    const std::string report = token_error_report("Stack underflow");
    EXPECT_TRUE(report.ends_with("note: the data stack is empty\n")) << report;
}

TEST(StackTexts, AsDotWritesThem)
{
    ASSERT_EQ(run_in_process("1 2.5 3 MINUS 1000000 0.1 10 0 DO 3 1 DO\n").status, 0);
    data_stack = new STACK<double>{data_stack_cells};
    for (const double x : {1.0, 2.5, -3.0, 1e6, 1.0 / 3.0}) data_stack->push(x);
    EXPECT_EQ(data_stack_text(), "1 2.5 -3 1e+06 0.333333");
    EXPECT_EQ(open_loops_text(), (std::vector<std::string>{"index 1 (start 1, limit 3)", "index 0 (start 0, limit 10)"}));
    delete data_stack;
    data_stack = nullptr;
    reset_interpreter_state();
}
