// BYTE_SOURCE: where the key decoder (console/key_decoder.h) takes its bytes from: the
// terminal (platform/terminal.h), or bytes in memory for the tests. Tests:
// unit/key_decoder_test.cpp.
#pragma once

class BYTE_SOURCE {
public:
    static constexpr int timed_out = -1;    // more_of_a_key, and no byte came in time
    static constexpr int ended = -2;
    static constexpr int failed = -3;
    static constexpr int interrupted = -4;  // only when !more_of_a_key

    BYTE_SOURCE() = default;
    virtual ~BYTE_SOURCE() = default;
    BYTE_SOURCE(const BYTE_SOURCE&) = delete;
    BYTE_SOURCE& operator=(const BYTE_SOURCE&) = delete;

    // The next byte (0 to 255) or one of the values above. more_of_a_key: the byte would
    // continue a key already begun (the rest of an escape sequence or of a UTF-8 character),
    // so wait only as long as a terminal takes between the bytes of one key; otherwise wait
    // for as long as it takes, or until a signal comes.
    virtual int next_byte(bool more_of_a_key) = 0;
};
