#include "widgal/dbwidgets/Critere.h"

#include <cstdlib>

namespace widgal {

namespace {

bool champConnu(MyRecordsetPtr& rs, std::string_view field)
{
    if (field.empty() || field.find(']') != std::string_view::npos) return false;
    return rs.GetIndexFromName(std::string(field).c_str()) >= 0;
}

bool nombre(std::string_view v)
{
    if (v.empty()) return false;
    const std::string s(v);
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == 0 && s.find_first_of("xXnNiI") == std::string::npos;
}

}  // namespace

std::string critere(MyRecordsetPtr& rs, std::string_view field, std::string_view op, std::string_view value,
                    bool bare)
{
    if (!champConnu(rs, field)) return {};
    std::string c = "[" + std::string(field) + "] " + std::string(op) + " ";
    if (bare && nombre(value)) return c + std::string(value);
    c += '"';
    for (const char ch : value) {
        if (ch == '"') c += '"';
        c += ch;
    }
    return c + '"';
}

std::string critereTri(MyRecordsetPtr& rs, std::string_view field, bool descending)
{
    if (!champConnu(rs, field)) return {};
    return "[" + std::string(field) + "]" + (descending ? " DESC" : "");
}

}  // namespace widgal
