// STR: case, blanks, editing, searching, replacing, escaping, code pages
// and layer names.
#include "fundal/strings/STR.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "fundal/strings/Resultat.h"

namespace {

// Edits zero-terminated texts, mostly inside the caller's buffer: mapping through 256-entry
// tables, trimming, inserting, deleting, counting, replacing and backslash escaping. Edits that
// shorten the text read ahead of the place they write, so one pass needs no second buffer. Edits
// that lengthen it shift the tail up, inside a buffer the caller must have sized for the result.
// The string form of Replace can allocate its output, while WideToChar and the wide Layer answer
// in the shared result buffer, which a later call may overwrite.
char* mappe(char* text, const unsigned char* table)
{
    if (!text) return nullptr;
    // The unsigned view keeps a byte above 127 from becoming a negative index into the table.
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = table[*p];
    return text;
}

// A TAB counts as blank whatever c2 is, so Chr_reduit trims tabs even when it is asked to trim
// another character.
bool blanc(char c, char c2)
{
    return c == c2 || c == '\t';
}

// The 21 pairs (code page 850, Windows-1252), in their search order.
constexpr unsigned char kPaires[21][2] = {
    {0xAE, 0xAB}, {0xF8, 0xB0}, {0xF1, 0xB1}, {0xFD, 0xB2}, {0xAB, 0xBD}, {0x85, 0xE0},
    {0x83, 0xE2}, {0x84, 0xE4}, {0x87, 0xE7}, {0x8A, 0xE8}, {0x82, 0xE9}, {0x88, 0xEA},
    {0x89, 0xEB}, {0x8C, 0xEE}, {0x8B, 0xEF}, {0x93, 0xF4}, {0x94, 0xF6}, {0xF6, 0xF7},
    {0x97, 0xF9}, {0x96, 0xFB}, {0x81, 0xFC},
};

// One table a direction, so that every character is looked up once: a
// byte that a pair produces is never converted again (« and ½ share 0xAB).
struct TablesPage {
    unsigned char versWin[256];
    unsigned char versDos[256];
    TablesPage()
    {
        // Bytes outside the pairs must map to themselves: Win_dos takes an identity entry to mean
        // that nothing changes.
        for (int c = 0; c < 256; ++c) versWin[c] = versDos[c] = static_cast<unsigned char>(c);
        for (int i = 20; i >= 0; --i) {  // the first pair of the order wins
            versWin[kPaires[i][0]] = kPaires[i][1];
            versDos[kPaires[i][1]] = kPaires[i][0];
        }
    }
};

const TablesPage& tablesPage()
{
    // Built at the first call and kept, so the tables do not depend on any start-up order.
    static const TablesPage t;
    return t;
}

const char* apresDollar(const char* name)
{
    if (!name) return nullptr;
    const char* d = std::strchr(name, '$');
    // "x$b" gives "b", "x$" gives an empty text and "$a" comes back whole. The result points into
    // name and lives no longer than it.
    return d && d != name ? d + 1 : name;
}

}  // namespace

char* STR::Majuscules(char* text) { return mappe(text, Chr_majuscule); }
char* STR::Minuscules(char* text) { return mappe(text, Chr_minuscule); }
char* STR::Majuscules_ASCII(char* text) { return mappe(text, Chr_toupper); }
char* STR::Minuscules_ASCII(char* text) { return mappe(text, Chr_tolower); }
char* STR::AsciiToUtf8(char* text) { return mappe(text, Chr_Utf8); }

sys::wchar* STR::Majuscules(sys::wchar* text)
{
    if (!text) return nullptr;
    for (sys::wchar* p = text; *p & 0xFF; ++p)
        *p = static_cast<sys::wchar>((*p & 0xFF00) | Chr_majuscule[*p & 0xFF]);
    return text;
}

