// The choice of line source at start-up, and what the console does after an error; see
// console.h. Tests: tests/terminal/.
#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/terminal.h"

bool stdout_is_terminal() { return is_terminal(STDOUT_FILENO); }

std::size_t error_columns() { return terminal_columns(STDERR_FILENO); }

static bool wants_line_editing()
{
    if (!is_terminal(STDIN_FILENO) || !stdout_is_terminal()) return false;
    const char* const terminal = std::getenv("TERM");
    return terminal != nullptr && *terminal != '\0' && std::strcmp(terminal, "dumb") != 0;
}

std::unique_ptr<LINE_SOURCE> open_standard_input(const RUN_VIEW& view)
{
    if (wants_line_editing()) {
        if (auto editor = open_line_editor(view)) return editor;
    }
    return std::make_unique<LINE_READER>(STDIN_FILENO);
}

void after_error()
{
    line_editor_after_error();
    wait_for_key_on_terminal();
}
