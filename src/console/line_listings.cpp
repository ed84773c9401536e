// Tab completion, and what the editor lists below the line (names, the stack, the subs) or
// above the next one (the note on a line that ends in a token while a loop is open); see
// line_editor_parts.h. Tests: tests/terminal/line_editing_test.py, unit/screen_layout_test.cpp.
#include "console/line_editor_parts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "interp/source.h"  // is_separator, is_decimal_digit: where a name starts
#include "console/screen_layout.h"

namespace line_editing {

// The name before the cursor is completed from the dictionary as it stands: one match is
// completed and followed by a blank; several have their common beginning completed, and
// the next Tab lists them. With nothing typed, every name is listed at once. A number is
// not completed; no match beeps and changes nothing.
unsigned char LINE_EDITOR::complete()
{
    const LineInfo* const info = el_line(editor);
    const char* start = info->cursor;
    while (start != info->buffer && !is_separator(start[-1])) --start;
    const std::string_view typed{start, static_cast<std::size_t>(info->cursor - start)};
    if (!typed.empty() && is_decimal_digit(typed.front())) return CC_REFRESH_BEEP;

    std::vector<std::string> matches;
    for (std::string& name : view.names())
        if (name.starts_with(typed)) matches.push_back(std::move(name));
    if (matches.empty()) return CC_REFRESH_BEEP;
    if (typed.empty()) {
        tabbed.clear();
        list_below(lay_out_in_columns(std::move(matches), columns()));
        return CC_NORM;
    }

    std::string_view common = matches.front();
    for (const std::string& name : matches) {
        const auto differ = std::mismatch(common.begin(), common.end(), name.begin(), name.end());
        common = common.substr(0, static_cast<std::size_t>(differ.first - common.begin()));
    }
    std::string added{common.substr(typed.size())};
    if (matches.size() == 1) added += ' ';
    if (!added.empty() && el_insertstr(editor, added.c_str()) != 0) return CC_REFRESH_BEEP;
    if (matches.size() == 1) {
        tabbed.clear();
        return CC_REFRESH;
    }
    const std::string state = line_state();
    if (!added.empty() || state != tabbed) {
        tabbed = state;
        return added.empty() ? CC_REFRESH_BEEP : CC_REFRESH;
    }
    list_below(lay_out_in_columns(std::move(matches), columns()));
    return CC_NORM;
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
    push(ACTION::leave_line);
    push(ACTION::show_listing);
}

unsigned char LINE_EDITOR::leave_line()
{
    const LineInfoW* const info = el_wline(editor);
    saved_cursor = static_cast<std::size_t>(info->cursor - info->buffer);
    el_cursor(editor, static_cast<int>(info->lastchar - info->cursor));
    return CC_CURSOR;
}

unsigned char LINE_EDITOR::show_listing()
{
    (void)std::fputs("\n", stdout);  // the terminal, set up for editing, adds the carriage return
    (void)std::fwrite(listing.data(), 1, listing.size(), stdout);
    move_cursor_to(saved_cursor);
    redraw_fresh();
    return CC_NORM;
}

// Lines are stored back to back: while a loop is open, a line that ends in a token runs
// that token into the next line's first when the loop goes round. Said before it happens,
// on the terminal, above the next line.
void LINE_EDITOR::note_glue()
{
    if (!last_line_glues || view.open_loops == nullptr || view.open_loops().empty()) return;
    last_line_glues = false;
    static constexpr char note[] =
        "note: a loop is open and this line ends without a blank, so its last token will run into "
        "the next line's first; end the line with a blank to keep them apart\n";
    write_to_terminal(note, sizeof note - 1);
}

void LINE_EDITOR::write_note(const std::string& note)
{
    if (note.empty()) return;
    (void)std::fflush(stdout);
    (void)std::fputs(note.c_str(), stderr);
    (void)std::fflush(stderr);
}

}  // namespace line_editing
