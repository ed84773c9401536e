// The console on Windows; see console.h. Standard input is read as bytes (binary mode), as
// on every platform, so a CR before the LF stays part of the line; standard output and
// standard error stay in the C runtime's text mode, which ends each line in CR LF, the
// platform's line end; on a console they are written to it as UTF-16, lines in CR LF too. When standard input is a console, lines are read through the
// console's own line editing (cooked ReadConsoleW: arrows, history, F7's list), with Tab
// completing a name through the read's control wake-up; the console's code pages are UTF-8
// for the run. Ctrl-C while a line is typed drops that line; Ctrl-C while a line runs ends
// the process as the console's default handler does, with STATUS_CONTROL_C_EXIT
// (0xC000013A, or -1073741510 as a signed status). Whatever the run changed in the console
// (code pages, input mode) is put back at exit, also on Ctrl-C and Ctrl-Break.
// Text decisions: console_text_windows.h. Tests: tests/windows/.
#include "console/console.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <string>
#include <windows.h>

#include "console/completion.h"
#include "console/console_text_windows.h"
#include "platform/line_input.h"

static bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool stdout_is_terminal() { return is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::size_t error_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen) == 0) return 0;
    const int width = screen.srWindow.Right - screen.srWindow.Left + 1;
    return width > 0 ? static_cast<std::size_t>(width) : 0;
}

// What the run changes in the console, to be put back exactly once: at exit, or from the
// handler of Ctrl-C and Ctrl-Break, which runs on a thread of its own.
struct CONSOLE_CHANGES {
    UINT input_code_page = 0;   // 0: not changed
    UINT output_code_page = 0;
    HANDLE input = nullptr;     // the console input whose mode is changed; null: none
    DWORD input_mode = 0;
};
static CONSOLE_CHANGES changes;
static std::atomic<bool> changed{false};

static void put_console_back()
{
    if (!changed.exchange(false)) return;
    if (changes.input_code_page != 0) SetConsoleCP(changes.input_code_page);
    if (changes.output_code_page != 0) SetConsoleOutputCP(changes.output_code_page);
    if (changes.input != nullptr) SetConsoleMode(changes.input, changes.input_mode);
}

// Set while the console reader waits for a line: Ctrl-C then only drops the line typed.
static std::atomic<bool> reading_line{false};
static std::atomic<bool> line_dropped{false};

static BOOL WINAPI on_console_control(DWORD event)
{
    if (event == CTRL_C_EVENT && reading_line.load()) {
        line_dropped.store(true);
        return TRUE;
    }
    put_console_back();
    return FALSE;  // the default handler ends the process: STATUS_CONTROL_C_EXIT for Ctrl-C
}

static void write_console(HANDLE out, std::u16string_view text)
{
    while (!text.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(text.size(), 4096));
        if (WriteConsoleW(out, text.data(), count, &written, nullptr) == 0 || written == 0) return;
        text.remove_prefix(written);
    }
}

// Standard output or standard error on the console itself: the bytes, UTF-8, written as
// UTF-16, so that they show as written whatever the C runtime makes of a console (Wine's
// converts its bytes from the ANSI code page) and whatever the console's code page.
class CONSOLE_OUTPUT final : public std::streambuf {
public:
    explicit CONSOLE_OUTPUT(HANDLE console) : out{console} { setp(area, area + sizeof area); }

protected:
    int_type overflow(int_type c) override
    {
        if (!write_out()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override { return write_out() ? 0 : -1; }

private:
    // Everything but a character cut short at the end, which stays for the next write.
    bool write_out()
    {
        std::string bytes{held};
        bytes.append(pbase(), pptr());
        setp(area, area + sizeof area);
        const std::size_t complete = complete_utf8_length(bytes);
        held = bytes.substr(complete);
        const std::u16string text = console_text(std::string_view{bytes}.substr(0, complete));
        std::u16string_view rest = text;
        while (!rest.empty()) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 4096));
            if (WriteConsoleW(out, rest.data(), count, &written, nullptr) == 0 || written == 0) return false;
            rest.remove_prefix(written);
        }
        return true;
    }

    HANDLE out;
    std::string held;  // at most three bytes
    char area[4096];
};

// Lines typed at the console, through its cooked read. A line it hands out is handled
// exactly as a line the plain reader hands out (the CR LF of Enter is not part of it).
class CONSOLE_READER final : public LINE_SOURCE {
public:
    CONSOLE_READER(HANDLE input, HANDLE output, const RUN_VIEW& run_view)
        : in{input}, out{output}, view{run_view}
    {
    }

