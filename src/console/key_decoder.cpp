// The key decoder; see key_decoder.h. Tests: unit/key_decoder_test.cpp.
#include "console/key_decoder.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace {

constexpr int escape_byte = 0x1B;
constexpr char32_t replacement_character = 0xFFFD;

// The modifier parameter of "ESC [ 1 ; m D": m - 1 holds these bits.
constexpr unsigned modifier_alt = 2;
constexpr unsigned modifier_ctrl = 4;
constexpr unsigned modifier_meta = 8;

// Alt or Ctrl (or Meta) with Left and Right moves by words, with Delete deletes a word, as in
// most programs that edit a line; with the other keys it does what the key does alone.
KEY with_modifier(KEY key, unsigned modifier)
{
    const unsigned bits = modifier > 0 ? modifier - 1 : 0;
    if ((bits & (modifier_alt | modifier_ctrl | modifier_meta)) == 0) return key;
    switch (key) {
    case KEY::left: return KEY::word_left;
    case KEY::right: return KEY::word_right;
    case KEY::delete_character: return KEY::delete_word_after;
    default: return key;
    }
}

KEY arrow(char final_byte)
{
    switch (final_byte) {
    case 'A': return KEY::up;
    case 'B': return KEY::down;
    case 'C': return KEY::right;
    case 'D': return KEY::left;
    case 'H': return KEY::home;
    case 'F': return KEY::end;
    default: return KEY::unknown;
    }
}

// The function keys the editor knows, in each form terminals send them: "ESC O x" (xterm,
// vt100 and most others), "ESC [ n ~" (rxvt, PuTTY, the Linux console from F6 on) and
// "ESC [ [ x" (the Linux console's F1 to F5).
struct FUNCTION_KEY {
    KEY key;
    char ss3_final;
    unsigned tilde_number;
    char linux_final;
};
constexpr FUNCTION_KEY function_keys[] = {
    {KEY::show_subs, 'Q', 12, 'B'},    // F2
    {KEY::restore_run, 'R', 13, 'C'},  // F3
};

template <typename MATCHES>
KEY function_key(MATCHES matches)
{
    for (const FUNCTION_KEY& key : function_keys)
        if (matches(key)) return key.key;
    return KEY::unknown;
}

// "ESC [ n ~": the keys of the editing pad. 1 and 4 are Home and End on the Linux console,
// screen, tmux and PuTTY; 7 and 8 on rxvt.
KEY editing_pad_key(unsigned number)
{
    switch (number) {
    case 1:
    case 7: return KEY::home;
    case 4:
    case 8: return KEY::end;
    case 2: return KEY::insert;
    case 3: return KEY::delete_character;
    case 5: return KEY::page_up;
    case 6: return KEY::page_down;
    default: return KEY::unknown;  // function keys, bracketed paste marks, ...
    }
}

}  // namespace

void KEY_DECODER::SEQUENCE::add(int byte)
{
    if (length == bytes.size()) {
        cut = true;
        return;
    }
    bytes[length++] = static_cast<char>(byte);
}

void KEY_DECODER::add_terminal_key(std::string_view sequence, KEY key)
{
    if (sequence.size() < 2 || sequence.size() > terminal_key_longest || sequence.front() != escape_byte) return;
    if (terminal_key_count == terminal_keys.size()) return;
    TERMINAL_KEY& added = terminal_keys[terminal_key_count++];
    std::copy(sequence.begin(), sequence.end(), added.bytes.begin());
    added.length = static_cast<std::uint8_t>(sequence.size());
    added.key = key;
}

KEY KEY_DECODER::terminal_key(const SEQUENCE& sequence) const
{
    if (sequence.cut) return KEY::unknown;
    const std::string_view read{sequence.bytes.data(), sequence.length};
    for (std::size_t i = 0; i < terminal_key_count; ++i) {
        const TERMINAL_KEY& known = terminal_keys[i];
        if (read == std::string_view{known.bytes.data(), known.length}) return known.key;
    }
    return KEY::unknown;
}

KEY KEY_DECODER::alt_key(char32_t character)
{
    switch (character) {
    case 'b':
    case 'B': return KEY::word_left;
    case 'f':
    case 'F': return KEY::word_right;
    case 'd':
    case 'D': return KEY::delete_word_after;
    case 0x7F:  // Backspace, as most terminals send it
    case 0x08:  // and as some others do
        return KEY::delete_word_before;
    case 'c':
    case 'C': return KEY::capitalize_word;
    case 'u':
    case 'U': return KEY::upper_case_word;
    case 'l':
    case 'L': return KEY::lower_case_word;
    case 't':
    case 'T': return KEY::show_subs;
    default: return KEY::unknown;
    }
}

KEY KEY_DECODER::after_ctrl_x(KEY_EVENT event)
{
    return event.key == KEY::character && event.character == 0x18 ? KEY::exchange_mark : KEY::unknown;
}

int KEY_DECODER::take(BYTE_SOURCE& source, bool more_of_a_key)
{
    if (pending_start != pending_end) return pending[pending_start++];
    return source.next_byte(more_of_a_key);
}