// The tail is cut first, then the kept range is copied down over the start of the text. In mode 7
// with a space, " a\t\tb " becomes "a b": both ends go, each TAB turns into a space, and the
// second space is dropped as a repeat.
char* STR::Chr_reduit(char* text, char c, int mode)
{
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    // A text made only of blanks keeps one character here; when mode 1 is also set, the leading
    // scan below skips that one and the result is empty.
    if (mode & 2) {
        while (n > 1 && blanc(text[n - 1], c)) text[--n] = 0;
    }
    size_t debut = 0;
    if (mode & 1) {
        while (debut < n && blanc(text[debut], c)) ++debut;
    }
    size_t out = 0;
    for (size_t i = debut; i < n; ++i) {
        char x = text[i];
        if (mode & 4) {
            if (x == '\t') x = ' ';
            // Compares with the last character written, not the last one read, so a mixed run of
            // tabs and spaces also shrinks to one space.
            if (x == c && out > 0 && text[out - 1] == c) continue;
        }
        text[out++] = x;
    }
    text[out] = 0;
    return text;
}

char* STR::Espace(char* text) { return Chr_reduit(text, ' ', 3); }
char* STR::Espace_reduit(char* text) { return Chr_reduit(text, ' ', 7); }

char* STR::Espace_tous(char* text)
{
    if (!text) return nullptr;
    char* out = text;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t') *out++ = *p;
    *out = 0;
    return text;
}

char* STR::CR_LF(char* text, int* removed)
{
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    bool any = false;
    // Accepts CR and LF in any order and number: "a\r\n\n" becomes "a".
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) {
        text[--n] = 0;
        any = true;
    }
    if (any && removed) *removed = 1;
    return text;
}

int STR::Chr_cat(char* text, char c)
{
    if (!text) return 0;
    const size_t n = std::strlen(text);
    // The terminator moves up by one, so the buffer needs a free byte after the present one.
    text[n] = c;
    text[n + 1] = 0;
    // Measured again because appending a zero character leaves the length at n, not n + 1.
    return static_cast<int>(std::strlen(text));
}

int STR::Insere(char* text, int pos, char c, int max)
{
    if (!text) return 0;
    const int n = static_cast<int>(std::strlen(text));
    // max limits the length without the terminator, so a full text takes max + 1 bytes.
    if (max != 0 && n + 1 > max) return 0;
    if (pos == -1) pos = n;
    if (pos < 0 || pos > n) return 0;
    // The extra byte is the terminator: inserting at 1 in "abc" moves "bc" and its zero, 3 bytes.
    std::memmove(text + pos + 1, text + pos, static_cast<size_t>(n - pos) + 1);
    text[pos] = c;
    return pos;
}

int STR::Efface(char* text, int pos, int n, int len)
{
    if (!text) return 0;
    // A positive len must be the text's real length, since the move below expects the terminator
    // at that index.
    if (len <= 0) len = static_cast<int>(std::strlen(text));
    if (pos < 0 || pos >= len) return 0;
    if (n < 1) n = 1;
    // In a text of 5, deleting 9 at position 3 is cut to 2, and the move then carries the
    // terminator alone.
    if (n > len - pos) n = len - pos;
    std::memmove(text + pos, text + pos + n, static_cast<size_t>(len - pos - n) + 1);
    return 1;
}

char* STR::Chr_cherche(const char* text, int c, int n)
{
    if (!text) return nullptr;
    // Narrowing lets a code from 128 to 255 equal a text byte even where char is signed.
    const char ch = static_cast<char>(c);
    const size_t len = std::strlen(text);
    if (n < 0) {
        // n climbs to 0 while the scan goes backwards: with -2, the last match makes it -1 and the
        // one before makes it 0.
        for (size_t i = len; i-- > 0;)
            if (text[i] == ch && ++n == 0) return const_cast<char*>(text + i);
        return nullptr;
    }
    if (n < 1) n = 1;
    for (size_t i = 0; i < len; ++i)
        if (text[i] == ch && --n == 0) return const_cast<char*>(text + i);
    return nullptr;
}

