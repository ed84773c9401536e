// Runs the lines on standard input through the web build's entry (web/engine/web_entry.cpp), a line
// at a time as the page's engine does, and prints one JSON object with what the run did:
//   {"banner": TEXT, "lines": [LINE, ...], "ended": BOOL, "status": N, "report": TEXT,
//    "state": STATE}
// lines holds, for each line that ran, in order, {"output": TEXT, "written": TEXT,
// "facts": FACTS}: all it wrote (its " ok" included), what its words wrote (without the
// " ok" or the "ERROR: " line), and the facts the entry recorded for it (forth_result,
// web_state.cpp: wordsRun, error, fit); a line after the one that ended the run is not
// there. ended: the run ended during the lines (an error or QUIT); status is the exit
// status, 0 when the input ran out with the run still open. state is the entry's state
// JSON (web_state.cpp) taken as the run stood after its last line: its "data" is the data
// stack, bottom first, as the engine holds it, not as any word printed it.
// exercises_test.mjs checks the exercises with it, through web/page/exercises.js.
// Usage: run_lines < program
//        run_lines --serve: one run for each request on standard input, the length in bytes
//        of a program on a line of its own and then the program, each answered with its
//        JSON object on one line (for many runs in one process, as the tests make them)
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "web_entry.h"
#include "web_state.h"

static std::string handed;  // the output the entry handed over since it was last taken

extern "C" void forth_web_output(const char* bytes, std::size_t size)
{
    handed.append(bytes, size);
}

static std::string take_handed()
{
    std::string piece;
    piece.swap(handed);
    return piece;
}

// A JSON string of the bytes: control characters escaped, every other byte as it is (the
// reader decodes the whole text as UTF-8 and replaces what is not).
static std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4U];
            out += hex[byte & 0xFU];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One line: its JSON object, and the entry's result. What the words wrote, the error and
// the words that ran are the facts the entry recorded for the call (forth_result).
static std::string run_line(const char* line, std::size_t size, int& result)
{
    result = forth_line(line, size);
    const std::string facts{forth_result(), forth_result_size()};
    const std::string output = take_handed();
    return "{\"output\": " + json_string(output) + ", \"written\": "
        + json_string(output.substr(0, static_cast<std::size_t>(web_written_size()))) + ", \"facts\": " + facts + "}";
}

// The JSON object of one run of the program's lines, in a fresh run.
static std::string run_program(const std::string& input)
{
    int result = forth_start();
    const std::string banner = take_handed();
    std::string lines;
    std::size_t at = 0;
    while (result == forth_running && at < input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        lines += (lines.empty() ? "" : ", ") + run_line(input.data() + at, end - at + (end < input.size() ? 1 : 0), result);
        at = end + 1;
    }
    const bool ended = result != forth_running;
    const std::string state = state_json();  // before forth_end, which ends an open run
    if (result == forth_running) result = forth_end();
    take_handed();
    const std::string report{forth_report(), forth_report_size()};
    return "{\"banner\": " + json_string(banner) + ", \"lines\": [" + lines + "], \"ended\": "
        + (ended ? "true" : "false") + ", \"status\": " + std::to_string(result) + ", \"report\": "
        + json_string(report) + ", \"state\": " + state + "}\n";
}

static bool write_out(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int main(int argc, char** argv)
{
    // The entry points std::cout and std::cerr at buffers of its own, static objects that are
    // destroyed before the streams are flushed at exit: they get their own buffers back below.
    std::streambuf* const own_output = std::cout.rdbuf();
    std::streambuf* const own_errors = std::cerr.rdbuf();
    const bool serve = argc == 2 && std::string{argv[1]} == "--serve";
    bool written_all = true;
    if (serve) {
        std::string size_line;
        while (written_all && std::getline(std::cin, size_line) && !size_line.empty()) {
            std::string program(std::stoul(size_line), '\0');
            std::cin.read(program.data(), static_cast<std::streamsize>(program.size()));
            written_all = write_out(run_program(program));
        }
    } else {
        const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        const std::string json = run_program(input);
        std::cout.rdbuf(own_output);
        written_all = write_out(json);
    }
    std::cout.rdbuf(own_output);
    std::cerr.rdbuf(own_errors);
    return written_all ? 0 : 1;
}
