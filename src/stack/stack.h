// STACK<T>: fixed-capacity stack behind data_stack and call_stack. Fills from the high
// end down (empty: top == size, full: top == 0); throws ERROR rather than returning a
// status, so words never check the depth first. CALL_STRUCT: one call-stack entry, either
// a sub-call record or a loop record. Invariant: 0 <= top <= size, and a failing push or
// pop changes nothing. Tests: unit/stack_test.cpp, transcripts/limits/.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "interp/error.h"

// "Stack overflow" and "Stack underflow", kept out of line so that push and pop inline
// small. Each first notes the stack that failed in failed_stack: only here, on the way to
// the error, so the error report can say which stack it was at no cost to a working run.
[[noreturn]] void throw_stack_overflow(const void* stack);
[[noreturn]] void throw_stack_underflow(const void* stack);
extern const void* failed_stack;  // the STACK whose push or pop threw last, or null

template <typename T>
class STACK {
public:
    explicit STACK(std::int32_t capacity)   // throws "Not enough memory to allocate stack"
        : size{capacity}, items{new (std::nothrow) T[static_cast<std::size_t>(capacity)]()}, top{capacity}
    {
        assert(capacity >= 0);
        if (items == nullptr) throw_error(ERROR_KIND::no_memory_for_stack, "Not enough memory to allocate stack");
    }
    ~STACK() { delete[] items; }
    STACK(const STACK&) = delete;           // owns items: a copy would free it twice
    STACK& operator=(const STACK&) = delete;

    void push(T value)                      // throws "Stack overflow" when full
    {
        if (top == 0) [[unlikely]] throw_stack_overflow(this);
        items[--top] = value;
    }
    T pop()                                 // throws "Stack underflow" when empty
    {
        if (top == size) [[unlikely]] throw_stack_underflow(this);
        return items[top++];
    }
    T peek() const                          // as pop, but the top stays
    {
        if (top == size) [[unlikely]] throw_stack_underflow(this);
        return items[top];
    }
    T& top_item()                           // the top element itself, changed in place;
    {                                       // throws "Stack underflow" when empty
        if (top == size) [[unlikely]] throw_stack_underflow(this);
        return items[top];
    }

    std::int32_t size;                      // capacity, fixed by the constructor
    T* items;                               // size elements, from new[]
    std::int32_t top;                       // index of the top element
};

class WORT;

// A sub-call record saves the caller's text (the three pointers) and the sub it entered, and
// leaves the loop fields zero; a loop record saves the loop and leaves the three pointers and
// sub null. Both keep where the token that pushed them starts (call_token). loop_pos always
// points into the source text for a loop record, so it tells the two kinds apart: a word
// that finds the wrong kind on top reports it instead of reading fields nobody set. Every
// field starts null or zero, so a record made without call_token has none.
struct CALL_STRUCT {
    const char* line_start = nullptr;  // sub call: the caller's text, restored by ';'
    const char* line_end = nullptr;
    const char* scan_pos = nullptr;    // sub call: just past the token that named the sub
    double index = 0.0;                // loop: the current index, advanced by LOOP and +LOOP
    double limit = 0.0;                // loop: the loop ends once index >= limit
    double initial = 0.0;              // loop: the start value; +LOOP also ends once index <= initial
    const char* loop_pos = nullptr;    // loop: just past the DO token, where every pass starts
    const WORT* sub = nullptr;         // sub call: the entry it entered, so that the error report
                                       // and the web page name it from the record (entries never move)
    const char* call_token = nullptr;  // the token that pushed the record: the call of the sub
                                       // (up to scan_pos) or the DO (up to loop_pos)
};

inline bool is_loop_record(const CALL_STRUCT& record) { return record.loop_pos != nullptr; }

// Sizes: 100 cells and 100 call entries together bound what a program may nest and hold.
inline constexpr std::int32_t data_stack_cells = 100;
inline constexpr std::int32_t call_stack_entries = 100;

extern STACK<double>* data_stack;           // created by the entry, freed at shut-down
extern STACK<CALL_STRUCT> call_stack;       // static: exists before main, freed at exit
