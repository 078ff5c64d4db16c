#include "wyn/channels/Entites.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/XData.h"

const ent_type ent_types[27] = {
    {"", 4, 0, 1, {}},           {"LINE", 1, 'L', 1, {}},     {"POINT", 1, 0, 1, {}},
    {"CIRCLE", 1, 'L', 1, {}},   {"ARC", 1, 'L', 1, {}},      {"TEXT", 1, 'T', 1, {}},
    {"INSERT", 1, 'B', 1, {}},   {"ATTRIB", 2, 'T', 1, {}},   {"POLYLINE", 1, 'L', 1, {}},
    {"VERTEX", 2, 'L', 1, {}},   {"SEQEND", 3, 'L', 1, {}},   {"SECTION", 5, '0', 0, {}},
    {"ENDSEC", 5, '0', 0, {}},   {"EOF", 5, '0', 0, {}},      {"ENTITY", 5, '0', 0, {}},
    {"3DFACE", 1, 'L', 1, {}},   {"SHAPE", 1, 'B', 1, {}},    {"VIEWPORT", 4, '0', 0, {}},
    {"ATTDEF", 1, 'T', 1, {}},   {"SOLID", 1, 'B', 1, {}},    {"LWPOLYLINE", 1, 'L', 1, {}},
    {"TAVIKPOLY", 1, 'L', 1, {}}, {"HATCH", 4, '0', 0, {}},   {"ELLIPSE", 1, 'L', 1, {}},
    {"MTEXT", 1, 'L', 1, {}},    {"DIMAGEREF", 1, 'L', 1, {}}, {"*", 0, 0, 0, {}},
};
const int nb_ent_types = 27;

int emem_numero_lisp = 1;
int emem_numero_basic = 1000;
_UENT* emem_curseur = nullptr;

namespace {

// The hidden prefix of every record made here: the memory list's links.
#pragma pack(push, 1)
struct Prefixe {
    _UENT* suivant;
    _UENT* precedent;
};
#pragma pack(pop)
static_assert(sizeof(Prefixe) == 16);

_UENT* g_premier = nullptr;
_UENT* g_dernier = nullptr;
// The walk of emem_vide, moved on like the cursor.
_UENT* g_marche = nullptr;

Prefixe* prefixe(const _UENT* r)
{
    return reinterpret_cast<Prefixe*>(reinterpret_cast<char*>(const_cast<_UENT*>(r)) - sizeof(Prefixe));
}

// Where a record of that size starts within its storage (mod 8), so that
// its kind's doubles are aligned: kind 1 at 4, kind 4 at 6, others at 0.
int decalage(int taille)
{
    if (taille >= 483) return 4;
    if (taille >= 210) return 6;
    return 0;
}

void* stockage(const _UENT* r)
{
    const auto adresse = reinterpret_cast<uintptr_t>(r);
    return reinterpret_cast<void*>(adresse - sizeof(Prefixe) - adresse % 8);
}

bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

bool entite(const _UENT* r)
{
    return vivant(r) && (r->genre == 1 || r->genre == 2 || r->genre == 4);
}

void memoireRetire(_UENT* r)
{
    Prefixe* p = prefixe(r);
    if (p->precedent) prefixe(p->precedent)->suivant = p->suivant;
    else if (g_premier == r) g_premier = p->suivant;
    if (p->suivant) prefixe(p->suivant)->precedent = p->precedent;
    else if (g_dernier == r) g_dernier = p->precedent;
    if (emem_curseur == r) emem_curseur = p->suivant;
    if (g_marche == r) g_marche = p->suivant;
    p->suivant = p->precedent = nullptr;
}

void memoireAjoute(_UENT* r)
{
    Prefixe* p = prefixe(r);
    p->suivant = nullptr;
    p->precedent = g_dernier;
    if (g_dernier) prefixe(g_dernier)->suivant = r;
    else g_premier = r;
    g_dernier = r;
}

// A record reduced to a spare: what it owns released, kind and type 0.
void rendSpare(_UENT* r)
{
    if (!vivant(r)) return;
    e_libere_contenu(r);
    r->genre = 0;
    r->type = 0;
}

void defauts(_UENT* r, int genre)
{
    r->genre = static_cast<uint8_t>(genre);
    r->genre_source = 1;
    r->source[0] = r->source[1] = 0;
    const int debut = static_cast<int>(offsetof(_UENT, e)), fin = e_taille(genre);
    if (fin > debut) std::memset(reinterpret_cast<char*>(r) + debut, 0, static_cast<size_t>(fin - debut));
    switch (genre) {
    case 1:
        std::strcpy(r->e.calque, "0");
        for (int i = 0; i < 4; ++i) r->e.pts[i][0] = _RVIDE;
        for (double& v : r->e.reels) v = _RVIDE;
        r->e.echelle_lt = _RVIDE;
        r->e.angles[0] = r->e.angles[1] = _RVIDE;
        r->e.epaisseur_ligne = -1;
        break;
    case 2: r->v.pt[0] = _RVIDE; break;
    case 4:
        for (int i = 0; i < 4; ++i) r->c.pts[i][0] = _RVIDE;
        break;
    default: break;
    }
}

}  // namespace

