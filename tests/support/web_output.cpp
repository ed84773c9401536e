// See web_output.h.
#include "support/web_output.h"

#include <cstddef>

#include "web_entry.h"

std::vector<std::string>& web_output_pieces()
{
    // A function-local static is created on first use and outlives every test, so pieces from one
    // test stay until something clears them.
    static std::vector<std::string> pieces;
    return pieces;
}

std::string take_web_output()
{
    std::string output;
    for (const std::string& piece : web_output_pieces()) output += piece;
    // Clearing after the join means the next take returns only the pieces handed over since this
    // one.
    web_output_pieces().clear();
    return output;
}

std::string json_field(const std::string& json, std::string_view key)
{
    const std::string quoted = "\"" + std::string{key} + "\":";
    const std::size_t at = json.find(quoted);
    // A missing key gives readable text instead of throwing, so the test's comparison fails with a
    // clear message.
    if (at == std::string::npos) return "<no " + std::string{key} + ">";
    const std::size_t from = at + quoted.size();
    int depth = 0;
    bool in_string = false;
    // Characters inside strings are skipped, and a backslash also skips the byte after it; for
    // {"a":[1,2],"b":3} and key a, the comma inside the brackets is ignored at depth 1, and the
    // comma after ] returns [1,2].
    for (std::size_t i = from; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return json.substr(from, i - from);
            --depth;
        } else if (c == ',' && depth == 0) {
            return json.substr(from, i - from);
        }
    }
    // The value runs to the end of the text when no comma or closing bracket ends it.
    return json.substr(from);
}

extern "C" void forth_web_output(const char* bytes, std::size_t size) { web_output_pieces().emplace_back(bytes, size); }
