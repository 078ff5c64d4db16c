// Arbitrary bytes as the client-firm settings list (texts split at line
// feeds) read into the fields: no crash; fewer than six texts change
// nothing; the calculation type ends 0 or 1; the numbers written again
// with the C rules and read back give the same text (the writing is a
// fixed point of the reading), under a decimal-comma locale too.
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wyn/cadastre/TressalonTextes.h"

namespace {

bool memes(const tressalon_reglages& a, const tressalon_reglages& b)
{
    return a.nom_centro == b.nom_centro && a.titre == b.titre && a.dwg_controle == b.dwg_controle &&
           a.texte_a == b.texte_a && a.projet_cadastre == b.projet_cadastre && a.texte_b == b.texte_b &&
           tressalon_nombres_texte(a.nombres) == tressalon_nombres_texte(b.nombres);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool francais = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    (void)francais;
    std::vector<std::string> textes(1);
    for (size_t i = 0; i < taille && textes.size() <= 12; ++i) {
        if (donnees[i] == '\n') textes.emplace_back();
        else if (donnees[i]) textes.back() += static_cast<char>(donnees[i]);
    }
    tressalon_reglages avant;
    avant.texte_b = "SERIE";
    tressalon_reglages r = avant;
    const bool lu = tressalon_reglages_lit(textes, r);
    if (lu != (textes.size() >= 6)) std::abort();
    if (!lu && !memes(r, avant)) std::abort();
    if (r.nombres.type_calcul != 0 && r.nombres.type_calcul != 1) std::abort();
    if (lu && textes.size() == 6 && r.texte_b != "SERIE") std::abort();
    const std::vector<std::string> ecrits = tressalon_reglages_textes(r);
    if (ecrits.size() != 7) std::abort();
    tressalon_reglages relu = avant;
    if (!tressalon_reglages_lit(ecrits, relu)) std::abort();
    // Finite values come back as written; NaN and infinities print as
    // words that strtod reads again.
    if (!memes(relu, r)) std::abort();
    return 0;
}
