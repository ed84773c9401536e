// Tab completion, and what the editor lists below the line (names, the stack, the subs) or
// notes above the next one (a last token a loop will read again, a source buffer nearly
// full); see
// line_editor_parts.h. Tests: tests/terminal/line_editing_test.py, unit/screen_layout_test.cpp.
#include "console/line_editor_parts.h"

#include <algorithm>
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

// Ctrl-T: the data stack and the open loops below the line, as the error report shows them,
// and how much of the source buffer the run has used.
unsigned char LINE_EDITOR::show_stack()
{
    if (view.data_stack == nullptr || view.open_loops == nullptr) return CC_REFRESH_BEEP;
    const std::string values = view.data_stack();
    std::string text = wrap_words("data stack:", values.empty() ? "empty" : values, columns());
    for (const std::string& loop : view.open_loops()) text += "open loop: " + loop + '\n';
    if (view.source_use != nullptr) {
        const SOURCE_USE use = view.source_use();
        text += "source text: " + std::to_string(use.used) + " of " + std::to_string(use.capacity) + " characters used\n";
    }
    list_below(std::move(text));
    return CC_NORM;
}

// F2, Alt-T: every sub defined so far with the text it keeps, oldest first; one that a later
// definition of its name hides is marked, since it is never called again.
unsigned char LINE_EDITOR::show_subs()
{
    if (view.subs == nullptr) return CC_REFRESH_BEEP;
    std::string text;
    for (const SUB_TEXT& sub : view.subs()) text += sub.text + (sub.replaced ? "   (replaced below)\n" : "\n");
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

// Lines are stored back to back: a line whose last token an open loop will read again runs
// it into the next line's first when the loop goes round. Said before the next line is typed,
// on the terminal, while a blank at its start still helps.
void LINE_EDITOR::note_glue()
{
    if (view.last_token_read_again == nullptr || !view.last_token_read_again()) return;
    static const std::string note =
        "note: an open loop reads this line's last token again, glued to the next line's first: start the next "
        "line with a blank\n";
    write_note(note, true);
}

// Once a run, when less than a tenth of the source buffer is left: a line that does not fit
// ends the run, and every line is kept.
void LINE_EDITOR::note_source_use()
{
    if (source_noted || view.source_use == nullptr) return;
    const SOURCE_USE use = view.source_use();
    const std::size_t left = use.capacity - std::min(use.used, use.capacity);
    if (left * 10 >= use.capacity) return;
    source_noted = true;
    write_note("note: this run's source text holds " + std::to_string(use.used) + " of its " +
                   std::to_string(use.capacity) + " characters: a line of more than " + std::to_string(left) +
                   " would end the run (Source buffer full)\n", true);
}

}  // namespace line_editing
