// Small text helpers of the suite's forms and files.
// Threads: any.
#pragma once

#include <string_view>

namespace textes {

// Spaces and tabs: what pads a field of a form or a fixed column.
constexpr std::string_view kBlancs = " \t";
// The same and the line ends a pasted or read text may keep.
constexpr std::string_view kBlancsEtFins = " \t\r\n";

// s without the characters of blancs at either end.
inline std::string_view sansBlancs(std::string_view s, std::string_view blancs = kBlancs)
{
    const std::size_t a = s.find_first_not_of(blancs);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(blancs) - a + 1);
}

}  // namespace textes