    LINE_STATUS read_line(char* dest, std::size_t room, std::size_t& length) override
    {
        std::u16string typed;  // put back into the read after a Tab, as if typed again
        std::string tabbed;    // the line as the last Tab left it, for a second Tab
        for (;;) {
            std::u16string got;
            if (!read_console(typed, got)) {
                error_number = EIO;
                return LINE_STATUS::failed;
            }
            if (line_dropped.exchange(false)) {
                write_console(out, u"\r\n");
                typed.clear();
                tabbed.clear();
                continue;
            }
            CONSOLE_READ read = classify_console_read(got);
            if (read.kind == CONSOLE_READ_KIND::end) return LINE_STATUS::end;
            if (read.kind == CONSOLE_READ_KIND::line) {
                // The plain reader's rules for the rest: the first NUL ends the line, and a
                // line longer than room is too long.
                std::string line = utf8_from_utf16(read.text);
                line += '\n';
                LINE_READER one_line{line};
                return one_line.read_line(dest, room, length);
            }
            typed = complete(read.text, got.substr(read.text.size() + 1), tabbed);
        }
    }

private:
    // One cooked read, with the text typed so far already in the line; false when the read
    // failed for another reason than Ctrl-C.
    bool read_console(std::u16string_view initial, std::u16string& got)
    {
        static constexpr std::size_t capacity = 8192;  // more than a source buffer's worth
        std::u16string buffer(capacity, u'\0');
        std::copy(initial.begin(), initial.end(), buffer.begin());
        CONSOLE_READCONSOLE_CONTROL control{};
        control.nLength = sizeof control;
        control.nInitialChars = static_cast<ULONG>(initial.size());
        control.dwCtrlWakeupMask = 1U << '\t';
        DWORD count = 0;
        reading_line.store(true);
        const BOOL ok = ReadConsoleW(in, buffer.data(), static_cast<DWORD>(capacity), &count, &control);
        const DWORD failure = ok != 0 ? 0 : GetLastError();
        if (ok != 0 && count == 0) {
            // Ctrl-C ends the read with nothing, and its handler runs on another thread:
            // give it a moment to say so before taking this for the end of input.
            for (int i = 0; i < 20 && !line_dropped.load(); ++i) Sleep(5);
        }
        reading_line.store(false);
        if (ok == 0 && failure == ERROR_OPERATION_ABORTED) line_dropped.store(true);
        if (ok == 0 && !line_dropped.load()) return false;
        got.assign(buffer.data(), ok != 0 ? count : 0);
        return true;
    }

    // Tab: the console has stopped with the cursor after `before`; the line is drawn again
    // from its start with the completion, or the names are listed below it and the line
    // drawn again under them. Returns the line as it now stands.
    std::u16string complete(std::u16string_view before, std::u16string_view after, std::string& tabbed)
    {
        const std::string before_text = utf8_from_utf16(before);
        const TAB_ANSWER answer = answer_tab(before_text, view.names != nullptr ? view.names() : std::vector<std::string>{},
                                             before_text == tabbed);
        tabbed = before_text + answer.added;
        std::u16string line{before};
        line += utf16_from_utf8(answer.added);
        line += after;

        CONSOLE_SCREEN_BUFFER_INFO screen{};
        if (GetConsoleScreenBufferInfo(out, &screen) == 0) {
            write_console(out, line);
            return line;
        }
        const long width = std::max<SHORT>(screen.dwSize.X, 1);
        // The line starts this many cells before the cursor; a character is taken for one cell.
        const long cursor = static_cast<long>(screen.dwCursorPosition.Y) * width + screen.dwCursorPosition.X;
        const long start = std::max(0L, cursor - static_cast<long>(before.size()));
        const COORD start_at{static_cast<SHORT>(start % width), static_cast<SHORT>(start / width)};
        if (answer.beep) write_console(out, u"\a");
        if (!answer.list.empty()) {
            SetConsoleCursorPosition(out, start_at);
            write_console(out, line);
            write_console(out, u"\r\n");
            write_console(out, console_text(lay_out_in_columns(answer.list, static_cast<std::size_t>(width))));
            write_console(out, line);
            return line;
        }
        // Blanks over what stood there (to the end of the row below the cursor's), then the line.
        const long rows_end = (static_cast<long>(screen.dwCursorPosition.Y) + 2) * width;
        const long buffer_end = static_cast<long>(screen.dwSize.Y) * width;
        DWORD blanked = 0;
        FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(std::min(rows_end, buffer_end) - start), start_at, &blanked);
        SetConsoleCursorPosition(out, start_at);
        write_console(out, line);
        return line;
    }

    HANDLE in;
    HANDLE out;
    RUN_VIEW view;
};