int rec_type(const void* record, int famille)
{
    if (!record || reinterpret_cast<intptr_t>(record) < 0) return 0;
    const auto* t = static_cast<const rec_marque*>(record);
    if (t->marque != MARQUE_VIVANT) return 0;
    const int g = t->type;
    bool ok;
    switch (famille) {
    case 0: ok = true; break;
    case 12: ok = g == 1 || g == 2; break;
    case 124: ok = g == 1 || g == 2 || g == 4; break;
    case 5055: ok = g >= '2' && g <= '7'; break;
    case 8182: ok = g == 'Q' || g == 'R'; break;
    case 8788: ok = g == 'W' || g == 'X'; break;
    default: ok = g == famille;
    }
    return ok ? g : 0;
}

int e_taille(int genre)
{
    switch (genre) {
    case 1: return 483;
    case 2: return 132;
    case 4: return 210;
    default: return 0;
    }
}

double e_lit_larg(const _UENT* vertex)
{
    return vertex ? vertex->v.largeur / 100000.0 : 0.0;
}

namespace {
int32_t centMillieme(double v)
{
    if (v == _RVIDE || std::isnan(v)) return 0;
    const double n = std::nearbyint(v * 100000.0);
    if (n >= 2147483647.0) return 2147483647;
    if (n <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(n);
}
}  // namespace

void e_ecrit_larg(_UENT* vertex, double largeur)
{
    if (vertex) vertex->v.largeur = centMillieme(largeur);
}

int32_t e_cent_millieme(double v)
{
    return centMillieme(v);
}

_UENT* e_calloc(int taille, int numerote)
{
    if (taille < static_cast<int>(offsetof(_UENT, e)) || taille > 32767) return nullptr;
    const int d = decalage(taille);
    char* brut = static_cast<char*>(std::calloc(1, sizeof(Prefixe) + 8 + static_cast<size_t>(taille)));
    if (!brut) return nullptr;
    auto* r = reinterpret_cast<_UENT*>(brut + sizeof(Prefixe) + d);
    r->marque = MARQUE_VIVANT;
    r->taille = static_cast<int16_t>(taille);
    r->proprio = r;
    if (numerote >= 1) {
        r->numero = static_cast<int16_t>(emem_numero_courant());
        memoireAjoute(r);
    }
    return r;
}

int e_cfree(_UENT* r)
{
    if (!r || r->marque == MARQUE_LOCAL) return 0;
    r->marque = 0;
    if (r->numero) memoireRetire(r);
    poignee_retire(r);
    std::free(stockage(r));
    return 1;
}

int emem_numero_courant()
{
    const int n = origine_appel == 1 ? emem_numero_lisp : emem_numero_basic;
    return n < 1 ? 1 : n > 32767 ? 32767 : n;
}

void e_libere_contenu(_UENT* r)
{
    if (!r || r->genre != 1) return;
    if (r->e.applis) xd_libere(r, nullptr, 0);
    r->e.applis = nullptr;
    liste_free(r->e.extra);
    r->e.extra = nullptr;
    std::free(r->e.texte);
    r->e.texte = nullptr;
    delete r->e.repere;
    r->e.repere = nullptr;
}

_UENT* e_principal(_UENT* r)
{
    if (!r) return nullptr;
    return r->precedent ? r->proprio : r;
}

_UENT* e_alloc(int genre, _UENT* r)
{
    if (genre == -1 || genre == -2 || genre == -4) {
        if (!r) return nullptr;
        r->marque = MARQUE_LOCAL;
        r->suivant = r->precedent = r->proprio = nullptr;
        r->numero = 0;
        r->taille = static_cast<int16_t>(e_taille(-genre));
        defauts(r, -genre);
        return r;
    }
    if (genre != 1 && genre != 2 && genre != 4) return nullptr;
    const int besoin = e_taille(genre);
    if (!vivant(r)) {
        r = e_calloc(besoin, 1);
        if (!r) return nullptr;
    } else {
        e_libere_contenu(r);
        if (!r->precedent) r->proprio = r;
        if (r->taille < besoin) {
            _UENT* n = e_calloc(besoin, 0);
            if (!n) return nullptr;
            if (r->numero) {
                n->numero = static_cast<int16_t>(emem_numero_courant());
                memoireAjoute(n);
            }
            n->suivant = r->suivant;
            n->precedent = r->precedent;
            n->proprio = r->proprio == r ? n : r->proprio;
            if (n->suivant) n->suivant->precedent = n;
            if (n->precedent) {
                n->precedent->suivant = n;
                if (n->proprio && n->proprio->proprio == r) n->proprio->proprio = n;
            } else {
                for (_UENT* s = n->suivant; s; s = s->suivant)
                    if (s->proprio == r) s->proprio = n;
            }
            r->suivant = r->precedent = nullptr;
            e_cfree(r);
            r = n;
        }
    }
    defauts(r, genre);
    if (!r->precedent && r->suivant) rendSpare(r->suivant);
    return r;
}

_UENT* e_ajoute(int genre, _UENT* m)
{
    if (!entite(m) || e_taille(genre) == 0) return nullptr;
    if (!m->proprio) m->proprio = m;
    _UENT* dernier = m->proprio;
    if (dernier != m && entite(dernier) && dernier->type == T_SEQEND && dernier->precedent)
        return e_insere(genre, dernier->precedent, nullptr);
    _UENT* n = dernier->suivant;
    if (n && vivant(n) && n->genre == 0 && n->taille >= e_taille(genre)) {
        defauts(n, genre);
    } else if (n && vivant(n) && n->genre == 0) {
        n = e_alloc(genre, n);
    } else {
        _UENT* suite = n;
        n = e_calloc(e_taille(genre), 0);
        if (n) n = e_alloc(genre, n);
        if (n) {
            n->suivant = suite;
            if (suite) suite->precedent = n;
        }
    }
    if (!n) return nullptr;
    dernier->suivant = n;
    n->precedent = dernier;
    n->proprio = m;
    m->proprio = n;
    if (n->suivant && n->suivant->genre != 0) rendSpare(n->suivant);
    return n;
}

_UENT* e_insere(int genre, _UENT* r, _UENT* e)
{
    if (!entite(r) && !(vivant(r) && r->genre == 0)) return nullptr;
    _UENT* m = e_principal(r);
    if (!vivant(m)) return nullptr;
    if (!m->proprio) m->proprio = m;
    if (e) {
        if (e == r || e == r->suivant) return e;
        _UENT* x = m;
        while (x && x != e && vivant(x) && x->genre != 0) x = x->suivant;
        if (x != e) return nullptr;
        if (e == m) {
            _UENT* tete = e->suivant;
            tete->precedent = nullptr;
            tete->proprio = m->proprio == m ? tete : m->proprio;
            for (_UENT* s = tete->suivant; s; s = s->suivant) s->proprio = tete;
            m = tete;
        } else {
            if (m->proprio == e) m->proprio = e->precedent;
            e->precedent->suivant = e->suivant;
            if (e->suivant) e->suivant->precedent = e->precedent;
        }
        e->suivant = r->suivant;
        if (e->suivant) e->suivant->precedent = e;
        r->suivant = e;
        e->precedent = r;
        e->proprio = m;
        if (m->proprio == r || m->proprio == m) m->proprio = e;
        return e;
    }
    if (m->proprio == r) return e_ajoute(genre, m);
    _UENT* n = e_calloc(e_taille(genre), 0);
    if (!n) return nullptr;
    e_alloc(genre, n);
    n->suivant = r->suivant;
    if (n->suivant) n->suivant->precedent = n;
    r->suivant = n;
    n->precedent = r;
    n->proprio = m;
    return n;
}

int e_libere(_UENT** pr)
{
    if (!pr || !*pr) return 0;
    _UENT* r = *pr;
    if (!vivant(r) || !(r->genre <= 2 || r->genre == 4)) return 0;
    int n = 0;
    if (r->precedent) {
        _UENT* m = r->proprio;
        r->precedent->suivant = r->suivant;
        if (r->suivant) r->suivant->precedent = r->precedent;
        if (vivant(m) && m->proprio == r) m->proprio = r->precedent == m ? nullptr : r->precedent;
        e_libere_contenu(r);
        e_cfree(r);
        n = 1;
    } else {
        while (r) {
            _UENT* s = r->suivant;
            e_libere_contenu(r);
            e_cfree(r);
            ++n;
            r = s;
        }
    }
    *pr = nullptr;
    return n;
}

_UENT* e_copie(_UENT* t, const _UENT* s, int flags)
{
    if (!entite(s)) return nullptr;
    if (!t) {
        t = e_alloc(s->genre, nullptr);
        if (!t) return nullptr;
    } else if (!vivant(t) && t->marque != MARQUE_LOCAL) {
        return nullptr;
    }
    const int taille = t->taille < s->taille ? t->taille : s->taille;
    if (taille < 40) return nullptr;
    e_libere_contenu(t);
    const size_t debut = offsetof(_UENT, source);
    std::memcpy(reinterpret_cast<char*>(t) + debut, reinterpret_cast<const char*>(s) + debut,
                static_cast<size_t>(taille) - debut);
    t->taille = static_cast<int16_t>(taille);
    if (taille >= 483) {
        // The copied pointers are the source's: each record gets its own.
        t->e.texte = nullptr;
        t->e.extra = nullptr;
        t->e.applis = nullptr;
        t->e.repere = nullptr;
        if (s->genre == 1 && t->genre == 1) {
            if (s->e.texte) t->e.texte = strdup(s->e.texte);
            if ((flags & 2) && s->e.extra) {
                liste_codee* l = nullptr;
                liste_xdata(l, s->e.extra);
                t->e.extra = l;
            }
            if (flags & 1) xd_copie(t, s);
            if (s->e.repere) t->e.repere = new Mat3D(*s->e.repere);
        }
    }
    return t;
}

_UENT* e_scopie(_UENT* t, const _UENT* s, int flags)
{
    if (!vivant(s) || s->genre != 1) return nullptr;
    if (t && (!vivant(t) || t->genre != 1)) return nullptr;
    t = e_copie(t, s, 3);
    if (!t) return nullptr;
    for (const _UENT* x = s->suivant; x && vivant(x) && x->genre != 0 && x->type != 0; x = x->suivant) {
        _UENT* n = e_ajoute(x->genre, t);
        if (!n) break;
        e_copie(n, x, flags);
    }
    return t;
}

int e_permute(_UENT* a, _UENT* b, int mode)
{
    if (!vivant(a) || !vivant(b) || a == b) return 0;
    if (mode == 1) {
        if (a->taille != b->taille) return 0;
        const size_t debut = offsetof(_UENT, source), n = static_cast<size_t>(a->taille) - debut;
        char* pa = reinterpret_cast<char*>(a) + debut;
        char* pb = reinterpret_cast<char*>(b) + debut;
        for (size_t i = 0; i < n; ++i) {
            const char c = pa[i];
            pa[i] = pb[i];
            pb[i] = c;
        }
        return 1;
    }
    if (!a->precedent || !b->precedent) return 0;
    _UENT *ma = a->proprio, *mb = b->proprio;
    if (a->suivant == b || b->suivant == a) {
        if (b->suivant == a) {
            _UENT* c = a;
            a = b;
            b = c;
        }
        _UENT *p = a->precedent, *n = b->suivant;
        p->suivant = b;
        b->precedent = p;
        b->suivant = a;
        a->precedent = b;
        a->suivant = n;
        if (n) n->precedent = a;
    } else {
        _UENT *pa = a->precedent, *na = a->suivant, *pb = b->precedent, *nb = b->suivant;
        pa->suivant = b;
        b->precedent = pa;
        b->suivant = na;
        if (na) na->precedent = b;
        pb->suivant = a;
        a->precedent = pb;
        a->suivant = nb;
        if (nb) nb->precedent = a;
    }
    if (ma == mb) {
        if (vivant(ma)) {
            if (ma->proprio == a) ma->proprio = b;
            else if (ma->proprio == b) ma->proprio = a;
        }
    } else {
        _UENT* c = a->proprio;
        a->proprio = b->proprio;
        b->proprio = c;
        if (vivant(ma) && ma->proprio == a) ma->proprio = b;
        if (vivant(mb) && mb->proprio == b) mb->proprio = a;
    }
    return 1;
}

_UENT* e_pos(_UENT* r, int n)
{
    while (r && n != 0) {
        r = n > 0 ? r->suivant : r->precedent;
        n += n > 0 ? -1 : 1;
        if (!r || !vivant(r) || r->genre == 0) return nullptr;
    }
    return r;
}

_UENT* e_seqend(_UENT* m, int mode)
{
    if (!vivant(m) || m->genre != 1 || (m->type != T_POLYLINE && m->type != T_INSERT)) return nullptr;
    int compte = 0;
    _UENT* seqend = nullptr;
    for (_UENT* x = m->suivant; x && vivant(x) && (x->genre == 1 || x->genre == 2); x = x->suivant) {
        if (x->type == T_SEQEND) {
            seqend = x;
            break;
        }
        ++compte;
    }
    if (seqend) m->e.c66 = 1;
    else if (compte == 0) m->e.c66 = 0;
    if (mode == 0) return seqend;
    if (!seqend && (mode < 0 || compte > 0)) {
        seqend = e_ajoute(2, m);
        if (seqend) {
            seqend->type = T_SEQEND;
            m->e.c66 = 1;
        }
    } else if (seqend && mode > 0 && compte == 0) {
        e_libere(&seqend);
        m->e.c66 = 0;
    }
    return seqend;
}

int e_poly_seqend(_UENT* m)
{
    if (!vivant(m) || m->genre != 1 || m->type != T_POLYLINE) return 0;
    if (!e_seqend(m, 0)) e_seqend(m, -1);
    m->e.c66 = 1;
    _UENT* premier = ent_poly_premier_vertex(m);
    _UENT* dernier = ent_poly_dernier_vertex(m);
    if (!premier || !dernier) return 0;
    ent_poly_formes_propage(m);
    ent_poly_elevation(m);
    int16_t& drapeaux = m->e.c70[0];
    drapeaux = static_cast<int16_t>(drapeaux & ~0x80);
    const bool ferme = drapeaux & 1;
    const double dx = dernier->v.pt[0] - premier->v.pt[0], dy = dernier->v.pt[1] - premier->v.pt[1];
    if (std::sqrt(dx * dx + dy * dy) <= 5 * _ecpt) {
        dernier->v.pt[0] = premier->v.pt[0];
        dernier->v.pt[1] = premier->v.pt[1];
        const double z1 = premier->v.pt[2], z2 = dernier->v.pt[2];
        if ((z1 != 0 && z2 == 0) || std::fabs(z1 - z2) < 0.0005 || ferme) dernier->v.pt[2] = z1;
        if (premier->v.pt[2] == 0) premier->v.pt[2] = dernier->v.pt[2];
        drapeaux = static_cast<int16_t>(drapeaux & ~1);
        return 1;
    }
    if (!ferme) return 0;
    _UENT* n = e_insere(2, dernier, nullptr);
    if (!n) return 0;
    n->type = T_VERTEX;
    n->v.renflement = 0;
    n->v.forme = n->v.qualificatif = 0;
    n->v.epaisseur = premier->v.epaisseur;
    n->v.largeur = premier->v.largeur;
    n->v.pt[0] = premier->v.pt[0];
    n->v.pt[1] = premier->v.pt[1];
    n->v.pt[2] = premier->v.pt[2] != 0 ? premier->v.pt[2] : 0.0;
    n->v.drapeaux = premier->v.drapeaux;
    drapeaux = static_cast<int16_t>(drapeaux & ~1);
    return 1;
}

namespace {
// An INSERT's TEXT sub-records become ATTRIB; the attribute count, -1 for
// another kind of sub-record.
int completeInsert(_UENT* m)
{
    int n = 0;
    for (_UENT* x = m->suivant; x && vivant(x) && x->genre != 0 && x->type != T_SEQEND; x = x->suivant) {
        if (x->genre != 1 || (x->type != T_TEXT && x->type != T_ATTRIB)) return -1;
        if (x->type == T_TEXT) {
            x->type = T_ATTRIB;
            if (!x->e.bloc[0]) std::memcpy(x->e.bloc, x->e.style, sizeof x->e.bloc);
            x->e.c70[4] = x->e.c70[3];
            x->e.c70[3] = 0;
        }
        ++n;
    }
    e_seqend(m, 1);
    return n;
}
}  // namespace

int e_complete(_UENT* m)
{
    if (!vivant(m) || m->genre != 1) return 0;
    if (m->type == T_POLYLINE) return e_poly_seqend(m);
    if (m->type == T_INSERT) return completeInsert(m);
    return 0;
}

int e_type(const _UENT* r, int voulu)
{
    if (!vivant(r) || (r->genre != 1 && r->genre != 2)) return 0;
    if (voulu && r->type != voulu) return 0;
    return r->type;
}

int e_type_parmi(const _UENT* r, const int* types)
{
    if (!vivant(r) || (r->genre != 1 && r->genre != 2)) return 0;
    if (!types || types[0] < 0) return r->type;
    for (const int* t = types; *t >= 0; ++t)
        if (*t == 0 || *t == r->type) return r->type;
    return 0;
}

namespace {
// The rows of the table by the first letter of their names.
struct Lettre {
    int8_t lignes[4] = {0, 0, 0, 0};
};
const std::array<Lettre, 256> kParLettre = [] {
    std::array<Lettre, 256> t{};
    for (int i = 1; i < nb_ent_types; ++i) {
        Lettre& l = t[static_cast<unsigned char>(ent_types[i].nom[0])];
        int k = 0;
        while (l.lignes[k]) ++k;
        l.lignes[k] = static_cast<int8_t>(i);
    }
    return t;
}();
}  // namespace

int e_type_cherche(char* nom)
{
    if (!nom) return 0;
    // Upper-cased in place and looked up by its first letter: channels
    // name every record they read.
    size_t n = 0;
    for (char* p = nom; *p; ++p, ++n) *p = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(*p)]);
    if (n < sizeof ent_types[0].nom) {
        for (const int8_t i : kParLettre[static_cast<unsigned char>(nom[0])].lignes) {
            if (!i) break;
            const char* t = ent_types[i].nom;
            size_t k = 0;
            while (k <= n && t[k] == nom[k]) ++k;
            if (k > n) return i;
        }
    }
    _print("\nErreur : code basic '%s' inconnu (%s, %d)", nom, "ENTITES", 451);
    return 0;
}

