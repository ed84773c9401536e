// The line editor of a build without libedit (FORTH_LINE_EDITING=OFF): there is none, and
// the plain reader serves at the console too. See line_editor.h.
#include "console/line_editor.h"

std::unique_ptr<LINE_SOURCE> open_line_editor(const RUN_VIEW& /*view*/) { return nullptr; }

void line_editor_after_error() {}
