#include "wyn/vectorbase/Parcours.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/Entites.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

int vc_interruptible = 0;
int vc_plafond = 0;
Vecteur* vc_trouve = nullptr;

namespace {

constexpr uint32_t kCinqTypes = 0x3E;  // codes 51 to 55

int32_t borne(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// a is a packed box: read by copy.
inline bool chevauche(const void* boite, const int32_t* w)
{
    int32_t a[6];
    std::memcpy(a, boite, sizeof a);
    return a[0] <= w[3] && w[0] <= a[3] && a[1] <= w[4] && w[1] <= a[4] && a[2] <= w[5] && w[2] <= a[5];
}

inline bool vivant(const BlocVecteurs& b)
{
    return b.type == 'Z' && b.marque == MARQUE_VIVANT;
}

inline int blocsUtilises(const GroupeBlocs* g)
{
    int n = 0;
    while (n < 50 && g->blocs[n].groupe) ++n;
    return n;
}

// Whether the vector's box (points, an arc widened by its sagitta + 1, in
// 64 bits) meets the window; false for a base type without points. Every
// walk runs this for each vector: kept within this file and in 32 bits
// where nothing can overflow.
inline bool dansFenetre(const Vecteur* v, int base, const int32_t* w)
{
    static constexpr int kPoints[6] = {0, 1, 2, 2, 3, 4};  // base types 50 to 55
    if (base < VC_TEXTE || base > VC_FACE4) return false;
    const int n = kPoints[base - VC_TEXTE];
    if (n == 0) return false;
    int32_t p[12];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    int32_t mn[3] = {p[0], p[1], p[2]}, mx[3] = {p[0], p[1], p[2]};
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], p[3 * i + k]);
            mx[k] = std::max(mx[k], p[3 * i + k]);
        }
    int64_t m = 0;
    if (base == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        m = std::llabs(int64_t(f)) + 1;
    }
    for (int k = 0; k < 3; ++k)
        if (mn[k] - m > w[k + 3] || w[k] > mx[k] + m) return false;
    return true;
}

inline bool passeFiltre(const Vecteur* v, int filtre)
{
    if (filtre == 0) return true;
    const bool sel = ((v->dg[0] | v->dg[1]) & 8) != 0;
    return filtre > 0 ? sel : !sel;
}

bool echap()
{
    return (sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001) != 0;
}

// The groups a walk is in: the one it walks and the layer's last when it
// began (so that the walk's end stays in the chain).
struct Protection {
    GroupeBlocs* g = nullptr;
    void entre(GroupeBlocs* x)
    {
        sort();
        g = x;
        if (g) vb_groupe_entre(g);
    }
    void sort()
    {
        if (g) vb_groupe_sort(g);
        g = nullptr;
    }
    ~Protection() { sort(); }
};

struct Reglage {
    bool parBase;         // the mask tests the base type; codes 51 to 105
    bool typesToujours;   // the layer's types tested without a box too
    int plafond;
};

// The walk of both walkers. appel(v) gives the function's result.
template <class Appel>
int marche(Couche** couches, int n, const int32_t* w, uint32_t masque, int filtre, int sens, const Reglage& r,
           Appel&& appel)
{
    long compte = 0;
    bool arret = false;
    const bool avant = sens >= 0;
    for (int li = 0; li < n && !arret; ++li) {
        Couche* c = couches[avant ? li : n - 1 - li];
        if (!c || c->type != 'Q' || c->marque != MARQUE_VIVANT) continue;
        if ((w || r.typesToujours) && !(c->masque & masque)) continue;
        if (w && !chevauche(c->boite, w)) continue;
        if (!c->premier_groupe) continue;
        Protection finProtegee, courant;
        GroupeBlocs* fin = avant ? c->dernier_groupe : c->premier_groupe;
        finProtegee.entre(fin);
        for (GroupeBlocs* g = avant ? c->premier_groupe : c->dernier_groupe; g && !arret;) {
            const bool dernierGroupe = g == fin;
            if (!w || chevauche(g->boite, w)) {
                courant.entre(g);
                const int nb = blocsUtilises(g);
                for (int k = 0; k < nb && !arret; ++k) {
                    const int i = avant ? k : nb - 1 - k;
                    BlocVecteurs& b = g->blocs[i];
                    if (!vivant(b)) continue;
                    if (vc_interruptible && i % 10 == 0 && echap() && arret_demande()) {
                        arret = true;
                        break;
                    }
                    if (w && !chevauche(b.boite, w)) continue;
                    Vecteur* dernier = b.dernier;
                    if (!dernier) continue;
                    Vecteur* premier = reinterpret_cast<Vecteur*>(b.tampon);
                    Vecteur* stop = avant ? dernier : premier;
                    for (Vecteur* v = avant ? premier : dernier;;) {
                        const int code = v->type;
                        if (code && v->marque == MARQUE_VIVANT) {
                            const int base = code % 10 + 50;
                            bool passe;
                            if (r.parBase) passe = code <= 105 && code >= 51 && (masque >> ((base - 50) & 31) & 1);
                            else passe = masque >> ((code - 50) & 31) & 1;
                            if (passe && w && (base > VC_FACE4 || base < VC_POINT || !dansFenetre(v, base, w)))
                                passe = false;
                            if (passe && passeFiltre(v, filtre)) {
                                const int res = appel(v);
                                if (res == 0) {
                                    arret = true;
                                    break;
                                }
                                if (res >= 2 && ++compte == r.plafond && r.plafond > 0) {
                                    arret = true;
                                    break;
                                }
                                // The block may be gone with the vector.
                                if (variables_generales.CTR && !vivant(b)) break;
                            }
                        }
                        if (v == stop) break;
                        v = avant ? v->suivant : v->precedent;
                    }
                }
                courant.sort();
            }
            GroupeBlocs* suivant = avant ? g->suivant : g->precedent;
            if (variables_generales.CTR && g->vecteurs == 0 && g->type == 'S' && !vb_groupe_parcouru(g)) {
                groupe_libere(g);
                groupe_supprime(g);
            }
            if (dernierGroupe) break;
            g = suivant;
        }
        finProtegee.sort();
        if (variables_generales.CTR && fin && fin->type == 'S' && fin->vecteurs == 0 && !vb_groupe_parcouru(fin)) {
            groupe_libere(fin);
            groupe_supprime(fin);
        }
    }
    const int n32 = static_cast<int>(std::min<long>(compte, INT32_MAX));
    if (arret) return n32 ? -n32 : -1;
    return n32;
}

