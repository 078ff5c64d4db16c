/*
 * Turns text received from outside into checked values: chunks are joined into a command, the
 * command is split at its separator, and numbers, an id or a palette's saved rectangles are read
 * from text. The functions share no state and hand their results back through reference
 * parameters.
 */
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/taviktools/Echange.h"

bool echange_morceau(std::string& accumule, const char* zone, std::size_t taille, int longueur)
{
    // strnlen stops at the first zero or at taille, so a zone filled completely, with no
    // terminator, is not read past its end.
    if (longueur != 0) accumule.append(zone, ::strnlen(zone, taille));
    return longueur >= 0;
}

void echange_decoupe(const std::string& commande, std::string& mot, std::string& valeur)
{
    const std::size_t sep = commande.find('\x02');
    mot = commande.substr(0, sep);
    valeur = sep == std::string::npos ? std::string() : commande.substr(sep + 1);
}

bool lit_deux_entiers(const std::string& texte, int& n, int& m)
{
    auto entier = [](const char* d, const char** fin, int& v) {
        char* f = nullptr;
        errno = 0;
        const long x = std::strtol(d, &f, 10);
        if (f == d || errno == ERANGE || x < INT32_MIN || x > INT32_MAX) return false;
        v = static_cast<int>(x);
        *fin = f;
        return true;
    };
    const char* f = nullptr;
    m = 0;
    if (!entier(texte.c_str(), &f, n)) return false;
    if (*f == ';' && !entier(f + 1, &f, m)) m = 0;
    return true;
}

bool lit_entier_id(const std::string& texte, int& n, std::string& id)
{
    const std::size_t pv = texte.find(';');
    if (pv == std::string::npos) return false;
    int m = 0;
    if (!lit_deux_entiers(texte.substr(0, pv), n, m)) n = 0;
    id = texte.substr(pv + 1);
    return !id.empty();
}

bool palette_lit_etat(const std::string& texte, sys::Rect& plie, sys::Rect& ouvert, std::string& tbl)
{
    if (texte.size() <= 1) return false;
    int v[8];
    if (std::sscanf(texte.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) !=
        8)
        return false;
    // The text runs bottom, left, right, top while Rect takes left, top, right, bottom:
    // "40,10,90,20" becomes left 10, top 20, right 90, bottom 40.
    plie = {v[1], v[3], v[2], v[0]};
    ouvert = {v[5], v[7], v[6], v[4]};
    const std::size_t e = texte.find("EtatTbl=", 1);
    if (e != std::string::npos) tbl = texte.substr(e + 8);
    return true;
}
