// KEY_DECODER: the bytes a terminal sends, turned into keys for the line editor. Every form
// the usual terminals send for a key is known (xterm, its application-cursor mode, rxvt,
// screen and tmux, the Linux console, PuTTY, vt100), and so are the sequences the terminfo
// entry of TERM names, given by add_terminal_key. Any other escape sequence is read to its
// end and becomes KEY::unknown, so the editor can swallow it whole: no tail of it is ever
// typed into the line. Text is taken as UTF-8; a byte that is not part of valid UTF-8, or a
// C1 control character, becomes U+FFFD, which separates tokens as those bytes would have.
// Bracketed paste: between the terminal's marks for the start and the end of a paste, the
// editor reads with next_pasted, which turns every byte into text, never a key.
// Invariant: nothing but the few bytes read too far (pending) is kept between keys, and a
// malformed or endless sequence ends at the first byte that cannot belong to it.
// Tests: unit/key_decoder_test.cpp, tests/terminal/line_editing_test.py.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/byte_source.h"

enum class KEY : std::uint8_t {
    character,           // a character: printable, a control character, or U+FFFD
    escape,              // Escape on its own
    up,
    down,
    left,
    right,
    home,
    end,
    insert,
    delete_character,
    page_up,
    page_down,
    word_left,           // Ctrl-Left, Alt-Left, Alt-B
    word_right,          // Ctrl-Right, Alt-Right, Alt-F
    delete_word_before,  // Alt-Backspace
    delete_word_after,   // Alt-D, Ctrl-Delete
    capitalize_word,     // Alt-C
    upper_case_word,     // Alt-U
    lower_case_word,     // Alt-L
    show_subs,           // F2, Alt-T
    restore_run,         // F3
    exchange_mark,       // Ctrl-X Ctrl-X
    paste_start,         // the terminal's mark before pasted text ("ESC [ 200 ~")
    paste_end,           // and after it ("ESC [ 201 ~")
    unknown,             // a sequence or an Alt key the editor does not know, read whole
    end_of_input,        // the input ended (a hang-up)
    read_failed,         // reading failed; errno tells why
    interrupted,         // a signal came while no key was begun; nothing was read
};

struct KEY_EVENT {
    KEY key;
    char32_t character;  // for KEY::character
};

// The keys a terminal's description may give sequences of its own for (by their termcap
// names, as libedit looks them up); add_terminal_key takes what it gives.
struct TERMINAL_CAPABILITY {
    const char* name;
    KEY key;
};
inline constexpr TERMINAL_CAPABILITY terminal_capabilities[] = {
    {"kh", KEY::home}, {"@7", KEY::end},   {"kD", KEY::delete_character}, {"ku", KEY::up},
    {"kd", KEY::down}, {"kl", KEY::left},  {"kr", KEY::right},            {"k2", KEY::show_subs},
    {"k3", KEY::restore_run},
};

class KEY_DECODER {
public:
    // The most sequences add_terminal_key keeps, and the longest it takes; terminfo's key
    // entries are a few bytes long, and only a handful are asked for.
    static constexpr std::size_t terminal_key_room = 16;
    static constexpr std::size_t terminal_key_longest = 15;

    // A sequence the terminal's description gives for a key; it is matched before the usual
    // forms. A sequence that does not start with Escape, or is too long, is not taken.
    void add_terminal_key(std::string_view sequence, KEY key);

    KEY_EVENT next(BYTE_SOURCE& source);  // reads one whole key

    // Inside a paste: the next character, KEY::paste_end at the paste's end mark, or the
    // end, a failure or a signal as next gives them. Every line end (CR, LF, or CR LF as
    // one) is a CR, which ends the line as Enter does; any other control character,
    // Tab and Escape included, is a blank, which separates tokens as it would have.
    KEY_EVENT next_pasted(BYTE_SOURCE& source);

    // What Alt together with this character does (Escape followed by it, sent by a terminal
    // or typed as two keys): KEY::unknown for an Alt key the editor does not know.
    static KEY alt_key(char32_t character);

    // The key that Ctrl-X and then this one make: KEY::unknown for one the editor does not know.
    static KEY after_ctrl_x(KEY_EVENT event);

private:
    struct TERMINAL_KEY {
        std::array<char, terminal_key_longest> bytes;
        std::uint8_t length;
        KEY key;
    };
    // The longest escape sequence kept to compare with the terminal's keys; longer ones
    // are read to their end all the same, and are unknown.
    static constexpr std::size_t sequence_room = 32;
    struct SEQUENCE {
        std::array<char, sequence_room> bytes;
        std::size_t length;    // bytes kept
        bool cut;              // more came than was kept
        void add(int byte);
    };

    int take(BYTE_SOURCE& source, bool more_of_a_key);  // the pending bytes first
    void put_back(int byte);                            // byte is the next one take gives
    KEY_EVENT after_escape(BYTE_SOURCE& source);
    KEY control_sequence(BYTE_SOURCE& source, SEQUENCE& sequence);
    KEY_EVENT utf8_character(int lead, BYTE_SOURCE& source);
    KEY terminal_key(const SEQUENCE& sequence) const;

    // Bytes read too far, which begin the next key: one after a broken sequence, or the
    // start of what looked like the paste's end mark in a paste and was not.
    std::array<int, 8> pending{};
    std::size_t pending_start = 0;
    std::size_t pending_end = 0;
    bool after_pasted_cr = false;  // an LF right after a pasted CR ends no second line
    std::array<TERMINAL_KEY, terminal_key_room> terminal_keys{};
    std::size_t terminal_key_count = 0;
};
