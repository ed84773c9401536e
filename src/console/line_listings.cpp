// Tab completion, and what the editor lists below the line (names, the stack, the subs) or
// above the next one (the note on a line that ends in a token while a loop is open); see
// line_editor_parts.h. Tests: tests/terminal/line_editing_test.py, unit/screen_layout_test.cpp.
#include "console/line_editor_parts.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/completion.h"
#include "console/screen_layout.h"

namespace line_editing {

// Tab: completion.h says what it does. A Tab comes again when the line and the cursor are as
// the last Tab left them.
unsigned char LINE_EDITOR::complete()
{
    const LineInfo* const info = el_line(editor);
    const std::string_view before_cursor{info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)};
    const TAB_ANSWER answer = answer_tab(before_cursor, view.names(), line_state() == tabbed);
    const bool inserted = answer.added.empty() || el_insertstr(editor, answer.added.c_str()) == 0;
    tabbed = line_state();
    if (!answer.list.empty()) {
        list_below(lay_out_in_columns(answer.list, columns()));
        return CC_NORM;
    }
    return answer.beep || !inserted ? CC_REFRESH_BEEP : CC_REFRESH;
}

std::string LINE_EDITOR::line_state() const
{
    const LineInfo* const info = el_line(editor);
    std::string state{info->buffer, info->lastchar};
    state += '\0';
    state += std::to_string(info->cursor - info->buffer);
    return state;
}

// Ctrl-T: the data stack and the open loops below the line, as the error report shows them.
unsigned char LINE_EDITOR::show_stack()
{
    if (view.data_stack == nullptr || view.open_loops == nullptr) return CC_REFRESH_BEEP;
    const std::string values = view.data_stack();
    std::string text = wrap_words("data stack:", values.empty() ? "empty" : values, columns());
    for (const std::string& loop : view.open_loops()) text += "open loop: " + loop + '\n';
    list_below(std::move(text));
    return CC_NORM;
}

// F2, Alt-T: every sub defined so far with the text it keeps, oldest first.
unsigned char LINE_EDITOR::show_subs()
{
    if (view.subs == nullptr) return CC_REFRESH_BEEP;
    std::string text;
    for (const std::string& sub : view.subs()) text += sub + '\n';
    if (text.empty()) text = "no subs defined yet\n";
    list_below(std::move(text));
    return CC_NORM;
}

// Below the line: leave_line brings the cursor to the line's end (libedit knows on which
// row that is), show_listing writes the text and draws the line again under it.
void LINE_EDITOR::list_below(std::string text)
{
    listing = std::move(text);
    push(STEP::leave_line);
    push(STEP::show_listing);
}

// Lines are stored back to back: while a loop is open, a line that ends in a token runs
// that token into the next line's first when the loop goes round. Said before it happens,
// on the terminal, above the next line.
bool LINE_EDITOR::note_glue()
{
    if (view.open_loops == nullptr || view.open_loops().empty()) return false;
    static constexpr char note[] =
        "note: a loop is open and this line ends without a blank, so its last token will run into "
        "the next line's first; end the line with a blank to keep them apart\n";
    write_to(STDOUT_FILENO, note, sizeof note - 1);
    return true;
}

}  // namespace line_editing
