#include "widgal/sort/CTri.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"

namespace {

constexpr int kMax = 128;

// Entries seen as one array running on into fin and suiv, so that the two
// words behind the last used entry can be written by index.
inline void** tab(NoeudTri* n) { return n->e; }

// Writes TRI_FIN and the copy of suiv behind the last used entry.
void ferme(NoeudTri* n)
{
    void** t = tab(n);
    t[n->nb] = TRI_FIN;
    if (n->nb < kMax) t[n->nb + 1] = n->suiv;
    if (n->nb < kMax - 1) n->fin = TRI_FIN;
}

inline bool interne(const NoeudTri* n) { return n->type == 'V'; }
inline NoeudTri* fils(const NoeudTri* n, int i) { return static_cast<NoeudTri*>(n->e[i]); }

// An inner node's block goes on with the first and last record under each
// of its entries, so that a search compares with them without walking down
// to the leaves.
struct Bornes {
    const void* premier[kMax];
    const void* dernier[kMax];
};
inline Bornes* bornes(NoeudTri* n) { return reinterpret_cast<Bornes*>(n + 1); }
inline const Bornes* bornes(const NoeudTri* n) { return reinterpret_cast<const Bornes*>(n + 1); }

NoeudTri* nouveau(std::uint8_t type)
{
    auto* n = static_cast<NoeudTri*>(std::calloc(1, sizeof(NoeudTri) + (type == 'V' ? sizeof(Bornes) : 0)));
    if (!n) return nullptr;
    n->type = type;
    n->marque = 254;
    n->debut = TRI_DEBUT;
    n->fin = TRI_FIN;
    ferme(n);
    return n;
}

// First and last record below entry i of n, and of the whole node.
inline const void* premierSous(const NoeudTri* n, int i)
{
    return interne(n) ? bornes(n)->premier[i] : n->e[i];
}
inline const void* dernierSous(const NoeudTri* n, int i)
{
    return interne(n) ? bornes(n)->dernier[i] : n->e[i];
}
inline const void* premierDe(const NoeudTri* n) { return premierSous(n, 0); }
inline const void* dernierDe(const NoeudTri* n) { return dernierSous(n, n->nb - 1); }

int indiceDans(const NoeudTri* pere, const NoeudTri* n)
{
    // Sorted input grows the last node of each level.
    if (pere->nb > 0 && pere->e[pere->nb - 1] == n) return pere->nb - 1;
    for (int i = 0; i < pere->nb; ++i)
        if (pere->e[i] == n) return i;
    return -1;
}

// After a change of n's first or last record: the bounds of n in its
// parent, and up the tree while n is its parent's first or last entry.
void majBornes(NoeudTri* n)
{
    for (NoeudTri* p = n->pere; p && n->nb > 0; n = p, p = p->pere) {
        const int k = indiceDans(p, n);
        if (k < 0) return;
        Bornes* b = bornes(p);
        b->premier[k] = premierDe(n);
        b->dernier[k] = dernierDe(n);
        if (k != 0 && k != p->nb - 1) return;
    }
}

template <class T>
int signe(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int triLong(const void* r, const void* c, const void*)
{
    if (!r || !c || c == TRI_JOKER) return 0;
    std::int32_t a, b;
    std::memcpy(&a, r, 4);
    std::memcpy(&b, c, 4);
    return signe(a, b);
}

int tri2Long(const void* r, const void* c, const void*)
{
    if (!r || !c || c == TRI_JOKER) return 0;
    std::int32_t a[2], b[2];
    std::memcpy(a, r, 8);
    std::memcpy(b, c, 8);
    const int s = signe(a[0], b[0]);
    return s ? s : signe(a[1], b[1]);
}

int triDouble(const void* r, const void* c, const void*)
{
    if (!r || !c || c == TRI_JOKER) return 0;
    double a, b;
    std::memcpy(&a, r, 8);
    std::memcpy(&b, c, 8);
    return signe(a, b);  // a NaN on either side compares equal
}

int signeMemcmp(const void* a, const void* b, int longueur)
{
    if (longueur <= 0) return 0;
    const int s = std::memcmp(a, b, static_cast<size_t>(longueur));
    return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

int triBinaire(const void* r, const void* c, const void* param)
{
    if (!r || !c || c == TRI_JOKER || !param) return 0;
    std::int32_t l;
    std::memcpy(&l, param, 4);
    return signeMemcmp(r, c, l);
}

int triBOffset(const void* r, const void* c, const void* param)
{
    if (!r || !c || c == TRI_JOKER || !param) return 0;
    std::int32_t ol[2];
    std::memcpy(ol, param, 8);
    return signeMemcmp(static_cast<const char*>(r) + ol[0], static_cast<const char*>(c) + ol[0],
                       ol[1]);
}

int triWchar(const void* r, const void* c, const void*)
{
    if (!r || !c || c == TRI_JOKER) return 0;
    const auto* a = static_cast<const char16_t*>(r);
    const auto* b = static_cast<const char16_t*>(c);
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

int triWcharInv(const void* r, const void* c, const void* p) { return -triWchar(r, c, p); }
int triTexteInv(const void* r, const void* c, const void* p) { return -triFctTexte(r, c, p); }

int triPoint2D(const void* r, const void* c, const void*)
{
    if (!r || !c || c == TRI_JOKER) return 0;
    constexpr double t = 0.00005;
    double a[2], b[2];
    std::memcpy(a, r, 16);
    std::memcpy(b, c, 16);
    for (int i = 0; i < 2; ++i) {
        if (b[i] - t > a[i]) return -1;
        if (a[i] > b[i] + t) return 1;
    }
    return 0;
}

// Nodes taken before an insertion changes anything, so that a failed
// allocation leaves the tree as it was: leaves and inner nodes.
struct Reserve {
    NoeudTri* n[2][40] = {};
    int nb[2] = {};
    bool ajoute(std::uint8_t type)
    {
        const int k = type == 'V';
        return (n[k][nb[k]] = nouveau(type)) ? (++nb[k], true) : false;
    }
    NoeudTri* prend(std::uint8_t type)
    {
        const int k = type == 'V';
        NoeudTri* x = n[k][--nb[k]];
        n[k][nb[k]] = nullptr;
        return x;
    }
    ~Reserve()
    {
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < nb[k]; ++i) std::free(n[k][i]);
    }
};

// Initial-exec: this library is loaded and unloaded with the plug-ins, and
// a dynamic TLS block left by an unloaded library trips the leak checker.
[[gnu::tls_model("initial-exec")]] thread_local Reserve* gReserve = nullptr;

}  // namespace

extern "C" {

int triFctTexte(const void* record, const void* cle, const void*)
{
    if (!record || !cle || cle == TRI_JOKER) return 0;
    const auto* a = static_cast<const unsigned char*>(record);
    const auto* b = static_cast<const unsigned char*>(cle);
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

const TableFminmax FonctionsTriGeneral[] = {
    {"LONG", triLong, "Entiers longs"},
    {"2LONG", tri2Long, "2 Entiers longs"},
    {"DOUBLE", triDouble, "Double "},
    {"BINAIRE", triBinaire, "BINAIRE,(param =  Tri_len)"},
    {"B_OFFSET", triBOffset, "BINAIRE ([0]=Tri_offset,[1]=Tri_len)"},
    {"ASCII", triFctTexte, "Pointeur sur un Texte"},
    {"TEXTE", triFctTexte, "Pointeur sur un Texte"},
    {"WCHAR", triWchar, "Pointeur sur un Wchar(UNICODE)"},
    {"WCHAR_INV", triWcharInv, "Pointeur sur un Wchar(UNICODE) Décroissant"},
    {"TEXTE_INV", triTexteInv, "Pointeur sur un Texte(Décroissant)"},
    {"POINT2D", triPoint2D, "Point 2D (en double[2]X min,Y min"},
    {"", nullptr, "fin du tableau"},
};

}  // extern "C"

CTri::CTri(FctTri f) : fct(f ? f : triFctTexte) {}

CTri::~CTri()
{
    if (racine) libere(racine);
}

void CTri::libere(NoeudTri* n)
{
    if (interne(n))
        for (int i = 0; i < n->nb; ++i) libere(fils(n, i));
    std::free(n);
}

unsigned CTri::Clear()
{
    const unsigned avant = nb;
    if (racine) libere(racine);
    racine = noeud = nullptr;
    pos = -1;
    courant = nullptr;
    nb = 0;
    return avant;
}

int CTri::SetFunc(const char* nom, const TableFminmax* table)
{
    if (!nom || !*nom || !table) return 0;
    for (const TableFminmax* t = table; t->fct; ++t) {
        const char* a = nom;
        const char* b = t->nom ? t->nom : "";
        while (*a && STR::Chr_toupper[static_cast<unsigned char>(*a)] ==
                         STR::Chr_toupper[static_cast<unsigned char>(*b)]) {
            ++a;
            ++b;
        }
        if (!*a && !*b) {
            fct = t->fct;
            return 1;
        }
    }
    mMessageBox(16, nullptr, "Fonction Tri :%s NON Trouvée Voir Vormanel ", nom);
    return 0;
}

int CTri::chercheNoeud(const NoeudTri* n, const void* cle) const
{
    if (n->nb < 1) {
        mMessageBox(0, nullptr, "erreure Ligne Tri Vide");
        return -1;
    }
    int lo = 0, hi = n->nb - 1;
    bool vuAvant = false;
    for (;;) {
        const int mid = (lo + hi) / 2;
        if (mid == lo) {
            if (hi <= lo) break;
            if (vuAvant) return cmp(premierSous(n, hi), cle) <= 0 ? hi : lo;
        }
        // The next probe is one of two records, scattered in the caller's
        // memory: both are fetched while this one is compared.
        __builtin_prefetch(dernierSous(n, (lo + mid) / 2));
        __builtin_prefetch(dernierSous(n, (mid + hi) / 2));
        if (cmp(dernierSous(n, mid), cle) < 0) {
            lo = mid;
            vuAvant = true;
        } else {
            hi = mid;
        }
    }
    if (lo > 0 || interne(n)) return lo;
    return cmp(n->e[0], cle) > 0 ? -1 : 0;
}

void* CTri::Find(const void* cle, int mode)
{
    if (!racine) {
        pos = -1;
        return nullptr;
    }
    if (!cle || cle == TRI_DEBUT || cle == TRI_FIN) return nullptr;
    NoeudTri* n = racine;
    int i;
    for (;;) {
        i = chercheNoeud(n, cle);
        if (mode > 0)
            while (i + 1 < n->nb && cmp(premierSous(n, i + 1), cle) == 0) ++i;
        if (!interne(n)) break;
        if (i < 0) {  // an empty node: a damaged tree
            courant = nullptr;
            return nullptr;
        }
        n = fils(n, i);
    }
    noeud = n;
    pos = static_cast<std::int16_t>(mode == 1 && i == -1 ? 0 : i);
    if (pos < 0) {
        courant = nullptr;
        return nullptr;
    }
    courant = n->e[pos];
    if (mode == -1) return courant;
    if (cmp(courant, cle) != 0) {
        if (mode != 1) return nullptr;
        return i == -1 ? courant : pas();
    }
    if (mode > 0) {
        for (void* r = pas(); r && cmp(r, cle) == 0; r = pas()) {
        }
        return pasArriere();
    }
    return courant;
}

void* CTri::pas()
{
    if (!noeud) {
        courant = nullptr;
        return nullptr;
    }
    int p = pos < -1 ? 0 : pos + 1;
    if (p >= noeud->nb) {
        if (!noeud->suiv) {
            pos = noeud->nb;
            courant = nullptr;
            return nullptr;
        }
        noeud = noeud->suiv;
        p = 0;
    }
    pos = static_cast<std::int16_t>(p);
    courant = noeud->e[p];
    return courant;
}

void* CTri::pasArriere()
{
    if (!noeud) {
        courant = nullptr;
        return nullptr;
    }
    int p = pos > noeud->nb ? noeud->nb - 1 : pos - 1;
    if (p < 0) {
        if (!noeud->prec) {
            pos = -1;
            courant = nullptr;
            return nullptr;
        }
        noeud = noeud->prec;
        p = noeud->nb - 1;
    }
    pos = static_cast<std::int16_t>(p);
    courant = noeud->e[p];
    return courant;
}

// Puts the cursor on that very record; false when it is not in the tree.
bool CTri::placeSur(const void* record)
{
    void* r = Find(record, 0);
    while (r && r != record) {
        r = pas();
        if (r && cmp(r, record) != 0) r = nullptr;
    }
    return r == record;
}

void* CTri::Next(const void* record)
{
    if (record == TRI_DEBUT || (!record && !noeud)) {
        if (!racine) {
            courant = nullptr;
            return nullptr;
        }
        NoeudTri* n = racine;
        while (interne(n)) n = fils(n, 0);
        noeud = n;
        pos = -1;
        return pas();
    }
    if (record && record != courant && !placeSur(record)) {
        courant = nullptr;
        return nullptr;
    }
    return pas();
}

void* CTri::Back(const void* record)
{
    if (record == TRI_FIN || (!record && !noeud)) {
        if (!racine) {
            courant = nullptr;
            return nullptr;
        }
        NoeudTri* n = racine;
        while (interne(n)) n = fils(n, n->nb - 1);
        noeud = n;
        pos = n->nb;
        return pasArriere();
    }
    if (record && record != courant && !placeSur(record)) {
        courant = nullptr;
        return nullptr;
    }
    return pasArriere();
}

void* CTri::FindPtr(const void* record)
{
    if (!record) return nullptr;
    if (record == courant && noeud) return courant;
    return placeSur(record) ? courant : nullptr;
}

bool CTri::insereApres(NoeudTri* n, int p, void* entree, NoeudTri** ou, int* indice)
{
    if (n->nb == kMax) {
        const int reste = p < 64 ? 32 : 96;
        NoeudTri* m = gReserve->prend(n->type);
        m->nb = static_cast<std::int16_t>(kMax - reste);
        std::memcpy(m->e, n->e + reste, sizeof(void*) * static_cast<size_t>(m->nb));
        if (interne(m)) {
            for (int i = 0; i < m->nb; ++i) fils(m, i)->pere = m;
            std::memcpy(bornes(m)->premier, bornes(n)->premier + reste, sizeof(void*) * static_cast<size_t>(m->nb));
            std::memcpy(bornes(m)->dernier, bornes(n)->dernier + reste, sizeof(void*) * static_cast<size_t>(m->nb));
        }
        n->nb = static_cast<std::int16_t>(reste);
        m->prec = n;
        m->suiv = n->suiv;
        if (n->suiv) n->suiv->prec = m;
        n->suiv = m;
        ferme(n);
        ferme(m);
        if (!n->pere) {
            NoeudTri* r = gReserve->prend('V');
            r->e[0] = n;
            r->e[1] = m;
            r->nb = 2;
            ferme(r);
            Bornes* b = bornes(r);
            b->premier[0] = premierDe(n);
            b->dernier[0] = dernierDe(n);
            b->premier[1] = premierDe(m);
            b->dernier[1] = dernierDe(m);
            n->pere = m->pere = r;
        } else {
            insereApres(n->pere, indiceDans(n->pere, n), m, nullptr, nullptr);
            majBornes(n);  // its last record went to m
        }
        if (p >= reste) {
            n = m;
            p -= reste;
        }
    }
    void** t = tab(n);
    const size_t apres = static_cast<size_t>(n->nb - p - 1);
    std::memmove(t + p + 2, t + p + 1, sizeof(void*) * apres);
    t[p + 1] = entree;
    if (interne(n)) {
        auto* f = static_cast<NoeudTri*>(entree);
        f->pere = n;
        Bornes* b = bornes(n);
        std::memmove(b->premier + p + 2, b->premier + p + 1, sizeof(void*) * apres);
        std::memmove(b->dernier + p + 2, b->dernier + p + 1, sizeof(void*) * apres);
        b->premier[p + 1] = premierDe(f);
        b->dernier[p + 1] = dernierDe(f);
    }
    ++n->nb;
    ferme(n);
    if (p + 1 == 0 || p + 1 == n->nb - 1) majBornes(n);
    if (ou) *ou = n;
    if (indice) *indice = p + 1;
    return true;
}

void* CTri::Insert(void* record, int unique, int placement)
{
    if (!record || record == TRI_DEBUT || record == TRI_FIN) return nullptr;
    if (racine) {
        if (Find(record, 0)) {
            if (unique) return nullptr;
            if (placement > 0) {
                // After the last equal record: the descent of mode 1 lands
                // on it without walking the run, so long runs of equal keys
                // cost no more than a search.
                Find(record, 1);
            } else if (placement < 0) {
                pasArriere();
            }
        }
    }

    // Nodes needed: one per full node on the way up, one more for a new
    // root; a first leaf for an empty tree.
    Reserve reserve;
    if (!racine) {
        if (!reserve.ajoute('Y')) return nullptr;
    } else {
        for (NoeudTri* n = noeud; n && n->nb == kMax; n = n->pere)
            if (!reserve.ajoute(n->type) || (!n->pere && !reserve.ajoute('V'))) return nullptr;
    }
    gReserve = &reserve;

    if (!racine) {
        racine = noeud = reserve.prend('Y');
        pos = -1;
    }
    NoeudTri* ou = nullptr;
    int indice = 0;
    insereApres(noeud, pos, record, &ou, &indice);
    gReserve = nullptr;
    while (racine->pere) racine = racine->pere;
    noeud = ou;
    pos = static_cast<std::int16_t>(indice);
    courant = record;
    ++nb;
    return record;
}

void CTri::retire(NoeudTri* n, int i)
{
    void** t = tab(n);
    const size_t apres = static_cast<size_t>(n->nb - i - 1);
    std::memmove(t + i, t + i + 1, sizeof(void*) * apres);
    if (interne(n)) {
        Bornes* b = bornes(n);
        std::memmove(b->premier + i, b->premier + i + 1, sizeof(void*) * apres);
        std::memmove(b->dernier + i, b->dernier + i + 1, sizeof(void*) * apres);
    }
    --n->nb;
    if (n->nb > 0) {
        ferme(n);
        if (i == 0 || i == n->nb) majBornes(n);
        return;
    }
    if (n->prec) {
        n->prec->suiv = n->suiv;
        ferme(n->prec);
    }
    if (n->suiv) n->suiv->prec = n->prec;
    if (racine == n) racine = nullptr;
    if (noeud == n) noeud = nullptr;
    NoeudTri* pere = n->pere;
    const int k = pere ? indiceDans(pere, n) : -1;
    std::free(n);
    if (pere && k >= 0) retire(pere, k);
}

int CTri::Erase(const void* record)
{
    if (!record || !racine) return 0;
    if ((record != courant || !noeud) && !placeSur(record)) {
        courant = nullptr;
        return 0;
    }
    NoeudTri* n = noeud;
    const int i = pos;
    pasArriere();
    retire(n, i);
    --nb;
    return 1;
}
