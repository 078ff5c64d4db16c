// Polyline records: courtyards (rings separated by TalusInt or Fictif
// vertices), the loops that touch a ring, hole links for the exports, and
// the smoothing driver of a polyline object.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wyn/channels/Listes.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyInternes.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/XData.h"

using namespace polyrec;

namespace {

// The relinking mark of a vertex, kept in its extra field.
int marque(const _UENT* v)
{
    int32_t m;
    std::memcpy(&m, v->v.extra, sizeof m);
    return m;
}

void pose_marque(_UENT* v, int m)
{
    const int32_t x = m;
    std::memcpy(v->v.extra, &x, sizeof x);
}

double dist_boucle(const _UENT* a, const _UENT* b, int en_3d)
{
    const double dx = b->v.pt[0] - a->v.pt[0], dy = b->v.pt[1] - a->v.pt[1];
    const double plus = en_3d && a->v.pt[2] != 0 && b->v.pt[2] != 0 ? 1 : 0;
    return std::sqrt(dx * dx + dy * dy + plus);
}

bool proches(const _UENT* a, const _UENT* b)
{
    return e_vertex_dist(a, b, nullptr) <= _ecpt;
}

void ajoute_nom(liste_codee* l, _UENT* r)
{
    ent_handle h;
    eh_pose(h, r);
    liste_ajoute(l, 5006, h, 5006, 16);
}

}  // namespace

_UENT* ent_vertex_extrait(_UENT* a, _UENT* b, int options)
{
    if (!est_vertex(a) || !est_vertex(b)) return nullptr;
    _UENT* m = poly_de(a);
    if (!m || poly_de(b) != m) return nullptr;
    _UENT* v = a;
    while (v && v != b) v = vx_suivant(v);
    if (v != b) return nullptr;
    _UENT* n = e_copie(nullptr, m, 3);
    if (!n) return nullptr;
    n->suivant = n->precedent = nullptr;
    n->proprio = n;
    for (v = a;; v = vx_suivant(v)) {
        _UENT* x = e_ajoute(2, n);
        if (x) e_copie(x, v, 0);
        if (v == b) break;
    }
    _UENT* s = e_ajoute(2, n);
    if (s) {
        if (_UENT* fin = ent_poly_fin(m)) e_copie(s, fin, 0);
        s->type = T_SEQEND;
    }
    if (options & 1)
        for (v = vx_suivant(a); v && v != b;) {
            _UENT* suite = vx_suivant(v);
            vertex_libere(v);
            v = suite;
        }
    if (options & 2) vertex_libere(a);
    if (options & 4) vertex_libere(b);
    return n;
}

int ent_vertex_insere_poly(_UENT* r, _UENT* p)
{
    if (!(est_vertex(r) || est_poly(r)) || !est_poly(p)) return 0;
    _UENT* v = ent_poly_premier_vertex(p);
    if (!v) return 0;
    _UENT* apres = r;
    if (est_vertex(r) && d2(v->v.pt, r->v.pt) <= _ecpt) {
        e_copie(r, v, 0);
        v = vx_suivant(v);
    }
    int n = 0;
    for (; v; v = vx_suivant(v)) {
        _UENT* x = vertex_copie_apres(apres, v);
        if (!x) break;
        apres = x;
        ++n;
    }
    return n;
}

int trou_options(const char* texte)
{
    int o = 0;
    for (const char* c = texte; c && *c; ++c) switch (*c) {
        case 'X': o |= 1; break;
        case 'T': o |= 2; break;
        case 'E': o |= 4; break;
        case 'S': o |= 8; break;
        case '3': o |= 16; break;
        case 'L': o |= 32; break;
        default: break;
        }
    return o;
}

