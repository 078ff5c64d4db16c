// The numbers of a program's output (cct, cs2cs), in order; other text
// skipped.
#pragma once

#include <charconv>
#include <string>
#include <vector>

inline std::vector<double> nombresDuTexte(const std::string& s)
{
    std::vector<double> v;
    for (const char *p = s.data(), *fin = p + s.size(); p < fin;) {
        double x;
        const auto r = std::from_chars(p, fin, x);
        if (r.ec == std::errc()) {
            v.push_back(x);
            p = r.ptr;
        } else {
            ++p;
        }
    }
    return v;
}
