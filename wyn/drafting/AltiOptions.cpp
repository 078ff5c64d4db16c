// The options of the automatic altitudes read from the style tables' user
// zones, and their small expressions.
#include "wyn/drafting/AltiOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"

// The zone text is copied into the static buffer before it is freed, so the caller owns nothing
// and gets "" rather than null on each early return. The name is looked up in upper case, while
// option and key are matched as given. With option "!OR=", a zone value "!OR=X*2!OS=3" yields
// "X*2".
const char* wau_option(const char* option, const wau_jeu* jeu, int type, const char* nom, const char* cle)
{
    static std::string tampon;
    tampon.clear();
    if (!option || !*option || !jeu || !nom || !*nom || !cle || !*cle) return tampon.c_str();
    std::string n = nom;
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CWauElement* el = wau_cherche(jeu, type, n.c_str(), 0);
    if (!el || !el->zones) return tampon.c_str();
    char* valeur = wau_zone_valeur(el->zones, cle);
    if (!valeur) return tampon.c_str();
    if (const char* p = std::strstr(valeur, option)) {
        for (p += std::strlen(option); *p && *p != '!' && *p != '}' && static_cast<unsigned char>(*p) > 30; ++p)
            tampon += *p;
    }
    std::free(valeur);
    return tampon.c_str();
}

// from_chars takes no leading plus sign, so blanks and the sign are consumed here and a minus is
// applied to the result. A number outside the range of a double sets an error code and reads as 0.
double alti_reel(const char* texte)
{
    if (!texte) return 0;
    const char* p = texte;
    while (*p == ' ' || *p == '\t') ++p;
    const bool moins = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    double v = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec != std::errc()) return 0;
    return moins ? -v : v;
}

// Values and operators go into two parallel lists, op[i] being the operator that stands before
// v[i]. Products are folded first and the signed terms summed afterwards.
double alti_expression(const char* texte, double x, double y, double e)
{
    if (!texte) return 0;
    std::vector<double> v;
    std::vector<char> op;
    // Starts as '+' and returns to it after each value, so a first value is added, and so are two
    // values with no operator between them: "X2" gives x + 2.
    char attente = '+';
    bool apres_valeur = false;
    auto chiffre = [](char c) { return c == '.' || (c >= '0' && c <= '9'); };
    for (const char* p = texte; *p;) {
        const char c = *p;
        if (c == 'X' || c == 'Y' || c == 'E') {
            v.push_back(c == 'X' ? x : c == 'Y' ? y : e);
            op.push_back(attente);
            attente = '+';
            apres_valeur = true;
            ++p;
            continue;
        }
        // A sign starts a number only where a value is expected and a digit
        // follows; elsewhere it is the operator.
        const bool signe = (c == '+' || c == '-') && !apres_valeur && chiffre(p[1]);
        if (chiffre(c) || signe) {
            const int n = STR::Num(p, 0);
            v.push_back(alti_reel(std::string(p, static_cast<size_t>(n)).c_str()));
            op.push_back(attente);
            attente = '+';
            apres_valeur = true;
            p += n;
            continue;
        }
        if (c == '*' || c == '+' || c == '-' || c == '/') {
            attente = c;
            apres_valeur = false;
        }
        ++p;
    }
    if (v.empty()) return 0;
    for (size_t i = 1; i < v.size();) {
        if (op[i] == '*' || op[i] == '/') {
            v[i] = op[i] == '*' ? v[i - 1] * v[i] : v[i] / v[i - 1];
            // The merged term inherits the operator of its left factor, and i stays put because
            // the erase shifts the next term under it. For "1-2*3" the lists become 1, 6 with '+',
            // '-', and the sum is -5.
            op[i] = op[i - 1];
            v.erase(v.begin() + static_cast<long>(i - 1));
            op.erase(op.begin() + static_cast<long>(i - 1));
        } else {
            ++i;
        }
    }
    double s = 0;
    for (size_t i = 0; i < v.size(); ++i) s += op[i] == '-' ? -v[i] : v[i];
    // A quotient by zero or a number beyond the doubles reads as no value.
    return std::isfinite(s) ? s : 0;
}

