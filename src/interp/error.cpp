// Throwing an ERROR with its kind, and the kinds' names; see error.h.
// Tests: unit/web_result_test.cpp.
#include "interp/error.h"

#include <iterator>
#include <utility>

ERROR_KIND error_kind = ERROR_KIND::none;

void throw_error(ERROR_KIND kind, const char* message)
{
    error_kind = kind;
    throw ERROR{message};
}

void throw_error(ERROR_KIND kind, std::string message)
{
    error_kind = kind;
    throw ERROR{std::move(message)};
}

namespace {

// ORDER: ERROR_KIND's. The names are the web page's API: never change one.
const char* const error_kind_names[] = {
    "none",
    "stackUnderflow",
    "stackOverflow",
    "noMemoryForStack",
    "wordNotFound",
    "wordOfTypeNone",
    "arithmeticOverflow",
    "divisionByZero",
    "wrongNumberFormat",
    "wrongFloatFormat",
    "falseRadixBase",
    "wrongRadixFormat",
    "numberOutOfRange",
    "radixValue",
    "subNameIsNumber",
    "subWithoutSemicolon",
    "loopStillOpen",
    "textWithoutQuote",
    "loopNotOpen",
    "plusLoopNotOpen",
    "iNotOpen",
    "sourceBufferFull",
};
static_assert(std::size(error_kind_names) == static_cast<std::size_t>(ERROR_KIND::source_buffer_full) + 1,
              "one name per kind");

}  // namespace

const char* error_kind_name(ERROR_KIND kind) { return error_kind_names[static_cast<std::size_t>(kind)]; }
