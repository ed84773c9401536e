// The line editor over libedit; see line_editor.h. This file owns libedit, the history and
// the reading of keys and lines, and binds the key table (key_table.cpp) and the steps into
// libedit; the other parts are in the files line_editor_parts.h names. libedit sets the
// terminal up for editing only while el_gets runs; while a line is interpreted the terminal
// is as the user had it but without echo (keys typed ahead are drawn once, by the editor,
// when it reads them), and bracketed paste is on only while a line is read. After an error
// (line_editor_after_error), for the key wait, and at the end the user's settings are back;
// a signal that stops or ends the process puts them back first (platform/signals.h).
//
// libedit never sees what the terminal sends. Keys are read here (read_character, through
// KEY_DECODER), and each becomes either text for libedit's ed-insert, or the private escape
// sequence of its row in the key table, bound to the function the row names. So every form
// of a key works alike, and a sequence nobody knows is dropped whole instead of reaching
// libedit, whose key map would type its tail into the line. Private sequences of steps let
// the editor act between two keys: list names or the stack below the line, drop the line at
// Ctrl-C, suspend at Ctrl-Z. Pasted text is read by the decoder's paste reader and goes in
// as characters. The queue of characters for libedit grows as needed: nothing pushed is
// ever dropped. Tests: tests/terminal/line_editing_test.py, tests/terminal/key_fuzz.py.
#include "console/line_editor.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "console/line_editor_parts.h"
#include "console/screen_layout.h"
#include "platform/signals.h"

