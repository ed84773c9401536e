// Runs the lines on standard input through the web build's entry (web/engine/web_entry.cpp), a line
// at a time as the page's engine does, and prints one JSON object with what the run did:
//   {"banner": TEXT, "lines": [{"output": TEXT, "written": TEXT}, ...], "ended": BOOL,
//    "status": N, "report": TEXT, "result": RESULT, "state": STATE}
// lines holds, for each line that ran, what it wrote (its " ok" included) and what its words
// wrote (written: the entry's own count of those bytes, the " ok" and "ERROR: " lines left
// out), in order; a line after the one that ended the run is not there. ended tells whether
// a line ended the run; status is the exit status, 0 when the input ran out with the run
// still open. result is the entry's facts of the last line (web_state.cpp: its error, as
// data). state is the entry's state JSON taken as the run stood after its last line: its
// "data" is the data stack, bottom first, as the engine holds it, not as any word printed
// it. docs_test.py checks the exercises with it.
// Usage: run_lines < program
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

int main()
{
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    // The entry points std::cout and std::cerr at buffers of its own, static objects that are
    // destroyed before the streams are flushed at exit: they get their own buffers back below.
    std::streambuf* const own_output = std::cout.rdbuf();
    std::streambuf* const own_errors = std::cerr.rdbuf();
    int result = forth_start();
    const std::string banner = take_handed();
    std::string lines;
    std::string facts = "null";
    std::size_t at = 0;
    while (result == forth_running && at < input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        result = forth_line(input.data() + at, end - at + (end < input.size() ? 1 : 0));
        at = end + 1;
        facts = result_json();
        const std::string output = take_handed();
        const std::string words_wrote = output.substr(0, static_cast<std::size_t>(web_written_size()));
        lines += (lines.empty() ? "" : ", ") + std::string{"{\"output\": "} + json_string(output)
            + ", \"written\": " + json_string(words_wrote) + "}";
    }
    const bool ended = result != forth_running;
    const std::string state = state_json();  // before forth_end, which ends an open run
    if (result == forth_running) result = forth_end();
    const std::string report{forth_report(), forth_report_size()};
    const std::string json = "{\"banner\": " + json_string(banner) + ", \"lines\": [" + lines
        + "], \"ended\": " + (ended ? "true" : "false") + ", \"status\": " + std::to_string(result)
        + ", \"report\": " + json_string(report) + ", \"result\": " + facts + ", \"state\": " + state + "}\n";
    std::cout.rdbuf(own_output);
    std::cerr.rdbuf(own_errors);
    const bool written_all = std::fwrite(json.data(), 1, json.size(), stdout) == json.size();
    return written_all && std::fflush(stdout) == 0 ? 0 : 1;
}
