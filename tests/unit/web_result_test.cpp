// What each entry call of the web build says besides its output (forth_result, see
// web/engine/web_state.cpp), natively and under the sanitizers: the error as facts for each
// kind of error, what the words of a line or a step wrote, whether a line fit, and the
// words that ran. Also that the facts say what the report's text says, for every transcript
// and example that ends in an error. The same through forth.js: tests/web/browser_test.py.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "interp/error.h"
#include "main/report.h"
#include "main/repl.h"
#include "support/session.h"
#include "support/web_output.h"
#include "web_entry.h"
#include "web_state.h"


namespace {

int line(std::string_view text) { return forth_line(text.data(), text.size()); }
int begin_stepped(std::string_view text) { return forth_begin_line(text.data(), text.size()); }

std::string result() { return result_json(); }
std::string error_field(std::string_view key) { return json_field(json_field(result(), "error"), key); }

// The bytes the words of the last call wrote, from the output it handed over.
std::string written(const std::string& output) { return output.substr(0, std::stoul(json_field(result(), "written"))); }

// An ASCII text as a JSON string.
std::string json_text(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string repeat(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// The facts and the text are made together: the first line of the report names the facts'
// place and message, and its note: and help: lines are the facts' notes and hints, in order.
void expect_facts_of_the_text(const ERROR_FACTS& facts, const std::string& what)
{
    EXPECT_NE(facts.kind, ERROR_KIND::none) << what;
    std::string first = "<stdin>:" + std::to_string(facts.line) + ":";
    if (facts.column != 0) first += std::to_string(facts.column) + ":";
    EXPECT_TRUE(facts.text.starts_with(first + " error: " + facts.message + "\n")) << what << "\n" << facts.text;
    std::vector<std::string> notes;
    std::vector<std::string> hints;
    for (std::size_t from = 0; from < facts.text.size();) {
        const std::size_t end = facts.text.find('\n', from);
        const std::string text_line = facts.text.substr(from, end - from);
        from = end + 1;
        const std::size_t note = text_line.find("note: ");
        if (note != std::string::npos && (note == 0 || text_line.starts_with("<stdin>:"))) notes.push_back(text_line.substr(note + 6));
        if (text_line.starts_with("help: ")) hints.push_back(text_line.substr(6));
    }
    EXPECT_EQ(facts.notes, notes) << what;
    EXPECT_EQ(facts.hints, hints) << what;
}

// Each test starts in a run that has begun, its banner taken.
class WebResult : public WEB_ENTRY_TEST {
protected:
    void SetUp() override
    {
        WEB_ENTRY_TEST::SetUp();
        ASSERT_EQ(forth_start(), forth_running);
        take_web_output();
    }
};

// One program per kind of error a program can cause (lines before the failing one first),
// and the fields of the error that ended it, as JSON. The three kinds no program reaches
// (the stacks' allocation, an entry of type NONE, radixvalue's own) are in the next test.
struct ERROR_CASE {
    std::vector<std::string> lines;
    std::string kind, message, line, column, token, notes, hints, stack;
};

const ERROR_CASE error_cases[] = {
    {{"1 +"}, "stackUnderflow", "Stack underflow", "1", "3", R"("+")",
     R"(["'+' takes 2 values, and the data stack held 1","data stack (bottom to top): 1"])", "[]", "[1]"},
    {{": R R ;", "R"}, "stackOverflow", "Stack overflow", "1", "5", R"("R")",
     R"(["the call stack is full: it holds 100 sub calls and loops together, and a sub that calls itself without end fills it",)"
     R"("in sub R, called here; the same call 99 times in all","in sub R, called here","the data stack is empty"])",
     "[]", "[]"},
    {{"3 dup"}, "wordNotFound", "Word <dup> not found in dictionary", "1", "3", R"("dup")",
     R"(["data stack (bottom to top): 3"])", R"(["names are case-sensitive; the word is DUP"])", "[3]"},
    {{".\"Hi\" CR"}, "wordNotFound", "Word <.\"Hi\"> not found in dictionary", "1", "1", R"(".\"Hi\"")",
     R"(["the data stack is empty"])", R"([".\" needs a blank after it"])", "[]"},
    {{"100000000000000000000 DUP * DUP * DUP * DUP *"}, "arithmeticOverflow", "Arithmetic overflow", "1", "45",
     R"("*")", R"(["data stack (bottom to top): 1e+160 1e+160"])", "[]", "[1e+160,1e+160]"},
    {{"1 2", "0.5 0 /"}, "divisionByZero", "Division by zero", "2", "7", R"("/")",
     R"(["data stack (bottom to top): 1 2 0.5 0"])", "[]", "[1,2,0.5,0]"},
    {{"12x"}, "wrongNumberFormat", "Wrong number format", "1", "1", R"("12x")", R"(["the data stack is empty"])", "[]", "[]"},
    {{"7 12.3x"}, "wrongFloatFormat", "Wrong float number format", "1", "3", R"("12.3x")",
     R"(["data stack (bottom to top): 7"])", "[]", "[7]"},
    {{"99r1"}, "falseRadixBase", "False radix-base", "1", "1", R"("99r1")", R"(["the data stack is empty"])", "[]", "[]"},
    {{"2r102"}, "wrongRadixFormat", "Wrong radix number format", "1", "1", R"("2r102")", R"(["the data stack is empty"])",
     "[]", "[]"},
    {{"1" + std::string(309, '0')}, "numberOutOfRange", "Number out of range", "1", "1",
     "\"1" + std::string(309, '0') + "\"", R"(["the data stack is empty"])", "[]", "[]"},
    {{"1 : 1X ;"}, "subNameIsNumber", "Wrong sub-name, cannot be a number", "1", "3", R"(":")",
     R"(["data stack (bottom to top): 1"])", "[]", "[1]"},
    {{": SQUARE DUP *"}, "subWithoutSemicolon", "Error in 'dp', sub must end with ;", "1", "1", R"(":")",
     R"(["the definition of SQUARE has no ';': a definition must end with ';' on the same line as its ':'",)"
     R"("the data stack is empty"])", "[]", "[]"},
    {{"5 0 DO 1 ;"}, "loopStillOpen", "Error in ';', loop still open", "1", "10", R"(";")",
     R"(["in a loop, index 0 (start 0, limit 5), begun here","data stack (bottom to top): 1"])", "[]", "[1]"},
    {{"1 .\" abc"}, "textWithoutQuote", "Error in '.\"', text must end with \"", "1", "3", R"(".\"")",
     R"(["data stack (bottom to top): 1"])", "[]", "[1]"},
    {{": X LOOP ;", "3 0 DO X LOOP"}, "loopNotOpen", "Error in 'LOOP', no open loop", "1", "5", R"("LOOP")",
     R"(["in sub X, called here","in a loop, index 0 (start 0, limit 3), begun here","the data stack is empty"])",
     R"(["a loop must be closed in the text that opened it: put DO and its LOOP in the same sub, or both outside any sub"])", "[]"},
    {{": X 1 +LOOP ;", "X"}, "plusLoopNotOpen", "Error in '+LOOP', no open loop", "1", "7", R"("+LOOP")",
     R"(["in sub X, called here","data stack (bottom to top): 1"])",
     R"(["a loop must be closed in the text that opened it: put DO and its +LOOP in the same sub, or both outside any sub"])", "[1]"},
    {{"I"}, "stackUnderflow", "Stack underflow", "1", "1", R"("I")",
     R"(["the call stack is empty: 'I' belongs inside a loop, and no loop is open","the data stack is empty"])", "[]", "[]"},
    {{": X I ;", "3 0 DO X LOOP"}, "iNotOpen", "Error in 'I', no open loop", "1", "5", R"("I")",
     R"(["in sub X, called here","in a loop, index 0 (start 0, limit 3), begun here","the data stack is empty"])",
     R"(["the loop belongs to the caller, and a sub's body cannot see it; pass the index on the stack"])", "[]"},
    {{": SQ DUP * ;", "3 SQ", repeat("1 ", 600)}, "sourceBufferFull", "Source buffer full", "3", "1", "null",
     R"(["this line has 1200 characters, and 1007 of the 1023 a run may hold were left: every line of a run is kept, )"
     R"(since subs and loops point into it","data stack (bottom to top): 9"])", "[]", "[9]"},
};

}  // namespace

