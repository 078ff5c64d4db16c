// STR: patterns, numbers, hexadecimal, dates and integer lists.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/Resultat.h"
#include "fundal/strings/STR.h"

namespace {

// Decimal value of the start of s as the C run time reads it, held in an
// int (out-of-range values stay at the bound instead of wrapping).
long entierC(const char* s, const char** fin = nullptr)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (fin) *fin = end;
    // Matters where long has 64 bits: 3000000000 comes back as INT_MAX. strtol itself stops at the
    // bounds of long, so longer numbers end up here too.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return v;
}

// Measures a run of number characters without checking its form: "1.2.3" gives 5.
template <class Char>
int longueurNombre(const Char* text, int from)
{
    if (!text) return 0;
    auto chiffre = [](Char c) { return c == '.' || (c >= '0' && c <= '9'); };
    auto signe = [](Char c) { return c == '+' || c == '-'; };
    int n = 0;
    if (from >= 0) {
        // A sign counts only while n is 0, so "1-2" gives 1.
        for (const Char* p = text; *p && (chiffre(*p) || (signe(*p) && n == 0)); ++p) ++n;
        return n;
    }
    size_t len = 0;
    while (text[len]) ++len;
    // Read backwards, a sign counts only as the very last character: "12-" gives 3, but "a-12"
    // gives 2.
    for (size_t i = len; i-- > 0 && (chiffre(text[i]) || (signe(text[i]) && n == 0));) ++n;
    if (n >= 2 || len == 0) return n;
    const Char last = text[len - 1];
    return signe(last) || last == '.' ? 0 : n;
}

