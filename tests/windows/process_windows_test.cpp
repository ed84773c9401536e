// forth.exe as a process on Windows (under Wine here): input is bytes, so neither a CR nor
// a Ctrl-Z changes what a line holds; and every stream's lines end in CR LF
// (run_forth_windows.cpp checks that for every run of every test). The transcripts and
// the argument tests run here as well.
#include <gtest/gtest.h>
#include <string>

#include "support/run_forth.h"

TEST(WindowsProcess, InputIsReadAsBytes)
{
    const struct {
        std::string input;
        std::string body;  // the output after the banner
        int status;
    } cases[] = {
        // Ctrl-Z is no end of input here: it separates tokens like any control character.
        {"1\x1A" "2 + .\n", "3  ok\n", 0},
        {"\x1A\n1 .\n", " ok\n1  ok\n", 0},
        // A CR stays part of its line: the same output as with LF alone, and a lone CR
        // inside a line is no line end.
        {"1 2 + .\r\n3 .\r\n", "3  ok\n3  ok\n", 0},
        {"1 .\r2 .\n", "1 2  ok\n", 0},
        {".\" a\rb \"\n", "a\rb ok\n", 0},
        // A last line without its line end still runs; an error still ends the run.
        {"7 .", "7  ok\n", 0},
        {"1 .\r\nNOPE\r\n", "1  ok\nERROR: Word <NOPE> not found in dictionary\n", 1},
    };
    for (const auto& c : cases) {
        const RUN_RESULT run = run_forth(c.input);
        EXPECT_EQ(run.out, std::string{banner} + c.body) << "input: " << c.input;
        EXPECT_EQ(run.status, c.status) << "input: " << c.input;
    }
}