// The window of a walk: the caller's box, its z widened first when the
// 3D mode is off.
const int32_t* fenetre(Boite* boite, int32_t w[6])
{
    if (!boite) return nullptr;
    if (!variables_generales.V3D) {
        boite->min[2] = -0x7FFFFFFF;
        boite->max[2] = 0x7FFFFFFF;
    }
    for (int k = 0; k < 3; ++k) {
        w[k] = boite->min[k];
        w[k + 3] = boite->max[k];
    }
    return w;
}

uint32_t masqueDe(int32_t masque, const Application* appli, bool propre)
{
    if (masque == -1 && propre && appli) masque = static_cast<int32_t>(appli->masque);
    if (masque == -1) return kCinqTypes;
    if (masque == -2) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(masque);
}

// The walk over the layers of x (a layer or an application) in the window
// of the box; the mask read as the setting asks.
template <class Appel>
int marcheSur(void* x, Boite* boite, int32_t masque, int filtre, int sens, const Reglage& r, Appel&& appel)
{
    Couche* couches[VA_COUCHES_MAX];
    Application* appli;
    const int n = vc_couches_de(x, couches, &appli);
    int32_t w[6];
    return marche(couches, n, fenetre(boite, w), masqueDe(masque, appli, r.parBase), filtre, sens, r, appel);
}

}  // namespace

int32_t vt_masque(int code, ...)
{
    uint32_t m = 0;
    va_list a;
    va_start(a, code);
    for (int c = code; c >= 0; c = va_arg(a, int)) m |= 1u << ((c - 50) & 31);
    va_end(a);
    return static_cast<int32_t>(m);
}

short* vb_liste_codes(const char* texte)
{
    if (!texte) return nullptr;
    // The list's own words of the decoder (Sn, Rn, En: keep, return or free
    // its slots) are no codes: a list typed by a user never reaches them.
    std::string t = "S22";
    const std::string brut = texte;
    size_t i = 0;
    while (i < brut.size()) {
        const size_t debut = brut.find_first_not_of(", |", i);
        if (debut == std::string::npos) break;
        size_t fin = brut.find_first_of(", |", debut);
        if (fin == std::string::npos) fin = brut.size();
        const std::string jeton = brut.substr(debut, fin - debut);
        i = fin;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(jeton[0])));
        const bool directive = (c == 'S' || c == 'R' || c == 'E') &&
                               jeton.find_first_not_of("0123456789+-", 1) == std::string::npos;
        if (!directive) t += "," + jeton;
    }
    return STR::Decode(t.data());
}

int32_t vt_masque_texte(const char* texte)
{
    if (!texte || !*texte) return -1;
    short* codes = vb_liste_codes(texte);
    if (!codes) return 0;
    uint32_t m = 0;
    bool tous = false;
    for (short* c = codes; *c != -10; ++c) {
        if (*c == -9) tous = true;
        else if (*c >= 0) m |= 1u << ((*c - 50) & 31);
    }
    std::free(codes);
    return tous ? -1 : static_cast<int32_t>(m);
}