namespace {
bool memeRepere(const Mat3D* a, const Mat3D* b)
{
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(Mat3D)) == 0;
}

void appliqueVertex(_UENT* r, const Mat3D* m, bool inverse)
{
    for (_UENT* x = r->suivant; x && vivant(x) && x->genre != 0; x = x->suivant) {
        if (x->genre != 2 || x->v.pt[0] == _RVIDE) continue;
        CPoint3d p(x->v.pt[0], x->v.pt[1], x->v.pt[2]);
        if (inverse) m->ApplyToPtInv(p);
        else m->ApplyToPt(p);
        x->v.pt[0] = p.x;
        x->v.pt[1] = p.y;
        x->v.pt[2] = p.z;
    }
}
}  // namespace

int e_matrice(_UENT* r, const Mat3D* m, int appliquer)
{
    if (!vivant(r) || r->genre != 1) return 0;
    Mat3D* ancien = r->e.repere;
    if (memeRepere(ancien, m)) return 0;
    if (appliquer && ancien) appliqueVertex(r, ancien, true);
    Mat3D* nouveau = m ? new Mat3D(*m) : nullptr;
    delete ancien;
    r->e.repere = nouveau;
    if (appliquer && nouveau) appliqueVertex(r, nouveau, false);
    return 0;
}

