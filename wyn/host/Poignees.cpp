#include "wyn/host/Poignees.h"

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wyn/host/Erreurs.h"

namespace {

constexpr poignee kPremiere = 0x1000, kFin = poignee(1) << 40;

// Numbers are given in sequence and never again: the objects by number sit
// in slices of consecutive numbers, found by index, a slice freed when its
// last object is retired.
constexpr poignee kParTranche = 256;

struct Tranche {
    std::pair<void*, int> objets[kParTranche] = {};
    int vivants = 0;
};

// An object's number of its first kind (its kind is the slice's), the top
// bit set when the object has numbers of other kinds too (rare, in a map
// beside): 16 bytes an object.
struct Case {
    void* objet = nullptr;
    std::uint64_t mot = 0;
    static constexpr std::uint64_t kAutres = std::uint64_t(1) << 63;
    poignee n() const { return static_cast<poignee>(mot & ~kAutres); }
    bool autres() const { return (mot & kAutres) != 0; }
};

// Numbers by object, so that a release finds its numbers without a scan:
// one flat table with open addressing on the address, at most half full,
// a removal shifting the entries after it back (no tombstones). A walk
// gives a number to every vector it meets: no allocation per object.
class TableNumeros {
public:
    static constexpr size_t npos = ~size_t(0);

    size_t taille() const { return compte_; }
    Case& operator[](size_t i) { return cases_[i]; }

    size_t trouve(const void* objet) const
    {
        if (cases_.empty()) return npos;
        for (size_t i = origine(objet);; i = (i + 1) & masque_) {
            if (cases_[i].objet == objet) return i;
            if (!cases_[i].objet) return npos;
        }
    }

    // Room for one more; may throw std::bad_alloc, the table unchanged.
    void reserve_une()
    {
        if ((compte_ + 1) * 2 <= cases_.size()) return;
        refait(cases_.empty() ? kMinimum : cases_.size() * 2);
    }

    // After reserve_une, for an object that is not in the table.
    Case& ajoute(void* objet)
    {
        Case& c = cases_[libre(objet)];
        c = Case{objet};
        ++compte_;
        return c;
    }

    void efface(size_t i)
    {
        for (size_t j = (i + 1) & masque_; cases_[j].objet; j = (j + 1) & masque_) {
            // The entry at j moves back to i unless its own place lies
            // (cyclically) after i, up to j.
            const size_t k = origine(cases_[j].objet);
            const bool reste = i < j ? (k > i && k <= j) : (k > i || k <= j);
            if (!reste) {
                cases_[i] = cases_[j];
                i = j;
            }
        }
        cases_[i] = Case{};
        --compte_;
        // A table left mostly empty (a walk's vectors released) gives its
        // memory back.
        if (cases_.size() > kMinimum && compte_ * 8 < cases_.size()) {
            try {
                refait(cases_.size() / 4);
            } catch (const std::bad_alloc&) {
                // Kept as it is: a release never fails.
            }
        }
    }

private:
    static constexpr size_t kMinimum = 1024;

    // The entries placed again in a table of that size (a power of two, at
    // least twice the count).
    void refait(size_t taille)
    {
        std::vector<Case> anciennes(taille);
        anciennes.swap(cases_);
        masque_ = cases_.size() - 1;
        for (const Case& c : anciennes)
            if (c.objet) cases_[libre(c.objet)] = c;
    }

    // Objects of one 32 kB span keep their order in a run of 4,096 places,
    // every other one (objects of 16 bytes or more fill at most half the
    // run, and a walk over neighbouring objects stays in the cache); the
    // runs are scattered by a mix of the span's number.
    size_t origine(const void* objet) const
    {
        const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(objet));
        std::uint64_t h = a >> 15;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<size_t>((h << 12) ^ (h & 0xFFE) ^ (((a >> 4) & 0x7FF) << 1)) & masque_;
    }

    size_t libre(const void* objet) const
    {
        size_t i = origine(objet);
        while (cases_[i].objet) i = (i + 1) & masque_;
        return i;
    }

    std::vector<Case> cases_;
    size_t masque_ = 0;
    size_t compte_ = 0;
};

struct Registre {
    poignee suivante = kPremiere;
    std::vector<std::unique_ptr<Tranche>> tranches;
    size_t nombre = 0;
    TableNumeros numeros;
    std::unordered_map<void*, std::vector<std::pair<int, poignee>>> autres;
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
    const size_t i = registre.numeros.trouve(objet);
    if (i != TableNumeros::npos) {
        const Case& c = registre.numeros[i];
        if (place(c.n())->second == genre) return c.n();
        if (c.autres())
            for (const auto& [g, n] : registre.autres[objet])
                if (g == genre) return n;
    }
    if (registre.suivante >= kFin) throw ExceptionWyn{0xC0000005, objet};  // 2^40 handles in one run
    const poignee n = registre.suivante;
    if (i == TableNumeros::npos) {
        registre.numeros.reserve_une();
        pose(n, objet, genre);
        registre.numeros.ajoute(objet).mot = static_cast<std::uint64_t>(n);
    } else {
        auto& liste = registre.autres[objet];
        liste.emplace_back(genre, n);
        try {
            pose(n, objet, genre);
        } catch (...) {
            liste.pop_back();
            throw;
        }
        registre.numeros[i].mot |= Case::kAutres;
    }
    ++registre.suivante;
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
    if (registre.numeros.taille() == 0) return;
    const size_t i = registre.numeros.trouve(objet);
    if (i == TableNumeros::npos) return;
    const Case& c = registre.numeros[i];
    enleve(c.n());
    if (c.autres()) {
        const auto it = registre.autres.find(objet);
        if (it != registre.autres.end()) {
            for (const auto& gn : it->second) enleve(gn.second);
            registre.autres.erase(it);
        }
    }
    registre.numeros.efface(i);
}

size_t poignee_nombre()
{
    return registre.nombre;
}
