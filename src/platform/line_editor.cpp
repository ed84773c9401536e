// The line editor over libedit; see line_editor.h. The only file that includes histedit.h.
// libedit sets the terminal up for editing only while el_gets runs and puts it back before
// returning, so between lines (while a line is interpreted, and in the key wait after an
// error) the terminal is exactly as the user had it.
//
// libedit never sees what the terminal sends. Keys are read here (read_character, through
// KEY_DECODER), and each becomes either a character for libedit's key map (text, control
// keys) or a private escape sequence bound to the editing function it stands for (ACTION).
// So every form of a key works alike, and a sequence nobody knows is dropped whole instead
// of reaching libedit, whose key map would type its tail into the line. The same private
// sequences let the editor act between two keys: list names or the stack below the line,
// drop the line at Ctrl-C, suspend at Ctrl-Z. Invariant: between two keys the screen shows
// the line as libedit last drew it. Tests: tests/terminal/line_editing_test.py,
// tests/terminal/key_fuzz.py.
#include "platform/line_editor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <histedit.h>
#include <iterator>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "interp/source.h"  // is_separator, is_decimal_digit: where a name starts
#include "platform/history_file.h"
#include "platform/key_decoder.h"
#include "platform/screen_layout.h"

namespace {

// Up goes back as far as the history file keeps lines.
constexpr int history_lines = static_cast<int>(history_file_lines);

// How long a terminal may take between the bytes of one key. An Escape with nothing after it
// for this long is the Escape key itself.
constexpr long key_gap_ms = 100;

// Bracketed paste: the terminal marks pasted text while this is on, and only then.
constexpr char paste_marks_on[] = "\x1b[?2004h";
constexpr char paste_marks_off[] = "\x1b[?2004l";

void write_to_terminal(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Signals while a line is read. Ctrl-C, Ctrl-Z, the end of a stop and a change of window
// size only set a flag: they are blocked while libedit works, and let through only while the
// editor waits for a key (ppoll), so each is acted on between two keys. SIGWINCH is noted
// at any time, so that a size changed while a line ran is seen at the next one.
volatile std::sig_atomic_t window_changed = 0;
volatile std::sig_atomic_t interrupt_requested = 0;
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;

void note_window_change(int /*signal_number*/) { window_changed = 1; }

void note_signal(int signal_number)
{
    if (signal_number == SIGINT) interrupt_requested = 1;
    if (signal_number == SIGTSTP) suspend_requested = 1;
    if (signal_number == SIGCONT) continued = 1;
}

bool signal_waiting() { return interrupt_requested != 0 || suspend_requested != 0 || continued != 0 || window_changed != 0; }

// The terminal as the user has it between lines. A signal that ends the process while a line
// is read (libedit has the terminal raw then) puts it back, and the signal, reset to its
// default by SA_RESETHAND, then ends the process as it would have.
termios settings_between_lines{};

void restore_terminal_and_end(int signal_number)
{
    write_to_terminal(paste_marks_off, sizeof paste_marks_off - 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_between_lines);
    (void)::raise(signal_number);
}

constexpr int flagged_signals[] = {SIGINT, SIGTSTP, SIGCONT};
constexpr int ending_signals[] = {SIGHUP, SIGTERM, SIGQUIT};

// The handlers above, from construction to destruction (the reading of one line); the
// flagged signals and SIGWINCH are blocked meanwhile, except inside waiting().
class SIGNALS_WHILE_READING {
public:
    SIGNALS_WHILE_READING()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : flagged_signals) sigaddset(&blocked, signal_number);
        sigaddset(&blocked, SIGWINCH);
        ::sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
        struct sigaction flag{};
        flag.sa_handler = note_signal;  // no SA_RESTART: the wait must end
        sigemptyset(&flag.sa_mask);
        for (std::size_t i = 0; i < std::size(flagged_signals); ++i)
            ::sigaction(flagged_signals[i], &flag, &previous_flagged[i]);
        struct sigaction ending{};
        ending.sa_handler = restore_terminal_and_end;
        ending.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant, for an int field
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &ending, &previous_ending[i]);
    }
    ~SIGNALS_WHILE_READING()
    {
        // The mask first: a Ctrl-C that came too late to drop the line it was meant for is
        // taken by the flag, rather than ending the run the line belongs to.
        ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        for (std::size_t i = 0; i < std::size(flagged_signals); ++i)
            ::sigaction(flagged_signals[i], &previous_flagged[i], nullptr);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &previous_ending[i], nullptr);
    }
    SIGNALS_WHILE_READING(const SIGNALS_WHILE_READING&) = delete;
    SIGNALS_WHILE_READING& operator=(const SIGNALS_WHILE_READING&) = delete;

    const sigset_t& waiting() const { return previous_mask; }  // the mask while a key is awaited

