#include "wyn/host/Poignees.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "wyn/host/Erreurs.h"

namespace {

constexpr poignee kPremiere = 0x1000, kFin = poignee(1) << 40;

// An object's numbers: the first kind's in place, any other kind's beside.
struct Numeros {
    int genre;
    poignee n;
    std::vector<std::pair<int, poignee>> autres;
};

// Numbers by object and objects by number: a release finds its numbers
// without a scan.
struct Registre {
    poignee suivante = kPremiere;
    std::unordered_map<poignee, std::pair<void*, int>> objets;
    std::unordered_map<void*, Numeros> numeros;
} registre;

}  // namespace

poignee poignee_donne(void* objet, int genre)
{
    if (!objet) return 0;
    auto it = registre.numeros.find(objet);
    if (it != registre.numeros.end()) {
        if (it->second.genre == genre) return it->second.n;
        for (const auto& [g, n] : it->second.autres)
            if (g == genre) return n;
    }
    if (registre.suivante >= kFin) throw ExceptionWyn{0xC0000005, objet};  // 2^40 handles in one run
    const poignee n = registre.suivante++;
    registre.objets.emplace(n, std::make_pair(objet, genre));
    if (it == registre.numeros.end()) registre.numeros.emplace(objet, Numeros{genre, n, {}});
    else it->second.autres.emplace_back(genre, n);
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
    if (registre.numeros.empty()) return;
    auto it = registre.numeros.find(objet);
    if (it == registre.numeros.end()) return;
    registre.objets.erase(it->second.n);
    for (const auto& gn : it->second.autres) registre.objets.erase(gn.second);
    registre.numeros.erase(it);
}

size_t poignee_nombre()
{
    return registre.objets.size();
}