int vc_parcourt(void* x, Boite* boite, int32_t masque, int filtre, vc_fonction fonction)
{
    if (!x || !fonction) return 0;
    const Reglage r{false, false, vc_plafond};
    return marcheSur(x, boite, masque, filtre, 1, r, [fonction](Vecteur* v) { return fonction(v); });
}

int vc_boite_parametre(void* x, Boite* boite, int32_t masque, int filtre, vc_fonction_param fonction, void* parametre,
                       int sens)
{
    if (!x || !fonction) return 0;
    const Reglage r{true, true, 0};
    long compte = 0;
    try {
        return marcheSur(x, boite, masque, filtre, sens, r, [&](Vecteur* v) {
            const int res = fonction(v, parametre);
            if (res >= 2) ++compte;
            return res;
        });
    } catch (const ArretUtilisateur&) {
        throw;
    } catch (...) {
        _print("\n erreur vc_boite_parametre ");
        return static_cast<int>(compte);
    }
}

namespace {

// Cells of 2^12 base units (0.4096 m) for the end points.
constexpr int kCase = 12;

inline uint64_t seauDe(int32_t x, int32_t y, uint64_t masque)
{
    const uint64_t cx = static_cast<uint32_t>(x >> kCase), cy = static_cast<uint32_t>(y >> kCase);
    uint64_t h = cx * 0x9E3779B97F4A7C15ull ^ cy * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return h & masque;
}

// Codes whose base type is a line or an arc, marked ones included: the
// walks of base types see them.
inline bool ligneOuArc(int code)
{
    if (code < 51 || code > 105) return false;
    const int base = code % 10 + 50;
    return base == VC_LIGNE || base == VC_ARC;
}

// A line or arc with an end point within rayon of centre.
inline bool finPres(const Vecteur* v, const int32_t centre[2], int32_t rayon)
{
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    for (const auto& q : p)
        if (std::llabs(int64_t(q[0]) - centre[0]) <= rayon && std::llabs(int64_t(q[1]) - centre[1]) <= rayon)
            return true;
    return false;
}

// The walk's stand-in: what is not handed over passes uncounted.
struct FinsPres {
    vc_fonction_param fonction;
    void* parametre;
    const int32_t* centre;
    int32_t rayon;
};

int finsPres(Vecteur* v, void* p)
{
    const auto* f = static_cast<const FinsPres*>(p);
    if (!ligneOuArc(v->type) || !finPres(v, f->centre, f->rayon)) return 1;
    return f->fonction(v, f->parametre);
}

}  // namespace

IndexExtremites::IndexExtremites(void* x, bool colonnes) : cible_(x)
{
    Couche* couches[VA_COUCHES_MAX];
    Application* a = nullptr;
    const int n = x ? vc_couches_de(x, couches, &a) : 0;
    if (a && n < VA_COUCHES_MAX) {
        items_ = true;
        prendItems();
    }
    for (int li = 0; li < n; ++li) {
        Couche* c = couches[li];
        couches_.push_back({c, c->premier_groupe, c->dernier_groupe, c->bloc_courant, c->octets_libres, c->supprimes});
        if (c->type != 'Q' || c->marque != MARQUE_VIVANT || !c->premier_groupe) continue;
        GroupeBlocs* fin = c->dernier_groupe;
        for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) {
            const int nb = blocsUtilises(g);
            for (int i = 0; i < nb; ++i) {
                BlocVecteurs& b = g->blocs[i];
                if (!vivant(b) || !b.dernier) continue;
                for (Vecteur* v = reinterpret_cast<Vecteur*>(b.tampon);; v = v->suivant) {
                    if (v->marque == MARQUE_VIVANT && ligneOuArc(v->type)) vecteurs_.push_back(v);
                    if (v == b.dernier) break;
                }
            }
            if (g == fin) break;
        }
    }
    if (vecteurs_.size() >= UINT32_MAX / 4) return;
    size_t seaux = 16;
    while (seaux < 2 * vecteurs_.size()) seaux <<= 1;
    masque_seaux_ = seaux - 1;
    debuts_.assign(seaux + 1, 0);
    // Counted, then filled in walk order: each bucket ascending.
    const auto seaux_de = [&](const Vecteur* v, uint64_t& a, uint64_t& b) {
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
        a = seauDe(p[0][0], p[0][1], masque_seaux_);
        b = seauDe(p[1][0], p[1][1], masque_seaux_);
    };
    for (const Vecteur* v : vecteurs_) {
        uint64_t a, b;
        seaux_de(v, a, b);
        ++debuts_[a + 1];
        if (b != a) ++debuts_[b + 1];
    }
    for (size_t i = 1; i <= seaux; ++i) debuts_[i] += debuts_[i - 1];
    entrees_.resize(debuts_[seaux]);
    std::vector<uint32_t> place(debuts_.begin(), debuts_.end() - 1);
    for (uint32_t k = 0; k < vecteurs_.size(); ++k) {
        uint64_t a, b;
        seaux_de(vecteurs_[k], a, b);
        entrees_[place[a]++] = k;
        if (b != a) entrees_[place[b]++] = k;
    }
    pret_ = true;
    if (colonnes) fait_colonnes();
}

