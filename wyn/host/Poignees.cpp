#include "wyn/host/Poignees.h"

#include <memory>
#include <memory_resource>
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

// Numbers are given in sequence and never again: the objects by number sit
// in slices of consecutive numbers, found by index, a slice freed when its
// last object is retired.
constexpr poignee kParTranche = 256;

struct Tranche {
    std::pair<void*, int> objets[kParTranche] = {};
    int vivants = 0;
};

// Objects by number and numbers by object: a release finds its numbers
// without a scan. The map's nodes come from a pool: a walk gives a number
// to every vector it meets.
struct Registre {
    poignee suivante = kPremiere;
    std::vector<std::unique_ptr<Tranche>> tranches;
    size_t nombre = 0;
    std::pmr::unsynchronized_pool_resource noeuds;
    std::pmr::unordered_map<void*, Numeros> numeros{&noeuds};
} registre;

std::pair<void*, int>* place(poignee n)
{
    if (n < kPremiere || n >= registre.suivante) return nullptr;
    const auto i = static_cast<size_t>((n - kPremiere) / kParTranche);
    Tranche* t = i < registre.tranches.size() ? registre.tranches[i].get() : nullptr;
    if (!t) return nullptr;
    auto& p = t->objets[(n - kPremiere) % kParTranche];
    return p.first ? &p : nullptr;
}

void pose(poignee n, void* objet, int genre)
{
    const auto i = static_cast<size_t>((n - kPremiere) / kParTranche);
    if (i >= registre.tranches.size()) registre.tranches.resize(i + 1);
    if (!registre.tranches[i]) registre.tranches[i] = std::make_unique<Tranche>();
    Tranche& t = *registre.tranches[i];
    t.objets[(n - kPremiere) % kParTranche] = {objet, genre};
    ++t.vivants;
    ++registre.nombre;
}

void enleve(poignee n)
{
    if (n < kPremiere || n >= registre.suivante) return;
    const auto i = static_cast<size_t>((n - kPremiere) / kParTranche);
    if (i >= registre.tranches.size() || !registre.tranches[i]) return;
    auto& t = registre.tranches[i];
    auto& p = t->objets[(n - kPremiere) % kParTranche];
    if (!p.first) return;
    p = {nullptr, 0};
    --registre.nombre;
    if (--t->vivants == 0) t.reset();
}

}  // namespace

poignee poignee_donne(void* objet, int genre)
{
    if (!objet) return 0;
    // One lookup for an object met for the first time too.
    auto [it, neuf] = registre.numeros.try_emplace(objet, Numeros{genre, 0, {}});
    if (!neuf) {
        if (it->second.genre == genre) return it->second.n;
        for (const auto& [g, n] : it->second.autres)
            if (g == genre) return n;
    }
    if (registre.suivante >= kFin) {  // 2^40 handles in one run
        if (neuf) registre.numeros.erase(it);
        throw ExceptionWyn{0xC0000005, objet};
    }
    const poignee n = registre.suivante;
    try {
        if (!neuf) it->second.autres.emplace_back(genre, n);
        ++registre.suivante;
        pose(n, objet, genre);
    } catch (...) {
        if (neuf) registre.numeros.erase(it);
        else if (!it->second.autres.empty() && it->second.autres.back().second == n) it->second.autres.pop_back();
        throw;
    }
    if (neuf) it->second.n = n;
    return n;
}

bool poignee_valide(poignee n, int genre)
{
    const auto* p = place(n);
    return p && p->second == genre;
}

void* poignee_cherche(poignee n, int genre)
{
    const auto* p = place(n);
    return p && p->second == genre ? p->first : nullptr;
}

void* poignee_objet(poignee n, int genre)
{
    const auto* p = place(n);
    if (!p || p->second != genre) throw ExceptionWyn{0xC0000005, reinterpret_cast<const void*>(n)};
    return p->first;
}

void poignee_retire(void* objet)
{
    if (registre.numeros.empty()) return;
    auto it = registre.numeros.find(objet);
    if (it == registre.numeros.end()) return;
    enleve(it->second.n);
    for (const auto& gn : it->second.autres) enleve(gn.second);
    registre.numeros.erase(it);
}

size_t poignee_nombre()
{
    return registre.nombre;
}