private:
    sigset_t previous_mask{};
    struct sigaction previous_flagged[std::size(flagged_signals)]{};
    struct sigaction previous_ending[std::size(ending_signals)]{};
};

// Standard input as the key decoder reads it: one byte per read, waiting in ppoll with the
// flagged signals let through.
class TERMINAL_INPUT final : public BYTE_SOURCE {
public:
    sigset_t waiting_mask{};  // the signal mask while a key is awaited, set for each line

    int next_byte(bool more_of_a_key) override
    {
        timespec deadline{};
        if (more_of_a_key) {
            ::clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_nsec += key_gap_ms * 1000000L;
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
        }
        for (;;) {
            if (!more_of_a_key && signal_waiting()) return interrupted;
            timespec left{};
            if (more_of_a_key) {
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                const long long nanoseconds = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
                if (nanoseconds <= 0) return timed_out;
                left.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
                left.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            const int result = ::ppoll(&ready, 1, more_of_a_key ? &left : nullptr, &waiting_mask);
            if (result < 0 && errno == EINTR) continue;
            if (result < 0) return failed;
            if (result == 0) return timed_out;
            unsigned char byte = 0;
            const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
            if (count == 1) return byte;
            if (count == 0) return ended;
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return failed;
        }
    }
};

// What the editor's own keys and events do, each bound to a private sequence that no
// terminal sends: "ESC [ 1nn ~", nn the action's number. action_bindings names the editing
// function of each, in the same order, which the compiler checks.
enum class ACTION : unsigned char {
    move_home,
    move_end,
    char_left,
    char_right,
    token_left,
    token_right,
    history_older,
    history_newer,
    delete_character,
    capitalize_word,
    upper_case_word,
    lower_case_word,
    exchange_mark,
    set_mark,
    kill_region,
    word_rubout_start,  // Ctrl-W, in four steps: to the word's start, mark, back, kill
    word_rubout_back,
    search_key,         // the key held in search_event, while searching
    leave_line,         // the cursor to the end of the line, below which something is shown
    show_listing,       // the listing below the line, then the line again
    drop_line,          // Ctrl-C: ^C, and the line is gone
    start_over,
    suspend,            // Ctrl-Z
    show_subs,          // F2, Alt-T
};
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
constexpr std::size_t action_count = std::size(action_bindings);
constexpr bool bindings_in_action_order()
{
    for (std::size_t i = 0; i < action_count; ++i)
        if (static_cast<std::size_t>(action_bindings[i].action) != i) return false;
    return action_count == static_cast<std::size_t>(ACTION::show_subs) + 1;
}
static_assert(bindings_in_action_order(), "action_bindings must name every ACTION once, in its order");

// A blank as the interpreter sees one (a byte up to ' ', or any byte of a character beyond
// ASCII): what separates the tokens that word motion and word deletion go by.
bool is_blank(wchar_t c) { return c <= L' ' || c >= 0x80; }


std::wstring action_sequence(std::size_t action) { return L"\x1b[" + std::to_wstring(100 + action) + L"~"; }

constexpr wchar_t replacement_character = 0xFFFD;

// Text of the history (UTF-8, as libedit stored it) as the line's characters.
std::wstring widen(std::string_view text)
{
    std::wstring wide;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data(), text.size(), &state);
        if (used == 0 || used > text.size()) {  // NUL, or bytes that are not UTF-8
            wide += replacement_character;
            text.remove_prefix(1);
            state = {};
            continue;
        }
        wide += c;
        text.remove_prefix(used);
    }
    return wide;
}

class LINE_EDITOR final : public LINE_SOURCE {
public:
    explicit LINE_EDITOR(const RUN_VIEW& view);
    ~LINE_EDITOR() override;
    LINE_EDITOR(const LINE_EDITOR&) = delete;
    LINE_EDITOR& operator=(const LINE_EDITOR&) = delete;

    bool usable() const;  // libedit found the terminal and can edit on it
    LINE_STATUS read_line(char* dest, std::size_t room, std::size_t& length) override;

