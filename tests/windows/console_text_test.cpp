// The Windows console reader's decisions from text alone (console/console_text_windows.h):
// the UTF-16 and UTF-8 conversions, what a cooked read handed back, and the keys that end the
// key wait. Runs under Wine and on Windows.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console_text_windows.h"

// Shown as code units, so that a failure names the wrong one.
static std::string units(std::u16string_view text)
{
    std::string shown;
    for (const char16_t c : text) shown += std::to_string(static_cast<unsigned>(c)) + ' ';
    return shown;
}

const struct {
    std::u16string_view utf16;
    std::string_view utf8;
} conversion_cases[] = {
    {u"", ""},
    {u"1 2 + .", "1 2 + ."},
    {u"caf\u00E9", "caf\xC3\xA9"},                    // two bytes
    {u"\u20AC 1", "\xE2\x82\xAC 1"},                   // three bytes
    {u"\U0001F600", "\xF0\x9F\x98\x80"},               // a surrogate pair, four bytes
    {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},  // each boundary
    {std::u16string_view{u"a\0b", 3}, std::string_view{"a\0b", 3}},  // a NUL stays (the line ends there later)
};

TEST(ConsoleText, ConvertsBothWays)
{
    for (const auto& c : conversion_cases) {
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << "UTF-16: " << units(c.utf16);
        EXPECT_EQ(units(utf16_from_utf8(c.utf8)), units(c.utf16)) << "UTF-8: " << c.utf8;
    }
}

TEST(ConsoleText, ReplacesWhatIsNotText)
{
    const struct {
        std::u16string_view utf16;
        std::string_view utf8;
    } lone_surrogates[] = {{u"a\xD800", "a\xEF\xBF\xBD"}, {u"\xDC00z", "\xEF\xBF\xBDz"}, {u"\xDBFF\xDBFF\xDFFF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"}};
    for (const auto& c : lone_surrogates) EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << "UTF-16: " << units(c.utf16);

    const struct {
        std::string_view utf8;
        std::u16string_view utf16;
    } bad_bytes[] = {
        {"\x80x", u"\uFFFDx"},            // a continuation byte alone
        {"\xC3", u"\uFFFD"},              // cut short at the end
        {"\xC3x", u"\uFFFDx"},            // cut short by another character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : bad_bytes)
        EXPECT_EQ(units(utf16_from_utf8(c.utf8)), units(c.utf16)) << "UTF-8 bytes: " << c.utf8.size();
}

TEST(ConsoleText, OutputForTheConsoleEndsLinesInCrLf)
{
    const struct {
        std::string_view utf8;
        std::u16string_view text;
    } cases[] = {
        {"", u""},
        {"3  ok\n", u"3  ok\r\n"},
        {"\n\n", u"\r\n\r\n"},
        {"a\rb\n", u"a\rb\r\n"},  // a CR of the program's own stays as it is
        {"caf\xC3\xA9 ok\n", u"caf\u00E9 ok\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(units(console_text(c.utf8)), units(c.text)) << "UTF-8: " << c.utf8;
}

TEST(ConsoleText, ACharacterCutShortWaitsForItsRest)
{
    const struct {
        std::string_view bytes;
        std::size_t complete;
    } cases[] = {
        {"", 0},
        {"ok\n", 3},
        {"caf\xC3", 3},                 // the lead byte of two
        {"caf\xC3\xA9", 5},             // whole
        {"\xE2\x82", 0},                // two of three
        {"x\xE2\x82\xAC", 4},           // whole
        {"\xF0\x9F\x98", 0},            // three of four
        {"\xF0\x9F\x98\x80", 4},
        {"a\x80", 2},                    // a stray continuation byte goes out (as U+FFFD)
        {"\x80\x80\x80\x80", 4},
        {"a\xFF", 2},                    // no lead byte of anything
    };
    for (const auto& c : cases)
        EXPECT_EQ(complete_utf8_length(c.bytes), c.complete) << "bytes: " << c.bytes.size();
}

TEST(ConsoleText, TellsWhatAReadHandedBack)
{
    const struct {
        std::u16string_view got;
        CONSOLE_READ_KIND kind;
        std::u16string_view text;
    } cases[] = {
        {u"1 2 + .\r\n", CONSOLE_READ_KIND::line, u"1 2 + ."},
        {u"\r\n", CONSOLE_READ_KIND::line, u""},
        {u"a\rb\r\n", CONSOLE_READ_KIND::line, u"a\rb"},  // a CR typed with Ctrl-M inside stays
        {u"x\n", CONSOLE_READ_KIND::line, u"x"},
        {u"\x1A\r\n", CONSOLE_READ_KIND::end, u""},        // Ctrl-Z, then Enter
        {u"\x1A", CONSOLE_READ_KIND::end, u""},
        {u"", CONSOLE_READ_KIND::end, u""},
        {u"DU\t", CONSOLE_READ_KIND::tab, u"DU"},
        {u"\t", CONSOLE_READ_KIND::tab, u""},
        {u"1 DU\tP .", CONSOLE_READ_KIND::tab, u"1 DU"},   // the cursor stood inside the line
        {u"no end yet", CONSOLE_READ_KIND::line, u"no end yet"},  // a read that filled the buffer
    };
    for (const auto& c : cases) {
        const CONSOLE_READ read = classify_console_read(c.got);
        EXPECT_EQ(read.kind, c.kind) << "read: " << units(c.got);
        EXPECT_EQ(units(read.text), units(c.text)) << "read: " << units(c.got);
    }
}

TEST(ConsoleText, KeyWaitEndsAtAKeyNotAModifier)
{
    const struct {
        bool down;
        unsigned short key;
        bool ends;
    } cases[] = {
        {true, 'A', true},   {false, 'A', false},  {true, 0x0D, true},  // Enter
        {true, 0x1B, true},                                            // Esc
        {true, 0x20, true},  {true, 0x25, true},                       // blank, Left
        {true, 0x10, false}, {true, 0x11, false}, {true, 0x12, false}, // Shift, Ctrl, Alt
        {true, 0x14, false}, {true, 0x90, false}, {true, 0x91, false}, // the locks
        {true, 0x5B, false}, {true, 0x5C, false},                      // Windows keys
        {true, 0xA0, false}, {true, 0xA5, false},                      // left Shift, right Alt
        {true, 0x70, true},                                            // F1
    };
    for (const auto& c : cases)
        EXPECT_EQ(ends_key_wait(c.down, c.key), c.ends) << "key " << c.key << (c.down ? " down" : " up");
}