int STR::Chr_compte(const char* text, int c, int len, char** last)
{
    if (!text) return 0;
    if (last) *last = const_cast<char*>(text);
    if (len == 0) len = static_cast<int>(std::strlen(text));
    if (len < 1) return 0;
    const char ch = static_cast<char>(c);
    int count = 0;
    // The terminator also ends the scan, so a len beyond the text counts only what is there.
    for (int i = 0; i < len && text[i]; ++i) {
        if (text[i] != ch) continue;
        ++count;
        if (last) *last = const_cast<char*>(text + i);
    }
    return count;
}

int STR::Replace(char* text, char from, char to)
{
    if (!text) return 0;
    int count = 0;
    char* out = text;
    for (const char* p = text; *p; ++p) {
        if (*p == from) {
            ++count;
            // Nothing is written for a removed character, so out falls behind p and the characters
            // that follow close the gap.
            if (!to) continue;
            *out++ = to;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return count;
}

char* STR::Replace(const char* text, const char* find, const char* repl, char* out)
{
    if (!text) return nullptr;
    if (!repl) repl = "";
    const size_t lf = find ? std::strlen(find) : 0;
    const size_t lr = std::strlen(repl);
    if (!out) {
        size_t count = 0;
        // Must step through the text exactly as the copy loop does, since the block is sized from
        // this count. "aa" is found once in "aaa".
        if (lf)
            for (const char* p = std::strstr(text, find); p; p = std::strstr(p + lf, find)) ++count;
        // Adding before subtracting keeps the unsigned sum from passing below zero. Turning "X"
        // into "yy" in "aXbX" takes 5 + 4 - 2 = 7 bytes.
        const size_t size = std::strlen(text) + 1 + count * lr - count * lf;
        out = static_cast<char*>(std::malloc(size));
        if (!out) return nullptr;
    }
    const char* p = text;
    char* w = out;
    if (lf) {
        for (const char* hit = std::strstr(p, find); hit; hit = std::strstr(p, find)) {
            // memmove allows out to be text itself, provided repl is no longer than find: the
            // writing then stays at or behind the reading.
            std::memmove(w, p, static_cast<size_t>(hit - p));
            w += hit - p;
            std::memcpy(w, repl, lr);
            w += lr;
            p = hit + lf;
        }
    }
    // Brings over what follows the last match, terminator included; with a null or empty find that
    // is the whole text.
    std::memmove(w, p, std::strlen(p) + 1);
    return out;
}

int STR::Remplace(char* text, char* pairs)
{
    if (!text || !pairs) return 0;
    // Left unset except where pris is true, so pris must be tested before an entry is read.
    unsigned char vers[256];
    bool pris[256] = {};
    for (int i = 0; i < 510 && pairs[i] && pairs[i + 1]; i += 2) {
        const auto de = static_cast<unsigned char>(pairs[i]);
        if (pris[de]) continue;
        pris[de] = true;
        vers[de] = static_cast<unsigned char>(pairs[i + 1]);
    }
    int count = 0;
    char* out = text;
    // Each character is looked up once and its replacement is not looked up again, so the pairs
    // "abba" swap a and b.
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!pris[c]) {
            *out++ = *p;
            continue;
        }
        ++count;
        if (vers[c] != '^') *out++ = static_cast<char>(vers[c]);
    }
    *out = 0;
    return count;
}

namespace {

// The code of a character of pairs (or the character of a code): the
// first pair holding it, -1 when none.
int trouvePaire(const char* pairs, char c, bool parCode)
{
    for (int i = 0; pairs[i]; i += 2) {
        // An incomplete last pair must end the loop, or the step of 2 would jump over the
        // terminator.
        if (!pairs[i + 1]) break;
        // The unsigned cast on the result keeps codes above 127 apart from the -1 of no match.
        if ((parCode ? pairs[i + 1] : pairs[i]) == c)
            return static_cast<unsigned char>(parCode ? pairs[i] : pairs[i + 1]);
    }
    return -1;
}

}  // namespace

