#include "wyn/host/Poignees.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "wyn/host/Erreurs.h"

namespace {

constexpr poignee kPremiere = 0x1000, kFin = poignee(1) << 40;

// A hash table of non-zero 64-bit keys in one array (open addressing,
// linear probing, deletion by shifting back, at most 3/4 full): the
// registry holds millions of vectors after a contour run, where a node a
// key costs an allocation and a cache miss more.
template <class V>
class Table {
public:
    V* trouve(uint64_t cle)
    {
        if (n_ == 0 || cle == 0) return nullptr;
        for (size_t i = place(cle);; i = (i + 1) & masque_) {
            if (cases_[i].cle == cle) return &cases_[i].valeur;
            if (cases_[i].cle == 0) return nullptr;
        }
    }
    // The key must be absent.
    void ajoute(uint64_t cle, const V& valeur)
    {
        if (4 * (n_ + 1) > 3 * cases_.size()) agrandit();
        size_t i = place(cle);
        while (cases_[i].cle != 0) i = (i + 1) & masque_;
        cases_[i] = {cle, valeur};
        ++n_;
    }
    void ote(uint64_t cle)
    {
        if (n_ == 0 || cle == 0) return;
        size_t i = place(cle);
        while (cases_[i].cle != cle) {
            if (cases_[i].cle == 0) return;
            i = (i + 1) & masque_;
        }
        // The keys after the hole that may move back into it do.
        for (size_t j = (i + 1) & masque_; cases_[j].cle != 0; j = (j + 1) & masque_) {
            const size_t k = place(cases_[j].cle);
            if (((j - k) & masque_) >= ((j - i) & masque_)) {
                cases_[i] = cases_[j];
                i = j;
            }
        }
        cases_[i].cle = 0;
        --n_;
    }
    size_t taille() const { return n_; }

private:
    struct Case {
        uint64_t cle;
        V valeur;
    };
    size_t place(uint64_t k) const
    {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDull;
        k ^= k >> 33;
        return static_cast<size_t>(k) & masque_;
    }
    void agrandit()
    {
        std::vector<Case> anciennes(cases_.empty() ? 64 : 2 * cases_.size(), Case{0, V{}});
        anciennes.swap(cases_);
        masque_ = cases_.size() - 1;
        n_ = 0;
        for (const Case& c : anciennes)
            if (c.cle != 0) ajoute(c.cle, c.valeur);
    }
    std::vector<Case> cases_;
    size_t masque_ = 0, n_ = 0;
};

// An object's numbers: the first kind's in place; any other kind's beside
// (rare), in autres.
struct Numero {
    int genre;
    bool plusieurs;
    poignee n;
};
struct Objet {
    void* objet;
    int genre;
};

uint64_t cleDe(const void* objet)
{
    return reinterpret_cast<uintptr_t>(objet);
}

// Numbers by object and objects by number: a release finds its numbers
// without a scan.
struct Registre {
    poignee suivante = kPremiere;
    Table<Objet> objets;
    Table<Numero> numeros;
    std::unordered_map<void*, std::vector<std::pair<int, poignee>>> autres;
} registre;

}  // namespace

poignee poignee_donne(void* objet, int genre)
{
    if (!objet) return 0;
    Numero* it = registre.numeros.trouve(cleDe(objet));
    if (it) {
        if (it->genre == genre) return it->n;
        if (it->plusieurs)
            for (const auto& [g, n] : registre.autres[objet])
                if (g == genre) return n;
    }
    if (registre.suivante >= kFin) throw ExceptionWyn{0xC0000005, objet};  // 2^40 handles in one run
    const poignee n = registre.suivante++;
    registre.objets.ajoute(static_cast<uint64_t>(n), Objet{objet, genre});
    if (!it) {
        registre.numeros.ajoute(cleDe(objet), Numero{genre, false, n});
    } else {
        it->plusieurs = true;
        registre.autres[objet].emplace_back(genre, n);
    }
    return n;
}

bool poignee_valide(poignee n, int genre)
{
    const Objet* o = n > 0 ? registre.objets.trouve(static_cast<uint64_t>(n)) : nullptr;
    return o && o->genre == genre;
}

void* poignee_objet(poignee n, int genre)
{
    const Objet* o = n > 0 ? registre.objets.trouve(static_cast<uint64_t>(n)) : nullptr;
    if (!o || o->genre != genre) throw ExceptionWyn{0xC0000005, reinterpret_cast<const void*>(n)};
    return o->objet;
}

void poignee_retire(void* objet)
{
    if (registre.numeros.taille() == 0) return;
    const Numero* it = registre.numeros.trouve(cleDe(objet));
    if (!it) return;
    registre.objets.ote(static_cast<uint64_t>(it->n));
    if (it->plusieurs) {
        auto a = registre.autres.find(objet);
        if (a != registre.autres.end()) {
            for (const auto& gn : a->second) registre.objets.ote(static_cast<uint64_t>(gn.second));
            registre.autres.erase(a);
        }
    }
    registre.numeros.ote(cleDe(objet));
}

size_t poignee_nombre()
{
    return registre.objets.taille();
}