    // What libedit calls: the key reader, the prompt, and the editor's own functions.
    int read_character(wchar_t* character);
    wchar_t* prompt_text() { return prompt.data(); }
    unsigned char complete();
    unsigned char start_search();
    unsigned char search_key();
    unsigned char show_stack();
    unsigned char show_subs();
    unsigned char token_left();
    unsigned char token_right();
    unsigned char history_older();
    unsigned char history_newer();
    unsigned char quoted_insert();
    unsigned char word_rubout();
    unsigned char word_rubout_start();
    unsigned char word_rubout_back();
    unsigned char leave_line();
    unsigned char show_listing();
    unsigned char drop_line();
    unsigned char suspend();

private:
    void push(ACTION action);
    void push_character(wchar_t character);
    void dispatch(KEY_EVENT event);
    void take_signals();
    void redraw_for_new_size();
    void redraw_fresh();
    void list_below(std::string text);
    std::size_t columns() const;
    std::string line_state() const;  // the line and the cursor's place in it
    std::size_t cursor_offset() const;
    void move_cursor_to(std::size_t offset);
    void replace_line(const std::wstring& text, std::size_t cursor);
    bool find_match(int from, bool again);
    void update_prompt();
    void end_search();
    std::wstring history_entry(int index) const;  // 0 the newest
    void note_glue();
    void write_note(const std::string& note);

    RUN_VIEW view;
    char* complaint_text = nullptr;  // libedit's own messages, in memory: they must never
    std::size_t complaint_size = 0;  // reach standard error, and nobody needs them
    FILE* complaints;
    History* history;
    EditLine* editor;

    HISTORY_FILE history_file;

    KEY_DECODER decoder;
    TERMINAL_INPUT terminal;
    std::array<std::wstring, action_count> sequences;
    std::wstring queue;               // characters for libedit, taken before any key is read
    std::size_t queue_start = 0;      // queue[queue_start..] are still to be taken
    bool pasting = false;             // between the terminal's marks of a paste
    bool last_line_glues = false;     // the last line handed out ended in a token, no blank
    bool alt_pending = false;         // Escape was typed alone: the next key comes with Alt
    bool ctrl_x_pending = false;      // Ctrl-X was typed: Ctrl-X again exchanges cursor and mark
    termios editing_settings{};       // the terminal as libedit has set it up for this line
    bool have_editing_settings = false;

    std::wstring prompt;              // empty but while searching
    std::string tabbed;               // line_state() after the last Tab that left several names open
    std::string listing;              // what show_listing writes
    std::size_t saved_cursor = 0;     // where the cursor stood before leave_line
    std::size_t rubout_cursor = 0;    // where Ctrl-W began

    bool searching = false;
    KEY_EVENT search_event{KEY::unknown, 0};
    std::wstring search_query;
    std::wstring last_query;          // Ctrl-R Ctrl-R searches for it again, as in a shell
    std::wstring search_saved_line;   // the line as it was, for Ctrl-G and Escape
    std::size_t search_saved_cursor = 0;
    int search_match = -1;            // the history entry shown, 0 the newest; -1 none
    bool search_failed = false;

    int browse_index = -1;            // the entry Up and Down have shown, 0 the newest; -1 none
    std::wstring browse_saved;        // the line being typed when Up was first pressed
};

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
        const KEY_EVENT event = pasting ? decoder.next_pasted(terminal) : decoder.next(terminal);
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

std::size_t LINE_EDITOR::columns() const
{
    int count = 0;
    if (el_get(editor, EL_GETTC, "co", &count) != 0 || count < 1) return 80;
    return static_cast<std::size_t>(count);
}

// The line stands on rows drawn at the old width, and the cursor on one of them. A terminal
// that reflows its text on a resize (most do) has moved that row to where the new width puts
// it; one that does not (xterm, the Linux console) has left it where it was. Going up as far
// as the larger of the two and clearing from there leaves no row of the old line on the
// screen in either kind of terminal; in the second kind, a narrower window also clears the
// rows above the line that the line's new rows will take.
void LINE_EDITOR::redraw_for_new_size()
{
    const std::size_t old_columns = columns();
    el_resize(editor);
    const std::size_t new_columns = columns();
    // cppcheck-suppress knownConditionTrueFalse ; el_resize has just changed what columns() reads
    if (new_columns == old_columns) return;  // only the height changed: the line stands as it was
    const LineInfoW* const info = el_wline(editor);
    const std::wstring before_cursor = prompt + std::wstring{info->buffer, info->cursor};
    const std::size_t up = std::max(cursor_row(before_cursor, old_columns), cursor_row(before_cursor, new_columns));
    (void)std::fputs("\r", stdout);
    for (std::size_t i = 0; i < up; ++i) el_set(editor, EL_ECHOTC, "up", static_cast<const char*>(nullptr));
    el_set(editor, EL_ECHOTC, "cd", static_cast<const char*>(nullptr));
    el_set(editor, EL_REFRESH);  // draws the whole line again from where the cursor now is
    (void)std::fflush(stdout);
}