namespace line_editing {

namespace {

// Up goes back as far as the history file keeps lines.
constexpr int history_lines = static_cast<int>(history_file_lines);

// The private sequence of binding n: the steps are 0 to step_count - 1, then the rows.
std::wstring private_sequence(std::size_t n) { return L"\x1b[" + std::to_wstring(100 + n) + L"~"; }

// The editor open at the console, for what an error asks of it (line_editor_after_error).
LINE_EDITOR* open_editor = nullptr;

void save_interrupted_run() { save_this_run(RUN_END::interrupt); }

LINE_EDITOR& editor_of(EditLine* editor)
{
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<LINE_EDITOR*>(self);
}

int read_key(EditLine* editor, wchar_t* character) { return editor_of(editor).read_character(character); }
wchar_t* prompt_of(EditLine* editor) { return editor_of(editor).prompt_text(); }

}  // namespace

LINE_EDITOR::LINE_EDITOR(const RUN_VIEW& run_view)
    : view{run_view},
      history_path{history_file_path(std::getenv("FORTH_HISTORY"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))},
      complaints{open_memstream(&complaint_text, &complaint_size)}, history{history_init()},
      editor{complaints != nullptr ? el_init("forth", stdin, stdout, complaints) : nullptr}, history_file{history_path}
{
    if (editor == nullptr || history == nullptr || ::tcgetattr(STDIN_FILENO, &user_settings) != 0) return;
    between_lines = user_settings;
    between_lines.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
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
    // No inserting of characters by the terminal (ic, IC, im): libedit then writes the rest of
    // the line again at each insertion, and puts the cursor back by the columns it wrote.
    // With them it moves back one column for the character after the insertion, which a wide
    // character (語, 😀) takes two of, and the cursor stood a column too far right.
    for (const char* capability : {"ic", "IC", "im", "ei"}) el_set(editor, EL_SETTC, capability, "", static_cast<const char*>(nullptr));
    el_set(editor, EL_HIST, ::history, history);
    el_set(editor, EL_CLIENTDATA, this);
    el_set(editor, EL_GETCFN, read_key);
    bind_keys();
    // The sequences the terminal's description gives for its keys, beside the usual ones.
    for (const TERMINAL_CAPABILITY& capability : terminal_capabilities) {
        const char* sequence = nullptr;
        if (el_get(editor, EL_GETTC, capability.name, &sequence) == 0 && sequence != nullptr)
            decoder.add_terminal_key(sequence, capability.key);
    }
    usable_here = true;
}

// Each step and each row of the key table gets its private sequence, bound to its function;
// the editor's own functions are added to libedit first, each once, under their names (with
// the help text of the first row that names them). The wide forms take our own strings:
// given narrow ones, libedit copies them and never frees the copies.
void LINE_EDITOR::bind_keys()
{
    std::vector<std::wstring_view> added;
    const auto add = [&](const HANDLER& handler, const wchar_t* help) {
        if (handler.own == nullptr || std::find(added.begin(), added.end(), handler.function) != added.end()) return;
        added.emplace_back(handler.function);
        el_wset(editor, EL_ADDFN, handler.function, help, handler.own);
    };
    for (std::size_t i = 0; i < key_count(); ++i) add(key_row(i).handler, key_row(i).does);
    for (std::size_t i = 0; i < step_count; ++i) add(step_row(static_cast<STEP>(i)).handler, step_row(static_cast<STEP>(i)).does);
    const auto bind = [this](const HANDLER& handler) {
        const std::wstring& sequence = sequences.emplace_back(private_sequence(sequences.size()));
        // A prefix, or a key that does nothing, is never fed to libedit.
        if (handler.function != nullptr)
            el_wset(editor, EL_BIND, sequence.c_str(), handler.function, static_cast<const wchar_t*>(nullptr));
    };
    for (std::size_t i = 0; i < step_count; ++i) bind(step_row(static_cast<STEP>(i)).handler);
    for (std::size_t i = 0; i < key_count(); ++i) bind(key_row(i).handler);
}

// From the first line on, the editor stands for the run at the console: its lines are kept for
// F3, and the terminal is guarded while they run.
void LINE_EDITOR::take_the_console()
{
    open_editor = this;
    keep_this_run_at(saved_run_path(history_path));
    guard_terminal_between_lines(user_settings, between_lines, save_interrupted_run);
}

LINE_EDITOR::~LINE_EDITOR()
{
    if (open_editor == this) {
        open_editor = nullptr;
        keep_this_run_at("");
        stop_guarding_terminal();
    }
    if (editor != nullptr) el_end(editor);
    if (history != nullptr) history_end(history);
    if (complaints != nullptr) (void)std::fclose(complaints);
    std::free(complaint_text);  // open_memstream's buffer
}

bool LINE_EDITOR::usable() const
{
    if (!usable_here) return false;
    // An unknown TERM makes libedit fall back to a dumb terminal, where it cannot edit.
    const char* terminal_name = nullptr;
    return el_get(editor, EL_TERMINAL, &terminal_name) == 0 && terminal_name != nullptr &&
           std::strcmp(terminal_name, "dumb") != 0;
}

LINE_STATUS LINE_EDITOR::read_line(char* dest, std::size_t room, std::size_t& length)
{
    length = 0;
    std::string line;
    for (;;) {
        if (take_restored_line(line)) break;
        const TYPED typed = read_typed_line(line);
        if (typed == TYPED::line) break;
        if (typed == TYPED::end) return LINE_STATUS::end;  // Ctrl-D on an empty line
        if (typed == TYPED::failed) return LINE_STATUS::failed;
        // F3: the lines of the run brought back come first
    }
    keep_line(line);  // before it runs: a run that ends in this line is kept with it
    length = line.size();
    std::memcpy(dest, line.data(), std::min(length, room));
    return length > room ? LINE_STATUS::too_long : LINE_STATUS::line;
}

// One line typed, up to its first NUL (as when read plainly), without its newline.
LINE_EDITOR::TYPED LINE_EDITOR::read_typed_line(std::string& line)
{
    if (open_editor != this) take_the_console();
    restore_terminal_with(user_settings, paste_marks_off, sizeof paste_marks_off - 1);
    const SIGNALS_WHILE_READING signals;
    terminal.waiting_mask = signals.waiting();
    forget_key_signals();
    if (take_window_change()) el_resize(editor);  // while the last line ran: nothing of this one is drawn yet
    have_editing_settings = false;
    start_browsing();
    start_drawing();
    write_note(history_file.take_note());  // reading it at the start, below the banner
    announce_saved_run();
    note_glue();
    note_source_use();
    finish_restoring();
    write_to(STDOUT_FILENO, paste_marks_on, sizeof paste_marks_on - 1);
    int count = 0;
    const char* const text = el_gets(editor, &count);
    const int read_errno = errno;
    // Keys typed while the line runs are not echoed: the editor draws them when it reads them.
    // Set before anything is written, so that echo is off as soon as the line has left.
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &between_lines);
    write_to(STDOUT_FILENO, paste_marks_off, sizeof paste_marks_off - 1);
    if (text == nullptr) {
        if (restoring == RESTORING::lines) return TYPED::restore;
        error_number = read_errno;
        return count < 0 ? TYPED::failed : TYPED::end;
    }
    std::string_view typed{text, static_cast<std::size_t>(count)};
    if (typed.ends_with('\n')) typed.remove_suffix(1);
    line = typed.substr(0, typed.find('\0'));
    if (line.find_first_not_of(" \t") != std::string::npos) {
        HistEvent event;
        ::history(history, &event, H_ENTER, line.c_str());
        // Before the line runs: a line that fails is kept as well, to be fixed in the next run.
        history_file.add(line);
        write_note(history_file.take_note());
    }
    return TYPED::line;
}