int e_normale(_UENT* r, const double n[3])
{
    if (!vivant(r) || r->genre != 1) return 0;
    if (std::fabs(n[0]) < 1e-5 && std::fabs(n[1]) < 1e-5) {
        e_matrice(r, nullptr, 0);
        return 1;
    }
    Mat3D f;
    f.SetFromNormVector(n);
    const Mat3D* m = r->e.repere;
    if (m && std::memcmp(m->m_Rot[2], f.m_Rot[2], sizeof f.m_Rot[2]) == 0) return 1;
    e_matrice(r, &f, 0);
    return 1;
}

_UENT* emem_premier()
{
    return g_premier;
}

_UENT* emem_suivant(const _UENT* r)
{
    return r ? prefixe(r)->suivant : nullptr;
}

namespace {
void bornes(int& premier, int& dernier)
{
    if (premier < 1) premier = 1;
    if (dernier < 1) dernier = 100000;
}
}  // namespace

liste_codee* emem_liste(int premier, int dernier)
{
    bornes(premier, dernier);
    liste_codee* l = nullptr;
    for (_UENT* r = g_premier; r; r = prefixe(r)->suivant) {
        if (r->numero < premier || r->numero > dernier) continue;
        if (!l) l = liste_new(1000);
        if (!l) return nullptr;
        ent_handle h;
        eh_pose(h, r);
        liste_ajoute(l, 5006, h, 5006, 16);
    }
    return l;
}

int emem_vide(int premier, int dernier)
{
    bornes(premier, dernier);
    int n = 0;
    g_marche = g_premier;
    while (g_marche) {
        _UENT* r = g_marche;
        g_marche = prefixe(r)->suivant;
        if (r->numero < premier || r->numero > dernier) continue;
        ++n;
        if (vivant(r)) {
            e_libere(&r);
        } else {
            e_cfree(r);
        }
    }
    return n;
}
