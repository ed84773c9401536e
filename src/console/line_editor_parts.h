// What the line editor's files share: the editor's state (LINE_EDITOR) and the actions it
// binds to private key sequences. Each file defines one part of it: line_editor.cpp the
// bindings and the reading of keys, line_search.cpp Ctrl-R and Up/Down, line_listings.cpp
// Tab and the lists below the line, line_drawing.cpp the cursor and redrawing,
// line_tokens.cpp moving and deleting by tokens. The only header that includes histedit.h.
#pragma once
#include <array>
#include <cstddef>
#include <histedit.h>
#include <string>
#include <string_view>

#include "console/history_file.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "platform/terminal_input.h"

namespace line_editing {

// What the editor's own keys and events do, each bound to a private sequence that no
// terminal sends: "ESC [ 1nn ~", nn the action's number. action_bindings (line_editor.cpp)
// names the editing function of each, in the same order, which the compiler checks.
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
inline constexpr std::size_t action_count = static_cast<std::size_t>(ACTION::show_subs) + 1;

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
    bool show_cursor_in_tall_line();
    void give_cursor_back();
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

}  // namespace line_editing