int ent_anneaux_oriente(_UENT* r, int mode)
{
    const bool haut = est_poly(r);
    _UENT* m = poly_de(r);
    if (!m) return 0;
    _UENT* debut;
    if (haut) {
        if (m->e.c70[0] & 1) e_poly_seqend(m);
        debut = ent_poly_premier_vertex(m);
    } else {
        debut = r;
    }
    if (!est_vertex(debut)) return 0;
    const uint8_t talus[] = {2, 16};
    _UENT* S = ent_poly_vertex_forme(debut, talus, 1);
    bool dernier = false;
    if (!S) {
        if (haut) {
            ent_poly_cloture(m);
            if (ent_poly_surface(m, nullptr, 0, 0) < 0) ent_poly_inverse(m);
            return 0;
        }
        S = ent_poly_dernier_vertex(m);
        dernier = true;
    }
    int res = 0;
    if (!dernier)
        if (_UENT* n = vx_suivant(S)) res = ent_anneaux_oriente(n, mode);
    if (S == debut || S == vx_suivant(debut)) return res;
    if (!dernier)
        if (_UENT* p = vx_precedent(S)) pose_forme(S, code_forme(p));
    _UENT* avant = debut->precedent;
    _UENT* anneau = ent_vertex_extrait(debut, S, 7);
    if (!anneau) return res;
    ent_poly_cloture(anneau);
    const double aire = ent_poly_surface(anneau, nullptr, 0, 0);
    if (haut ? aire < 0 : aire > 0) ent_poly_inverse(anneau);
    if (!haut)
        for (_UENT* v = ent_poly_premier_vertex(anneau); v; v = vx_suivant(v))
            if (v->v.forme == 0 || v->v.forme == 2 || v->v.forme == 6) pose_forme(v, 0x0007);
    if (!dernier)
        if (_UENT* L = ent_poly_dernier_vertex(anneau)) pose_forme(L, (mode == 1 ? 2 : 6) | 0x100);
    ent_vertex_insere_poly(avant, anneau);
    e_libere(&anneau);
    return res + 1;
}

int ent_anneaux_liste(_UENT* m, std::vector<_UENT*>& anneaux)
{
    if (!est_poly(m)) return 0;
    const uint8_t fictif[] = {6, 16};
    int n = 0;
    for (;;) {
        _UENT* F = ent_poly_premier_vertex(m);
        _UENT* L = ent_poly_dernier_vertex(m);
        if (!F) break;
        if (F->v.forme == 6) {
            vertex_libere(F);
            continue;
        }
        if (_UENT* avant = vx_precedent(L); avant && avant->v.forme == 6) {
            vertex_libere(L);
            continue;
        }
        _UENT* S = ent_poly_vertex_forme(F, fictif, 1);
        const bool dernier = !S;
        if (!S) S = L;
        _UENT* anneau = nullptr;
        if (dernier || proches(F, S)) {
            anneau = ent_vertex_extrait(F, S, 7);
        } else {
            // Runs joined at the fictitious links, the courtyards between
            // them left for the next rounds.
            std::vector<std::pair<_UENT*, _UENT*>> troncons{{F, S}};
            bool recommence = false, fin = false;
            for (;;) {
                _UENT* P = nullptr;
                for (_UENT* v = vx_suivant(S); v; v = vx_suivant(v))
                    if (proches(v, S)) {
                        P = v;
                        break;
                    }
                if (!P) {
                    if (S->v.forme == 0) fin = true;
                    else {
                        S->v.forme = 0;
                        recommence = true;
                    }
                    break;
                }
                _UENT* X = nullptr;
                bool ferme = false;
                for (_UENT* v = P == L ? P : vx_suivant(P); v; v = vx_suivant(v)) {
                    if (proches(v, F) || v == L) {
                        X = v;
                        ferme = true;
                        break;
                    }
                    if (v->v.forme == 6) {
                        X = v;
                        break;
                    }
                }
                if (!X) {
                    fin = true;
                    break;
                }
                troncons.emplace_back(P, X);
                if (ferme) break;
                S = X;
            }
            if (fin) break;
            if (recommence) continue;
            for (auto& [a, b] : troncons) {
                _UENT* t = ent_vertex_extrait(a, b, 7);
                if (!t) continue;
                if (!anneau) {
                    anneau = t;
                    continue;
                }
                _UENT* fin_anneau = ent_poly_dernier_vertex(anneau);
                _UENT* fin_t = ent_poly_dernier_vertex(t);
                if (fin_anneau && fin_t && proches(fin_anneau, fin_t)) {
                    vertex_libere(fin_anneau);
                    fin_anneau = ent_poly_dernier_vertex(anneau);
                }
                ent_vertex_insere_poly(fin_anneau ? fin_anneau : anneau, t);
                e_libere(&t);
            }
        }
        if (anneau) {
            _UENT* a = ent_poly_premier_vertex(anneau);
            _UENT* z = ent_poly_dernier_vertex(anneau);
            if (a && z && a != z) {
                pose_forme(z, code_forme(a));
                anneaux.push_back(anneau);
                ++n;
            } else {
                e_libere(&anneau);
            }
        }
        if (dernier) break;
    }
    return n;
}