// Knows capitals only, so BinFromHex first passes each character through Chr_majuscule, which must
// be filled by then.
int valeurHexa(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int STR::Teste_ASCII(const char* text, const char* pattern, const char* controls)
{
    if (!pattern || !*pattern) return 1;
    if (!text || !*text) return 0;
    if (!controls) controls = ",*~?";
    const size_t nc = std::strlen(controls);
    // 0 stands for a control that is disabled: no pattern character is 0.
    const char sep = nc > 0 ? controls[0] : 0;
    const char reste = nc > 1 ? controls[1] : 0;
    const char non = nc > 2 ? controls[2] : 0;
    const char unCar = nc > 3 ? controls[3] : 0;

    // Each pass tests one alternative, from alt up to fin. For "abc" and "~ab*,c", the first one
    // holds one negation, matches a and b, and accepts the rest at '*', so the result is 0 and "c"
    // is not tried.
    const char* alt = pattern;
    for (;;) {
        const char* fin = sep ? std::strchr(alt, sep) : nullptr;
        if (!fin) fin = alt + std::strlen(alt);
        int negations = 0;
        // Counted ahead of the match because the rest mark leaves the matching loop early, and
        // negations placed after it must count as well.
        for (const char* p = alt; p < fin; ++p)
            if (non && *p == non) ++negations;
        const char* t = text;
        bool ok = true;
        bool toutLeReste = false;
        for (const char* p = alt; p < fin && ok; ++p) {
            if (non && *p == non) continue;
            if (reste && *p == reste) {
                toutLeReste = true;
                break;
            }
            // The end of the text fails even the any-character mark, so "a?" does not match "a".
            if (!*t || (!(unCar && *p == unCar) && *p != *t)) ok = false;
            else ++t;
        }
        // Without the rest mark the text must be used up: "ab" does not match "abc".
        if (ok && (toutLeReste || !*t)) return negations % 2 ? 0 : 1;
        // fin stands on a separator or on the pattern's terminator, and only a separator has
        // another alternative after it.
        if (!*fin) return 0;
        alt = fin + 1;
    }
}

int STR::Num(const char* text, int from) { return longueurNombre(text, from); }
int STR::Num(const sys::wchar* text, int from) { return longueurNombre(text, from); }

int STR::Entier(const char* text)
{
    if (!text) return 0;
    // Espace trims in place, so the work is done on a copy and the caller's text stays as it is.
    char copie[1008];
    std::strncpy(copie, text, sizeof copie - 1);
    // strncpy writes no terminator when the text fills the whole count.
    copie[sizeof copie - 1] = 0;
    Espace(copie);
    const char* p = copie;
    if (*p == '+' || *p == '-') {
        ++p;
        while (*p == ' ' || *p == '\t') ++p;
    }
    // Nothing left to check passes, so "", " " and "-" all give 1.
    for (; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

int STR::BinFromHex(const char* hex, unsigned char* out)
{
    if (!hex || !out) return 0;
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(hex);
    while (*p) {
        const int haut = valeurHexa(Chr_majuscule[p[0]]);
        if (haut < 0) {
            ++p;
            continue;
        }
        const int bas = p[1] ? valeurHexa(Chr_majuscule[p[1]]) : -1;
        // A digit with no partner gives its own value: "0x1F" yields 0x00, from the '0' before the
        // 'x', then 0x1F.
        out[n++] = static_cast<unsigned char>(bas < 0 ? haut : haut * 16 + bas);
        // A lone last digit ends here, since stepping by 2 would jump over the terminator.
        if (!p[1]) break;
        p += 2;
    }
    return n;
}

int STR::HexFromBin(const unsigned char* data, int n, char* out, char sep)
{
    if (!out) return 0;
    *out = 0;
    if (n < 1 || !data) return 0;
    char* w = out;
    for (int i = 0; i < n; ++i) {
        // The separator precedes every byte but the first, so out needs 3 * n characters with one
        // and 2 * n + 1 without, terminator included.
        if (i > 0 && sep) *w++ = sep;
        *w++ = CharHexa[data[i] >> 4];
        *w++ = CharHexa[data[i] & 15];
    }
    *w = 0;
    return n;
}

char* STR::HexFromBin(const unsigned char* data, int n)
{
    char* out = fundal::resultat(n > 0 ? static_cast<size_t>(n) * 2 + 1 : 1);
    HexFromBin(data, n, out, 0);
    return out;
}

char* STR::StrDate(const char* text, int endOfPeriod, long long* time)
{
    char* out = fundal::resultat(261);
    *out = 0;
    if (!text || !*text) return out;

    long jour = 0, mois = 0, annee = 0;
    if (std::strcmp(text, "*") == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        jour = t.tm_mday;
        mois = t.tm_mon + 1;
        annee = t.tm_year + 1900;
    } else {
        std::vector<std::string> champs;
        for (const char* p = text;;) {
            const char* slash = std::strchr(p, '/');
            champs.emplace_back(p, slash ? slash : p + std::strlen(p));
            if (!slash) break;
            p = slash + 1;
        }
        const size_t n = champs.size();
        // Fields are taken from the last one back, so "2024" is a year alone and "3/2024" a month
        // and a year; fields before the last three are ignored.
        annee = entierC(champs[n - 1].c_str());
        if (n >= 2) mois = entierC(champs[n - 2].c_str());
        if (n >= 3) jour = entierC(champs[n - 3].c_str());
    }

    std::time_t valeur = 0;
    std::tm t{};
    if (annee >= 1) {
        // 75 becomes 1975, 24 becomes 2024, and 100 or more stays as written.
        if (annee >= 50 && annee <= 99) annee += 1900;
        else if (annee <= 49) annee += 2000;
        if (mois < 1) mois = endOfPeriod ? 12 : 1;
        if (jour < 1) jour = endOfPeriod ? 31 : 1;
        if (jour > 31) jour = 31;  // no day past 31 is ever kept
        // mktime turns an impossible day into a date of the next month, which the comparison with
        // the requested fields detects. For 31/2/2023 the days 31, 30 and 29 are refused and 28 is
        // kept.
        for (;;) {
            // mktime rewrites t, so each try needs fresh fields.
            t = std::tm{};
            t.tm_year = static_cast<int>(annee - 1900);
            t.tm_mon = static_cast<int>(mois - 1);
            t.tm_mday = static_cast<int>(jour);
            t.tm_hour = 12;
            // -1 leaves the C library to find out whether daylight saving time applies on that
            // day.
            t.tm_isdst = -1;
            valeur = std::mktime(&t);
            if (valeur != -1 && t.tm_mday == jour && t.tm_mon == mois - 1 &&
                t.tm_year == annee - 1900)
                break;
            // Every month has 28 days, so going lower cannot help; month 13, for instance, never
            // comes back unchanged. The text stays empty and *time is not written.
            if (--jour < 28) return out;  // the calendar cannot hold this month
        }
    } else {
        localtime_r(&valeur, &t);
    }
    std::snprintf(out, 261, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    if (time) *time = static_cast<long long>(valeur);
    return out;
}

namespace {

// Each slot owns its malloc block. Storing a new list in a slot frees the old one, so a pointer
// kept from an earlier call dangles; without an S token that happens to slot 0 at every stored
// list.
short* g_slots[22] = {};

// n when s is an optional sign and decimal digits only (empty gives
// vide), else false.
bool nombreSeul(const char* s, long& n, bool videPermis)
{
    // "S" alone thus selects slot 0, while "R" or "E" alone is no command and is read as a value.
    if (!*s) {
        n = 0;
        return videPermis;
    }
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    if (!*p) return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    n = entierC(s);
    return true;
}

short* decode(char* text)
{
    STR::Majuscules(text);
    std::vector<short> valeurs;
    int slot = 0;
    const std::string copie = text;
    size_t i = 0;
    while (i < copie.size()) {
        const size_t debut = copie.find_first_not_of(", |", i);
        if (debut == std::string::npos) break;
        size_t fin = copie.find_first_of(", |", debut);
        if (fin == std::string::npos) fin = copie.size();
        const std::string jeton = copie.substr(debut, fin - debut);
        i = fin;
        long n = 0;
        const char lettre = jeton[0];
        if (jeton == "*") {
            valeurs.push_back(-9);
        } else if (lettre == 'S' && nombreSeul(jeton.c_str() + 1, n, true)) {
            if (n < 0 || n > 22) return nullptr;
            // Used only when the list is stored, so an S token may stand anywhere and the last one
            // wins.
            slot = static_cast<int>(n);
        } else if (lettre == 'R' && nombreSeul(jeton.c_str() + 1, n, false)) {
            // Ends the call at once; values read before this token are dropped and no slot
            // changes.
            return n >= 0 && n <= 21 ? g_slots[n] : nullptr;
        } else if (lettre == 'E' && nombreSeul(jeton.c_str() + 1, n, false)) {
            // E0 is the only command that empties slot 0.
            for (long k = 0; k < 22; ++k) {
                if (n == 0 || (n >= 1 && n <= 21 && k == n)) {
                    std::free(g_slots[k]);
                    g_slots[k] = nullptr;
                }
            }
            return nullptr;
        } else {
            // Text after the digits is ignored and a token without leading digits gives 0: "12AB"
            // is stored as 12, "AB" as 0.
            valeurs.push_back(static_cast<short>(entierC(jeton.c_str())));
        }
    }
    if (valeurs.empty()) return nullptr;
    valeurs.push_back(-10);
    auto* bloc = static_cast<short*>(std::malloc(valeurs.size() * sizeof(short)));
    if (!bloc) return nullptr;
    std::memcpy(bloc, valeurs.data(), valeurs.size() * sizeof(short));
    if (slot == 22) return bloc;
    // Freed only once the new block is filled, so a failed allocation leaves the slot's old list
    // in place.
    std::free(g_slots[slot]);
    g_slots[slot] = bloc;
    return bloc;
}

}  // namespace

short* STR::Decode(char* text, int, int)
{
    if (!text) return nullptr;
    // The strings and vectors in decode can throw when memory runs out; the caller gets null
    // instead of an exception, with its text possibly already in capitals.
    try {
        return decode(text);
    } catch (...) {
        mprintf("\n ***** Erreur sur STR::Decode(..) :%s ", text);
        return nullptr;
    }
}
