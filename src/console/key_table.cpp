// The key table: every key the line editor knows, one row each, and where a key read goes
// (dispatch): text into the line, a key to the function its row names, through the private
// sequence that line_editor.cpp binds for the row; while Ctrl-R searches, to the search, as
// the row's last column says. The steps the editor takes between keys are here too. See
// line_editor_parts.h. Tests: tests/terminal/line_editing_test.py (every key, in every form
// six terminals send it), tests/terminal/key_fuzz.py.
#include <algorithm>
#include <iterator>
#include <utility>

#include "console/line_editor_parts.h"
#include "platform/signals.h"

namespace line_editing {

namespace {

// Adapter that libedit calls for a row of our own: it reads the pointer stored as the editor's
// client data, which must be this LINE_EDITOR before any bound key runs, and calls the member
// function named by the template argument, handing back its result as libedit's return code. The
// key argument is ignored, since the row has already chosen the function.
template <unsigned char (LINE_EDITOR::*function)()>
unsigned char call(EditLine* editor, int /*key*/)
{
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return (static_cast<LINE_EDITOR*>(self)->*function)();
}

// An event for a named key; the character stays 0 because same_key looks at it only for
// KEY::character.
constexpr KEY_EVENT key(KEY name) { return {name, 0}; }
// Keeps the low five bits of the letter: ctrl('B') is 0x42 & 0x1F = 0x02, ctrl('@') is 0, which
// Ctrl-Space sends, ctrl('I') is 9 (Tab) and ctrl('M') is 13, the CR that Enter sends.
constexpr KEY_EVENT ctrl(char letter) { return {KEY::character, static_cast<char32_t>(letter & 0x1F)}; }
// A row of its own beside ctrl('H') = 0x08, so both forms of Backspace reach the same function.
constexpr KEY_EVENT backspace{KEY::character, 0x7F};  // as most terminals send it; Ctrl-H as others do

// A row done by the libedit function of this name; no callback of our own is given.
constexpr HANDLER libedit(const wchar_t* name) { return {name, nullptr, PREFIX::none}; }
template <unsigned char (LINE_EDITOR::*function)()>
constexpr HANDLER own(const wchar_t* name)
{
    return {name, call<function>, PREFIX::none};
}
// A row that does nothing by itself: dispatch stores the kind in pending_prefix and combines it
// with the next key.
constexpr HANDLER prefix(PREFIX kind) { return {nullptr, nullptr, kind}; }
// For keys that are listed but do nothing, so they are known rows rather than unknown ones.
constexpr HANDLER nothing{nullptr, nullptr, PREFIX::none};

using E = LINE_EDITOR;
using S = IN_SEARCH;

// ORDER: any (row_for takes the one row of a key; unique_keys checks there is one). The
// names are those the README's table of keys uses. The functions of libedit's emacs map
// that a shell's user expects are named here explicitly, so that nothing depends on the map.
constexpr KEY_ROW key_table[] = {
    {key(KEY::left), "Left", L"Move a character left", libedit(L"ed-prev-char"), S::leave},
    {ctrl('B'), "Ctrl-B", L"Move a character left", libedit(L"ed-prev-char"), S::leave},
    {key(KEY::right), "Right", L"Move a character right", libedit(L"ed-next-char"), S::leave},
    {ctrl('F'), "Ctrl-F", L"Move a character right", libedit(L"ed-next-char"), S::leave},
    {key(KEY::word_left), "Ctrl-Left, Alt-Left, Alt-B", L"Move to the start of the token before",
     own<&E::token_left>(L"forth-token-left"), S::leave},
    {key(KEY::word_right), "Ctrl-Right, Alt-Right, Alt-F", L"Move to the end of the token after",
     own<&E::token_right>(L"forth-token-right"), S::leave},
    {key(KEY::home), "Home", L"Move to the start of the line", libedit(L"ed-move-to-beg"), S::leave},
    {ctrl('A'), "Ctrl-A", L"Move to the start of the line", libedit(L"ed-move-to-beg"), S::leave},
    {key(KEY::end), "End", L"Move to the end of the line", libedit(L"ed-move-to-end"), S::leave},
    {ctrl('E'), "Ctrl-E", L"Move to the end of the line", libedit(L"ed-move-to-end"), S::leave},

    {backspace, "Backspace", L"Delete the character before the cursor", libedit(L"em-delete-prev-char"), S::shorter},
    {ctrl('H'), "Ctrl-H", L"Delete the character before the cursor", libedit(L"em-delete-prev-char"), S::shorter},
    {key(KEY::delete_character), "Delete", L"Delete the character under the cursor", libedit(L"ed-delete-next-char"),
     S::leave},
    {ctrl('D'), "Ctrl-D", L"End the input on an empty line, else delete the character under the cursor",
     own<&E::end_or_delete>(L"forth-end-or-delete"), S::leave},
    {key(KEY::delete_word_before), "Alt-Backspace", L"Kill back to the blank before the cursor",
     own<&E::word_rubout>(L"forth-word-rubout"), S::leave},
    {ctrl('W'), "Ctrl-W", L"Kill back to the blank before the cursor", own<&E::word_rubout>(L"forth-word-rubout"),
     S::leave},
    {key(KEY::delete_word_after), "Alt-D, Ctrl-Delete", L"Kill the token after the cursor",
     own<&E::kill_token_after>(L"forth-kill-token-after"), S::leave},
    {ctrl('K'), "Ctrl-K", L"Kill to the end of the line", libedit(L"ed-kill-line"), S::leave},
    {ctrl('U'), "Ctrl-U", L"Kill to the start of the line", libedit(L"vi-kill-line-prev"), S::leave},
    {ctrl('Y'), "Ctrl-Y", L"Put back what was killed last", libedit(L"em-yank"), S::leave},
    {ctrl('@'), "Ctrl-Space", L"Set the mark", libedit(L"em-set-mark"), S::leave},
    {ctrl('X'), "Ctrl-X", L"With Ctrl-X again: exchange the cursor and the mark", prefix(PREFIX::ctrl_x), S::leave},
    {key(KEY::exchange_mark), "Ctrl-X Ctrl-X", L"Exchange the cursor and the mark", libedit(L"em-exchange-mark"),
     S::leave},
    {key(KEY::capitalize_word), "Alt-C", L"Capitalize the word", libedit(L"em-capitol-case"), S::leave},
    {key(KEY::upper_case_word), "Alt-U", L"Put the word in upper case", libedit(L"em-upper-case"), S::leave},
    {key(KEY::lower_case_word), "Alt-L", L"Put the word in lower case", libedit(L"em-lower-case"), S::leave},
    {ctrl('V'), "Ctrl-V", L"Insert the next key's character as it is", own<&E::quoted_insert>(L"forth-quoted-insert"),
     S::leave},

    {key(KEY::up), "Up", L"The line before in the history", own<&E::history_older>(L"forth-history-older"), S::leave},
    {ctrl('P'), "Ctrl-P", L"The line before in the history", own<&E::history_older>(L"forth-history-older"), S::leave},
    {key(KEY::down), "Down", L"The line after in the history", own<&E::history_newer>(L"forth-history-newer"),
     S::leave},
    {ctrl('N'), "Ctrl-N", L"The line after in the history", own<&E::history_newer>(L"forth-history-newer"), S::leave},
    {ctrl('R'), "Ctrl-R", L"Search the history for the text typed", own<&E::start_search>(L"forth-search"), S::older},
    {ctrl('G'), "Ctrl-G", L"Give up a search", libedit(L"ed-unassigned"), S::cancel},
    {key(KEY::escape), "Escape", L"The next key comes with Alt; gives up a search", prefix(PREFIX::alt), S::cancel},

    {ctrl('I'), "Tab", L"Complete the name before the cursor, or list the names", own<&E::complete>(L"forth-complete"),
     S::leave},
    {ctrl('T'), "Ctrl-T", L"List the data stack, the open loops and the source text used", own<&E::show_stack>(L"forth-stack"),
     S::leave},
    {key(KEY::show_subs), "F2, Alt-T", L"List the subs and their text", own<&E::show_subs>(L"forth-subs"), S::leave},
    {key(KEY::restore_run), "F3", L"Bring back the last run that ended with an error or Ctrl-C",
     own<&E::restore_run>(L"forth-restore-run"), S::leave},

    {ctrl('M'), "Enter", L"Run the line", libedit(L"ed-newline"), S::leave},
    {ctrl('J'), "Ctrl-J", L"Run the line", libedit(L"ed-newline"), S::leave},
    {ctrl('L'), "Ctrl-L", L"Clear the screen", libedit(L"ed-clear-screen"), S::leave},
    {ctrl('C'), "Ctrl-C", L"Drop the line", own<&E::interrupt_line>(L"forth-interrupt"), S::leave},
    {ctrl('Z'), "Ctrl-Z", L"Suspend the program", own<&E::stop>(L"forth-stop"), S::keep},
    {key(KEY::insert), "Insert", L"Nothing", nothing, S::leave},
    {key(KEY::page_up), "Page Up", L"Nothing", nothing, S::leave},
    {key(KEY::page_down), "Page Down", L"Nothing", nothing, S::leave},
};

// The character counts only for KEY::character events, so key(KEY::up) matches any Up event, while
// ctrl('B') (2) and ctrl('F') (6) differ.
constexpr bool same_key(KEY_EVENT a, KEY_EVENT b)
{
    return a.key == b.key && (a.key != KEY::character || a.character == b.character);
}

// Compares every pair at compile time; through the static_assert below, the build fails if two
// rows share a key, which makes row_for's first match the only one.
constexpr bool unique_keys()
{
    for (std::size_t i = 0; i < std::size(key_table); ++i)
        for (std::size_t j = i + 1; j < std::size(key_table); ++j)
            if (same_key(key_table[i].key, key_table[j].key)) return false;
    return true;
}
static_assert(unique_keys(), "a key has two rows in key_table");

// ORDER: STEP's order, which steps_in_order checks.
constexpr struct {
    // Kept beside its row only so steps_in_order can check that each entry sits at the index equal
    // to its STEP's value, which step_row relies on.
    STEP step;
    STEP_ROW row;
} step_table[] = {
    {STEP::set_mark, {libedit(L"em-set-mark"), L"Set the mark"}},
    {STEP::kill_region, {libedit(L"em-kill-region"), L"Kill from the mark to the cursor"}},
    {STEP::token_right, {own<&E::token_right>(L"forth-token-right"), L"Move to the end of the token after"}},
    {STEP::word_rubout_start, {own<&E::word_rubout_start>(L"forth-word-rubout-start"), L"Ctrl-W: to the start of the word"}},
    {STEP::word_rubout_back, {own<&E::word_rubout_back>(L"forth-word-rubout-back"), L"Ctrl-W: back to where it began"}},
    {STEP::search_key, {own<&E::search_key>(L"forth-search-key"), L"A key typed while searching"}},
    {STEP::leave_line, {own<&E::leave_line>(L"forth-leave-line"), L"Move below the line"}},
    {STEP::show_listing, {own<&E::show_listing>(L"forth-show-listing"), L"Show a listing below the line"}},
    {STEP::drop_line, {own<&E::drop_line>(L"forth-drop-line"), L"Drop the line"}},
    {STEP::start_over, {libedit(L"ed-start-over"), L"A fresh line"}},
    {STEP::suspend, {own<&E::suspend>(L"forth-suspend"), L"Suspend the program"}},
    {STEP::insert_restored, {own<&E::insert_restored>(L"forth-insert-restored"), L"The line a run brought back ended in"}},
};
// One row for every STEP, no more and no fewer.
static_assert(std::size(step_table) == step_count);
// Entry i must carry the STEP whose value is i.
constexpr bool steps_in_order()
{
    for (std::size_t i = 0; i < step_count; ++i)
        if (static_cast<std::size_t>(step_table[i].step) != i) return false;
    return true;
}
static_assert(steps_in_order(), "step_table must name every STEP once, in its order");

}  // namespace

// key_row takes any index below this count; row_for gives this count itself for a key with no row.
std::size_t key_count() { return std::size(key_table); }

// No bounds check: i must be below key_count().
const KEY_ROW& key_row(std::size_t i) { return key_table[i]; }

// Indexes directly by the STEP's value, which the static_asserts above make correct.
const STEP_ROW& step_row(STEP step) { return step_table[static_cast<std::size_t>(step)].row; }

// Linear search with same_key; when no row matches, find_if gives the end and the result is
// key_count(), which callers test for.
std::size_t row_for(KEY_EVENT event)
{
    const auto* const row = std::find_if(std::begin(key_table), std::end(key_table),
                                         [event](const KEY_ROW& r) { return same_key(r.key, event); });
    return static_cast<std::size_t>(row - std::begin(key_table));
}

// Text is any character from 0x20 up except DEL 0x7F, U+FFFD included; control characters such as
// Tab (9) go to their rows instead.
bool is_text(KEY_EVENT event) { return event.key == KEY::character && event.character >= 0x20 && event.character != 0x7F; }

void LINE_EDITOR::dispatch(KEY_EVENT event)
{
    // Pasted text is characters: no key typed before it (Escape, Ctrl-X) combines with it.
    if (event.key == KEY::paste_start || event.key == KEY::paste_end) {
        // Both marks drop a pending prefix, so Escape typed just before a paste does not turn the
        // first pasted character into an Alt key.
        pasting = event.key == KEY::paste_start;
        pending_prefix = PREFIX::none;
        return;
    }
    // While searching, only rows marked keep (Ctrl-Z) reach their function; every other key, text
    // and unknown keys included, goes to take_search_key.
    if (searching) {
        const std::size_t row = row_for(event);
        if (row < key_count() && key_row(row).in_search == IN_SEARCH::keep) push_key(row);
        else take_search_key(event);
        return;
    }
    // Reading and clearing at once makes a prefix apply to exactly one following key. Example:
    // Escape then 'b' becomes alt_key('b') = word_left and is looked up as that row; Escape then
    // Up is not a character, so it stays Up.
    switch (std::exchange(pending_prefix, PREFIX::none)) {
    case PREFIX::alt:
        if (event.key == KEY::character) event = key(KEY_DECODER::alt_key(event.character));
        break;
    // Ctrl-X followed by anything but Ctrl-X (0x18) gives KEY::unknown, which has no row, so the
    // pair is dropped below.
    case PREFIX::ctrl_x: event = key(KEY_DECODER::after_ctrl_x(event)); break;
    case PREFIX::none: break;
    }
    // Checked after the prefix: Escape then 'z' gives alt_key('z') = unknown, which is not text,
    // so no 'z' is typed.
    if (is_text(event)) {
        push_character(static_cast<wchar_t>(event.character));
        return;
    }
    const std::size_t row = row_for(event);
    // Unknown sequences and unknown Alt keys end here.
    if (row == key_count()) return;  // a key nobody knows: dropped whole
    const HANDLER& handler = key_row(row).handler;
    // A prefix row waits for the next key; otherwise the row's key is pushed only when the handler
    // has a function.
    if (handler.prefix != PREFIX::none) pending_prefix = handler.prefix;
    else if (handler.function != nullptr) push_key(row);
}

// Signals while a line is read: Ctrl-C and Ctrl-Z come as the keys they are; the end of a
// stop and a new window size draw the line again.
void LINE_EDITOR::take_signals()
{
    // The prefix is cleared first because a pending Escape or Ctrl-X would turn the Ctrl-C
    // character into an unknown key and drop it.
    if (take_interrupt()) {
        pending_prefix = PREFIX::none;
        dispatch(ctrl('C'));
        return;
    }
    // Goes through dispatch like the typed key, so during a search it still reaches its function,
    // its row being marked keep.
    if (take_suspend()) {
        dispatch(ctrl('Z'));
        return;
    }
    // Whatever stopped the program may have changed the terminal's modes, so the editing settings
    // are set again when they are known; a pending window change is taken and dropped because
    // el_resize and the full redraw already cover the current size.
    if (take_continued()) {  // stopped by something else than Ctrl-Z, and now resumed
        if (have_editing_settings) (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_settings);
        (void)take_window_change();
        el_resize(editor);
        redraw_fresh();
    }
    // A window change on its own redraws the line for the new size.
    if (take_window_change()) redraw_for_new_size();
}

}  // namespace line_editing