int ent_anneaux_relie(_UENT* m, std::vector<_UENT*>& anneaux, int mode)
{
    if (anneaux.empty() || !est_poly(m)) return 0;
    _UENT* propre = ent_poly_premier_vertex(m);
    for (_UENT* v = propre; v; v = vx_suivant(v)) pose_marque(v, 0);
    for (_UENT* v = ent_poly_premier_vertex(anneaux[0]); v; v = vx_suivant(v)) pose_marque(v, 1);
    ent_vertex_insere_poly(m, anneaux[0]);
    for (size_t k = 1; k < anneaux.size(); ++k) {
        _UENT* R = anneaux[k];
        _UENT *bv = nullptr, *bw = nullptr;
        double meilleur = 1e300;
        for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v)) {
            if (marque(v) != 1) continue;
            for (_UENT* w = ent_poly_premier_vertex(R); w; w = vx_suivant(w)) {
                const double d = e_vertex_dist(v, w, nullptr);
                if (d < meilleur) {
                    meilleur = d;
                    bv = v;
                    bw = w;
                }
            }
        }
        if (!bv) continue;
        if (bw != ent_poly_premier_vertex(R) && bw != ent_poly_dernier_vertex(R)) ent_poly_permute(bw, 0, 0);
        if (_UENT* L = ent_poly_dernier_vertex(R)) lien_fictif(L);
        for (_UENT* w = ent_poly_premier_vertex(R); w; w = vx_suivant(w)) pose_marque(w, mode == 2 ? 1 : 0);
        vertex_copie_apres(bv, bv);
        pose_marque(bv, 0);
        lien_fictif(bv);
        ent_vertex_insere_poly(bv, R);
    }
    if (propre)
        if (_UENT* p = vx_precedent(propre)) lien_fictif(p);
    return static_cast<int>(anneaux.size());
}

int ent_boucles_extrait(_UENT* anneau, std::vector<_UENT*>& anneaux, int en_3d)
{
    if (!est_poly(anneau)) return 0;
    int n = 0;
    _UENT* a = vx_suivant(ent_poly_premier_vertex(anneau));
    while (a) {
        _UENT* trouve = nullptr;
        int pas = 0;
        for (_UENT* b = vx_suivant(a); b; b = vx_suivant(b)) {
            ++pas;
            if (dist_boucle(a, b, en_3d) < 0.001) {
                trouve = b;
                break;
            }
        }
        if (!trouve) {
            a = vx_suivant(a);
            continue;
        }
        _UENT* boucle = ent_vertex_extrait(a, trouve, 3);
        if (boucle) {
            if (pas < 3) {
                e_libere(&boucle);
            } else {
                anneaux.push_back(boucle);
                n += 1 + ent_boucles_extrait(boucle, anneaux, en_3d);
            }
        }
        a = trouve;
    }
    return n;
}

