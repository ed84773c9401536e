// See web_output.h.
#include "support/web_output.h"

#include <cstddef>

#include "web_entry.h"

std::vector<std::string>& web_output_pieces()
{
    static std::vector<std::string> pieces;
    return pieces;
}

std::string take_web_output()
{
    std::string output;
    for (const std::string& piece : web_output_pieces()) output += piece;
    web_output_pieces().clear();
    return output;
}

extern "C" void forth_web_output(const char* bytes, std::size_t size) { web_output_pieces().emplace_back(bytes, size); }
