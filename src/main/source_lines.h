// Where each input line of the run is stored in source_buffer, so that a position in the
// buffer (a token, a sub body, a loop's DO) can be named as a line and column of the input,
// as the error report does. Kept by the read-eval loop, one entry per line read, never per
// token: a line with text records where it starts; an empty line stores nothing and is only
// counted. Invariant: the entries' starts strictly increase (each line with text occupies
// at least one byte), so at most source_buffer_size - 1 entries ever exist and the table
// never grows with the length of the run. Tests: unit/source_lines_test.cpp, the error
// report's tests (transcripts/report_test.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

// One input line, as stored: its bytes are start..end in source_buffer, without newline.
struct SOURCE_LINE {
    std::uint64_t number;  // 1 for the first line read in the run; empty lines count too
    const char* start;
    const char* end;
};

// A position in the input: the line that holds it, and its 1-based byte column there.
struct SOURCE_PLACE {
    SOURCE_LINE line;
    std::size_t column;
};

// A line has been read: length bytes stored at start (0 for an empty line). Lines are
// noted in the order they are read and stored back to back.
void note_line(const char* start, std::size_t length);

std::uint64_t lines_read();  // every line read so far in the run, empty ones included

// The stored line that holds the byte at p, and p's column in it. p must point into the
// stored text (source_buffer up to input_pos); a p that does not is refused: false.
bool find_place(const char* p, SOURCE_PLACE& place);

// The stored line that follows `line` (the next line with text), or false for the last.
bool next_stored_line(const SOURCE_LINE& line, SOURCE_LINE& next);

void clear_source_lines();  // a fresh run: no line read yet
