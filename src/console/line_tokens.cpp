// Moving and deleting by tokens, as the interpreter splits a line (is_blank), and Ctrl-V;
// see line_editor_parts.h. Tests: tests/terminal/line_editing_test.py (test_editing_keys).
#include "console/line_editor_parts.h"

namespace line_editing {

namespace {

// Where the token before the cursor starts (past any blanks just before the cursor).
std::size_t token_start_before(const LineInfoW& info)
{
    const wchar_t* at = info.cursor;
    while (at != info.buffer && is_blank(at[-1])) --at;
    while (at != info.buffer && !is_blank(at[-1])) --at;
    return static_cast<std::size_t>(at - info.buffer);
}

}  // namespace

// Word motion goes by the interpreter's tokens, as Ctrl-W does: "10 2 / ." has four words.
unsigned char LINE_EDITOR::token_left()
{
    move_cursor_to(token_start_before(*el_wline(editor)));
    return CC_CURSOR;
}

unsigned char LINE_EDITOR::token_right()
{
    const LineInfoW* const info = el_wline(editor);
    const wchar_t* at = info->cursor;
    while (at != info->lastchar && is_blank(*at)) ++at;
    while (at != info->lastchar && !is_blank(*at)) ++at;
    move_cursor_to(static_cast<std::size_t>(at - info->buffer));
    return CC_CURSOR;
}

// Alt-D, Ctrl-Delete: killed, as Ctrl-W does, so that Ctrl-Y brings it back.
unsigned char LINE_EDITOR::kill_token_after()
{
    push(STEP::set_mark);
    push(STEP::token_right);
    push(STEP::kill_region);
    return CC_NORM;
}

// Ctrl-V: the next key's character goes into the line as it is (a control character, or a
// Tab that would complete otherwise); a key that is no character inserts nothing.
unsigned char LINE_EDITOR::quoted_insert()
{
    const KEY_EVENT event = decoder.next(terminal);
    if (event.key != KEY::character || event.character == 0 || event.character == '\n' || event.character == '\r')
        return CC_REFRESH_BEEP;
    const wchar_t text[] = {static_cast<wchar_t>(event.character), L'\0'};
    (void)el_winsertstr(editor, text);
    return CC_REFRESH;
}

// Ctrl-W: kills back to the blank before the word at the cursor, as a shell does (a word is
// what lies between blanks: "+LOOP" goes whole). The text goes where Ctrl-Y finds it, so it
// is cut by libedit's kill-region, between a mark set at the word's start and the cursor.
unsigned char LINE_EDITOR::word_rubout()
{
    push(STEP::word_rubout_start);
    push(STEP::set_mark);
    push(STEP::word_rubout_back);
    push(STEP::kill_region);
    return CC_NORM;
}

unsigned char LINE_EDITOR::word_rubout_start()
{
    const LineInfoW* const info = el_wline(editor);
    rubout_cursor = static_cast<std::size_t>(info->cursor - info->buffer);
    move_cursor_to(token_start_before(*info));
    return CC_NORM;
}

unsigned char LINE_EDITOR::word_rubout_back()
{
    move_cursor_to(rubout_cursor);
    return CC_NORM;
}

}  // namespace line_editing