// The line drawn anew from the start of the row the cursor is on, libedit forgetting what
// it had drawn before (after a listing, or when the program is resumed).
void LINE_EDITOR::redraw_fresh()
{
    (void)std::fputs("\r", stdout);
    el_set(editor, EL_REFRESH);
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

// Ctrl-C: as a shell does, "^C" and a fresh line; nothing is stored or run. ed-start-over
// follows, which forgets where Up and Down had got to.
unsigned char LINE_EDITOR::drop_line()
{
    browse_index = -1;
    (void)std::fputs("^C\n", stdout);
    el_wdeletestr(editor, static_cast<int>(cursor_offset()));  // the cursor is at the end
    redraw_fresh();
    return CC_NORM;
}

// Ctrl-Z: the terminal as the user had it, then the stop, as the default action of SIGTSTP
// would; once resumed, the terminal set up for editing again and the line drawn anew, on
// the row where the shell left the cursor. When nothing stopped the process (a process
// group without a shell to resume it is not stopped), the line is still on the screen.
unsigned char LINE_EDITOR::suspend()
{
    termios editing{};
    const bool have_editing = ::tcgetattr(STDIN_FILENO, &editing) == 0;
    write_to_terminal(paste_marks_off, sizeof paste_marks_off - 1);
    (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &settings_between_lines);
    continued = 0;
    struct sigaction stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction flag{};
    ::sigaction(SIGTSTP, &stop, &flag);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, SIGTSTP);
    sigaddset(&unblocked, SIGCONT);
    sigaddset(&unblocked, SIGWINCH);
    sigset_t blocked;
    ::sigprocmask(SIG_UNBLOCK, &unblocked, &blocked);
    (void)::raise(SIGTSTP);  // unblocked: taken before raise returns, and the process stops here
    // cppcheck-suppress unreachableCode ; raise returns, once the process is resumed
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    ::sigaction(SIGTSTP, &flag, nullptr);
    if (have_editing) (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &editing);
    write_to_terminal(paste_marks_on, sizeof paste_marks_on - 1);
    move_cursor_to(saved_cursor);
    if (continued == 0) return CC_CURSOR;
    continued = 0;
    window_changed = 0;
    el_resize(editor);
    redraw_fresh();
    return CC_NORM;
}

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

