// Small text helpers of the suite's forms, files and pages.
// Threads: any.
#pragma once

#include <string>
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

// Every de in s replaced by par, from left to right; what par brings is not
// searched again.
inline void remplaceTout(std::string& s, const std::string& de, const std::string& par)
{
    for (std::size_t i = s.find(de); i != std::string::npos; i = s.find(de, i + par.size()))
        s.replace(i, de.size(), par);
}

// The last n characters of s, all of it when it is shorter.
inline std::string derniers(const std::string& s, std::size_t n)
{
    return s.size() <= n ? s : s.substr(s.size() - n);
}

}  // namespace textes