int STR::Chr_special_packe(char* text, char* pairs, int mode)
{
    if (!text || !pairs || std::strlen(text) < 2) return 0;
    int count = 0;
    if (mode == 0) {
        for (char* p = text; p[0] && p[1]; ++p) {
            if (p[0] != '\\') continue;
            const int code = trouvePaire(pairs, p[1], false);
            if (code < 0) continue;
            p[1] = static_cast<char>(code);
            ++count;
        }
        return count;
    }
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        const int code = trouvePaire(pairs, text[i], false);
        if (code < 0) continue;
        text[i] = static_cast<char>(code);
        ++count;
        if (i > 0 && text[i - 1] != '\\') {
            // Moves the tail with its terminator, then steps i onto the code so that it is not
            // looked up again. With the pair (q, k), "xq" becomes "x\k" and n goes from 2 to 3.
            std::memmove(text + i + 1, text + i, n - i + 1);
            text[i] = '\\';
            ++n;
            ++i;
        }
    }
    return count;
}

int STR::Chr_special_depacke(char* text, char* pairs, int mode)
{
    if (!text || !pairs || std::strlen(text) < 2) return 0;
    int count = 0;
    size_t n = std::strlen(text);
    for (size_t i = 0; i + 1 < n; ++i) {
        if (text[i] != '\\') continue;
        const int c = trouvePaire(pairs, text[i + 1], true);
        if (c < 0) continue;
        ++count;
        if (mode == 0) {
            text[i + 1] = static_cast<char>(c);
            // Steps over the restored character; if it is a backslash, it must not open another
            // escape.
            ++i;
        } else {
            // Closes the gap left by the backslash, terminator included. The restored character
            // then sits at i, and the loop resumes after it.
            std::memmove(text + i, text + i + 1, n - i);
            --n;
            text[i] = static_cast<char>(c);
        }
    }
    return count;
}

namespace {

int barres(char* text, char from, char to)
{
    if (!text) return 0;
    int count = 0;
    for (char* p = text; *p; ++p) {
        if (*p != from) continue;
        *p = to;
        ++count;
    }
    return count;
}

}  // namespace

int STR::C47_92(char* text) { return barres(text, '/', '\\'); }
int STR::C92_47(char* text) { return barres(text, '\\', '/'); }

int STR::Win_dos(char* text, int toDos)
{
    if (!text) return 0;
    const unsigned char* table = toDos ? tablesPage().versDos : tablesPage().versWin;
    int count = 0;
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (table[*p] == *p) continue;
        *p = table[*p];
        ++count;
    }
    return count;
}

int STR::Win(char* text) { return Win_dos(text, 0); }
int STR::Dos(char* text) { return Win_dos(text, 1); }

const char* STR::Layer(const char* name)
{
    return apresDollar(name);
}

const char* STR::Layer(const sys::wchar* name)
{
    // A null name passes through both calls as null. Otherwise the result may point past the start
    // of the shared buffer, so it is not a block to free.
    return apresDollar(WideToChar(name));
}

char* STR::WideToChar(const sys::wchar* text)
{
    if (!text) return nullptr;
    const auto* octets = reinterpret_cast<const unsigned char*>(text);
    // On a little-endian platform a wide 'A' is stored as 0x41 then 0 and goes to the loop below,
    // while a narrow "AB" has both bytes set and is copied as it stands.
    if (octets[0] && octets[1]) {
        const char* narrow = reinterpret_cast<const char*>(text);
        return fundal::resultatCopie(narrow, std::strlen(narrow) + 1);
    }
    size_t n = 0;
    while (text[n] & 0xFFFF) ++n;
    char* out = fundal::resultat(n + 1);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    out[n] = 0;
    return out;
}
