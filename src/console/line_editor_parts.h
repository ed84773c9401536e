// What the line editor's files share: the editor (LINE_EDITOR), the table of its keys and the
// steps it takes between keys. Each file owns a part, and only that file writes the state
// listed under its name below: line_editor.cpp reads keys and lines and binds the table into
// libedit, key_table.cpp holds the table and sends each key where its row says,
// line_search.cpp Ctrl-R and Up/Down, line_listings.cpp Tab and what is listed below the
// line, line_drawing.cpp the cursor and redrawing, line_tokens.cpp moving and deleting by
// tokens. The only header that includes histedit.h.
#pragma once
#include <array>
#include <cstddef>
#include <histedit.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

#include "console/history_file.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/saved_run.h"
#include "platform/terminal.h"

namespace line_editing {

class LINE_EDITOR;

// Bracketed paste: the terminal marks pasted text while this is on, and only then.
inline constexpr char paste_marks_on[] = "\x1b[?2004h";
inline constexpr char paste_marks_off[] = "\x1b[?2004l";

// What a key does (a row of key_table) or a step does: a function of libedit's, named, or
// one of the editor's own, added to libedit under its name; or a key that only prefixes the
// next one. libedit knows each row and each step by a private sequence bound to its
// function ("ESC [ n ~", n from 100 on), which the editor feeds it: libedit never sees the
// terminal's own bytes.
enum class PREFIX : unsigned char {
    none,
    alt,     // Escape typed on its own: the next key comes with Alt
    ctrl_x,  // Ctrl-X: the next key completes it (Ctrl-X Ctrl-X)
};
using OWN_FUNCTION = unsigned char (*)(EditLine*, int);
struct HANDLER {
    const wchar_t* function;  // libedit's name for it; null for a prefix or a key that does nothing
    OWN_FUNCTION own;         // the editor's own; null for one of libedit's
    PREFIX prefix;
};

// What a key does while Ctrl-R searches.
enum class IN_SEARCH : unsigned char {
    leave,    // the search ends with the line found, and the key does what it does there
    keep,     // the key acts, and the search goes on after it (Ctrl-Z)
    older,    // the next older line that holds the text (Ctrl-R again)
    shorter,  // one character less of the text, searched again from the newest line
    cancel,   // the search is given up: the line as it was before it
};

// One key the editor knows: every key is one row, and a key is added by adding its row (and,
// for a key the decoder does not yet name, its sequences to key_decoder.cpp). Text (printable
// characters, and any character beyond ASCII) is typed into the line and needs no row; a
// control key without a row does nothing.
struct KEY_ROW {
    KEY_EVENT key;          // as the decoder names it; a control key is its character
    const char* name;       // as a person calls it
    const wchar_t* does;    // libedit's help text for it
    HANDLER handler;
    IN_SEARCH in_search;
};

// The steps the editor takes between keys, in private sequences of their own: one key may
// need several of libedit's functions in a row (Ctrl-W), or a listing below the line.
enum class STEP : unsigned char {
    set_mark,
    kill_region,
    token_right,
    word_rubout_start,  // Ctrl-W, in four steps: to the word's start, mark, back, kill
    word_rubout_back,
    search_key,         // the key held in search_event, while searching
    leave_line,         // the cursor to the end of the line, below which something is shown
    show_listing,       // the listing below the line, then the line again
    drop_line,          // Ctrl-C: ^C, and the line is gone
    start_over,
    suspend,            // Ctrl-Z
    insert_restored,    // F3: the line the run brought back ended in, to be fixed
};
inline constexpr std::size_t step_count = static_cast<std::size_t>(STEP::insert_restored) + 1;

struct STEP_ROW {
    HANDLER handler;
    const wchar_t* does;
};

std::size_t key_count();  // rows in the key table
const KEY_ROW& key_row(std::size_t i);
const STEP_ROW& step_row(STEP step);
// The row of the key, or key_count() for text and for a key the editor does not know.
std::size_t row_for(KEY_EVENT event);
bool is_text(KEY_EVENT event);  // typed into the line as it is

// A blank as the interpreter sees one (a byte up to ' ', or any byte of a character beyond
// ASCII): what separates the tokens that word motion and word deletion go by.
inline bool is_blank(wchar_t c) { return c <= L' ' || c >= 0x80; }

inline constexpr wchar_t replacement_character = 0xFFFD;

// Text of the history (UTF-8, as libedit stored it) as the line's characters.
std::wstring widen(std::string_view text);

class LINE_EDITOR final : public LINE_SOURCE {
public:
    explicit LINE_EDITOR(const RUN_VIEW& view);
    ~LINE_EDITOR() override;
    LINE_EDITOR(const LINE_EDITOR&) = delete;
    LINE_EDITOR& operator=(const LINE_EDITOR&) = delete;

    bool usable() const;  // libedit found the terminal and can edit on it
    LINE_STATUS read_line(char* dest, std::size_t room, std::size_t& length) override;
    void after_error();  // see line_editor_after_error

