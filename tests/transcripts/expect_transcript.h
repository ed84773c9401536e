// The one check behind every transcript test, file or table row: run the binary on the
// input, require the banner, then the expected bytes, the implied exit status, no timeout,
// and standard error empty, or, after an ERROR, an error report that starts with the
// place and the message.
#pragma once
#include <string_view>

void expect_transcript(std::string_view input, std::string_view expected);

// Exit status a transcript implies: 0 when the output is empty or ends in " ok\n".
int implied_status(std::string_view expected);
