// F3: the run kept when an earlier one ended with an error or Ctrl-C (saved_run.h), brought
// back at the start of a run, as the page's Restore session does. Its lines are handed out
// one by one as if typed, with the output of the run (and its " ok") dropped meanwhile, then
// a note says so and the line the run ended in stands in the line to be fixed. The
// interpreter does the same with the same lines every time, so the definitions, the stacks
// and the open loops are back as they were. Only at the start of a run: lines run before
// them could change what they do. This file owns the F3 state, and the switch of standard
// output to nothing while the lines run. Tests: tests/terminal/restore_run_test.py.
#include <iostream>
#include <streambuf>
#include <string>

#include "console/line_editor_parts.h"

namespace line_editing {

namespace {

// Where std::cout writes while the lines brought back run: nowhere.
class QUIET_OUTPUT final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*bytes*/, std::streamsize count) override { return count; }
};
std::streambuf* shown_output = nullptr;  // std::cout's own buffer while the quiet one holds its place

void hide_output()
{
    static QUIET_OUTPUT quiet;
    if (shown_output != nullptr) return;
    std::cout.flush();
    shown_output = std::cout.rdbuf(&quiet);
}

void show_output()
{
    if (shown_output == nullptr) return;
    std::cout.rdbuf(shown_output);
    shown_output = nullptr;
}

std::string lines_text(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

// At the start of a run, once: a run kept since the last line was typed anywhere is news.
void LINE_EDITOR::announce_saved_run()
{
    if (announced) return;
    announced = true;
    const std::string path = saved_run_path(history_path);
    if (!saved_run_is_news(path, history_path)) return;
    const std::optional<SAVED_RUN> run = read_saved_run(path);
    if (!run) return;
    write_note(run->end == RUN_END::error ? "note: the last run ended with an error; F3 brings it back, with the line that failed to fix\n"
                                          : "note: the last run was ended with Ctrl-C; F3 brings it back, with the line it ended in to fix\n",
               true);
}

// F3. Ends the reading of the line (el_gets gives nothing), so that read_line hands out the
// lines brought back; what was typed in the line goes.
unsigned char LINE_EDITOR::restore_run()
{
    if (this_run_has_lines()) {
        list_below("F3 brings back the last run that ended with an error only at the start of a run, before its "
                   "first line: start forth again to have it\n");
        return CC_NORM;
    }
    std::optional<SAVED_RUN> run = read_saved_run(saved_run_path(history_path));
    if (!run) {
        list_below("F3: no run that ended with an error or Ctrl-C is kept to bring back\n");
        return CC_NORM;
    }
    restored = std::move(*run);
    restored_next = 0;
    restoring = RESTORING::lines;
    replace_line(L"", 0);
    redraw_fresh();
    return CC_EOF;
}

bool LINE_EDITOR::take_restored_line(std::string& line)
{
    if (restoring != RESTORING::lines) return false;
    if (restored_next == restored.lines.size()) {
        restoring = RESTORING::done;
        return false;
    }
    hide_output();
    line = restored.lines[restored_next++];
    return true;
}

void LINE_EDITOR::finish_restoring()
{
    if (restoring != RESTORING::done) return;
    restoring = RESTORING::no;
    show_output();
    const std::size_t count = restored.lines.size();
    write_note("note: F3: " +
                   (count == 0 ? std::string{"the last run had no line before the one it ended in"}
                               : lines_text(count) + " of the last run ran again, their output not shown") +
                   "; here is the line it ended in, to fix\n",
               true);
    push(STEP::insert_restored);
}

unsigned char LINE_EDITOR::insert_restored()
{
    const std::wstring line = widen(restored.last);
    replace_line(line, line.size());
    return CC_REFRESH;
}

void LINE_EDITOR::after_error()
{
    show_output();
    save_this_run(RUN_END::error);
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &user_settings);
}

}  // namespace line_editing
