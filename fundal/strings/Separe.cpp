// STR::Separe: a line cut into fields in place.
#include <cstring>

#include "fundal/strings/STR.h"

namespace {

// Cuts a line into fields without copying it: separators and the blanks around fields are
// overwritten with zeros, and the array receives pointers into the caller's buffer, which must
// outlive them. The line is trimmed and ended first; then each turn of one loop passes an optional
// quoted part, finds the separator and stores a field.
bool blanc(char c)
{
    return c == ' ' || c == '\t';
}

// Clears the blanks that end the field [debut, fin).
void finDeChamp(char* debut, char* fin)
{
    while (fin > debut && blanc(fin[-1])) *--fin = 0;
}

}  // namespace

int STR::Separe(char* text, char sep, MyPCharArray& fields, int flags)
{
    if (!(flags & 0x40000)) fields.SetSize(0);
    if (!text) return 0;
    Espace(text);
    if (*text == '\'') return 0;
    for (char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n' || *p == 26) {
            *p = 0;
            break;
        }
    }
    if (!*text) return 0;
    const int most = (flags & 0xFFFF) ? (flags & 0xFFFF) : 65536;
    const bool guillemets = flags & 0x10000;
    const bool sansGuillemets = guillemets && (flags & 0x20000);

    int count = 0;
    char* p = text;
    for (;;) {
        // Tested before the next cut, so the remainder keeps its separators and is stored at index
        // most, outside the returned count.
        if (count == most) {
            finDeChamp(p, p + std::strlen(p));
            fields.SetAt(count, p);
            return most;
        }
        char* debut = p;
        if (guillemets && *p == '"') {
            char* q = p + 1;
            while (*q && !(*q == '"' && q[-1] != '\\')) ++q;
            if (sansGuillemets) {
                ++debut;
                // Removes the closing quote; q then stands on the character that followed it.
                if (*q) std::memmove(q, q + 1, std::strlen(q + 1) + 1);
            } else if (*q) {
                ++q;
            }
            p = q;
        }
        while (*p && *p != sep) {
            if (sep == ';' && *p == '\xBB') *p = ';';
            ++p;
        }
        fields.SetAt(count++, debut);
        if (!*p) {
            finDeChamp(debut, p);
            return count;
        }
        *p = 0;
        finDeChamp(debut, p);
        ++p;
        while (blanc(*p)) *p++ = 0;
        if (!*p) return count;
    }
}