namespace {

constexpr int64_t kLarge = 64;  // columns a vector may meet and still be filed in them

// The x extent of a line or arc as the walk's window test sees it.
inline void etendueX(const Vecteur* v, int64_t& x0, int64_t& x1)
{
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    int64_t m = 0;
    if (v->type % 10 + 50 == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        m = std::llabs(int64_t(f)) + 1;
    }
    x0 = std::min(p[0][0], p[1][0]) - m;
    x1 = std::max(p[0][0], p[1][0]) + m;
}

}  // namespace

void IndexExtremites::fait_colonnes()
{
    if (vecteurs_.empty()) {
        colonnes_pretes_ = true;
        return;
    }
    int64_t mn = INT64_MAX, mx = INT64_MIN;
    double somme = 0;
    for (const Vecteur* v : vecteurs_) {
        int64_t a, b;
        etendueX(v, a, b);
        mn = std::min(mn, a);
        mx = std::max(mx, b);
        somme += static_cast<double>(b - a + 1);
    }
    // Columns as wide as a vector is on average, and not many more than
    // there are vectors.
    const double moyenne = somme / static_cast<double>(vecteurs_.size());
    pas_colonne_ = 0;
    while (pas_colonne_ < 40 && static_cast<double>(int64_t(4) << pas_colonne_) < moyenne) ++pas_colonne_;
    const int64_t plafond = 4 * static_cast<int64_t>(vecteurs_.size()) + 1024;
    while (((mx >> pas_colonne_) - (mn >> pas_colonne_)) + 1 > plafond) ++pas_colonne_;
    colonne0_ = mn >> pas_colonne_;
    const size_t n = static_cast<size_t>((mx >> pas_colonne_) - colonne0_ + 1);
    debuts_colonnes_.assign(n + 1, 0);
    const auto etendue = [&](const Vecteur* v, size_t& c0, size_t& c1) {
        int64_t a, b;
        etendueX(v, a, b);
        c0 = static_cast<size_t>((a >> pas_colonne_) - colonne0_);
        c1 = static_cast<size_t>((b >> pas_colonne_) - colonne0_);
        return c1 - c0 + 1 <= static_cast<size_t>(kLarge);
    };
    for (const Vecteur* v : vecteurs_) {
        size_t c0, c1;
        if (!etendue(v, c0, c1)) continue;
        for (size_t c = c0; c <= c1; ++c) ++debuts_colonnes_[c + 1];
    }
    for (size_t c = 1; c <= n; ++c) debuts_colonnes_[c] += debuts_colonnes_[c - 1];
    colonnes_.resize(debuts_colonnes_[n]);
    std::vector<uint32_t> place(debuts_colonnes_.begin(), debuts_colonnes_.end() - 1);
    for (uint32_t k = 0; k < vecteurs_.size(); ++k) {
        size_t c0, c1;
        if (!etendue(vecteurs_[k], c0, c1)) {
            larges_.push_back(k);
            continue;
        }
        for (size_t c = c0; c <= c1; ++c) colonnes_[place[c]++] = k;
    }
    etendues_.resize(vecteurs_.size());
    for (uint32_t k = 0; k < vecteurs_.size(); ++k) {
        const Vecteur* v = vecteurs_[k];
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
        int64_t x0, x1;
        etendueX(v, x0, x1);
        const int64_t m = std::min<int64_t>(p[0][0], p[1][0]) - x0;  // an arc's sagitta + 1
        auto borne = [](int64_t a) { return static_cast<int32_t>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX)); };
        etendues_[k] = {borne(x0), borne(std::min(p[0][1], p[1][1]) - m), borne(x1), borne(std::max(p[0][1], p[1][1]) + m)};
    }
    for (size_t c = 0; c < n; ++c)
        std::sort(colonnes_.begin() + debuts_colonnes_[c], colonnes_.begin() + debuts_colonnes_[c + 1],
                  [this](uint32_t a, uint32_t b) { return etendues_[a].y1 != etendues_[b].y1 ? etendues_[a].y1 > etendues_[b].y1 : a < b; });
    colonnes_pretes_ = true;
}

bool IndexExtremites::valide() const
{
    Couche* couches[VA_COUCHES_MAX];
    return valide(couches, nullptr);
}

void IndexExtremites::prendItems() const
{
    const auto* a = static_cast<const Application*>(cible_);
    const Projet* p = a->projet ? a->projet : etat_base.courant;
    projet_ = p;
    std::memcpy(motif_, a->motif, sizeof motif_);
    chaine_.clear();
    for (auto* i = p ? static_cast<const ItemBase*>(p->premier) : nullptr; i; i = i->suivant) {
        Item e{i, i->type, i->marque, {}};
        std::memcpy(e.nom, i->nom, sizeof e.nom);
        chaine_.push_back(e);
    }
}

