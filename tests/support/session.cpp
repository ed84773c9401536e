// See session.h.
#include "support/session.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "main/repl.h"
#include "platform/line_input.h"

// Does nothing, so a run never blocks waiting for a key.
static void no_key_wait() {}

SESSION_RESULT run_on_current_state(LINE_READER& input)
{
    std::ostringstream captured;
    std::ostringstream report;  // the error report; error_report() keeps it too
    // Both streams are swapped before the run and restored on every way out, the exception path
    // included, so a throwing run still leaves std::cout and std::cerr on their own buffers before
    // the exception is rethrown.
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    std::streambuf* const saved_errors = std::cerr.rdbuf(report.rdbuf());
    int status = 0;
    try {
        status = run_session(input, no_key_wait);
    } catch (...) {
        std::cout.rdbuf(saved);
        std::cerr.rdbuf(saved_errors);
        throw;
    }
    std::cout.rdbuf(saved);
    std::cerr.rdbuf(saved_errors);
    return {captured.str(), status};
}

SESSION_RESULT run_in_process(std::string_view input)
{
    // The reset comes first, so the run starts from the start state whatever earlier tests left
    // behind.
    reset_interpreter_state();
    LINE_READER reader{input};
    return run_on_current_state(reader);
}

std::vector<PROGRAM_FILE> every_program(const std::string& transcripts, const std::string& examples)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    // Transcripts are searched recursively, but examples only at the top level; the order follows
    // directory iteration and is not sorted.
    for (const auto& entry : fs::recursive_directory_iterator{transcripts})
        if (entry.path().extension() == ".in") paths.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator{examples})
        if (entry.path().extension() == ".fs") paths.push_back(entry.path());
    std::vector<PROGRAM_FILE> programs;
    for (const fs::path& path : paths) {
        std::ifstream in{path, std::ios::binary};
        // The file is read whole in binary mode, so its bytes reach the interpreter unchanged.
        programs.push_back({path.string(), {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}}});
    }
    return programs;
}