TEST_F(WebResult, AnErrorIsGivenAsFactsOfEachKind)
{
    std::set<std::string> kinds;
    for (const ERROR_CASE& c : error_cases) {
        const std::string& last = c.lines.back();
        ASSERT_EQ(forth_start(), forth_running) << last;
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) ASSERT_EQ(line(c.lines[i] + "\n"), forth_running) << c.lines[i];
        take_web_output();
        ASSERT_EQ(line(last + "\n"), 1) << last;
        EXPECT_EQ(error_field("kind"), '"' + c.kind + '"') << last;
        EXPECT_EQ(error_field("message"), json_text(c.message)) << last;
        EXPECT_EQ(error_field("line"), c.line) << last;
        EXPECT_EQ(error_field("column"), c.column) << last;
        EXPECT_EQ(error_field("token"), c.token) << last;
        EXPECT_EQ(error_field("notes"), c.notes) << last;
        EXPECT_EQ(error_field("hints"), c.hints) << last;
        EXPECT_EQ(error_field("stack"), c.stack) << last;
        EXPECT_EQ(take_web_output().substr(std::stoul(json_field(result(), "written"))), "ERROR: " + c.message + "\n") << last;
        ASSERT_NE(error_facts(), nullptr) << last;
        expect_facts_of_the_text(*error_facts(), last);
        kinds.insert(c.kind);
    }
    EXPECT_EQ(kinds.size(), 18u);  // every kind a program can reach
}