bool IndexExtremites::memesItems() const
{
    const auto* a = static_cast<const Application*>(cible_);
    if (a->type != 'R' || a->marque != MARQUE_VIVANT) return false;
    const Projet* p = a->projet ? a->projet : etat_base.courant;
    if (p != projet_ || std::memcmp(a->motif, motif_, sizeof motif_) != 0) return false;
    size_t k = 0;
    for (auto* i = p ? static_cast<const ItemBase*>(p->premier) : nullptr; i; i = i->suivant, ++k) {
        if (k == chaine_.size()) return false;
        const Item& e = chaine_[k];
        if (i != e.item || i->type != e.type || i->marque != e.marque || std::memcmp(i->nom, e.nom, sizeof e.nom) != 0)
            return false;
    }
    return k == chaine_.size();
}

bool IndexExtremites::valide(Couche** couches, Application** appli) const
{
    if (!pret_) return false;
    int n;
    bool memes = items_ && memesItems();
    if (memes) {
        // The same items give the same layers.
        n = static_cast<int>(couches_.size());
        for (int i = 0; i < n; ++i) couches[i] = couches_[static_cast<size_t>(i)].couche;
        if (appli) *appli = static_cast<Application*>(cible_);
    } else {
        n = vc_couches_de(cible_, couches, appli);
    }
    if (n < 0 || static_cast<size_t>(n) != couches_.size()) return false;
    for (int i = 0; i < n; ++i) {
        const Couche* c = couches[i];
        const Etat& e = couches_[static_cast<size_t>(i)];
        if (c != e.couche || c->premier_groupe != e.premier || c->dernier_groupe != e.dernier ||
            c->bloc_courant != e.bloc || c->octets_libres != e.libres || c->supprimes != e.supprimes)
            return false;
    }
    // Items added or removed that leave the layers as they were (a
    // temporary layer of the search): the chain as it is now.
    if (items_ && !memes) prendItems();
    return true;
}

int vc_boite_extremites(const IndexExtremites& index, Boite* boite, int32_t masque, int filtre,
                        vc_fonction_param fonction, void* parametre, const int32_t centre[2], int32_t rayon)
{
    void* x = index.cible_;
    if (!x || !fonction) return 0;
    const int64_t x0 = int64_t(centre[0]) - rayon, x1 = int64_t(centre[0]) + rayon;
    const int64_t y0 = int64_t(centre[1]) - rayon, y1 = int64_t(centre[1]) + rayon;
    const bool petit = rayon >= 0 && x0 >= INT32_MIN && x1 <= INT32_MAX && y0 >= INT32_MIN && y1 <= INT32_MAX &&
                       ((x1 >> kCase) - (x0 >> kCase) + 1) * ((y1 >> kCase) - (y0 >> kCase) + 1) <= 16;
    Couche* couches[VA_COUCHES_MAX];
    Application* appli = nullptr;
    if (!boite || !petit || variables_generales.CTR || vc_interruptible || !index.valide(couches, &appli)) {
        FinsPres f{fonction, parametre, centre, rayon};
        return vc_boite_parametre(x, boite, masque, filtre, finsPres, &f, 1);
    }
    int32_t w6[6];
    const int32_t* w = fenetre(boite, w6);
    const uint32_t m = masqueDe(masque, appli, true);
    // The candidates of the cells the square around the centre meets, in
    // walk order, each once.
    uint64_t vus[16];
    int nvus = 0;
    size_t total = 0;
    for (int64_t cy = y0 >> kCase; cy <= y1 >> kCase; ++cy)
        for (int64_t cx = x0 >> kCase; cx <= x1 >> kCase; ++cx) {
            const uint64_t s = seauDe(static_cast<int32_t>(cx << kCase), static_cast<int32_t>(cy << kCase),
                                      index.masque_seaux_);
            if (std::find(vus, vus + nvus, s) != vus + nvus) continue;
            vus[nvus++] = s;
            total += index.debuts_[s + 1] - index.debuts_[s];
        }
    uint32_t pile[32];
    std::vector<uint32_t> tas;
    uint32_t* candidats = pile;
    if (total > 32) {
        tas.resize(total);
        candidats = tas.data();
    }
    uint32_t* fin = candidats;
    for (int i = 0; i < nvus; ++i)
        fin = std::copy(index.entrees_.begin() + index.debuts_[vus[i]], index.entrees_.begin() + index.debuts_[vus[i] + 1],
                        fin);
    if (nvus > 1) {
        std::sort(candidats, fin);
        fin = std::unique(candidats, fin);
    }
    long compte = 0;
    try {
        for (const uint32_t* k = candidats; k != fin; ++k) {
            Vecteur* v = index.vecteurs_[*k];
            if (!finPres(v, centre, rayon)) continue;
            // The walk's own tests, layer, group, block and vector.
            BlocVecteurs& b = *v->bloc;
            GroupeBlocs* g = b.groupe;
            const Couche* c = g->couche;
            if (c->type != 'Q' || c->marque != MARQUE_VIVANT || !(c->masque & m) || !chevauche(c->boite, w) ||
                !chevauche(g->boite, w) || !vivant(b) || !chevauche(b.boite, w) || !b.dernier)
                continue;
            const int code = v->type;
            if (!code || v->marque != MARQUE_VIVANT) continue;
            const int base = code % 10 + 50;
            if (!(code <= 105 && code >= 51 && (m >> ((base - 50) & 31) & 1))) continue;
            if (!dansFenetre(v, base, w) || !passeFiltre(v, filtre)) continue;
            const int res = fonction(v, parametre);
            if (res == 0) return compte ? -static_cast<int>(std::min<long>(compte, INT32_MAX)) : -1;
            if (res >= 2) ++compte;
        }
    } catch (const ArretUtilisateur&) {
        throw;
    } catch (...) {
        _print("\n erreur vc_boite_parametre ");
        return static_cast<int>(compte);
    }
    return static_cast<int>(std::min<long>(compte, INT32_MAX));
}

