// run_forth (support/run_forth.h) for the Windows build, where the tests and forth.exe run
// under Wine or on Windows itself: the child starts detached from any console (the key wait
// after an error finds none and does not wait, as a process without a controlling terminal
// does elsewhere), its standard streams are pipes, and a writer thread feeds the input
// while two reader threads drain the outputs.
// Line ends: forth.exe ends every line in CR LF. Each output is checked here to have no LF
// without a CR before it, and then given back with the CR of every CR LF taken out, so a
// test compares it with the same expected text as elsewhere: equal exactly when the output
// is the expected text with each LF written as CR LF. This is the one place that knows.
#include "support/run_forth.h"

#include <gtest/gtest.h>
#include <io.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <windows.h>

#ifndef FORTH_COMMAND
#error "FORTH_COMMAND must give the command line of the interpreter under test"
#endif

static const char* const forth_path[] = {FORTH_COMMAND};

// A command-line argument as the C runtime splits them: in double quotes, with a quote and
// the backslashes before it (or before the closing quote) doubled.
static std::string as_argument(std::string_view argument)
{
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + '"';
}

// The output with CR LF made LF; a lone LF fails the test that ran it.
static std::string with_lf_line_ends(const std::string& bytes, const char* stream)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            ADD_FAILURE() << stream << " has a line end without CR at byte " << i;
        text += bytes[i];
    }
    return text;
}

static void drain(HANDLE pipe, std::string& sink)
{
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) sink.append(chunk, got);
}

static RUN_RESULT run_child(HANDLE child_in, std::string_view input, bool feed, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_write = nullptr;
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE err_read = nullptr;
    HANDLE err_write = nullptr;
    if (feed && CreatePipe(&child_in, &in_write, &inherited, 0) == 0)
        throw std::runtime_error{"cannot set up the child's input"};
    if (CreatePipe(&out_read, &out_write, &inherited, 0) == 0 || CreatePipe(&err_read, &err_write, &inherited, 0) == 0)
        throw std::runtime_error{"cannot set up the child's streams"};
    if (in_write != nullptr) SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    std::string command = as_argument(forth_path[0]);
    for (const std::string& argument : arguments) command += ' ' + as_argument(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION child{};
    // Wine now and then fails a start while another test starts the same program: tried
    // again a few times before it counts.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                           &startup, &child) != 0)
            break;
        if (attempt == 5)
            throw std::runtime_error{"cannot start " + command + ": error " + std::to_string(GetLastError())};
        Sleep(200);
    }
    if (child_in != nullptr && child_in != INVALID_HANDLE_VALUE) CloseHandle(child_in);
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(child.hThread);

    std::string out;
    std::string err;
    std::thread writer;
    if (in_write != nullptr) {
        writer = std::thread{[in_write, input] {
            std::string_view rest = input;
            DWORD written = 0;
            while (!rest.empty() &&
                   WriteFile(in_write, rest.data(), static_cast<DWORD>(std::min<std::size_t>(rest.size(), 65536)),
                             &written, nullptr) != 0)
                rest.remove_prefix(written);
            CloseHandle(in_write);
        }};
    }
    std::thread out_reader{drain, out_read, std::ref(out)};
    std::thread err_reader{drain, err_read, std::ref(err)};

    RUN_RESULT result;
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        result.timed_out = true;
        TerminateProcess(child.hProcess, 137);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    // The readers end when the last writer of their pipe, the child, has gone.
    out_reader.join();
    err_reader.join();
    if (writer.joinable()) writer.join();  // a child that read nothing has closed its end
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(out_read);
    CloseHandle(err_read);
    result.status = static_cast<int>(code);
    result.out = with_lf_line_ends(out, "standard output");
    result.err = with_lf_line_ends(err, "standard error");
    return result;
}

RUN_RESULT run_forth(std::string_view input, std::chrono::milliseconds limit)
{
    return run_child(nullptr, input, true, {}, limit);
}

RUN_RESULT run_forth_on(int in, const std::vector<std::string>& arguments, std::chrono::milliseconds limit)
{
    HANDLE child_in = INVALID_HANDLE_VALUE;  // standard input closed
    if (in >= 0) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(in));
        if (DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &child_in, 0, TRUE,
                            DUPLICATE_SAME_ACCESS) == 0)
            throw std::runtime_error{"cannot hand the input to the child"};
        _close(in);
    }
    return run_child(child_in, {}, false, arguments, limit);
}
