#include "fundal/strings/FormatLarge.h"

#include <cstddef>
#include <cstdint>

#include "fundal/strings/NumText.h"

namespace fundal {

namespace {

bool chiffre(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A number of the format, or '*' taken from the arguments.
int nombre(const char16_t*& p, va_list& args, bool& donne)
{
    donne = false;
    if (*p == u'*') {
        ++p;
        donne = true;
        return va_arg(args, int);
    }
    int n = 0;
    while (chiffre(*p)) {
        n = n * 10 + (*p++ - u'0');
        donne = true;
        if (n > 100000) n = 100000;
    }
    return n;
}

void ajouteTexte(std::u16string& out, const std::u16string& texte, bool gauche, int largeur,
                 int precision)
{
    std::u16string t = texte;
    if (precision >= 0 && static_cast<int>(t.size()) > precision) t.resize(precision);
    const int marge = largeur - static_cast<int>(t.size());
    if (marge > 0 && !gauche) out.append(static_cast<size_t>(marge), u' ');
    out += t;
    if (marge > 0 && gauche) out.append(static_cast<size_t>(marge), u' ');
}

std::u16string depuisEtroit(const char* s, int precision)
{
    std::u16string out;
    for (; *s && (precision < 0 || static_cast<int>(out.size()) < precision); ++s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

std::u16string depuisLarge(const char16_t* s, int precision)
{
    std::u16string out;
    for (; *s && (precision < 0 || static_cast<int>(out.size()) < precision); ++s) out += *s;
    return out;
}

}  // namespace

std::u16string vformatLarge(const char16_t* format, va_list argsIn)
{
    std::u16string out;
    if (!format) return out;
    va_list args;
    va_copy(args, argsIn);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        const char16_t* debut = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        std::string drapeaux;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            drapeaux += static_cast<char>(*p++);
        bool donne = false;
        int largeur = nombre(p, args, donne);
        if (largeur < 0) {
            drapeaux += '-';
            largeur = -largeur;
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = nombre(p, args, donne);
            if (precision < 0) precision = -1;
            else if (!donne) precision = 0;
        }
        // Length: -1 narrow (h), 1 long (l, w), 2 long long (ll, I64),
        // 3 size (z, I), 4 intmax (j), 5 ptrdiff (t), 6 long double (L).
        int longueur = 0;
        bool hh = false;
        if (*p == u'h') {
            longueur = -1;
            if (*++p == u'h') {
                hh = true;
                ++p;
            }
        } else if (*p == u'l') {
            longueur = 1;
            if (*++p == u'l') {
                longueur = 2;
                ++p;
            }
        } else if (*p == u'w') {
            longueur = 1;
            ++p;
        } else if (*p == u'L') {
            longueur = 6;
            ++p;
        } else if (*p == u'z') {
            longueur = 3;
            ++p;
        } else if (*p == u'j') {
            longueur = 4;
            ++p;
        } else if (*p == u't') {
            longueur = 5;
            ++p;
        } else if (*p == u'I') {
            if (p[1] == u'6' && p[2] == u'4') {
                longueur = 2;
                p += 3;
            } else if (p[1] == u'3' && p[2] == u'2') {
                p += 3;
            } else {
                longueur = 3;
                ++p;
            }
        }
        const char16_t conv = *p;
        if (!conv) {
            out.append(debut, p);
            break;
        }
        ++p;
        const bool gauche = drapeaux.find('-') != std::string::npos;
        switch (conv) {
        case u's':
        case u'S': {
            const bool etroit = conv == u's' ? longueur == -1 : longueur != 1;
            if (etroit) {
                const char* s = va_arg(args, const char*);
                ajouteTexte(out, s ? depuisEtroit(s, precision) : u"(null)", gauche, largeur, precision);
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                ajouteTexte(out, s ? depuisLarge(s, precision) : u"(null)", gauche, largeur, precision);
            }
            continue;
        }
        case u'c':
        case u'C': {
            const bool etroit = conv == u'c' ? longueur == -1 : longueur != 1;
            const int c = va_arg(args, int);
            const char16_t ch = etroit ? static_cast<char16_t>(static_cast<unsigned char>(c))
                                       : static_cast<char16_t>(c);
            ajouteTexte(out, std::u16string(1, ch), gauche, largeur, -1);
            continue;
        }
        case u'n':
            (void)va_arg(args, void*);
            continue;
        default:
            break;
        }
        // A number: the same conversion through printf in the C locale.
        std::string spec = "%" + drapeaux;
        if (largeur > 0) spec += std::to_string(largeur);
        if (precision >= 0) spec += "." + std::to_string(precision);
        std::string texte;
        switch (conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const bool signe = conv == u'd' || conv == u'i';
            const char c = static_cast<char>(conv);
            if (longueur == 2 || longueur == 4) {
                spec += std::string("ll") + c;
                texte = signe ? formatC(spec.c_str(), va_arg(args, long long))
                              : formatC(spec.c_str(), va_arg(args, unsigned long long));
            } else if (longueur == 1 || longueur == 3 || longueur == 5) {
                spec += std::string("l") + c;
                texte = signe ? formatC(spec.c_str(), va_arg(args, long))
                              : formatC(spec.c_str(), va_arg(args, unsigned long));
            } else {
                spec += std::string(longueur == -1 ? (hh ? "hh" : "h") : "") + c;
                texte = signe ? formatC(spec.c_str(), va_arg(args, int))
                              : formatC(spec.c_str(), va_arg(args, unsigned));
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (longueur == 6) {
                spec += std::string("L") + static_cast<char>(conv);
                texte = formatC(spec.c_str(), va_arg(args, long double));
            } else {
                spec += static_cast<char>(conv);
                texte = formatC(spec.c_str(), va_arg(args, double));
            }
            break;
        case u'p':
            spec += 'p';
            texte = formatC(spec.c_str(), va_arg(args, void*));
            break;
        default:
            // Unknown conversion: written as it stands, nothing consumed.
            out.append(debut, p);
            continue;
        }
        for (char c : texte) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    va_end(args);
    return out;
}

}  // namespace fundal
