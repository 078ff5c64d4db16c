// Arbitrary bytes as the texts of the BASIC database functions: a record-set
// source's command prefix, a BDSETRAW field text under every option, and
// the rowset XML of saved record sets, whose tags are read whatever they
// are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wyn/script/BdTexte.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    std::string source = texte;
    const int type = bd_type_commande(source);
    if (source.size() > texte.size() || texte.compare(texte.size() - source.size(), source.size(), source) != 0)
        std::abort();
    if (type != 1 && type != 2 && type != 4 && type != 8 && type != 256 && type != 512) std::abort();
    size_t barres = 0;
    for (char c : texte) barres += c == '|';
    for (int options = 0; options < 16; ++options) {
        const std::vector<bd_part> parts = bd_parts(texte, options);
        if (parts.size() != barres) std::abort();
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].numero != static_cast<int>(i)) std::abort();
            if (parts[i].nomme && !(options & 2)) std::abort();
            if ((options & 8) && !parts[i].valeur.empty() && (parts[i].valeur.front() == ' ' || parts[i].valeur.back() == ' '))
                std::abort();
        }
    }
    std::vector<bd_balise> balises;
    if (bd_balises(texte, balises))
        for (const bd_balise& b : balises)
            for (const auto& a : b.attributs)
                if (b.attribut(a.first) == nullptr) std::abort();
    return 0;
}
