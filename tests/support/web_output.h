// forth_web_output for the web entry's native tests: the web build's host function (in the
// browser, web/engine/output.js), here keeping every piece of output the entry hands over, in
// order; the fixture of the tests that call the entry; and a look into its JSON. Shared by
// unit/web_entry_test.cpp, unit/web_state_test.cpp and unit/web_result_test.cpp.
#pragma once
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "main/repl.h"

std::vector<std::string>& web_output_pieces();  // every piece handed over since the last take
std::string take_web_output();                   // those pieces joined, then forgotten

// The JSON value of a field, as text: enough to compare it whole. The key is looked for
// as the first "key": in the text, so it must occur once (true of the keys of the state
// and of a result, web_state.cpp); a field of an object inside is found by asking again
// on that object's text.
std::string json_field(const std::string& json, std::string_view key);

// The entry takes std::cout's buffer for its own and sends standard error nowhere; each
// test starts with no output kept, and gives both streams back and the interpreter's state
// as a fresh process has it.
class WEB_ENTRY_TEST : public testing::Test {
protected:
    void SetUp() override { web_output_pieces().clear(); }
    void TearDown() override
    {
        std::cout.rdbuf(saved);
        std::cerr.rdbuf(saved_errors);
        reset_interpreter_state();
    }

    std::streambuf* saved = std::cout.rdbuf();  // std::cout's own buffer, for a run beside the entry's
    std::streambuf* saved_errors = std::cerr.rdbuf();
};
