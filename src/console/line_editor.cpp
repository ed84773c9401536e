// The line editor over libedit; see line_editor.h. This file owns the bindings (keys to
// actions, actions to editing functions) and the reading of keys and lines; the other parts
// are in the files line_editor_parts.h names. libedit sets the terminal up for editing only
// while el_gets runs and puts it back before returning, so between lines (while a line is
// interpreted, and in the key wait after an error) the terminal is exactly as the user had
// it, but for the switch of bracketed paste, which is on only while a line is read.
//
// libedit never sees what the terminal sends. Keys are read here (read_character, through
// KEY_DECODER), and each becomes either a character for libedit's key map (text, control
// keys) or a private escape sequence bound to the editing function it stands for (ACTION).
// So every form of a key works alike, and a sequence nobody knows is dropped whole instead
// of reaching libedit, whose key map would type its tail into the line. The same private
// sequences let the editor act between two keys: list names or the stack below the line,
// drop the line at Ctrl-C, suspend at Ctrl-Z. Pasted text is read by the decoder's paste
// reader and goes in as characters. The queue of characters for libedit grows as needed:
// nothing pushed is ever dropped. Tests: tests/terminal/line_editing_test.py,
// tests/terminal/key_fuzz.py.
#include "console/line_editor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "interp/source.h"  // is_separator: where a line ends
#include "console/line_editor_parts.h"

