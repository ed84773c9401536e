// The table of stored lines behind the error report: every position of the stored text
// maps to its input line (empty lines counted, though they store nothing) and its byte
// column; the next stored line is found across empty ones; a position outside the stored
// text is refused rather than guessed.
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "main/repl.h"
#include "main/source_lines.h"
#include "support/session.h"

// After a run of these lines: line 1 "1 2", 2 and 3 empty, 4 ": SQ DUP * ;", 5 "  ", 6 "3 SQ .".
class SourceLines : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_in_process("1 2\n\n\n: SQ DUP * ;\n  \n3 SQ .\n").status, 0); }
    void TearDown() override { reset_interpreter_state(); }

    static const char* at(std::string_view stored_text_prefix)
    {
        const std::string_view text{source_buffer, static_cast<std::size_t>(input_pos - source_buffer)};
        EXPECT_TRUE(text.starts_with(stored_text_prefix)) << stored_text_prefix;
        return source_buffer + stored_text_prefix.size();
    }
};

TEST_F(SourceLines, NameTheLineAndColumnOfEveryStoredByte)
{
    EXPECT_EQ(lines_read(), 6u);
    const struct { std::string_view prefix; std::uint64_t line; std::size_t column; std::string_view text; } cases[] = {
        {"", 1, 1, "1 2"},
        {"1 ", 1, 3, "1 2"},
        {"1 2", 4, 1, ": SQ DUP * ;"},  // lines 2 and 3 are empty: the next byte is line 4's
        {"1 2: SQ DUP * ", 4, 12, ": SQ DUP * ;"},
        {"1 2: SQ DUP * ;", 5, 1, "  "},
        {"1 2: SQ DUP * ;  ", 6, 1, "3 SQ ."},
        {"1 2: SQ DUP * ;  3 SQ ", 6, 6, "3 SQ ."},
    };
    for (const auto& c : cases) {
        SOURCE_PLACE place{};
        ASSERT_TRUE(find_place(at(c.prefix), place)) << c.prefix;
        EXPECT_EQ(place.line.number, c.line) << c.prefix;
        EXPECT_EQ(place.column, c.column) << c.prefix;
        EXPECT_EQ(std::string(place.line.start, place.line.end), c.text) << c.prefix;
    }
}

TEST_F(SourceLines, RefuseWhatIsNotStoredText)
{
    SOURCE_PLACE place{};
    EXPECT_FALSE(find_place(input_pos, place));  // the terminator
    EXPECT_FALSE(find_place(input_pos + 1, place));
    EXPECT_FALSE(find_place(source_buffer + source_buffer_size - 1, place));
    EXPECT_FALSE(find_place(nullptr, place));
}

TEST_F(SourceLines, NextStoredLineSkipsEmptyLinesAndEndsAtTheLast)
{
    SOURCE_PLACE place{};
    ASSERT_TRUE(find_place(source_buffer, place));
    SOURCE_LINE next{};
    ASSERT_TRUE(next_stored_line(place.line, next));
    EXPECT_EQ(next.number, 4u);
    ASSERT_TRUE(next_stored_line(next, next));
    ASSERT_TRUE(next_stored_line(next, next));
    EXPECT_EQ(next.number, 6u);
    EXPECT_FALSE(next_stored_line(next, next));
}

TEST(SourceLinesReset, AFreshRunHasReadNothing)
{
    ASSERT_EQ(run_in_process("1\n2\n").status, 0);
    reset_interpreter_state();
    EXPECT_EQ(lines_read(), 0u);
    SOURCE_PLACE place{};
    EXPECT_FALSE(find_place(source_buffer, place));
}
