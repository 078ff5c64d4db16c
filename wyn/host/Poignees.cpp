#include "wyn/host/Poignees.h"

#include <map>
#include <utility>

#include "wyn/host/Erreurs.h"

namespace {

constexpr poignee kPremiere = 0x1000, kFin = poignee(1) << 40;

struct Registre {
    poignee suivante = kPremiere;
    std::map<poignee, std::pair<void*, int>> objets;
    std::map<std::pair<void*, int>, poignee> numeros;
} registre;

}  // namespace

poignee poignee_donne(void* objet, int genre)
{
    if (!objet) return 0;
    const auto cle = std::make_pair(objet, genre);
    if (auto it = registre.numeros.find(cle); it != registre.numeros.end()) return it->second;
    if (registre.suivante >= kFin) throw ExceptionWyn{0xC0000005, objet};  // 2^40 handles in one run
    const poignee n = registre.suivante++;
    registre.objets[n] = cle;
    registre.numeros[cle] = n;
    return n;
}

bool poignee_valide(poignee n, int genre)
{
    auto it = registre.objets.find(n);
    return it != registre.objets.end() && it->second.second == genre;
}

void* poignee_objet(poignee n, int genre)
{
    if (!poignee_valide(n, genre)) throw ExceptionWyn{0xC0000005, reinterpret_cast<const void*>(n)};
    return registre.objets[n].first;
}

void poignee_retire(void* objet)
{
    for (auto it = registre.numeros.begin(); it != registre.numeros.end();) {
        if (it->first.first == objet) {
            registre.objets.erase(it->second);
            it = registre.numeros.erase(it);
        } else {
            ++it;
        }
    }
}
