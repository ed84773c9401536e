// Runs the lines on standard input through the web build's entry (web/engine/web_entry.cpp), a line
// at a time as the page's engine does, and prints one JSON object with what the run did:
//   {"banner": TEXT, "lines": [TEXT, ...], "status": N, "report": TEXT, "state": STATE}
// lines holds what each line that ran wrote (its " ok" included), in order; a line after
// the one that ended the run is not there. status is the exit status, 0 when the input ran
// out with the run still open. state is the entry's state JSON (web_state.cpp) taken as the
// run stood after its last line: its "data" is the data stack, bottom first, as the engine
// holds it, not as any word printed it. docs_test.py checks the exercises with it.
// Usage: run_lines < program
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "web_entry.h"
#include "web_state.h"

static std::string written;  // what the entry handed over since it was last taken

extern "C" void forth_web_output(const char* bytes, std::size_t size)
{
    written.append(bytes, size);
}

static std::string take_written()
{
    std::string piece;
    piece.swap(written);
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
    const std::string banner = take_written();
    std::string lines;
    std::size_t at = 0;
    while (result == forth_running && at < input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        result = forth_line(input.data() + at, end - at + (end < input.size() ? 1 : 0));
        at = end + 1;
        lines += (lines.empty() ? "" : ", ") + json_string(take_written());
    }
    const std::string state = state_json();  // before forth_end, which ends an open run
    if (result == forth_running) result = forth_end();
    const std::string report{forth_report(), forth_report_size()};
    const std::string json = "{\"banner\": " + json_string(banner) + ", \"lines\": [" + lines
        + "], \"status\": " + std::to_string(result) + ", \"report\": " + json_string(report)
        + ", \"state\": " + state + "}\n";
    std::cout.rdbuf(own_output);
    std::cerr.rdbuf(own_errors);
    const bool written_all = std::fwrite(json.data(), 1, json.size(), stdout) == json.size();
    return written_all && std::fflush(stdout) == 0 ? 0 : 1;
}