void KEY_DECODER::put_back(int byte)
{
    if (byte < 0) return;  // a pause or the end: nothing was read
    if (pending_start == pending_end) pending_start = pending_end = 0;
    assert(pending_end < pending.size());  // at most the paste end mark's length is put back
    pending[pending_end++] = byte;
}

KEY_EVENT KEY_DECODER::next(BYTE_SOURCE& source)
{
    const int byte = take(source, false);
    switch (byte) {
    case BYTE_SOURCE::ended: return {KEY::end_of_input, 0};
    case BYTE_SOURCE::failed: return {KEY::read_failed, 0};
    case BYTE_SOURCE::interrupted:
    case BYTE_SOURCE::timed_out: return {KEY::interrupted, 0};
    case escape_byte: return after_escape(source);
    default: break;
    }
    if (byte < 0x80) return {KEY::character, static_cast<char32_t>(byte)};
    return utf8_character(byte, source);
}

// After an Escape: a control sequence, a key pressed with Alt, or Escape on its own when
// nothing follows at once.
KEY_EVENT KEY_DECODER::after_escape(BYTE_SOURCE& source)
{
    const int byte = take(source, true);
    if (byte < 0) return {KEY::escape, 0};
    SEQUENCE sequence{{}, 0, false};
    sequence.add(escape_byte);
    if (byte == '[' || byte == 'O') {
        sequence.add(byte);
        return {control_sequence(source, sequence), 0};
    }
    if (byte == escape_byte) {  // Alt with a key that sends a sequence itself (rxvt's Alt-Left)
        const int introducer = take(source, true);
        if (introducer < 0) return {KEY::escape, 0};
        if (introducer != '[' && introducer != 'O') {
            put_back(introducer);
            return {KEY::unknown, 0};
        }
        sequence.add(introducer);
        const KEY key = control_sequence(source, sequence);
        return {with_modifier(key, 1 + modifier_alt), 0};
    }
    sequence.add(byte);
    if (const KEY key = terminal_key(sequence); key != KEY::unknown) return {key, 0};
    if (byte >= 0x80) {
        (void)utf8_character(byte, source);  // Alt with a letter beyond ASCII: read it whole
        return {KEY::unknown, 0};
    }
    return {alt_key(static_cast<char32_t>(byte)), 0};
}