// The console's code pages UTF-8 for the run, its input cooked, and all of it put back at exit.
static void set_up_console(HANDLE input, bool input_is_console, bool output_is_console)
{
    changes.input_code_page = input_is_console ? GetConsoleCP() : 0;
    changes.output_code_page = output_is_console ? GetConsoleOutputCP() : 0;
    DWORD mode = 0;
    if (input_is_console && GetConsoleMode(input, &mode) != 0) {
        changes.input = input;
        changes.input_mode = mode;
    }
    changed.store(true);
    std::atexit(put_console_back);
    SetConsoleCtrlHandler(on_console_control, TRUE);
    if (changes.input_code_page != 0) SetConsoleCP(CP_UTF8);
    if (changes.output_code_page != 0) SetConsoleOutputCP(CP_UTF8);
    if (changes.input != nullptr)
        SetConsoleMode(input, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
}

std::unique_ptr<LINE_SOURCE> open_standard_input(const RUN_VIEW& view)
{
    // Bytes as they are: no CR LF turned into LF, no Ctrl-Z taken for the end.
    (void)_setmode(_fileno(stdin), _O_BINARY);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool input_is_console = is_console(input);
    const bool output_is_console = is_console(output);
    if (input_is_console || output_is_console) set_up_console(input, input_is_console, output_is_console);
    // Flushed at exit, while the program's last output is still on its way: never destroyed.
    if (output_is_console) std::cout.rdbuf(new CONSOLE_OUTPUT{output});
    if (const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE); is_console(errors)) std::cerr.rdbuf(new CONSOLE_OUTPUT{errors});
    if (input_is_console) {
        // Tab's redrawing and lists go to the console even when standard output is redirected.
        const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        return std::make_unique<CONSOLE_READER>(input, screen != INVALID_HANDLE_VALUE ? screen : output, view);
    }
    return std::make_unique<LINE_READER>(_fileno(stdin));
}

// See key_hint in platform/terminal.cpp: the same hint, rubbed out the same way.
static constexpr std::u16string_view key_hint = u"press any key to end the run";
static constexpr int quiet_after_key_ms = 300;
static constexpr int longest_drop_ms = 2000;

// After the key, what follows it at typing speed is dropped too, until the keyboard has
// been quiet for quiet_after_key_ms, at most longest_drop_ms.
static void drop_keys_that_follow(HANDLE in)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG waited = GetTickCount64() - start;
        if (waited >= longest_drop_ms) return;
        const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(quiet_after_key_ms, longest_drop_ms - waited));
        if (WaitForSingleObject(in, wait) != WAIT_OBJECT_0) return;
        FlushConsoleInputBuffer(in);
    }
}

void after_error()
{
    // The console the process runs in, whatever standard input is; none: nobody to wait for.
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (GetConsoleMode(in, &mode) != 0 && out != INVALID_HANDLE_VALUE) {
        // Not echoed, one key at a time, and Ctrl-C just a key. The mode is put back from
        // the control handler as well, should Ctrl-Break end the process during the wait.
        if (!changed.load()) {
            std::atexit(put_console_back);
            SetConsoleCtrlHandler(on_console_control, TRUE);
        }
        if (changes.input == nullptr) {  // else the mode saved at start-up is the one to restore
            changes.input = in;
            changes.input_mode = mode;
        }
        changed.store(true);
        SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
        FlushConsoleInputBuffer(in);  // keys typed before the wait began
        write_console(out, key_hint);
        INPUT_RECORD record{};
        DWORD count = 0;
        while (ReadConsoleInputW(in, &record, 1, &count) != 0 && count == 1) {
            if (record.EventType == KEY_EVENT &&
                ends_key_wait(record.Event.KeyEvent.bKeyDown != 0, record.Event.KeyEvent.wVirtualKeyCode))
                break;
        }
        drop_keys_that_follow(in);
        std::u16string erased(key_hint.size() + 2, u' ');
        erased.front() = u'\r';
        erased.back() = u'\r';
        write_console(out, erased);
        put_console_back();
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    CloseHandle(in);
}