namespace {

// The walk's stand-in: only the lines and arcs are handed over.
struct LignesSeules {
    vc_fonction_param fonction;
    void* parametre;
};

int lignesSeules(Vecteur* v, void* p)
{
    const auto* l = static_cast<const LignesSeules*>(p);
    return ligneOuArc(v->type) ? l->fonction(v, l->parametre) : 1;
}

}  // namespace

int vc_boite_colonnes(const IndexExtremites& index, Boite* boite, int32_t masque, int filtre,
                      vc_fonction_param fonction, void* parametre)
{
    void* x = index.cible_;
    if (!x || !fonction) return 0;
    int64_t c0 = 0, c1 = -1;
    if (boite && index.colonnes_pretes_) {
        c0 = std::max<int64_t>((int64_t(boite->min[0]) >> index.pas_colonne_) - index.colonne0_, 0);
        c1 = std::min<int64_t>((int64_t(boite->max[0]) >> index.pas_colonne_) - index.colonne0_,
                               static_cast<int64_t>(index.debuts_colonnes_.size()) - 2);
    }
    Couche* couches[VA_COUCHES_MAX];
    Application* appli = nullptr;
    if (!boite || !index.colonnes_pretes_ || boite->max[0] - int64_t(boite->min[0]) > (int64_t(16) << index.pas_colonne_) ||
        variables_generales.CTR || vc_interruptible || !index.valide(couches, &appli)) {
        LignesSeules l{fonction, parametre};
        return vc_boite_parametre(x, boite, masque, filtre, lignesSeules, &l, 1);
    }
    int32_t w6[6];
    const int32_t* w = fenetre(boite, w6);
    const uint32_t m = masqueDe(masque, appli, true);
    // The candidates of the columns the box meets and the wide vectors, in
    // walk order, each once; those whose plan box misses the window are
    // left out before their vector is read (the window test would drop
    // them).
    auto dedans = [&](uint32_t k) {
        const IndexExtremites::Etendue& e = index.etendues_[k];
        return e.x0 <= w[3] && w[0] <= e.x1 && e.y0 <= w[4] && w[1] <= e.y1;
    };
    std::vector<uint32_t> candidats;
    for (const uint32_t k : index.larges_)
        if (dedans(k)) candidats.push_back(k);
    for (int64_t c = c0; c <= c1; ++c) {
        const auto a = index.colonnes_.begin() + index.debuts_colonnes_[static_cast<size_t>(c)];
        const auto b = index.colonnes_.begin() + index.debuts_colonnes_[static_cast<size_t>(c) + 1];
        for (auto it = a; it != b && index.etendues_[*it].y1 >= w[1]; ++it)
            if (dedans(*it)) candidats.push_back(*it);
    }
    if (candidats.size() > 1) {
        std::sort(candidats.begin(), candidats.end());
        candidats.erase(std::unique(candidats.begin(), candidats.end()), candidats.end());
    }
    long compte = 0;
    try {
        for (const uint32_t k : candidats) {
            Vecteur* v = index.vecteurs_[k];
            // The walk's own tests, layer, group, block and vector.
            BlocVecteurs& b = *v->bloc;
            GroupeBlocs* g = b.groupe;
            const Couche* c = g->couche;
            if (c->type != 'Q' || c->marque != MARQUE_VIVANT || !(c->masque & m) || !chevauche(c->boite, w) ||
                !chevauche(g->boite, w) || !vivant(b) || !chevauche(b.boite, w) || !b.dernier)
                continue;
            const int code = v->type;
            if (!code || v->marque != MARQUE_VIVANT || !ligneOuArc(code)) continue;
            const int base = code % 10 + 50;
            if (!(code <= 105 && code >= 51 && (m >> ((base - 50) & 31) & 1))) continue;
            if (!dansFenetre(v, base, w) || !passeFiltre(v, filtre)) continue;
            const int res = fonction(v, parametre);
            if (res == 0) return compte ? -static_cast<int>(std::min<long>(compte, INT32_MAX)) : -1;
            if (res >= 2) ++compte;
        }
    } catch (const ArretUtilisateur&) {
        throw;
    } catch (...) {
        _print("\n erreur vc_boite_parametre ");
        return static_cast<int>(compte);
    }
    return static_cast<int>(std::min<long>(compte, INT32_MAX));
}