// The rest of "ESC [" or "ESC O": parameter bytes (0x30-0x3F), intermediate bytes
// (0x20-0x2F), then one final byte (0x40-0x7E). Any other byte breaks the sequence off and
// begins the next key; so does a pause, as when Escape and then "[" were typed by hand.
KEY KEY_DECODER::control_sequence(BYTE_SOURCE& source, SEQUENCE& sequence)
{
    const bool csi = sequence.bytes[sequence.length - 1] == '[';
    for (bool first = true;; first = false) {
        const int byte = take(source, true);
        if (byte < 0) return KEY::unknown;
        if (csi && first && byte == '[') {  // the Linux console's F1 to F5: one more byte ends it
            const int last = take(source, true);
            if ((last >= 0 && last < 0x40) || last > 0x7E) put_back(last);
            return function_key([last](const FUNCTION_KEY& key) { return last == key.linux_final; });
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            sequence.add(byte);
            break;
        }
        if (byte < 0x20 || byte > 0x7E) {
            put_back(byte);
            return KEY::unknown;
        }
        // rxvt's modified editing-pad keys end in '$' (Shift), '^' (Ctrl) or '@' (Ctrl and
        // Shift) instead of '~'; '$' is otherwise an intermediate byte, so it ends the
        // sequence only after the digits of a key.
        if (csi && byte == '$' && std::all_of(sequence.bytes.begin() + 2, sequence.bytes.begin() + static_cast<std::ptrdiff_t>(sequence.length),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
            sequence.add(byte);
            break;
        }
        sequence.add(byte);  // a parameter or an intermediate byte
    }
    if (const KEY key = terminal_key(sequence); key != KEY::unknown) return key;
    if (sequence.cut) return KEY::unknown;

    // Up to two numbers separated by ';' (an empty one counts as 1); anything else, such as
    // the '?' or '<' of reports the editor never asked for, is unknown.
    const char final_byte = sequence.bytes[sequence.length - 1];
    unsigned numbers[2] = {1, 1};
    std::size_t count = 0;
    bool digits = false;
    for (std::size_t i = 2; i + 1 < sequence.length; ++i) {
        const char c = sequence.bytes[i];
        if (c >= '0' && c <= '9') {
            if (!digits) numbers[std::min<std::size_t>(count, 1)] = 0;
            digits = true;
            unsigned& number = numbers[std::min<std::size_t>(count, 1)];
            number = std::min(number * 10 + static_cast<unsigned>(c - '0'), 1000U);
        } else if (c == ';') {
            ++count;
            digits = false;
            if (count >= 2) return KEY::unknown;
        } else {
            return KEY::unknown;
        }
    }
    const std::size_t parameters = sequence.length > 3 ? count + 1 : 0;
    if (csi && final_byte == '~' && parameters == 1 && numbers[0] == 200) return KEY::paste_start;
    if (csi && final_byte == '~' && parameters == 1 && numbers[0] == 201) return KEY::paste_end;
    if (csi && final_byte == '~' && parameters == 1) {
        const unsigned number = numbers[0];
        if (const KEY key = function_key([number](const FUNCTION_KEY& f) { return number == f.tilde_number; }); key != KEY::unknown)
            return key;
    }
    if (final_byte == '~') return csi ? with_modifier(editing_pad_key(numbers[0]), parameters == 2 ? numbers[1] : 1)
                                      : KEY::unknown;
    if (csi && parameters == 1 && (final_byte == '$' || final_byte == '^' || final_byte == '@')) {
        const unsigned modifier = final_byte == '$' ? 1 + 1 : final_byte == '^' ? 1 + modifier_ctrl : 1 + 1 + modifier_ctrl;
        return with_modifier(editing_pad_key(numbers[0]), modifier);
    }
    if (!csi && parameters == 0) {
        if (const KEY key = function_key([final_byte](const FUNCTION_KEY& f) { return final_byte == f.ss3_final; }); key != KEY::unknown)
            return key;
    }
    if (const KEY key = arrow(final_byte); key != KEY::unknown) {
        // "ESC [ 1 ; 5 D" as xterm sends Ctrl-Left; "ESC [ 5 D" and "ESC O 5 D" as older
        // terminals do.
        unsigned modifier = 1;
        if (parameters == 2) modifier = numbers[1];
        else if (parameters == 1) modifier = numbers[0];
        return with_modifier(key, modifier);
    }
    if (parameters == 0 && final_byte >= 'a' && final_byte <= 'd') {
        // rxvt: "ESC [ d" is Shift-Left, "ESC O d" Ctrl-Left.
        const KEY key = arrow(static_cast<char>(final_byte - 'a' + 'A'));
        return csi ? key : with_modifier(key, 1 + modifier_ctrl);
    }
    return KEY::unknown;
}

// A character of UTF-8 whose first byte has been read. Bytes that cannot form one, and C1
// control characters (which libedit's key map would take as Meta keys), become U+FFFD.
KEY_EVENT KEY_DECODER::utf8_character(int lead, BYTE_SOURCE& source)
{
    char32_t code = 0;
    int needed = 0;
    char32_t smallest = 0;  // below it the sequence was overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        code = static_cast<char32_t>(lead) & 0x1FU;
        needed = 1;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        code = static_cast<char32_t>(lead) & 0x0FU;
        needed = 2;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        code = static_cast<char32_t>(lead) & 0x07U;
        needed = 3;
        smallest = 0x10000;
    } else {
        return {KEY::character, replacement_character};
    }
    while (needed > 0) {
        const int byte = take(source, true);
        if (byte < 0) return {KEY::character, replacement_character};
        if ((static_cast<unsigned>(byte) & 0xC0U) != 0x80U) {
            put_back(byte);  // the character broke off; this byte starts the next key
            return {KEY::character, replacement_character};
        }
        code = (code << 6U) | (static_cast<char32_t>(byte) & 0x3FU);
        --needed;
    }
    const bool valid = code >= smallest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                       (code < 0x80 || code > 0x9F);
    return {KEY::character, valid ? code : replacement_character};
}

KEY_EVENT KEY_DECODER::next_pasted(BYTE_SOURCE& source)
{
    static constexpr std::string_view end_mark = "[201~";  // after the Escape
    for (;;) {
        const int byte = take(source, false);
        const bool follows_cr = after_pasted_cr;
        if (byte >= 0) after_pasted_cr = byte == '\r';  // a signal between CR and LF changes nothing
        switch (byte) {
        case BYTE_SOURCE::ended: return {KEY::end_of_input, 0};
        case BYTE_SOURCE::failed: return {KEY::read_failed, 0};
        case BYTE_SOURCE::interrupted:
        case BYTE_SOURCE::timed_out: return {KEY::interrupted, 0};
        case '\r': return {KEY::character, U'\r'};
        case '\n':
            if (follows_cr) continue;
            return {KEY::character, U'\r'};
        case escape_byte: {
            std::size_t matched = 0;
            int after = -1;
            while (matched < end_mark.size()) {
                after = take(source, true);
                if (after != static_cast<unsigned char>(end_mark[matched])) break;
                ++matched;
            }
            if (matched == end_mark.size()) return {KEY::paste_end, 0};
            // Not the end: the Escape is a blank, and what followed it is text.
            for (std::size_t i = 0; i < matched; ++i) put_back(static_cast<unsigned char>(end_mark[i]));
            put_back(after);
            return {KEY::character, U' '};
        }
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) return {KEY::character, U' '};
        if (byte < 0x80) return {KEY::character, static_cast<char32_t>(byte)};
        return utf8_character(byte, source);
    }
}