// Word motion goes by the interpreter's tokens, as Ctrl-W does: "10 2 / ." has four words.
unsigned char LINE_EDITOR::token_left()
{
    const LineInfoW* const info = el_wline(editor);
    const wchar_t* at = info->cursor;
    while (at != info->buffer && is_blank(at[-1])) --at;
    while (at != info->buffer && !is_blank(at[-1])) --at;
    move_cursor_to(static_cast<std::size_t>(at - info->buffer));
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

std::wstring LINE_EDITOR::history_entry(int index) const
{
    HistEvent event;
    int at = 0;
    for (int found = ::history(history, &event, H_FIRST); found != -1; found = ::history(history, &event, H_NEXT), ++at)
        if (at == index) return widen(event.str);
    return {};
}

// Up and Down (and Ctrl-P, Ctrl-N) through the history, from where the last of them, or a
// search, left off; the line being typed is kept, and Down past the newest line brings it back.
unsigned char LINE_EDITOR::history_older()
{
    HistEvent event;
    if (::history(history, &event, H_GETSIZE) == -1 || browse_index + 1 >= event.num) return CC_REFRESH_BEEP;
    if (browse_index < 0) {
        const LineInfoW* const info = el_wline(editor);
        browse_saved.assign(info->buffer, info->lastchar);
    }
    ++browse_index;
    const std::wstring entry = history_entry(browse_index);
    replace_line(entry, entry.size());
    return CC_REFRESH;
}

unsigned char LINE_EDITOR::history_newer()
{
    if (browse_index < 0) return CC_REFRESH_BEEP;
    --browse_index;
    const std::wstring entry = browse_index < 0 ? browse_saved : history_entry(browse_index);
    replace_line(entry, entry.size());
    return CC_REFRESH;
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
    push(ACTION::word_rubout_start);
    push(ACTION::set_mark);
    push(ACTION::word_rubout_back);
    push(ACTION::kill_region);
    return CC_NORM;
}

unsigned char LINE_EDITOR::word_rubout_start()
{
    const LineInfoW* const info = el_wline(editor);
    rubout_cursor = static_cast<std::size_t>(info->cursor - info->buffer);
    const wchar_t* start = info->cursor;
    while (start != info->buffer && is_blank(start[-1])) --start;
    while (start != info->buffer && !is_blank(start[-1])) --start;
    move_cursor_to(static_cast<std::size_t>(start - info->buffer));
    return CC_NORM;
}

unsigned char LINE_EDITOR::word_rubout_back()
{
    move_cursor_to(rubout_cursor);
    return CC_NORM;
}

void LINE_EDITOR::update_prompt()
{
    prompt.clear();
    if (!searching) return;
    prompt = search_failed ? L"(failed reverse-i-search)`" : L"(reverse-i-search)`";
    prompt += search_query;
    prompt += L"': ";
}

// Ctrl-R: searches the lines typed in this run, newest first, for the text typed, as it is
// (no character has a special meaning); the line found stands on the line with the cursor
// on the text. Each key is taken by search_key while the search lasts.
unsigned char LINE_EDITOR::start_search()
{
    const LineInfoW* const info = el_wline(editor);
    search_saved_line.assign(info->buffer, info->lastchar);
    search_saved_cursor = static_cast<std::size_t>(info->cursor - info->buffer);
    searching = true;
    search_query.clear();
    search_match = -1;
    search_failed = false;
    update_prompt();
    return CC_REFRESH;
}

// The first entry from the from-th newest on that holds the text searched for, shown. again
// (Ctrl-R once more): one that reads as the line shown now is passed over, as a shell does,
// so that each press shows something new.
bool LINE_EDITOR::find_match(int from, bool again)
{
    const LineInfoW* const info = el_wline(editor);
    const std::wstring shown{info->buffer, info->lastchar};
    HistEvent event;
    int index = 0;
    for (int found = ::history(history, &event, H_FIRST); found != -1; found = ::history(history, &event, H_NEXT), ++index) {
        if (index < from) continue;
        const std::wstring entry = widen(event.str);
        const std::size_t at = entry.find(search_query);
        if (at == std::wstring::npos || (again && entry == shown)) continue;
        replace_line(entry, at);
        search_match = index;
        return true;
    }
    return false;
}

void LINE_EDITOR::end_search()
{
    if (!search_query.empty()) last_query = search_query;
    // Up and Down go on from the line found, as in a shell; Down past the newest line gives
    // back what was typed before the search.
    if (search_match >= 0) {
        browse_index = search_match;
        browse_saved = search_saved_line;
    }
    searching = false;
    update_prompt();
}

unsigned char LINE_EDITOR::search_key()
{
    const KEY_EVENT event = search_event;
    const char32_t c = event.key == KEY::character ? event.character : 0;
    bool beep = false;
    if (event.key == KEY::escape || c == 0x07) {  // Escape, Ctrl-G: the line as it was
        replace_line(search_saved_line, search_saved_cursor);
        search_match = -1;
        end_search();
        return CC_REFRESH;
    }
    if (c == 0x12) {  // Ctrl-R: the next older match, or the last search again
        if (search_query.empty()) search_query = last_query;
        if (search_query.empty()) beep = true;
        else if (!find_match(search_match + 1, search_match >= 0)) beep = search_failed = true;
    } else if (c == 0x7F || c == 0x08) {  // Backspace: a shorter text, from the newest line again
        if (search_query.empty()) {
            beep = true;
        } else {
            search_query.pop_back();
            search_failed = false;
            search_match = -1;
            if (search_query.empty()) replace_line(search_saved_line, search_saved_cursor);
            else search_failed = !find_match(0, false);
        }
    } else if (c >= 0x20) {
        search_query += static_cast<wchar_t>(c);
        if (!search_failed) search_failed = !find_match(std::max(search_match, 0), false);
        beep = search_failed;
    } else {
        // Any other key ends the search with the line found, and then does what it does: Enter
        // runs it, Left and Right move in it, Tab completes.
        end_search();
        dispatch(event);
        return CC_REFRESH;
    }
    update_prompt();
    return beep ? CC_REFRESH_BEEP : CC_REFRESH;
}

}  // namespace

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
