// The key decoder over bytes in memory: every form of each key the usual terminals send,
// the sequences a terminfo entry adds, Alt keys, UTF-8 and bytes that are not, and what
// happens at a pause (a lone Escape) and to malformed sequences: read whole and dropped,
// never a byte of their tail left over as text.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

// Bytes in memory; '|' in the script stands for a pause as long as a key may take, which a
// decoder that waits for more of a key sees as timed_out (and one waiting for a new key
// never sees). After the last byte: ended.
class SCRIPT final : public BYTE_SOURCE {
public:
    explicit SCRIPT(std::string_view bytes) : rest{bytes} {}
    int next_byte(bool more_of_a_key) override
    {
        while (!rest.empty() && rest.front() == '|') {
            rest.remove_prefix(1);
            if (more_of_a_key) return timed_out;
        }
        if (rest.empty()) return ended;
        const auto byte = static_cast<unsigned char>(rest.front());
        rest.remove_prefix(1);
        return byte;
    }

private:
    std::string_view rest;
};

static std::string name_of(KEY_EVENT event)
{
    switch (event.key) {
    case KEY::character: {
        const char32_t c = event.character;
        if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
        char text[16];
        (void)std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
        return text;
    }
    case KEY::escape: return "Escape";
    case KEY::up: return "Up";
    case KEY::down: return "Down";
    case KEY::left: return "Left";
    case KEY::right: return "Right";
    case KEY::home: return "Home";
    case KEY::end: return "End";
    case KEY::insert: return "Insert";
    case KEY::delete_character: return "Delete";
    case KEY::page_up: return "PageUp";
    case KEY::page_down: return "PageDown";
    case KEY::word_left: return "WordLeft";
    case KEY::word_right: return "WordRight";
    case KEY::delete_word_before: return "KillWordBefore";
    case KEY::delete_word_after: return "KillWordAfter";
    case KEY::capitalize_word: return "Capitalize";
    case KEY::upper_case_word: return "UpperCase";
    case KEY::lower_case_word: return "LowerCase";
    case KEY::show_subs: return "Subs";
    case KEY::restore_run: return "Restore";
    case KEY::exchange_mark: return "ExchangeMark";
    case KEY::paste_start: return "PasteStart";
    case KEY::paste_end: return "PasteEnd";
    case KEY::unknown: return "?";
    case KEY::end_of_input: return "end";
    case KEY::read_failed: return "failed";
    case KEY::interrupted: return "interrupted";
    }
    return "??";
}

// Every key up to the end of the bytes, by name, separated by blanks.
static std::string keys_of(std::string_view bytes, KEY_DECODER decoder = {})
{
    SCRIPT script{bytes};
    std::string names;
    for (;;) {
        const KEY_EVENT event = decoder.next(script);
        if (event.key == KEY::end_of_input) return names;
        if (!names.empty()) names += ' ';
        names += name_of(event);
    }
}

struct KEY_CASE {
    std::string_view bytes;
    const char* keys;
};

static void check(const std::vector<KEY_CASE>& cases, const KEY_DECODER& decoder = {})
{
    for (const KEY_CASE& c : cases) {
        std::string shown;
        for (const char byte : c.bytes) {
            const auto u = static_cast<unsigned char>(byte);
            if (u == 0x1B) shown += "ESC ";
            else if (u < 0x20 || u >= 0x7F) shown += "\\x" + std::to_string(u) + " ";
            else shown += std::string(1, byte) + " ";
        }
        EXPECT_EQ(keys_of(c.bytes, decoder), c.keys) << "bytes: " << shown;
    }
}

TEST(KeyDecoder, EditingKeysInEveryCommonForm)
{
    check({
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},  // xterm, normal cursor keys
        {"\x1bOA\x1bOB\x1bOC\x1bOD", "Up Down Right Left"},  // application mode, vt100
        {"\x1b[H\x1b[F", "Home End"},                        // xterm
        {"\x1bOH\x1bOF", "Home End"},                        // xterm, application mode
        {"\x1b[1~\x1b[4~", "Home End"},                      // Linux console, screen, tmux, PuTTY
        {"\x1b[7~\x1b[8~", "Home End"},                      // rxvt
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "Insert Delete PageUp PageDown"},
        {"\x1b[1;5D\x1b[1;5C", "WordLeft WordRight"},  // Ctrl-Left and Ctrl-Right, xterm
        {"\x1b[1;3D\x1b[1;3C", "WordLeft WordRight"},  // Alt-Left and Alt-Right
        {"\x1b[1;7D\x1b[1;9C", "WordLeft WordRight"},  // Ctrl-Alt, Meta
        {"\x1b[5D\x1b[5C", "WordLeft WordRight"},      // older xterm and screen
        {"\x1bO5D\x1bO5C", "WordLeft WordRight"},
        {"\x1bOd\x1bOc", "WordLeft WordRight"},        // rxvt's Ctrl-Left and Ctrl-Right
        {"\x1b\x1b[D\x1b\x1b[C", "WordLeft WordRight"},  // rxvt's Alt-Left and Alt-Right
        {"\x1b[1;2D\x1b[1;2C\x1b[d\x1b[c", "Left Right Left Right"},  // Shift: as without
        {"\x1b[1;5A\x1b[1;5B\x1b[1;5H\x1b[1;5F", "Up Down Home End"},
        {"\x1b[3;5~\x1b[3;3~\x1b[3;2~", "KillWordAfter KillWordAfter Delete"},
        // rxvt's modifiers in the final byte: '^' Ctrl, '@' Ctrl-Shift, '$' Shift.
        {"\x1b[3^\x1b[3@\x1b[3$", "KillWordAfter KillWordAfter Delete"},
        {"\x1b[7^\x1b[8$\x1b[2@", "Home End Insert"},
        {"\x1b[3$a", "Delete a"},  // '$' ends the key: the next byte is text again
        {"\x1b[;5D", "WordLeft"},  // an empty number counts as 1
    });
}

