// The error report's data-stack note at a terminal (main/report.h, wrap_reports_at): a long
// stack wrapped between values to the terminal's width, so that no value is broken across
// two rows; one line when no width is known.
#include <cstddef>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "main/repl.h"
#include "main/report.h"
#include "support/session.h"

namespace {

std::size_t width = 0;
std::size_t terminal_width() { return width; }

// The rows of the data-stack note in the report of the run's error (its first and those that
// continue it, which start with a blank).
std::vector<std::string> note_rows(std::string_view program, std::size_t columns)
{
    width = columns;
    wrap_reports_at(terminal_width);
    (void)run_in_process(program);
    wrap_reports_at(nullptr);
    const std::string& report = error_report();
    std::istringstream lines{report.substr(report.find("note: data stack"))};
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row) && (rows.empty() || row.starts_with(' '));) rows.push_back(row);
    reset_interpreter_state();
    return rows;
}

}  // namespace

TEST(ReportWrap, TheDataStackBetweenValues)
{
    const struct {
        std::string_view program;
        std::size_t columns;
        std::vector<std::string> rows;
    } cases[] = {
        {"1600 1601 1602 1603 1604 1605 1606 1607 1608 1609 1610 +X\n", 60,
         {"note: data stack (bottom to top): 1600 1601 1602 1603 1604",
          "                                  1605 1606 1607 1608 1609",
          "                                  1610"}},
        // Each row short of the last column: a value that would reach it goes on the next row.
        {"10 20 30 40 50 60 +X\n", 48, {"note: data stack (bottom to top): 10 20 30 40", "                                  50 60"}},
        {"10 20 30 40 50 60 +X\n", 49, {"note: data stack (bottom to top): 10 20 30 40 50", "                                  60"}},
        // Too narrow to set the values under the first (10 columns would be left): two columns in.
        {"1600 1601 1602 1603 +X\n", 40, {"note: data stack (bottom to top): 1600", "  1601 1602 1603"}},
        {"15000000000 7 +X\n", 80, {"note: data stack (bottom to top): 1.5e+10 7"}},  // fits: one row
        {"1600 1601 1602 1603 1604 1605 1606 1607 1608 1609 1610 +X\n", 0,  // no terminal: one line
         {"note: data stack (bottom to top): 1600 1601 1602 1603 1604 1605 1606 1607 1608 1609 1610"}},
    };
    for (const auto& c : cases) EXPECT_EQ(note_rows(c.program, c.columns), c.rows) << c.program << " at " << c.columns;
}
