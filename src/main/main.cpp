// The program: standard input in, standard output out. Everything else lives in the core
// library, so that the tests run the same code. It takes no arguments but --help and
// --version; anything else (a file name typed by habit) is refused before the banner, so
// nobody is left at an interpreter that silently ignored it. Tests: transcripts/,
// unit/arguments_test.cpp, tests/terminal/.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dict/dictionary.h"
#include "interp/source.h"
#include "main/repl.h"
#include "main/report.h"
#include "stack/stack.h"

#ifndef FORTH_VERSION
#error "FORTH_VERSION must give the project's version"
#endif

static constexpr std::string_view usage =
    "usage: forth [--help | --version]\n"
    "\n"
    "An interpreter for a small Forth dialect. It reads lines from standard input:\n"
    "  forth              type lines at the console; QUIT or Ctrl-D ends the run\n"
    "  forth < prog.fs    run a program from a file or a pipe\n"
    "Any error ends the run with exit status 1.\n"
    "\n"
    "The manual: man forth. Example programs: share/doc/forth/examples where forth is\n"
    "installed (/usr/share/doc/forth/examples from the Debian package).\n";

// The exit status for a run with arguments: none of them starts the interpreter.
static int answer_arguments(int argc, char** argv)
{
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--help") {
        std::cout << usage;
    } else if (argc == 2 && first == "--version") {
        std::cout << "forth " FORTH_VERSION "\n";
    } else {
        const std::string_view wrong = first == "--help" || first == "--version" ? argv[2] : first;
        std::cerr << "forth: unknown argument '" << wrong << "'\n" << usage;
        return 2;
    }
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}

// For the console's subs key: each sub as it was defined, oldest first, its body as stored,
// and whether a later definition of its name hides it. Control characters in a body show as
// blanks, which is what they are to the interpreter.
static std::vector<SUB_TEXT> subs_text()
{
    std::vector<SUB_TEXT> subs;
    if (dictionary == nullptr) return subs;
    for (auto word = dictionary->rbegin(); word != dictionary->rend(); ++word) {
        if (word->type != SUB) continue;
        std::string text = ": " + word->name + " " + std::string{word->start, word->end};
        std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
        const bool replaced = find_word(word->name) != &*word;
        subs.push_back(SUB_TEXT{std::move(text), replaced});
    }
    return subs;
}

static SOURCE_USE source_use()
{
    return {static_cast<std::size_t>(input_pos - source_buffer), source_buffer_size - 1};
}

// Lines are stored back to back, and a loop goes back to just after its DO (loop_pos) and reads
// on from there into whatever follows: when the stored text ends in a token and some open
// loop goes back to a place before its end, that token is read again, run into the next
// line's first. A loop whose DO ends the text goes back to its very end: nothing is glued.
static bool last_token_read_again()
{
    if (input_pos == source_buffer || is_separator(input_pos[-1])) return false;
    for (std::int32_t i = call_stack.top; i < call_stack.size; ++i)
        if (is_loop_record(call_stack.items[i]) && call_stack.items[i].loop_pos < input_pos) return true;
    return false;
}

int main(int argc, char** argv)
{
    if (argc > 1) return answer_arguments(argc, argv);
    // Our own buffer instead of stdio's: fully buffered when piped, flushed at each " ok".
    std::ios::sync_with_stdio(false);
    if (stdout_is_terminal()) std::cout.setf(std::ios::unitbuf);
    wrap_reports_at(error_columns);
    const auto input =
        open_standard_input({word_names, data_stack_text, open_loops_text, subs_text, source_use, last_token_read_again});
    const int status = run_session(*input, after_error);
    // Output that could not be written (a full disk; a closed pipe when SIGPIPE is ignored)
    // fails the run, however well the program went: a script must not take it for success.
    std::cout.flush();
    return std::cout.good() ? status : 1;
}