// The kinds no program reaches have their names too, and every name is the kind's own.
TEST(ErrorKind, EachKindHasItsOwnNameAndIsNotedAsItIsThrown)
{
    std::set<std::string> names;
    for (int kind = 0; kind <= static_cast<int>(ERROR_KIND::source_buffer_full); ++kind) {
        const std::string name = error_kind_name(static_cast<ERROR_KIND>(kind));
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_FALSE(name.empty());
    }
    EXPECT_STREQ(error_kind_name(ERROR_KIND::no_memory_for_stack), "noMemoryForStack");
    EXPECT_STREQ(error_kind_name(ERROR_KIND::word_of_type_none), "wordOfTypeNone");
    EXPECT_STREQ(error_kind_name(ERROR_KIND::radix_value), "radixValue");
    try {
        throw_error(ERROR_KIND::division_by_zero, "Division by zero");
    } catch (const ERROR& error) {
        EXPECT_EQ(error.message, "Division by zero");
    }
    EXPECT_EQ(error_kind, ERROR_KIND::division_by_zero);
    reset_interpreter_state();
    EXPECT_EQ(error_kind, ERROR_KIND::none);
}

// No error in a call, no error in its result: a call that goes on, a run that ends with
// QUIT or the end of its input, and the calls of a new run after one that failed.
TEST_F(WebResult, NoErrorWhereTheCallEndedNoRunWithOne)
{
    ASSERT_EQ(line("1 2 +\n"), forth_running);
    EXPECT_EQ(json_field(result(), "error"), "null");
    ASSERT_EQ(line("QUIT\n"), 0);
    EXPECT_EQ(json_field(result(), "error"), "null");
    ASSERT_EQ(forth_start(), forth_running);
    ASSERT_EQ(line("1 0 /\n"), 1);
    EXPECT_NE(json_field(result(), "error"), "null");
    ASSERT_EQ(forth_start(), forth_running);
    EXPECT_EQ(json_field(result(), "error"), "null");
    ASSERT_EQ(forth_end(), 0);
    EXPECT_EQ(json_field(result(), "error"), "null");
}

// written: what the words of the call wrote, without the " ok" and the "ERROR: " line that
// the read-eval loop adds; text that looks like them is the words' own.
TEST_F(WebResult, WrittenIsWhatTheWordsWrote)
{
    const struct { std::string_view line; std::string_view written; std::string_view output; } cases[] = {
        {": SQ DUP * ; 3 SQ .\n", "9 ", "9  ok\n"},
        {": SQ 1 ;\n", "Name NOT UNIQUE\n", "Name NOT UNIQUE\n ok\n"},  // written by ':' as it ran
        {".\" a ok \" CR 2 .\n", "a ok\n2 ", "a ok\n2  ok\n"},
        {"\n", "", " ok\n"},
        {"5 SPACES\n", "     ", "      ok\n"},
        {"1 . 2 . 0 0 /\n", "1 2 ", "1 2 ERROR: Division by zero\n"},  // ends the run
    };
    for (const auto& c : cases) {
        if (!web_run_open()) {
            ASSERT_EQ(forth_start(), forth_running);
        }
        take_web_output();
        line(c.line);
        const std::string output = take_web_output();
        EXPECT_EQ(output, c.output) << c.line;
        EXPECT_EQ(written(output), c.written) << c.line;
    }
}

TEST_F(WebResult, WrittenOfALineThatEndsTheRun)
{
    ASSERT_EQ(line("1 . QUIT 2 .\n"), 0);
    const std::string output = take_web_output();
    EXPECT_EQ(output, "1 2  ok\n");
    EXPECT_EQ(written(output), "1 2 ");
}