int ent_link_trou(_UENT* m, std::vector<_UENT*>& anneaux, int options)
{
    if (!est_poly(m)) return 0;
    const int en_3d = options & 16 ? 3 : 0;
    if (options & 4) ent_poly_nettoie_fermeture(m, en_3d, 0);
    if (!(options & 3)) {
        if (anneaux.empty()) anneaux.push_back(m);
    } else {
        ent_anneaux_liste(m, anneaux);
    }
    if (options & 2) {
        for (size_t i = anneaux.size(); i-- > 0;) ent_boucles_extrait(anneaux[i], anneaux, en_3d);
        if (options & 4)
            for (size_t i = anneaux.size(); i-- > 0;) ent_poly_nettoie_fermeture(anneaux[i], en_3d, 0);
    }
    if ((options & 8) && anneaux.size() >= 2) {
        double plus_grande = 0;
        int rang = -1;
        for (size_t i = 0; i < anneaux.size(); ++i) {
            const double a = ent_poly_surface(anneaux[i], nullptr, 0, 0);
            if (a > plus_grande) {
                plus_grande = a;
                rang = static_cast<int>(i);
            }
            if (a == 0 && anneaux[i] != m) e_libere(&anneaux[i]);
        }
        if (rang > 0) std::swap(anneaux[0], anneaux[static_cast<size_t>(rang)]);
    }
    std::erase(anneaux, nullptr);
    if (options & 3)
        for (_UENT* a : anneaux) {
            a->e.c70[0] = static_cast<int16_t>(a->e.c70[0] | 1);
            e_poly_seqend(a);
        }
    if ((options & 32) && anneaux.size() >= 2) {
        const long numero = uid_suivant("#LINKTROU", 1);
        char texte[24];
        std::snprintf(texte, sizeof texte, "%ld", numero);
        for (_UENT* a : anneaux) xd_ecrit_appli(a, "WYN", "#LINKTROU", texte);
    }
    return static_cast<int>(anneaux.size());
}

int ent_ebati(_UENT* m, int mode, liste_codee** pieces)
{
    if (pieces) *pieces = nullptr;
    if (!est_poly(m)) return 0;
    const int mm = std::abs(mode);
    const int r = ent_anneaux_oriente(m, mm);
    if (mm == 2 || mm == 3) {
        std::vector<_UENT*> anneaux;
        ent_anneaux_liste(m, anneaux);
        const int n = ent_anneaux_relie(m, anneaux, mm);
        for (_UENT*& a : anneaux) e_libere(&a);
        return n;
    }
    if (mm == 4 && pieces) {
        liste_codee* l = liste_new(1000);
        std::vector<_UENT*> anneaux;
        ent_anneaux_liste(m, anneaux);
        int n = 0;
        bool lui = false;
        if (ent_poly_premier_vertex(m)) {
            ajoute_nom(l, m);
            n = 1;
            lui = true;
        } else {
            e_libere(&m);
        }
        for (_UENT* a : anneaux) {
            ajoute_nom(l, a);
            ++n;
        }
        *pieces = l;
        return lui ? -n : n;
    }
    return r;
}

int poly_lissage(CPolyArc3D* p, int mode, double angle)
{
    if (!p) return -1;
    if (mode < 0) {
        int n = 0;
        for (CPolyVertex* v = p->head(); v;) {
            CPolyVertex* suite = p->suivant(v);
            CPolyVertex* avant = p->precedent(v);
            if (v->flags == 1 && avant) {
                p->supprimeVertex(v);
                avant->m_Bulge = 0;
                ++n;
            }
            v = suite;
        }
        return n;
    }
    if (angle > 0) p->setAngleLissage(angle);
    if (mode <= 1) return p->lisse(p->head(), p->tail(), -1000.0, -1000.0);
    // Each segment once: on a closed polyline the tail's successor is the
    // head, and the walk ends with the closing segment.
    CPolyVertex* const dernier = p->tail();
    for (CPolyVertex* v = p->head(); v;) {
        CPolyVertex* n = p->suivant(v);
        if (!n || n == v) break;
        const bool durs = !(v->flags & 1) && !(n->flags & 1);
        if (durs && !(v->traits() & 32) &&
            ((mode & 4) || (v->m_Bulge != 0 && !(v->flags & 4) && !(n->flags & 4)))) {
            CPolyVertex* x = p->insereVertex(v, v);
            if (x) x->flags = 1;
        }
        if (v == dernier) break;
        v = n;
    }
    return p->lisse(nullptr, nullptr, -1000.0, -1000.0);
}