    // What libedit calls: the key reader, the prompt, and the editor's own functions.
    int read_character(wchar_t* character);
    wchar_t* prompt_text() { return prompt.data(); }
    unsigned char end_or_delete();
    unsigned char complete();
    unsigned char start_search();
    unsigned char search_key();
    unsigned char show_stack();
    unsigned char show_subs();
    unsigned char token_left();
    unsigned char token_right();
    unsigned char kill_token_after();
    unsigned char history_older();
    unsigned char history_newer();
    unsigned char quoted_insert();
    unsigned char word_rubout();
    unsigned char word_rubout_start();
    unsigned char word_rubout_back();
    unsigned char leave_line();
    unsigned char show_listing();
    unsigned char interrupt_line();
    unsigned char drop_line();
    unsigned char stop();
    unsigned char suspend();
    unsigned char restore_run();
    unsigned char insert_restored();

private:
    enum class TYPED : unsigned char { line, restore, end, failed };
    // line_editor.cpp
    void bind_keys();
    void take_the_console();
    TYPED read_typed_line(std::string& line);
    void push(STEP step);
    void push_key(std::size_t row);  // row of the key table
    void push_sequence(std::size_t binding);
    void push_character(wchar_t character);
    void write_note(const std::string& note, bool wrap = false);  // on the terminal (standard error); ends in "\n"
    // key_table.cpp
    void dispatch(KEY_EVENT event);
    void take_signals();
    // line_drawing.cpp
    void start_drawing();  // a new line: nothing of it is drawn yet
    void note_drawn_whole();
    void redraw_for_new_size();
    void redraw_fresh();
    bool show_cursor_in_tall_line();
    void give_cursor_back();
    std::size_t columns() const;
    std::size_t cursor_offset() const;
    void move_cursor_to(std::size_t offset);
    void replace_line(const std::wstring& text, std::size_t cursor);
    // line_listings.cpp
    void list_below(std::string text);
    std::string line_state() const;  // the line and the cursor's place in it
    void note_glue();
    void note_source_use();
    // line_restore.cpp
    void announce_saved_run();
    bool take_restored_line(std::string& line);  // false: none (left), or none asked for
    void finish_restoring();                     // the lines have run: output, note, the last line
    // line_search.cpp
    void take_search_key(KEY_EVENT event);  // the key goes to the search, at search_key
    void start_browsing();  // Up goes from the newest line again
    bool find_match(int from, bool again);
    void update_prompt();
    void end_search();
    std::wstring history_entry(int index) const;  // 0 the newest

    RUN_VIEW view;

    // line_editor.cpp: libedit, the history, the terminal, and the reading of keys and lines.
    const std::string history_path;  // "" for none
    termios user_settings{};         // the terminal as the user has it
    termios between_lines{};         // and while a line runs: the same without echo
    bool usable_here = false;        // libedit and the terminal are set up
    char* complaint_text = nullptr;  // libedit's own messages, in memory: they must never
    std::size_t complaint_size = 0;  // reach standard error, and nobody needs them
    FILE* complaints;
    History* history;
    EditLine* editor;
    HISTORY_FILE history_file;
    KEY_DECODER decoder;
    TERMINAL_INPUT terminal;
    std::vector<std::wstring> sequences;  // the private sequence of each step, then of each row
    std::wstring queue;               // characters for libedit, taken before any key is read
    std::size_t queue_start = 0;      // queue[queue_start..] are still to be taken
    termios editing_settings{};       // the terminal as libedit has set it up for this line
    bool have_editing_settings = false;

    // key_table.cpp: where the keys go.
    bool pasting = false;             // between the terminal's marks of a paste
    PREFIX pending_prefix = PREFIX::none;  // the key before was Escape alone, or Ctrl-X

    // line_drawing.cpp: the cursor's place while something is shown below the line.
    std::size_t saved_cursor = 0;     // where the cursor stood before leave_line
    const REFLOW reflow = terminal_reflow();
    // The line, in more than one row, was last drawn whole (rewrapped_cursor_row); as typed,
    // a line runs on past the last column and wraps there.
    bool drawn_whole = false;

    // line_listings.cpp: Tab, the listings, the notes above a line.
    std::string tabbed;               // line_state() after the last Tab that left several names open
    std::string listing;              // what show_listing writes
    bool source_noted = false;        // the note on a nearly full source buffer has been given

    // line_tokens.cpp
    std::size_t rubout_cursor = 0;    // where Ctrl-W began

    // line_restore.cpp: F3.
    enum class RESTORING : unsigned char { no, lines, done } restoring = RESTORING::no;
    SAVED_RUN restored{RUN_END::error, {}, {}};
    std::size_t restored_next = 0;    // restored.lines[restored_next..] have yet to run
    bool announced = false;           // the note on a run kept has been given, or was not due

    // line_search.cpp: Ctrl-R, Up and Down.
    std::wstring prompt;              // empty but while searching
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

}  // namespace line_editing
