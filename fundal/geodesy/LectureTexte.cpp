/*
 * Reads lines, words and numbers from text, independently of the locale and of the line-end style.
 * TexteLu opens its file in binary, turns CR LF into LF itself and shares finLigne_ between its
 * line and word readers: it says that the next read starts a new line, and so when numero_ goes
 * up. lireC is a small sscanf over lireValeur; it stops at the first mismatch and returns how many
 * values it stored.
 */
#include "fundal/geodesy/LectureTexte.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "fundal/strings/STR.h"
#include "platform/sys/files.h"

namespace fundal::geodesie {

namespace {

bool blanc(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

TexteLu::TexteLu(const std::string& path) : f_(sys::openFile(path, "rb"), &std::fclose) {}

bool TexteLu::ligne(char* buf, int taille)
{
    // With room for one character fgets could store only the null, and a caller's loop would not
    // advance.
    if (!f_ || taille < 2) return false;
    if (!std::fgets(buf, taille, f_.get())) return false;
    // A line longer than the buffer counts once: 2500 characters read through a buffer of 1001
    // take three calls but one number.
    if (finLigne_) ++numero_;
    size_t n = std::strlen(buf);
    // Text mode: CR LF is one LF, even when the LF is still to come.
    if (n && buf[n - 1] == '\r') {
        // The buffer may have filled between CR and LF. The LF is then taken now, or it would come
        // back as an empty line; another character is put back.
        const int c = std::fgetc(f_.get());
        if (c == '\n')
            buf[n - 1] = '\n';
        else if (c != EOF)
            std::ungetc(c, f_.get());
    } else if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
        buf[n - 2] = '\n';
        buf[--n] = 0;
    }
    finLigne_ = n && buf[std::strlen(buf) - 1] == '\n';
    return true;
}

// Joins the pieces of a long line and drops its newline. An empty line gives true with out empty,
// and a last line without a newline is still returned.
bool TexteLu::ligne(std::string& out)
{
    out.clear();
    char buf[1024];
    while (ligne(buf, sizeof buf)) {
        out += buf;
        if (!out.empty() && out.back() == '\n') {
            out.pop_back();
            return true;
        }
    }
    return !out.empty();
}

// Words are separated by blanks and control characters. One longer than 150 characters is cut, and
// the next call continues it.
bool TexteLu::jeton(char (&buf)[151])
{
    if (!f_) return false;
    int c;
    while ((c = std::fgetc(f_.get())) != EOF && static_cast<unsigned char>(c) <= ' ')
        if (c == '\n') finLigne_ = true;
    if (c == EOF) return false;
    if (finLigne_) ++numero_;
    finLigne_ = false;
    size_t n = 0;
    do {
        buf[n++] = static_cast<char>(c);
    } while (n < 150 && (c = std::fgetc(f_.get())) != EOF && static_cast<unsigned char>(c) > ' ');
    // The separator has been consumed, so a newline among them must be noted here or the next word
    // would be counted on this line.
    if (c == '\n') finLigne_ = true;
    buf[n] = 0;
    return true;
}

namespace {

// A number of type T at p (white space and a plus sign allowed in front);
// p moves past it.
template <class T>
bool lireValeur(const char*& p, T& v)
{
    // Works on a copy, so a failure leaves both p and v as they were.
    const char* q = p;
    while (blanc(*q)) ++q;
    // from_chars takes neither a plus sign nor the C locale's hexadecimal
    // form; the first is common in files, the second never seen there.
    const bool plus = *q == '+';
    if (plus) ++q;
    // from_chars would accept the minus left after a plus, and "+-5" would read as -5.
    if (plus && (*q == '-' || *q == '+')) return false;
    T lu{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(q, q + std::strlen(q), lu, std::chars_format::general);
    else
        r = std::from_chars(q, q + std::strlen(q), lu);
    if (r.ec != std::errc()) return false;
    v = lu;
    // Parsing stops at the first character that does not fit: an int read from "3.5" gives 3 and
    // leaves p on the point.
    p = r.ptr;
    return true;
}

}  // namespace

bool lireNombre(const char*& p, double& v)
{
    return lireValeur(p, v);
}

// Knows %lf, %d and %s with a width. A value that cannot be read leaves its variable untouched, so
// callers set their defaults beforehand.
int lireC(const char* text, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int lus = 0;
    const char* p = text;
    for (const char* f = format; *f; ++f) {
        if (blanc(*f)) {
            while (blanc(*p)) ++p;
            continue;
        }
        if (*f != '%') {
            if (*p != *f) break;
            ++p;
            continue;
        }
        ++f;
        long largeur = 0;
        while (*f >= '0' && *f <= '9') largeur = largeur * 10 + (*f++ - '0');
        if (f[0] == 'l' && f[1] == 'f') {
            ++f;
            double v;
            if (!lireNombre(p, v)) break;
            *va_arg(ap, double*) = v;
        } else if (*f == 'd') {
            int v;
            if (!lireValeur(p, v)) break;
            *va_arg(ap, int*) = v;
        } else if (*f == 's' && largeur > 0) {
            while (blanc(*p)) ++p;
            if (!*p) break;
            // The caller's buffer needs one character more than the width: %99s fills up to 100.
            char* out = va_arg(ap, char*);
            long n = 0;
            while (*p && !blanc(*p) && n < largeur) out[n++] = *p++;
            out[n] = 0;
        } else {
            break;  // not a conversion of this reader
        }
        ++lus;
    }
    va_end(ap);
    return lus;
}

// A negative n compares whole strings, otherwise at most n characters. A string shorter than n
// differs at its null, so nothing is read past it.
bool egauxSansCasse(const char* a, const char* b, long n)
{
    for (long i = 0; n < 0 || i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (STR::Chr_toupper[ca] != STR::Chr_toupper[cb]) return false;
        if (!ca) return true;
    }
    return true;
}

long compteNoeuds(double n)
{
    // Refuses NaN and infinity, which a zero step produces, and keeps the cast within a 32-bit
    // long.
    if (!(std::fabs(n) <= 1e8)) return -1;
    return static_cast<long>(n);
}

}  // namespace fundal::geodesie
