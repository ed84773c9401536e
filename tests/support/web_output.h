// forth_web_output for the web entry's native tests: the web build's host function (in the
// browser, web/output.js), here keeping every piece of output the entry hands over, in
// order. Shared by unit/web_entry_test.cpp and unit/web_state_test.cpp.
#pragma once
#include <string>
#include <vector>

std::vector<std::string>& web_output_pieces();  // every piece handed over since the last take
std::string take_web_output();                   // those pieces joined, then forgotten