TEST(KeyDecoder, AltKeys)
{
    check({
        {"\x1b" "b\x1b" "f\x1b" "B\x1b" "F", "WordLeft WordRight WordLeft WordRight"},
        {"\x1b\x7f\x1b\x08\x1b" "d\x1b" "D", "KillWordBefore KillWordBefore KillWordAfter KillWordAfter"},
        {"\x1b" "c\x1b" "u\x1b" "l", "Capitalize UpperCase LowerCase"},
        {"\x1b" "t\x1b" "T", "Subs Subs"},
        // Alt keys the editor does not know are dropped, not typed: "x", "1", "." stay out.
        {"\x1bx\x1b" "1\x1b.\x1b\x01", "? ? ? ?"},
        {"\x1b\xc3\xa9z", "? z"},  // Alt with a letter beyond ASCII, read whole
    });
}

// What no key of the editor's means is read to its end and dropped whole.
TEST(KeyDecoder, UnknownSequencesAreReadWhole)
{
    check({
        {"\x1bOP\x1b[15~\x1b[24;5~a", "? ? ? a"},   // function keys
        {"\x1b[[A\x1b[[E" "a", "? ? a"},           // the Linux console's F1 and F5
        {"\x1b[1;5Q\x1b[12;2~\x1b[?$", "? ? ?"},   // F2 with modifiers; no key ends in "?$"
        {"\x1b[?1;2c\x1b[<0;3;4M\x1b[I\x1b[O", "? ? ? ?"},  // reports, mouse, focus
        {"\x1b[Z\x1b[1;2P\x1b[99~\x1b[1;2;3D", "? ? ? ?"},
        {"\x1b[12345678901234567890123456789012345678901234567890A" "a", "? a"},  // too long to keep
        {"\x1b[1 q" "a", "? a"},                     // with an intermediate byte
        {"\x1bO1;5Q" "a", "? a"},
    });
}

// A sequence that breaks off ends at the byte that cannot belong to it, and that byte begins
// the next key; a pause ends it too. Nothing of it is left over as text but what came after.
TEST(KeyDecoder, BrokenSequences)
{
    check({
        {"\x1b[1\x03", "? U+0003"},       // Ctrl-C in the middle
        {"\x1b[1;\x1b[D", "? Left"},       // a new sequence
        {"\x1b[1\xc3\xa9", "? U+00E9"},    // a letter
        {"\x1b[1|;5D", "? ; 5 D"},        // a pause: typed by hand after all
        {"\x1b[|A", "? A"},
        {"\x1bO|A", "? A"},
        {"\x1b[[\x01", "? U+0001"},
        {"\x1b\x1b" "a", "? a"},
        {"\x1b[", "?"},                    // the input ends
    });
}

TEST(KeyDecoder, FunctionKeysInEveryForm)
{
    check({
        {"\x1bOQ\x1b[12~\x1b[[B", "Subs Subs Subs"},     // F2: xterm, rxvt, the Linux console
        {"\x1bOR\x1b[13~\x1b[[C", "Restore Restore Restore"},  // F3
        // Those the editor does not know: F1, F4 and F5 in each form, and F3 with Shift,
        // which has the form of a report of the cursor's place.
        {"\x1bOP\x1bOS\x1b[11~\x1b[14~\x1b[15~\x1b[[A\x1b[[D\x1b[[E\x1b[1;2R", "? ? ? ? ? ? ? ? ?"},
    });
}

// Inside a paste every byte is text: what would be keys outside it are characters or blanks.
static std::string pasted_keys_of(std::string_view bytes)
{
    SCRIPT script{bytes};
    KEY_DECODER decoder;
    std::string names;
    for (;;) {
        const KEY_EVENT event = decoder.next_pasted(script);
        if (event.key == KEY::end_of_input) return names;
        if (!names.empty()) names += ' ';
        names += name_of(event);
    }
}