namespace line_editing {

// Up goes back as far as the history file keeps lines.
constexpr int history_lines = static_cast<int>(history_file_lines);

struct ACTION_BINDING {
    ACTION action;
    const wchar_t* function;  // libedit's, or one of the editor's own (functions below)
};
constexpr ACTION_BINDING action_bindings[] = {
    {ACTION::move_home, L"ed-move-to-beg"},
    {ACTION::move_end, L"ed-move-to-end"},
    {ACTION::char_left, L"ed-prev-char"},
    {ACTION::char_right, L"ed-next-char"},
    {ACTION::token_left, L"forth-token-left"},
    {ACTION::token_right, L"forth-token-right"},
    {ACTION::history_older, L"forth-history-older"},
    {ACTION::history_newer, L"forth-history-newer"},
    {ACTION::delete_character, L"ed-delete-next-char"},
    {ACTION::capitalize_word, L"em-capitol-case"},
    {ACTION::upper_case_word, L"em-upper-case"},
    {ACTION::lower_case_word, L"em-lower-case"},
    {ACTION::exchange_mark, L"em-exchange-mark"},
    {ACTION::set_mark, L"em-set-mark"},
    {ACTION::kill_region, L"em-kill-region"},
    {ACTION::word_rubout_start, L"forth-word-rubout-start"},
    {ACTION::word_rubout_back, L"forth-word-rubout-back"},
    {ACTION::search_key, L"forth-search-key"},
    {ACTION::leave_line, L"forth-leave-line"},
    {ACTION::show_listing, L"forth-show-listing"},
    {ACTION::drop_line, L"forth-drop-line"},
    {ACTION::start_over, L"ed-start-over"},
    {ACTION::suspend, L"forth-suspend"},
    {ACTION::show_subs, L"forth-subs"},
};
static_assert(std::size(action_bindings) == action_count);
constexpr bool bindings_in_action_order()
{
    for (std::size_t i = 0; i < action_count; ++i)
        if (static_cast<std::size_t>(action_bindings[i].action) != i) return false;
    return true;
}
static_assert(bindings_in_action_order(), "action_bindings must name every ACTION once, in its order");

std::wstring action_sequence(std::size_t action) { return L"\x1b[" + std::to_wstring(100 + action) + L"~"; }

LINE_EDITOR& editor_of(EditLine* editor)
{
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<LINE_EDITOR*>(self);
}

int read_key(EditLine* editor, wchar_t* character) { return editor_of(editor).read_character(character); }
wchar_t* prompt_of(EditLine* editor) { return editor_of(editor).prompt_text(); }

// Ctrl-D: the end of input on an empty line, else the character under the cursor goes.
// libedit's own binding writes "^D" on the screen before it ends, and that would stay on
// the line where the shell's prompt comes back.
unsigned char end_or_delete(EditLine* editor, int /*key*/)
{
    const LineInfo* const info = el_line(editor);
    if (info->buffer == info->lastchar) return CC_EOF;
    if (info->cursor == info->lastchar) return CC_REFRESH_BEEP;
    el_cursor(editor, 1);
    el_deletestr(editor, 1);
    return CC_REFRESH;
}

template <unsigned char (LINE_EDITOR::*function)()>
unsigned char call(EditLine* editor, int /*key*/)
{
    return (editor_of(editor).*function)();
}

struct FUNCTION {
    const wchar_t* name;
    const wchar_t* help;
    unsigned char (*function)(EditLine*, int);
};
const FUNCTION functions[] = {
    {L"forth-complete", L"Complete the name before the cursor, or list the names", call<&LINE_EDITOR::complete>},
    {L"forth-end-or-delete", L"End the input, or delete a character", end_or_delete},
    {L"forth-search", L"Search the history for the text typed", call<&LINE_EDITOR::start_search>},
    {L"forth-search-key", L"A key typed while searching", call<&LINE_EDITOR::search_key>},
    {L"forth-stack", L"List the data stack and the open loops", call<&LINE_EDITOR::show_stack>},
    {L"forth-quoted-insert", L"Insert the next character as it is", call<&LINE_EDITOR::quoted_insert>},
    {L"forth-word-rubout", L"Kill back to the blank before the cursor", call<&LINE_EDITOR::word_rubout>},
    {L"forth-word-rubout-start", L"Ctrl-W: to the start of the word", call<&LINE_EDITOR::word_rubout_start>},
    {L"forth-word-rubout-back", L"Ctrl-W: back to where it began", call<&LINE_EDITOR::word_rubout_back>},
    {L"forth-leave-line", L"Move below the line", call<&LINE_EDITOR::leave_line>},
    {L"forth-show-listing", L"Show a listing below the line", call<&LINE_EDITOR::show_listing>},
    {L"forth-drop-line", L"Drop the line", call<&LINE_EDITOR::drop_line>},
    {L"forth-suspend", L"Suspend the program", call<&LINE_EDITOR::suspend>},
    {L"forth-subs", L"List the subs and their text", call<&LINE_EDITOR::show_subs>},
    {L"forth-token-left", L"Move to the start of the token before", call<&LINE_EDITOR::token_left>},
    {L"forth-token-right", L"Move to the end of the token after", call<&LINE_EDITOR::token_right>},
    {L"forth-history-older", L"The line before in the history", call<&LINE_EDITOR::history_older>},
    {L"forth-history-newer", L"The line after in the history", call<&LINE_EDITOR::history_newer>},
};

LINE_EDITOR::LINE_EDITOR(const RUN_VIEW& run_view)
    : view{run_view}, complaints{open_memstream(&complaint_text, &complaint_size)}, history{history_init()},
      editor{complaints != nullptr ? el_init("forth", stdin, stdout, complaints) : nullptr},
      history_file{history_file_path(std::getenv("FORTH_HISTORY"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))}
{
    if (editor == nullptr || history == nullptr) return;
    HistEvent event;
    ::history(history, &event, H_SETSIZE, history_lines);
    ::history(history, &event, H_SETUNIQUE, 1);
    for (const std::string& line : history_file.lines()) ::history(history, &event, H_ENTER, line.c_str());
    el_set(editor, EL_EDITOR, "emacs");
    el_wset(editor, EL_PROMPT, prompt_of);
    // The editor takes its signals itself (SIGNALS_WHILE_READING): libedit's handlers would
    // leave a resumed line undrawn and end the process at Ctrl-C.
    el_set(editor, EL_SIGNAL, 0);
    // While a line is edited, CR comes as it is: a pasted CR LF is one line end, which a CR
    // turned into LF would make two. Enter then sends CR, which ends the line as LF does.
    el_set(editor, EL_SETTY, "-d", "-icrnl", "-inlcr", static_cast<const char*>(nullptr));
    el_set(editor, EL_HIST, ::history, history);
    el_set(editor, EL_CLIENTDATA, this);
    el_set(editor, EL_GETCFN, read_key);
    // The wide forms take our own strings: given narrow ones, libedit copies them and never
    // frees the copies.
    for (const FUNCTION& function : functions) el_wset(editor, EL_ADDFN, function.name, function.help, function.function);
    for (std::size_t i = 0; i < action_count; ++i) {
        sequences[i] = action_sequence(i);
        el_wset(editor, EL_BIND, sequences[i].c_str(), action_bindings[i].function, static_cast<const wchar_t*>(nullptr));
    }
    // Keys that differ from libedit's emacs map, to do what users of shells expect: there
    // Ctrl-R searches with patterns, Ctrl-W cuts to a mark, Ctrl-U kills the whole line,
    // Ctrl-T transposes, Ctrl-V and Ctrl-X would take the next key's bytes one by one.
    static const wchar_t* const bindings[][2] = {
        {L"^I", L"forth-complete"},
        {L"^D", L"forth-end-or-delete"},
        {L"^R", L"forth-search"},
        {L"^T", L"forth-stack"},
        {L"^V", L"forth-quoted-insert"},
        {L"^W", L"forth-word-rubout"},
        {L"^U", L"vi-kill-line-prev"},
        {L"^X", L"ed-unassigned"},
        {L"^P", L"forth-history-older"},
        {L"^N", L"forth-history-newer"},
    };
    for (const auto& binding : bindings)
        el_wset(editor, EL_BIND, binding[0], binding[1], static_cast<const wchar_t*>(nullptr));
    // The sequences the terminal's description gives for its keys, beside the usual ones.
    static const struct {
        const char* capability;
        KEY key;
    } terminal_keys[] = {{"kh", KEY::home},  {"@7", KEY::end},  {"kD", KEY::delete_character}, {"ku", KEY::up},
                         {"kd", KEY::down}, {"kl", KEY::left}, {"kr", KEY::right}, {"k2", KEY::show_subs}};
    for (const auto& terminal_key : terminal_keys) {
        const char* sequence = nullptr;
        if (el_get(editor, EL_GETTC, terminal_key.capability, &sequence) == 0 && sequence != nullptr)
            decoder.add_terminal_key(sequence, terminal_key.key);
    }
}

LINE_EDITOR::~LINE_EDITOR()
{
    if (editor != nullptr) el_end(editor);
    if (history != nullptr) history_end(history);
    if (complaints != nullptr) (void)std::fclose(complaints);
    std::free(complaint_text);  // open_memstream's buffer
}

bool LINE_EDITOR::usable() const
{
    if (editor == nullptr || history == nullptr) return false;
    // An unknown TERM makes libedit fall back to a dumb terminal, where it cannot edit.
    const char* terminal_name = nullptr;
    return el_get(editor, EL_TERMINAL, &terminal_name) == 0 && terminal_name != nullptr &&
           std::strcmp(terminal_name, "dumb") != 0;
}

LINE_STATUS LINE_EDITOR::read_line(char* dest, std::size_t room, std::size_t& length)
{
    length = 0;
    (void)::tcgetattr(STDIN_FILENO, &settings_between_lines);
    const SIGNALS_WHILE_READING signals;
    terminal.waiting_mask = signals.waiting();
    interrupt_requested = 0;
    suspend_requested = 0;
    continued = 0;
    if (window_changed != 0) {  // while the last line ran: nothing of this one is drawn yet
        window_changed = 0;
        el_resize(editor);
    }
    have_editing_settings = false;
    browse_index = -1;
    write_note(history_file.take_note());  // reading it at the start, below the banner
    note_glue();
    write_to_terminal(paste_marks_on, sizeof paste_marks_on - 1);
    int count = 0;
    const char* const text = el_gets(editor, &count);
    const int read_errno = errno;
    write_to_terminal(paste_marks_off, sizeof paste_marks_off - 1);
    if (text == nullptr) {
        if (count < 0) {
            error_number = read_errno;
            return LINE_STATUS::failed;
        }
        return LINE_STATUS::end;  // Ctrl-D on an empty line
    }
    std::string_view line{text, static_cast<std::size_t>(count)};
    if (line.ends_with('\n')) line.remove_suffix(1);
    const std::string kept{line.substr(0, line.find('\0'))};
    if (kept.find_first_not_of(" \t") != std::string::npos) {
        HistEvent event;
        ::history(history, &event, H_ENTER, kept.c_str());
        // Before the line runs: a line that fails is kept as well, to be fixed in the next run.
        history_file.add(kept);
        write_note(history_file.take_note());
    }
    line = line.substr(0, line.find('\0'));  // the line ends at its first NUL, as when read plainly
    if (!line.empty()) last_line_glues = !is_separator(line.back());
    length = line.size();
    std::memcpy(dest, line.data(), std::min(length, room));
    return length > room ? LINE_STATUS::too_long : LINE_STATUS::line;
}

void LINE_EDITOR::push_character(wchar_t character)
{
    if (queue_start == queue.size()) {
        queue.clear();
        queue_start = 0;
    }
    queue += character;
}

void LINE_EDITOR::push(ACTION action)
{
    for (const wchar_t c : sequences[static_cast<std::size_t>(action)]) push_character(c);
}

// One character for libedit: what is queued, else the next key read and turned into
// characters. 1: a character; 0: end of input; -1: a read error.
int LINE_EDITOR::read_character(wchar_t* character)
{
    if (!have_editing_settings) have_editing_settings = ::tcgetattr(STDIN_FILENO, &editing_settings) == 0;
    for (;;) {
        if (queue_start != queue.size()) {
            *character = queue[queue_start++];
            return 1;
        }
        take_signals();
        if (queue_start != queue.size()) continue;
        const bool cursor_moved = show_cursor_in_tall_line();
        const KEY_EVENT event = pasting ? decoder.next_pasted(terminal) : decoder.next(terminal);
        if (cursor_moved) give_cursor_back();
        switch (event.key) {
        case KEY::end_of_input: return 0;
        case KEY::read_failed: return -1;
        case KEY::interrupted: break;
        default: dispatch(event);
        }
    }
}

void LINE_EDITOR::dispatch(KEY_EVENT event)
{
    // Pasted text is characters: no key typed before it (Escape, Ctrl-X) combines with it.
    if (event.key == KEY::paste_start || event.key == KEY::paste_end) {
        pasting = event.key == KEY::paste_start;
        alt_pending = ctrl_x_pending = false;
        return;
    }
    if (searching) {
        search_event = event;
        push(ACTION::search_key);
        return;
    }
    KEY key = event.key;
    if (ctrl_x_pending) {
        ctrl_x_pending = false;
        if (key == KEY::character && event.character == 0x18) push(ACTION::exchange_mark);
        return;
    }
    if (alt_pending) {
        alt_pending = false;
        if (key == KEY::character) key = KEY_DECODER::alt_key(event.character);
    }
    switch (key) {
    case KEY::character:
        // Ctrl-X: libedit would read on byte by byte. Ctrl-@ (Ctrl-Space): libedit's quoted
        // insert; a mark, as in a shell.
        if (event.character == 0x18) ctrl_x_pending = true;
        else if (event.character == 0) push(ACTION::set_mark);
        else push_character(static_cast<wchar_t>(event.character));
        return;
    case KEY::escape: alt_pending = true; return;
    case KEY::up: push(ACTION::history_older); return;
    case KEY::down: push(ACTION::history_newer); return;
    case KEY::left: push(ACTION::char_left); return;
    case KEY::right: push(ACTION::char_right); return;
    case KEY::home: push(ACTION::move_home); return;
    case KEY::end: push(ACTION::move_end); return;
    case KEY::delete_character: push(ACTION::delete_character); return;
    case KEY::word_left: push(ACTION::token_left); return;
    case KEY::word_right: push(ACTION::token_right); return;
    case KEY::delete_word_before: word_rubout(); return;
    case KEY::delete_word_after:  // killed, as Ctrl-W does, so that Ctrl-Y brings it back
        push(ACTION::set_mark);
        push(ACTION::token_right);
        push(ACTION::kill_region);
        return;
    case KEY::show_subs: push(ACTION::show_subs); return;
    case KEY::capitalize_word: push(ACTION::capitalize_word); return;
    case KEY::upper_case_word: push(ACTION::upper_case_word); return;
    case KEY::lower_case_word: push(ACTION::lower_case_word); return;
    default: return;  // Insert, Page Up and Down, and keys nobody knows do nothing
    }
}

void LINE_EDITOR::take_signals()
{
    if (interrupt_requested != 0) {
        interrupt_requested = 0;
        if (searching) end_search();
        alt_pending = ctrl_x_pending = false;
        push(ACTION::leave_line);
        push(ACTION::drop_line);
        push(ACTION::start_over);
        return;
    }
    if (suspend_requested != 0) {
        suspend_requested = 0;
        push(ACTION::leave_line);
        push(ACTION::suspend);
        return;
    }
    if (continued != 0) {  // stopped by something else than Ctrl-Z, and now resumed
        continued = 0;
        if (have_editing_settings) (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_settings);
        window_changed = 0;
        el_resize(editor);
        redraw_fresh();
    }
    if (window_changed != 0) {
        window_changed = 0;
        redraw_for_new_size();
    }
}

}  // namespace line_editing

using line_editing::LINE_EDITOR;
using line_editing::note_window_change;

std::unique_ptr<LINE_SOURCE> open_line_editor(const RUN_VIEW& view)
{
    // libedit turns the line back into bytes, and measures what it draws, by the C library's
    // character type; in the default "C" locale every byte above 0x7F is lost. Terminals
    // send UTF-8: in a UTF-8 locale such text comes through byte for byte, and libedit
    // moves over it as the terminal does. Nothing else in the program depends on the
    // character type. Set by name, never from the environment.
    (void)std::setlocale(LC_CTYPE, "C.UTF-8");
    struct sigaction window{};
    window.sa_handler = note_window_change;  // no SA_RESTART: the wait must end
    sigemptyset(&window.sa_mask);
    ::sigaction(SIGWINCH, &window, nullptr);
    auto editor = std::make_unique<LINE_EDITOR>(view);
    if (!editor->usable()) return nullptr;
    return editor;
}