namespace {

bool vecteurVivant(const Vecteur* v)
{
    return v->type != 0 && v->marque == MARQUE_VIVANT;
}

Vecteur* teteChaine(const Couche* c)
{
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) {
        const int n = blocsUtilises(g);
        for (int i = 0; i < n; ++i)
            if (vivant(g->blocs[i]) && g->blocs[i].dernier) return reinterpret_cast<Vecteur*>(g->blocs[i].tampon);
    }
    return nullptr;
}

Vecteur* queueChaine(const Couche* c)
{
    for (GroupeBlocs* g = c->dernier_groupe; g; g = g->precedent)
        for (int i = blocsUtilises(g) - 1; i >= 0; --i)
            if (vivant(g->blocs[i]) && g->blocs[i].dernier) return g->blocs[i].dernier;
    return nullptr;
}

Vecteur* premierVivant(const Couche* c)
{
    Vecteur* v = teteChaine(c);
    while (v && !vecteurVivant(v)) v = v->suivant;
    return v;
}

Vecteur* dernierVivant(const Couche* c)
{
    Vecteur* v = queueChaine(c);
    while (v && !vecteurVivant(v)) v = v->precedent;
    return v;
}

}  // namespace

Vecteur* vc_premier(void* x)
{
    Couche* couches[VA_COUCHES_MAX];
    Application* appli;
    const int n = vc_couches_de(x, couches, &appli);
    for (int i = 0; i < n; ++i)
        if (Vecteur* v = premierVivant(couches[i])) return v;
    return nullptr;
}

Vecteur* vc_dernier(void* x)
{
    Couche* couches[VA_COUCHES_MAX];
    Application* appli;
    const int n = vc_couches_de(x, couches, &appli);
    for (int i = n - 1; i >= 0; --i)
        if (Vecteur* v = dernierVivant(couches[i])) return v;
    return nullptr;
}

namespace {

// The next (avant) or previous live vector after v, through the
// application's following or preceding layers.
Vecteur* voisin(void* x, Vecteur* v, bool avant)
{
    for (Vecteur* w = avant ? v->suivant : v->precedent; w; w = avant ? w->suivant : w->precedent)
        if (vecteurVivant(w)) return w;
    if (!x || rec_type(x, 82) == 0) return nullptr;
    Couche* couches[VA_COUCHES_MAX];
    const int n = vc_couches_de(x, couches);
    const Couche* c = vect_couche(v);
    int i = 0;
    while (i < n && couches[i] != c) ++i;
    if (i == n) return nullptr;
    for (i += avant ? 1 : -1; i >= 0 && i < n; i += avant ? 1 : -1)
        if (Vecteur* w = avant ? premierVivant(couches[i]) : dernierVivant(couches[i])) return w;
    return nullptr;
}

}  // namespace

Vecteur* vect_suivant(void* x, Vecteur* v)
{
    if (!v) return x ? vc_premier(x) : nullptr;
    return voisin(x, v, true);
}

Vecteur* vect_precedent(void* x, Vecteur* v)
{
    if (!v) return x ? vc_dernier(x) : nullptr;
    return voisin(x, v, false);
}

namespace {

long comptesParCode[100];

int compteCode(Vecteur* v)
{
    const int c = v->type;
    if ((c >= 51 && c <= 55) || (c >= 60 && c <= 65) || (c >= 70 && c <= 75) || (c >= 80 && c <= 85)) {
        ++comptesParCode[c];
        return 2;
    }
    return 1;
}

int compteUn(Vecteur*)
{
    return 2;
}

int premierTrouve(Vecteur* v)
{
    vc_trouve = v;
    return 0;
}

}  // namespace

int vc_compte(void* x, int imprime, int filtre)
{
    if (!imprime) return vc_parcourt(x, nullptr, -1, filtre, compteUn);
    std::fill(std::begin(comptesParCode), std::end(comptesParCode), 0);
    const int total = vc_parcourt(x, nullptr, -2, 0, compteCode);
    const char* s = ut_pluriel(total, "", "s");
    _print("%d vecteur%s compté%s dont :\n", total, s, s);
    for (int c = 0; c < 100; ++c)
        if (comptesParCode[c])
            _print("%6ld vecteur%s de code %d\n", comptesParCode[c],
                   ut_pluriel(static_cast<int>(comptesParCode[c]), "", "s"), c);
    return total;
}

