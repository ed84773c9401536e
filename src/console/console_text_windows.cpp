// Text decisions of the Windows console reader; see console_text_windows.h.
// Tests: tests/windows/console_text_test.cpp.
#include "console/console_text_windows.h"

#include <algorithm>
#include <iterator>

static constexpr char32_t replacement = 0xFFFD;

static void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00U));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

// The code point of the valid sequence at text[i], and its length; {replacement, 1} when
// none starts there (a stray continuation byte, a cut or overlong sequence, a surrogate).
static std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, c = lead & 0x1FU, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, c = lead & 0x0FU, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, c = lead & 0x07U, least = 0x10000;
    } else {
        return {replacement, 1};
    }
    if (i + length > text.size()) return {replacement, 1};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {replacement, 1};
        c = (c << 6) | (next & 0x3FU);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {replacement, 1};
    return {c, length};
}

std::u16string utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = decode_at(text, i);
        i += length;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::u16string console_text(std::string_view utf8)
{
    std::u16string text;
    for (const char16_t c : utf16_from_utf8(utf8)) {
        if (c == u'\n') text += u'\r';
        text += c;
    }
    return text;
}

std::size_t complete_utf8_length(std::string_view bytes)
{
    // Back over at most three continuation bytes to the last lead byte, and keep it back
    // if the bytes after it are fewer than it announces.
    std::size_t back = 0;
    while (back < 3 && back < bytes.size() && (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == bytes.size()) return bytes.size();
    const auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
    const std::size_t wanted = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return wanted > back + 1 ? bytes.size() - 1 - back : bytes.size();
}

CONSOLE_READ classify_console_read(std::u16string_view got)
{
    if (got.empty() || got.front() == u'\x1A') return {CONSOLE_READ_KIND::end, {}};
    if (got.ends_with(u"\r\n")) return {CONSOLE_READ_KIND::line, std::u16string{got.substr(0, got.size() - 2)}};
    if (got.ends_with(u"\n")) return {CONSOLE_READ_KIND::line, std::u16string{got.substr(0, got.size() - 1)}};
    // The Tab the console stopped at; a line that filled the buffer has no ending yet and is
    // a line all the same (the reader's buffer holds more than the source buffer can).
    const std::size_t tab = got.rfind(u'\t');
    if (tab != std::u16string_view::npos) return {CONSOLE_READ_KIND::tab, std::u16string{got.substr(0, tab)}};
    return {CONSOLE_READ_KIND::line, std::u16string{got}};
}

bool ends_key_wait(bool key_down, unsigned short virtual_key)
{
    // Virtual-key codes of Windows (winuser.h), written out so that this file needs no
    // Windows header: Shift, Ctrl, Alt, Caps Lock, the left and right Windows keys, Num
    // Lock, Scroll Lock, and the left and right forms of Shift, Ctrl and Alt.
    static constexpr unsigned short modifiers[] = {0x10, 0x11, 0x12, 0x14, 0x5B, 0x5C, 0x90, 0x91,
                                                   0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    return key_down && std::find(std::begin(modifiers), std::end(modifiers), virtual_key) == std::end(modifiers);
}
