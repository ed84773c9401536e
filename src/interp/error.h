// ERROR: the one exception type. Every failure the user can cause is thrown as an ERROR
// with its fixed message and caught only by the read-eval loop, which reports it and ends
// the run. Nothing else is caught anywhere. Each message has its kind (ERROR_KIND), which
// throw_error notes in error_kind as it throws, where the fault is found: the report and
// the web page read the kind, never the message's text. Tests: every transcript that ends
// in "ERROR: ", unit/web_result_test.cpp.
#pragma once
#include <cstdint>
#include <string>

class ERROR {
public:
    std::string message;  // the user's text, printed after "ERROR: " exactly as it stands
};

// One kind per message the system has; a message that names something (the word not
// found) is one kind whatever it names. ORDER: error_kind_names in error.cpp.
enum class ERROR_KIND : std::uint8_t {
    none,                  // no ERROR has been thrown in this run
    stack_underflow,       // "Stack underflow"
    stack_overflow,        // "Stack overflow"
    no_memory_for_stack,   // "Not enough memory to allocate stack"
    word_not_found,        // "Word <X> not found in dictionary"
    word_of_type_none,     // "Could not execute a WORT of type NONE"
    arithmetic_overflow,   // "Arithmetic overflow"
    division_by_zero,      // "Division by zero"
    wrong_number_format,   // "Wrong number format"
    wrong_float_format,    // "Wrong float number format"
    false_radix_base,      // "False radix-base"
    wrong_radix_format,    // "Wrong radix number format"
    number_out_of_range,   // "Number out of range"
    radix_value,           // "error in radixvalue - should not occur -> please report me it"
    sub_name_is_number,    // "Wrong sub-name, cannot be a number"
    sub_without_semicolon, // "Error in 'dp', sub must end with ;"
    loop_still_open,       // "Error in ';', loop still open"
    text_without_quote,    // "Error in '.\"', text must end with \""
    loop_not_open,         // "Error in 'LOOP', no open loop"
    plus_loop_not_open,    // "Error in '+LOOP', no open loop"
    i_not_open,            // "Error in 'I', no open loop"
    source_buffer_full,    // "Source buffer full"
};

// The kind of the ERROR thrown last in this run; none in a fresh process and after
// reset_interpreter_state. Set only on the way to an error: no cost to a working run.
extern ERROR_KIND error_kind;

// Notes the kind, then throws ERROR{message}: how an ERROR is thrown, with the message
// where the fault is found. Out of line and cold, so that a word's fast path carries none
// of it. (Number literals note error_kind and throw in place instead; see number.cpp.)
[[noreturn, gnu::cold]] void throw_error(ERROR_KIND kind, const char* message);
[[noreturn, gnu::cold]] void throw_error(ERROR_KIND kind, std::string message);

// The kind's stable name for the web page and the lessons ("stackUnderflow"), listed in the
// README; "none" for ERROR_KIND::none.
const char* error_kind_name(ERROR_KIND kind);
