/*
 * Reads numbers and names out of short attribute texts, without state and without touching the
 * drawing. The lookup in item finds "key=" at the start of a ";"-separated item, and
 * dmpc_danum_ndefi narrows that value to one item before entier reads its integer. The two surface
 * and error readers go through atofC instead. Null texts and missing keys give 0, so callers
 * cannot tell an absent number from a written 0.
 */
#include "wyn/cadastre/LecturesDMPC.h"

#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"

namespace {

// The integer at the start of the text (blanks, then an optional sign and
// digits), 0 when there is none; saturates instead of overflowing.
int entier(const char* t, const char* fin)
{
    while (t < fin && (*t == ' ' || *t == '\t')) ++t;
    bool negatif = false;
    if (t < fin && (*t == '-' || *t == '+')) negatif = *t++ == '-';
    long long v = 0;
    for (; t < fin && *t >= '0' && *t <= '9'; ++t)
        if (v < 1000000000LL) v = v * 10 + (*t - '0');
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int>(negatif ? -v : v);
}

// The value of "cle=" at the start of an item of the text, or null.
const char* item(const char* danum, const std::string& cle)
{
    // An empty key would search for a bare "=", so it finds nothing.
    if (cle.empty()) return nullptr;
    const std::string motif = cle + "=";
    // Moves from ";" to ";", so "b" does not match inside "ab=3;". The comparison is
    // case-sensitive and skips no blanks.
    for (const char* p = danum; p && *p;) {
        if (std::strncmp(p, motif.c_str(), motif.size()) == 0) return p + motif.size();
        p = std::strchr(p, ';');
        if (p) ++p;
    }
    return nullptr;
}

}  // namespace

int dmpc_danum_ndefi(const char* danum, const std::string& lettre)
{
    if (!danum) return 0;
    const char* v = item(danum, lettre);
    // "A0" is tried as written first, so an item "A0=7" wins over "A=5".
    if (!v && lettre.size() >= 2 && lettre[1] == '0') v = item(danum, lettre.substr(0, 1));
    if (!v) return 0;
    // The end of the item bounds both the search for "&" and the digits, so a "&" in a later item
    // is not picked up.
    const char* fin = std::strchr(v, ';');
    if (!fin) fin = v + std::strlen(v);
    for (const char* p = v; p < fin; ++p)
        if (*p == '&') {
            v = p + 1;
            break;
        }
    return entier(v, fin);
}

double dmpc_nombre_sr(const char* texte)
{
    if (!texte) return 0;
    const char* e = std::strchr(texte, '=');
    return fundal::atofC(e ? e + 1 : texte);
}

double dmpc_nombre_observ(const char* texte)
{
    if (!texte) return 0;
    // Without "=" the result is 0, whereas dmpc_nombre_sr reads the whole text.
    const char* e = std::strchr(texte, '=');
    if (!e) return 0;
    std::string s;
    for (const char* p = e + 1; *p; ++p)
        if (*p != ' ') s += *p;
    return fundal::atofC(s.c_str());
}

std::string dmpc_lettre_exclu(const std::string& l)
{
    if (l.size() != 2 && l.size() != 3) return l;
    if (l.back() == 'e') return l.substr(0, l.size() - 1) + "(Exclu)";
    if (l.back() == 'i') return l.substr(0, l.size() - 1) + "(Inclus)";
    return l;
}

std::string dmpc_partie_nom(const std::string& texte)
{
    std::string s;
    // unsigned char matters here: as signed values, accented bytes would be below 32 and be
    // replaced.
    for (unsigned char c : texte) s += (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    // Each pass removes two dots and adds none, so the loop ends. "..." becomes "__." and a single
    // dot stays.
    for (size_t p; (p = s.find("..")) != std::string::npos;) s.replace(p, 2, "__");
    return s;
}