TEST(KeyDecoder, PastedText)
{
    const struct {
        std::string_view bytes;
        const char* keys;
    } cases[] = {
        {"1\t2", "1   2"},                              // Tab: a blank, never completion
        {"a\rb\nc\r\nd", "a U+000D b U+000D c U+000D d"},  // each line end once
        {"\r\r\n\n", "U+000D U+000D U+000D"},
        {"\x1b[A\x01\x7f", "  [ A    "},                // an arrow's bytes and controls are text
        {"x\x1b[201~y", "x PasteEnd y"},
        {"\x1b[20x", "  [ 2 0 x"},                     // most of the end mark, then not
        {"\x1b[201\x1b[201~", "  [ 2 0 1 PasteEnd"},
        {"\x1b\x1b[201~", "  PasteEnd"},
        {"\x1b[2|01~", "  [ 2 0 1 ~"},                 // a pause: no end mark after all
        {"\xc3\xa9\xe9", "U+00E9 U+FFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(pasted_keys_of(c.bytes), c.keys) << "bytes: " << c.bytes;
}

TEST(KeyDecoder, PasteMarks)
{
    check({{"\x1b[200~x\x1b[201~", "PasteStart x PasteEnd"}, {"\x1b[200;1~\x1b[?200~", "? ?"}});
}

TEST(KeyDecoder, EscapeAlone)
{
    check({
        {"\x1b|", "Escape"},
        {"\x1b|b", "Escape b"},  // a pause: Escape, then the letter (the editor applies Alt)
        {"\x1b\x1b|", "Escape"},
        {"\x1b", "Escape"},
    });
}

TEST(KeyDecoder, TextAsUtf8)
{
    check({
        {"a Z~\x7f", "a   Z ~ U+007F"},
        {"\x01\x09\x0d\x1f", "U+0001 U+0009 U+000D U+001F"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "U+00E9 U+20AC U+1F600"},
        {"\xe9" "a", "U+FFFD a"},               // Latin-1: a byte that is not UTF-8
        {"\xe9|a", "U+FFFD a"},                  // the rest never comes
        {"\xc3", "U+FFFD"},
        {"\xc3(", "U+FFFD ("},                   // broken off: the byte begins the next key
        {"\xc0\xaf\xe0\x80\xaf", "U+FFFD U+FFFD U+FFFD"},  // overlong: two bad bytes, then one form
        {"\xed\xa0\x80", "U+FFFD"},              // a surrogate
        {"\xf4\x90\x80\x80", "U+FFFD"},          // beyond U+10FFFF
        {"\xc2\x80\xc2\x9f\xc2\xa0", "U+FFFD U+FFFD U+00A0"},  // C1 controls
        {"\xff\xfe\x80", "U+FFFD U+FFFD U+FFFD"},
    });
}

// The terminal's own sequences (terminfo's khome, kend, ...) come first, also where they
// are not one of the usual forms.
TEST(KeyDecoder, TerminalKeys)
{
    KEY_DECODER decoder;
    decoder.add_terminal_key("\x1b[214z", KEY::home);
    decoder.add_terminal_key("\x1bH", KEY::home);  // a VT52-like terminal
    decoder.add_terminal_key("\x1b[3~", KEY::end);
    decoder.add_terminal_key("x", KEY::end);   // not an escape sequence: not taken
    decoder.add_terminal_key("", KEY::end);
    check({{"\x1b[214z\x1bH\x1b[3~x\x1bh", "Home Home End x ?"}}, decoder);
    KEY_DECODER full;
    for (int i = 0; i < 40; ++i) full.add_terminal_key("\x1b[" + std::to_string(300 + i) + "~", KEY::home);
    check({{"\x1b[300~\x1b[339~", "Home ?"}}, full);  // beyond its room, sequences are not kept
}

// Ctrl-X takes the key after it, typed as a key of its own: Ctrl-X again is a key of the
// editor, anything else none.
TEST(KeyDecoder, KeysAfterCtrlX)
{
    const struct {
        KEY_EVENT after;
        KEY key;
    } cases[] = {
        {{KEY::character, 0x18}, KEY::exchange_mark},
        {{KEY::character, U'x'}, KEY::unknown},
        {{KEY::character, 0x08}, KEY::unknown},
        {{KEY::up, 0}, KEY::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KEY_DECODER::after_ctrl_x(c.after), c.key) << "after Ctrl-X: " << name_of(c.after);
}

TEST(KeyDecoder, SignalsAndFailures)
{
    // A signal while no key is begun: interrupted, nothing read.
    class SIGNALLED final : public BYTE_SOURCE {
    public:
        int next_byte(bool) override { return results[std::min<std::size_t>(calls++, 2)]; }

    private:
        const int results[3] = {interrupted, 'a', failed};
        std::size_t calls = 0;
    } source;
    KEY_DECODER decoder;
    EXPECT_EQ(decoder.next(source).key, KEY::interrupted);
    const KEY_EVENT a = decoder.next(source);
    EXPECT_EQ(a.key, KEY::character);
    EXPECT_EQ(a.character, U'a');
    EXPECT_EQ(decoder.next(source).key, KEY::read_failed);
}
