// Tab and the lists of names; see completion.h. Tests: unit/completion_test.cpp.
#include "console/completion.h"

#include <algorithm>

#include "interp/source.h"  // is_separator, is_decimal_digit: where a name starts

namespace {

std::string shown(std::string_view name)
{
    std::string text;
    for (const char c : name) {
        if (c == '\x7F') text += "^?";
        else text += c;
    }
    return text;
}

// Characters of UTF-8 text: every byte but the continuation bytes.
std::size_t characters(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                   [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

}  // namespace

TAB_ANSWER answer_tab(std::string_view before_cursor, std::vector<std::string> names, bool again)
{
    // Walks back to just after the last separator, so typed is the final token; with no separator,
    // start ends at 0 and the whole text is typed.
    std::size_t start = before_cursor.size();
    while (start > 0 && !is_separator(before_cursor[start - 1])) --start;
    const std::string_view typed = before_cursor.substr(start);
    TAB_ANSWER answer;
    if (!typed.empty() && is_decimal_digit(typed.front())) {
        answer.beep = true;
        return answer;
    }
    std::vector<std::string> matches;
    // Names are moved out of the vector taken by value, so the ones that don't match are simply
    // dropped.
    for (std::string& name : names)
        if (name.starts_with(typed)) matches.push_back(std::move(name));
    if (matches.empty()) {
        answer.beep = true;
        return answer;
    }
    if (typed.empty()) {
        answer.list = std::move(matches);
        return answer;
    }
    // Shrinks common to the shared prefix of every match: with typed "d" and matches "dup" and
    // "drop", common becomes "d" and added is empty.
    std::string_view common = matches.front();
    for (const std::string& name : matches) {
        const auto differ = std::mismatch(common.begin(), common.end(), name.begin(), name.end());
        common = common.substr(0, static_cast<std::size_t>(differ.first - common.begin()));
    }
    // Every match starts with typed, so common is at least as long as typed.
    answer.added = common.substr(typed.size());
    if (matches.size() == 1) {
        answer.added += ' ';
    } else if (answer.added.empty()) {
        if (again) answer.list = std::move(matches);
        else answer.beep = true;
    }
    return answer;
}

std::string lay_out_in_columns(std::vector<std::string> names, std::size_t width)
{
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    std::vector<std::size_t> widths;
    std::size_t longest = 0;
    for (std::string& name : names) {
        name = shown(name);
        widths.push_back(characters(name));
        longest = std::max(longest, widths.back());
    }
    const std::size_t column_width = longest + 2;
    // The last column needs only longest characters, and one cell stays free: width 80 and longest
    // 10 give column_width 12 and (80-1-10)/12+1 = 6 columns, 70 characters wide.
    const std::size_t fit = width > longest ? (width - 1 - longest) / column_width + 1 : 1;
    const std::size_t rows = (names.size() + fit - 1) / fit;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t pending_blanks = 0;
        // Names run down the columns: with 3 rows, row 0 holds names 0, 3, 6 and so on.
        for (std::size_t i = row; i < names.size(); i += rows) {
            text.append(pending_blanks, ' ');
            text += names[i];
            // The blanks are added only before a following name, so no row ends in blanks.
            pending_blanks = column_width - widths[i];
        }
        text += '\n';
    }
    return text;
}
