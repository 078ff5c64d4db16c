#include "wyn/host/Poignees.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "wyn/host/Erreurs.h"

namespace {

constexpr poignee kPremiere = 0x1000, kFin = poignee(1) << 40;

// Numbers by object (each object's numbers by kind, usually one) and
// objects by number: a release finds its numbers without a scan.
struct Registre {
    poignee suivante = kPremiere;
    std::unordered_map<poignee, std::pair<void*, int>> objets;
    std::unordered_map<void*, std::vector<std::pair<int, poignee>>> numeros;
} registre;

}  // namespace

poignee poignee_donne(void* objet, int genre)
{
    if (!objet) return 0;
    auto& liste = registre.numeros[objet];
    for (const auto& [g, n] : liste)
        if (g == genre) return n;
    if (registre.suivante >= kFin) {
        if (liste.empty()) registre.numeros.erase(objet);
        throw ExceptionWyn{0xC0000005, objet};  // 2^40 handles in one run
    }
    const poignee n = registre.suivante++;
    registre.objets.emplace(n, std::make_pair(objet, genre));
    liste.emplace_back(genre, n);
    return n;
}

bool poignee_valide(poignee n, int genre)
{
    auto it = registre.objets.find(n);
    return it != registre.objets.end() && it->second.second == genre;
}

void* poignee_objet(poignee n, int genre)
{
    auto it = registre.objets.find(n);
    if (it == registre.objets.end() || it->second.second != genre)
        throw ExceptionWyn{0xC0000005, reinterpret_cast<const void*>(n)};
    return it->second.first;
}

void poignee_retire(void* objet)
{
    auto it = registre.numeros.find(objet);
    if (it == registre.numeros.end()) return;
    for (const auto& gn : it->second) registre.objets.erase(gn.second);
    registre.numeros.erase(it);
}

size_t poignee_nombre()
{
    return registre.objets.size();
}