// A stepped line: each step says what its own tokens wrote; the step that ends the line
// leaves out its " ok", and beginning the line writes nothing.
TEST_F(WebResult, WrittenOfEachStep)
{
    ASSERT_EQ(begin_stepped(": X .\" in X \" ; 1 . X 2 .\n"), forth_running);
    EXPECT_EQ(written(take_web_output()), "");
    const struct { std::uint32_t tokens; std::string_view written; std::string_view output; } steps[] = {
        {1, "", ""},          // :
        {2, "1 ", "1 "},      // 1 .
        {2, "in X", "in X"},  // X ."
        {1, "", ""},          // ;
        {5, "2 ", "2  ok\n"}, // 2 . and the end of the line
    };
    for (const auto& step : steps) {
        ASSERT_EQ(forth_run_tokens(step.tokens), forth_running) << step.written;
        const std::string output = take_web_output();
        EXPECT_EQ(output, step.output) << step.written;
        EXPECT_EQ(written(output), step.written) << step.written;
    }
    EXPECT_EQ(forth_line_in_progress(), 0);
}

// fit: false only for the call whose line did not fit; a line that just fits fits.
TEST_F(WebResult, FitSaysWhetherTheLineFit)
{
    ASSERT_EQ(line(std::string(1000, ' ') + "1\n"), forth_running);
    EXPECT_EQ(json_field(result(), "fit"), "true");
    ASSERT_EQ(line(std::string(21, ' ') + "2\n"), forth_running);  // 1023 characters in all
    EXPECT_EQ(json_field(result(), "fit"), "true");
    ASSERT_EQ(line("3\n"), 1);
    EXPECT_EQ(json_field(result(), "fit"), "false");
    EXPECT_EQ(error_field("kind"), R"("sourceBufferFull")");
    EXPECT_EQ(written(take_web_output()), "");
    ASSERT_EQ(forth_start(), forth_running);
    ASSERT_EQ(begin_stepped(std::string(1100, '4') + "\n"), 1);  // refused as it is begun
    EXPECT_EQ(json_field(result(), "fit"), "false");
    ASSERT_EQ(forth_start(), forth_running);
    ASSERT_EQ(line("1 0 /\n"), 1);
    EXPECT_EQ(json_field(result(), "fit"), "true");
}

// wordsRun: the entries each call ran, each name once, in the order they first ran: a
// sub and the words in its body, what a loop runs on every pass once, a failing word, and
// not the words that a definition or ." only read. Numbers and names not found are no
// entries.
TEST_F(WebResult, WordsRunNamesEachEntryOnceInTheOrderItFirstRan)
{
    const struct { std::string_view line; std::string_view words; } cases[] = {
        {": SQ DUP * ; 3 SQ .\n", R"([":","SQ","DUP","*",";","."])"},
        {"4 SQ .\n", R"(["SQ","DUP","*",";","."])"},  // this call's own
        {".\" +LOOP \"\n", R"([".\""])"},
        {"3 0 DO I . LOOP\n", R"(["DO","I",".","LOOP"])"},
        {"\n", "[]"},
        {": A 1 ; A : A 2 ; A . .\n", R"([":","A",";","."])"},  // two entries named A ran: one name
        {"1 2 NOPE\n", "[]"},
    };
    for (const auto& c : cases) {
        line(c.line);
        EXPECT_EQ(json_field(result(), "wordsRun"), c.words) << c.line;
    }
    ASSERT_EQ(forth_start(), forth_running);
    ASSERT_EQ(line("1 0 /\n"), 1);
    EXPECT_EQ(json_field(result(), "wordsRun"), R"(["/"])");  // it began to run
}

TEST_F(WebResult, WordsRunOfEachStepAndOfAWholeRun)
{
    ASSERT_EQ(begin_stepped("2 DUP + .\n"), forth_running);
    EXPECT_EQ(json_field(result(), "wordsRun"), "[]");
    ASSERT_EQ(forth_run_tokens(2), forth_running);
    EXPECT_EQ(json_field(result(), "wordsRun"), R"(["DUP"])");
    ASSERT_EQ(forth_run_tokens(5), forth_running);
    EXPECT_EQ(json_field(result(), "wordsRun"), R"(["+","."])");
    constexpr std::string_view program = ": TWICE DUP + ;\n5 TWICE .\nQUIT\n";
    ASSERT_EQ(forth_run(program.data(), program.size()), 0);
    EXPECT_EQ(json_field(result(), "wordsRun"), R"([":","TWICE","DUP","+",";",".","QUIT"])");
}

// Every transcript and example that ends in an error: the facts of each say what its
// report's text says, and together they reach most kinds.
TEST(ErrorFacts, SayWhatTheReportSays)
{
    std::set<ERROR_KIND> kinds;
    for (const auto& [path, input] : every_program(TRANSCRIPT_DIR, EXAMPLES_DIR)) {
        if (run_in_process(input).status != 1) continue;
        const ERROR_FACTS* const facts = error_facts();
        ASSERT_NE(facts, nullptr) << path;
        kinds.insert(facts->kind);
        expect_facts_of_the_text(*facts, path);
    }
    EXPECT_GE(kinds.size(), 7u);
    reset_interpreter_state();
}
