// Where the cursor is and how the line is drawn again: after a listing, a change of window
// size, Ctrl-C, and a stop; see line_editor_parts.h. Invariant: between two keys the screen
// shows the line as libedit last drew it. Tests: tests/terminal/line_editing_test.py
// (WindowSize, Suspend, TallLine), tests/terminal/key_fuzz.py.
#include "console/line_editor_parts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "console/screen_layout.h"
#include "platform/signals.h"

namespace line_editing {

std::size_t LINE_EDITOR::columns() const
{
    int count = 0;
    if (el_get(editor, EL_GETTC, "co", &count) != 0 || count < 1) return 80;
    return static_cast<std::size_t>(count);
}

// The line stands on rows drawn at the old width, and the cursor on one of them. A terminal
// that wraps its lines again on a resize (tmux, VTE, most others) joins the rows that
// wrapped as a line ran on past the last column, and wraps them again at the new width: as
// typed, the whole line; as libedit drew it whole, as rewrapped_cursor_row says. One that
// does not (xterm, the Linux console) leaves every row where it was. The editor goes up to
// the line's first row as the terminal has it, clears from there and draws the line again. Where it cannot tell which kind
// of terminal it runs in (terminal_reflow), it goes up as far as the larger of the two, so
// that no row of the old line stays; a terminal of the other kind then loses as many rows
// above the line.
void LINE_EDITOR::redraw_for_new_size()
{
    const std::size_t old_columns = columns();
    el_resize(editor);
    const std::size_t new_columns = columns();
    // cppcheck-suppress knownConditionTrueFalse ; el_resize has just changed what columns() reads
    if (new_columns == old_columns) return;  // only the height changed: the line stands as it was
    const LineInfoW* const info = el_wline(editor);
    const std::wstring before_cursor = prompt + std::wstring{info->buffer, info->cursor};
    const std::size_t kept = cursor_row(before_cursor, old_columns);
    const std::size_t wrapped_again =
        drawn_whole ? rewrapped_cursor_row(prompt + std::wstring{info->buffer, info->lastchar}, before_cursor.size(), old_columns, new_columns)
                    : cursor_row(before_cursor, new_columns);
    std::size_t up = std::max(kept, wrapped_again);
    if (reflow == REFLOW::yes) up = wrapped_again;
    if (reflow == REFLOW::no) up = kept;
    (void)std::fputs("\r", stdout);
    for (std::size_t i = 0; i < up; ++i) el_set(editor, EL_ECHOTC, "up", static_cast<const char*>(nullptr));
    el_set(editor, EL_ECHOTC, "cd", static_cast<const char*>(nullptr));
    el_set(editor, EL_REFRESH);  // draws the whole line again from where the cursor now is
    (void)std::fflush(stdout);
    note_drawn_whole();
}

// The line drawn anew from the start of the row the cursor is on, libedit forgetting what
// it had drawn before (after a listing, or when the program is resumed).
void LINE_EDITOR::redraw_fresh()
{
    (void)std::fputs("\r", stdout);
    el_set(editor, EL_REFRESH);
    (void)std::fflush(stdout);
    note_drawn_whole();
}

void LINE_EDITOR::start_drawing() { drawn_whole = false; }

// libedit draws a whole line row by row, a row that ends in a blank with a line end after it
// (rewrapped_cursor_row): what a change of width does to a line that takes more than one row
// then depends on its text.
void LINE_EDITOR::note_drawn_whole()
{
    const LineInfoW* const info = el_wline(editor);
    drawn_whole = cursor_row(prompt + std::wstring{info->buffer, info->lastchar}, columns()) > 0;
}

// A line taller than the window: libedit draws its last rows, scrolling its own copy of the
// screen a row up for each further row, but it notes the cursor's row as it passes the
// cursor, before the rows after the cursor have scrolled. So it leaves the terminal's
// cursor as many rows below the character under it as the line scrolled after that point,
// and it goes on from that row. While a key is awaited the cursor is shown where it
// belongs, then put back where libedit has it (save and restore of the terminal's cursor).
// True when the cursor was moved; give_cursor_back() then follows.
bool LINE_EDITOR::show_cursor_in_tall_line()
{
    int rows = 0;
    if (el_get(editor, EL_GETTC, "li", &rows) != 0 || rows < 1) return false;
    const LineInfoW* const info = el_wline(editor);
    const std::size_t window = static_cast<std::size_t>(rows);
    const std::size_t width = columns();
    const std::size_t last_row = cursor_row(prompt + std::wstring{info->buffer, info->lastchar}, width);
    if (last_row < window) return false;  // the whole line fits: nothing scrolled
    const std::size_t row = cursor_row(prompt + std::wstring{info->buffer, info->cursor}, width);
    const std::size_t noted = std::min(row, window - 1);  // scrolled before the cursor was passed
    const std::size_t scrolled = last_row - (window - 1);
    const std::size_t up = row >= scrolled ? noted - (row - scrolled) : noted;  // above the window: its top
    // A terminal that cannot save its cursor keeps libedit's placing ("-s": without a
    // complaint, which would pile up at every key).
    if (up == 0 || el_set(editor, EL_ECHOTC, "-s", "sc", static_cast<const char*>(nullptr)) != 0) return false;
    for (std::size_t i = 0; i < up; ++i) el_set(editor, EL_ECHOTC, "up", static_cast<const char*>(nullptr));
    (void)std::fflush(stdout);
    return true;
}

void LINE_EDITOR::give_cursor_back()
{
    el_set(editor, EL_ECHOTC, "rc", static_cast<const char*>(nullptr));
    (void)std::fflush(stdout);
}

std::size_t LINE_EDITOR::cursor_offset() const
{
    const LineInfoW* const info = el_wline(editor);
    return static_cast<std::size_t>(info->cursor - info->buffer);
}

void LINE_EDITOR::move_cursor_to(std::size_t offset)
{
    const std::size_t now = cursor_offset();
    el_cursor(editor, offset >= now ? static_cast<int>(offset - now) : -static_cast<int>(now - offset));
}

void LINE_EDITOR::replace_line(const std::wstring& text, std::size_t cursor)
{
    const LineInfoW* const info = el_wline(editor);
    const auto length = static_cast<int>(info->lastchar - info->buffer);
    el_cursor(editor, length);
    el_wdeletestr(editor, length);
    if (!text.empty()) (void)el_winsertstr(editor, text.c_str());
    move_cursor_to(cursor);
}

// Below the line: leave_line brings the cursor to the line's end (libedit knows on which
// row that is), show_listing writes the text list_below left and draws the line again under it.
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

// Ctrl-C: as a shell does, "^C" and a fresh line; nothing is stored or run. ed-start-over
// follows, which forgets where Up and Down had got to.
unsigned char LINE_EDITOR::interrupt_line()
{
    push(STEP::leave_line);
    push(STEP::drop_line);
    push(STEP::start_over);
    return CC_NORM;
}

unsigned char LINE_EDITOR::drop_line()
{
    start_browsing();
    (void)std::fputs("^C\n", stdout);
    el_wdeletestr(editor, static_cast<int>(cursor_offset()));  // the cursor is at the end
    redraw_fresh();
    return CC_NORM;
}

// Ctrl-Z: the terminal as the user had it, then the stop, as the default action of SIGTSTP
// would; once resumed, the terminal set up for editing again and the line drawn anew, on
// the row where the shell left the cursor. When nothing stopped the process (a process
// group without a shell to resume it is not stopped), the line is still on the screen.
unsigned char LINE_EDITOR::stop()
{
    push(STEP::leave_line);
    push(STEP::suspend);
    return CC_NORM;
}

unsigned char LINE_EDITOR::suspend()
{
    termios editing{};
    const bool have_editing = ::tcgetattr(STDIN_FILENO, &editing) == 0;
    const bool resumed = stop_as_ctrl_z_does();
    if (have_editing) (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &editing);
    write_to(STDOUT_FILENO, paste_marks_on, sizeof paste_marks_on - 1);
    move_cursor_to(saved_cursor);
    if (!resumed) return CC_CURSOR;
    (void)take_window_change();
    el_resize(editor);
    redraw_fresh();
    return CC_NORM;
}

}  // namespace line_editing
