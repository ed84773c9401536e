// The first line of an error report, as every report must begin: "<stdin>:LINE:COLUMN:
// error: " and then the message that standard output ended with. Shared by the transcript
// tests and the fuzz sessions, which check every run that ends in an ERROR against it.
#pragma once
#include <string_view>

inline bool is_positive_number(std::string_view digits)
{
    return !digits.empty() && digits[0] != '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the report starts with a place and that message, and ends with a newline.
inline bool report_names_place(std::string_view report, std::string_view message)
{
    const std::string_view first = report.substr(0, report.find('\n'));
    constexpr std::string_view source = "<stdin>:";
    constexpr std::string_view error = ": error: ";
    const std::size_t head = first.find(error);
    if (!first.starts_with(source) || head == std::string_view::npos || !report.ends_with('\n')) return false;
    const std::string_view place = first.substr(source.size(), head - source.size());
    const std::size_t colon = place.find(':');
    return colon != std::string_view::npos && is_positive_number(place.substr(0, colon)) &&
           is_positive_number(place.substr(colon + 1)) && first.substr(head + error.size()) == message;
}