int vc_non_vide(void* x, int filtre)
{
    vc_trouve = nullptr;
    return vc_parcourt(x, nullptr, -1, filtre, premierTrouve) != 0 ? 1 : 0;
}

double vect_distance_point(const int32_t point[3], const Vecteur* v, CArc3d* element)
{
    if (!point || !v) return 1e300;
    const int base = vc_type_base(v->type);
    if (base != VC_LIGNE && base != VC_ARC) return 1e300;
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    const CPoint3d a(p[0][0] * ECH_INV, p[0][1] * ECH_INV, p[0][2] * ECH_INV);
    const CPoint3d b(p[1][0] * ECH_INV, p[1][1] * ECH_INV, p[1][2] * ECH_INV);
    double bulge = 0;
    if (base == VC_ARC) {
        double angle;
        std::memcpy(&angle, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), 8);
        bulge = std::tan(angle / 4);
    }
    CArc3d arc(a, b, bulge);
    if (element) *element = arc;
    const CPoint3d q(point[0] * ECH_INV, point[1] * ECH_INV, point[2] * ECH_INV);
    CPoint3d pied;
    const int r = arc.ptprox(q, pied);
    // Beyond its ends the element's nearest point is an end.
    if (r == 0) return std::min(std::hypot(q.x - a.x, q.y - a.y), std::hypot(q.x - b.x, q.y - b.y));
    return std::hypot(q.x - pied.x, q.y - pied.y);
}

namespace {

struct Proche {
    const int32_t* point;
    Vecteur* meilleur = nullptr;
    double distance = 1e300;
};

int retientProche(Vecteur* v, void* p)
{
    auto* k = static_cast<Proche*>(p);
    const int base = vc_type_base(v->type);
    if (base != VC_LIGNE && base != VC_ARC) return 1;
    const double d = vect_distance_point(k->point, v, nullptr);
    if (d < k->distance) {
        k->distance = d;
        k->meilleur = v;
    }
    return 2;
}

}  // namespace

Vecteur* vc_vect_proche(const int32_t point[3], void* x, const char* types, double tolerance)
{
    if (!point || !x) return nullptr;
    if (!(tolerance > 0)) tolerance = 0.0001;
    const int64_t m = int64_t(coord_en_entier(tolerance)) + 1;
    Boite b{};
    for (int k = 0; k < 3; ++k) {
        b.min[k] = borne(point[k] - m);
        b.max[k] = borne(point[k] + m);
    }
    Proche p{point};
    vc_boite_parametre(x, &b, vt_masque_texte(types), 0, retientProche, &p, 1);
    return p.meilleur;
}

namespace {

struct Sommets {
    Couche* cible;
    bool bande;
    int64_t hauteur;
};

int copieSommets(Vecteur* v, void* p)
{
    auto* s = static_cast<Sommets*>(p);
    const int n = vc_nombre_points(v->type);
    if (n == 0) return 1;
    int32_t pts[4][3];
    std::memcpy(pts, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    bool copie = false;
    for (int i = 0; i < n; ++i) {
        if (s->bande && std::llabs(int64_t(pts[i][2])) > s->hauteur) continue;
        Vecteur* q = vect_alloue(s->cible, VC_POINT);
        if (!q) return 0;
        std::memcpy(reinterpret_cast<char*>(q) + offsetof(Vecteur, pts), pts[i], 12);
        vect_copie_attributs(v, q);
        vect_boite_propage(q);
        copie = true;
    }
    return copie ? 2 : 1;
}

}  // namespace

int vc_sommets(Couche* cible, void* x, double distance, int32_t masque, int, int filtre)
{
    if (!cible || rec_type(cible, 81) == 0 || !x) return 0;
    Sommets s{cible, distance < 1e300, 0};
    const int8_t v3d = variables_generales.V3D;
    Boite b{};
    if (s.bande) {
        s.hauteur = int64_t(coord_en_entier(distance)) + variables_generales.TOL_base + 5;
        variables_generales.V3D = 1;
        b.min[0] = b.min[1] = -0x7FFFFFFF;
        b.max[0] = b.max[1] = 0x7FFFFFFF;
        b.min[2] = borne(-s.hauteur);
        b.max[2] = borne(s.hauteur);
    }
    int r;
    try {
        r = vc_boite_parametre(x, s.bande ? &b : nullptr, masque, filtre, copieSommets, &s, 1);
    } catch (...) {
        variables_generales.V3D = v3d;
        throw;
    }
    variables_generales.V3D = v3d;
    return r;
}

int vc_proximite(Couche* cible, void* source, double distance, int32_t masque, int filtre)
{
    return vc_sommets(cible, source, distance, masque, 0, filtre);
}