void LINE_EDITOR::push_character(wchar_t character)
{
    if (queue_start == queue.size()) {
        queue.clear();
        queue_start = 0;
    }
    queue += character;
}

void LINE_EDITOR::push_sequence(std::size_t binding)
{
    for (const wchar_t c : sequences[binding]) push_character(c);
}

void LINE_EDITOR::push(STEP step) { push_sequence(static_cast<std::size_t>(step)); }

void LINE_EDITOR::push_key(std::size_t row) { push_sequence(step_count + row); }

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

// Ctrl-D: the end of input on an empty line, else the character under the cursor goes.
// libedit's own binding writes "^D" on the screen before it ends, and that would stay on
// the line where the shell's prompt comes back.
unsigned char LINE_EDITOR::end_or_delete()
{
    const LineInfo* const info = el_line(editor);
    if (info->buffer == info->lastchar) return CC_EOF;
    if (info->cursor == info->lastchar) return CC_REFRESH_BEEP;
    el_cursor(editor, 1);
    el_deletestr(editor, 1);
    return CC_REFRESH;
}

// A note of the editor's own ("note: ...") is wrapped between words to the window's width, its
// further rows under its text, so that the terminal never breaks a word; one that names a
// file (the history file's) stays one line, so that the name can be copied whole.
void LINE_EDITOR::write_note(const std::string& note, bool wrap)
{
    if (note.empty()) return;
    const std::size_t label_end = note.find(": ");
    const std::string_view text{note};
    const std::string wrapped = !wrap || label_end == std::string::npos
                                    ? note
                                    : wrap_words(text.substr(0, label_end + 1), text.substr(label_end + 2, text.size() - label_end - 3), columns());
    (void)std::fflush(stdout);
    (void)std::fputs(wrapped.c_str(), stderr);
    (void)std::fflush(stderr);
}

}  // namespace line_editing

using line_editing::LINE_EDITOR;

void line_editor_after_error()
{
    if (line_editing::open_editor != nullptr) line_editing::open_editor->after_error();
}

std::unique_ptr<LINE_SOURCE> open_line_editor(const RUN_VIEW& view)
{
    // libedit turns the line back into bytes, and measures what it draws, by the C library's
    // character type; in the default "C" locale every byte above 0x7F is lost. Terminals
    // send UTF-8: in a UTF-8 locale such text comes through byte for byte, and libedit
    // moves over it as the terminal does. Nothing else in the program depends on the
    // character type. Set by name, never from the environment.
    (void)std::setlocale(LC_CTYPE, "C.UTF-8");
    note_window_changes();
    auto editor = std::make_unique<LINE_EDITOR>(view);
    if (!editor->usable()) return nullptr;
    return editor;
}
