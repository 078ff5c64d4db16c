// Measures, searches, cuts and rebuilds of the polyline, and its spatial
// frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

constexpr int kBorne = 1 << 30;

double signe(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

double planDist2(const CPoint3d& a, const CPoint3d& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool toutLePolyligne(const CPolyVertex* v) { return reinterpret_cast<uintptr_t>(v) <= 1; }

}  // namespace

// --- Area and length --------------------------------------------------------------

double CPolyArc3D::getArea(double* longueur) const
{
    if (longueur) *longueur = 0;
    double aire = 0, lg = 0;
    std::vector<CPolyArc3D*> pieces;
    try {
        const int n = eclate(pieces, 1);
        for (CPolyArc3D* p : pieces) {
            p->m_flags |= 1;
            p->isClosed();
            int k = 0;
            for (CPolyVertex* v = p->m_head; v && k < p->m_count; v = v->next(), ++k) {
                const CPolyVertex* pr = p->precedent(v);
                const CPolyVertex* nx = p->suivant(v);
                if (!pr || !nx) continue;
                aire += (pr->m_Pt.y - nx->m_Pt.y) * v->m_Pt.x * 0.5;
                const double c = std::sqrt(planDist2(v->m_Pt, nx->m_Pt));
                double theta = 0;
                if (v->m_Bulge != 0) {
                    theta = 4 * std::atan(v->m_Bulge);
                    if (std::fabs(theta) > 1e-8) {
                        const double s = std::sin(theta / 2);
                        aire -= (theta - std::sin(theta)) * c * c / (8 * s * s);
                    }
                }
                if (longueur) {
                    const bool fermeture = v == p->m_tail && n == 1 && !(m_flags & 1) &&
                                           !(m_head && m_tail && m_count >= 2 &&
                                             planDist2(m_head->m_Pt, m_tail->m_Pt) < 0.0004 * 0.0004);
                    if (!fermeture)
                        lg += std::fabs(theta) > 1e-8 ? std::fabs(theta / std::sin(theta / 2)) * c / 2 : c;
                }
            }
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getArea()");
    }
    for (CPolyArc3D* p : pieces) delete p;
    if (longueur) *longueur = lg;
    return aire;
}

double CPolyArc3D::getLen(int en3D, int purge, int sansRenflement, double* aire)
{
    double total = 0;
    try {
    recommence:
        total = 0;
        if (aire) *aire = getArea(nullptr);
        for (CPolyVertex* v = m_head; v;) {
            CPolyVertex* n = suivant(v);
            if (!n) break;
            const double b = sansRenflement ? 0.0 : v->m_Bulge;
            const double l = en3D ? v->m_Pt.dist3dTo(n->m_Pt, b) : v->m_Pt.dist2dTo(n->m_Pt, b);
            if (purge && l <= 0.0001) {
                supprimeVertexForme(v);
                goto recommence;
            }
            total += l;
            if (v == m_tail) break;
            v = n;
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getLen()");
    }
    return total;
}

// --- Heights ------------------------------------------------------------------------

int CPolyArc3D::epolyZ(double zBas, double zHaut)
{
    int compte = 0;
    try {
        const double bas = zBas == 0 ? -1000000.0 : zBas, haut = zHaut == 0 ? 100000000.0 : zHaut;
        CPolyVertex* ancre = nullptr;
        for (CPolyVertex* v = m_head; v; v = v->next()) {
            if (v->mou() || v->m_Pt.z < bas || v->m_Pt.z > haut) v->m_Pt.z = 0;
            if (!ancre && v->m_Pt.z != 0) ancre = v;
        }
        if (!ancre) return -2;
        std::vector<std::pair<CPolyVertex*, double>> serie;
        CPolyVertex* a = ancre;
        for (int tour = 0; tour <= m_count; ++tour) {
            serie.clear();
            double cumul = 0;
            CPolyVertex* p = a;
            CPolyVertex* b = nullptr;
            for (int k = 0; k <= m_count; ++k) {
                CPolyVertex* n = suivant(p);
                if (!n) break;
                cumul += p->m_Pt.dist2dTo(n->m_Pt, p->m_Bulge);
                if (n->m_Pt.z != 0 || n == ancre) {
                    b = n;
                    break;
                }
                serie.emplace_back(n, cumul);
                p = n;
            }
            if (!b) break;
            for (auto& [v, s] : serie) {
                v->m_Pt.z = a->m_Pt.z + (b->m_Pt.z - a->m_Pt.z) * s / (cumul + 1e-7);
                ++compte;
            }
            if (b == ancre) break;
            a = b;
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::epolyZ()");
    }
    return compte;
}

// --- Refresh after an edit -------------------------------------------------------------

int CPolyArc3D::maj(int options, double ecartMax, double dzMax)
{
    try {
        if (m_head && m_tail && m_head != m_tail && m_head->m_Pt == m_tail->m_Pt) {
            const double ecart = std::sqrt(planDist2(m_head->m_Pt, m_tail->m_Pt));
            const double dz = std::fabs(m_head->m_Pt.z - m_tail->m_Pt.z);
            if ((ecartMax == 0 || ecart <= ecartMax) && (dzMax == 0 || dz <= dzMax)) {
                supprimeVertex(m_tail, 0);
                m_flags |= 1;
            }
        }
        if (options & 2) lisse(nullptr, nullptr, -1000.0, -1000.0);
        if (options & 1) majVertex(nullptr, nullptr);
        normaliseExtremites();
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::maj()");
    }
    return 1;
}

int CPolyArc3D::majVertex(CPolyVertex* premier, CPolyVertex* dernier)
{
    int compte = 0;
    try {
        if (!m_head) return 0;
        CPolyVertex *debut, *fin;
        if (!toutLePolyligne(premier) && m_count >= 5) {
            debut = premier;
            fin = toutLePolyligne(dernier) ? premier : dernier;
            const auto recule = [&](CPolyVertex* v) {
                CPolyVertex* p = precedentDur(v);
                return p ? p : v;
            };
            const auto avance = [&](CPolyVertex* v) {
                CPolyVertex* s = suivantDur(v);
                return s ? s : v;
            };
            if (debut->mou()) debut = recule(recule(debut));
            if (fin->mou()) fin = avance(avance(fin));
            debut = recule(debut);
            fin = avance(fin);
        } else {
            debut = m_head;
            fin = (m_flags & 1) ? m_head : m_tail;
        }
        CPolyVertex* a = nullptr;  // last hard vertex
        CPolyVertex* prec = nullptr;
        double serie = 0;
        std::vector<std::pair<CPolyVertex*, double>> mous;
        const int borne = 2 * m_count + 4;
        for (CPolyVertex* v = debut; v && compte < borne;) {
            ++compte;
            if (v->traits() & 32) {
                v->flags = 4;
                v->m_Bulge = 0;
                for (CPolyVertex* s = suivant(v); s && s != v && s->mou(); s = suivant(v)) {
                    if (s == debut || s == fin) break;
                    supprimeVertex(s, 0);
                }
                if (CPolyVertex* h = suivant(v); h && h != v) h->flags = 4;
                a = v;
                serie = 0;
                mous.clear();
            } else if (v->mou()) {
                if (prec) serie += prec->m_Pt.dist2dTo(v->m_Pt, prec->m_Bulge);
                if (a) v->qualif = a->qualif;
                mous.emplace_back(v, serie);
            } else {
                if (a && !mous.empty()) {
                    const double S = serie + (prec ? prec->m_Pt.dist2dTo(v->m_Pt, prec->m_Bulge) : 0.0);
                    for (auto& [m, s] : mous) {
                        const double r = S == 0 ? 0.0 : s / S;
                        m->epaisseur_ = static_cast<int32_t>(std::trunc((v->epaisseur_ - a->epaisseur_) * r)) + a->epaisseur_;
                        m->largeur_ = static_cast<int32_t>(std::trunc((v->largeur_ - a->largeur_) * r)) + a->largeur_;
                        m->m_Pt.z = a->m_Pt.z + (v->m_Pt.z - a->m_Pt.z) * r;
                    }
                }
                a = v;
                serie = 0;
                mous.clear();
            }
            if (compte >= 2 && (v == fin || v == debut)) break;
            prec = v;
            v = suivant(v);
        }
        normaliseExtremites();
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::majVertex()");
    }
    return compte;
}

// --- Point at a distance, nearest point -------------------------------------------------

CPolyVertex* CPolyArc3D::ptAtdist(CPolyVertex* depuis, double distance, double tolerance, int options,
                                  CPoint3d* point, double* distSegment)
{
    CPolyVertex* debut = depuis ? depuis : m_head;
    if (distSegment) *distSegment = 0;
    if (!debut) return nullptr;
    CPolyVertex* resultat = debut;
    try {
        if (tolerance <= 0) tolerance = 0.0001;
        if (point) *point = debut->m_Pt;
        double cumul = 0;
        CPolyVertex* v = debut;
        for (int k = 0; k <= m_count; ++k) {
            CPolyVertex* n = suivant(v);
            if (!n) break;
            CArc3d arc(v, n->m_Pt);
            const double finSegment = arc.m_GisFin;
            const double L = arc.len(options & 1);
            if (cumul + L + tolerance >= distance) {
                const double d = std::min(distance - cumul, L);
                CPoint3d p = v->m_Pt;
                const int r = arc.ptAtDist(d, p, options & 1, 1);
                if (point) *point = p;
                if (distSegment) *distSegment = d;
                resultat = r == -2 ? n : v;
                if ((options & 2) && r == 1) {
                    CPolyVertex donnees;
                    donnees.copie(v);
                    donnees.forme = 0;
                    donnees.extra = 0;
                    donnees.m_Pt = p;
                    const bool arcs = v->m_Bulge != 0;
                    CPolyVertex* nv = insereVertex(v, &donnees);
                    if (arcs) {
                        v->m_Bulge = arc.m_Bulge;
                        nv->m_Bulge = std::tan((finSegment - arc.m_GisFin) / 4);
                    }
                    interpoleInsere(v, nv, options);
                    if (distSegment) *distSegment = 0;
                    resultat = nv;
                }
                return resultat;
            }
            cumul += L;
            v = n;
            if (v == debut) break;
        }
        resultat = v;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::ptAtdist()");
    }
    return resultat;
}

CPolyVertex* CPolyArc3D::ptAtpoint(CPolyVertex* depuis, const CPoint3d& point, double tolerance,
                                   int options, CPoint3d* pied, double* distSegment, double* decalage,
                                   double* distDepuis)
{
    CPolyVertex* debut = depuis ? depuis : m_head;
    if (!debut) return nullptr;
    if (tolerance <= 0) tolerance = 0.0001;
    CPolyVertex* meilleur = nullptr;
    try {
        double best = 1000000.0, bestA = 0, bestO = 0, bestCumul = 0, bestDz = 0;
        int bestR = 0;
        CPoint3d bestPied;
        CArc3d bestArc;
        double cumul = 0;
        const bool ferme = fermeEffectif();
        for (CPolyVertex* v = debut; v;) {
            CPolyVertex* n = v->next();
            if (!n) {
                if (!ferme || v != m_tail) break;
                n = m_head;
            }
            CArc3d arc(v, n->m_Pt);
            CPoint3d f;
            double a = 0, o = 0;
            const int r = arc.ptprox(point, f, &a, &o, options & 1, 0);
            const double L = arc.len(options & 1);
            double cand = std::fabs(o);
            if (a < 0) {
                cand = std::fabs(o) - a;
                a = 0;
                f = v->m_Pt;
            } else if (a > L) {
                cand = std::fabs(o) + (a - L);
                a = L;
                f = n->m_Pt;
            }
            const double dz = std::fabs(f.z - point.z);
            if (cand < best || (cand < best + 0.00002 && std::fabs(a) < 0.0001) ||
                ((options & 1) && meilleur && std::fabs(cand - best) < 0.0001 && dz < bestDz)) {
                best = cand;
                meilleur = v;
                bestPied = f;
                bestA = a;
                bestO = o;
                bestCumul = cumul + a;
                bestR = r;
                bestArc = arc;
                bestDz = dz;
            }
            cumul += L;
            if (v == m_tail) break;
            v = n;
        }
        if (best > 100000) return nullptr;
        double aSegment = bestA;
        if ((options & 2) && bestR == 1 && best <= tolerance) {
            CPolyVertex* v = meilleur;
            CPolyVertex donnees;
            donnees.m_Pt = bestPied;
            const double b = v->m_Bulge;
            CPolyVertex* nv = insereVertex(v, &donnees);
            if (b != 0) {
                const double alpha = signe(b) * bestA / bestArc.m_Rayon;
                const double D = bestArc.m_GisFin - bestArc.m_GisDebut;
                v->m_Bulge = std::tan(alpha / 4);
                nv->m_Bulge = std::tan((D - alpha) / 4);
            }
            interpoleInsere(v, nv, options);
            aSegment = 0;
            meilleur = nv;
        }
        if (pied) *pied = bestPied;
        if (distSegment) *distSegment = aSegment;
        if (decalage) *decalage = bestO;
        if (distDepuis) *distDepuis = bestCumul;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::ptAtpoint()");
    }
    return meilleur;
}

void CPolyArc3D::interpoleInsere(CPolyVertex* P, CPolyVertex* N, int options)
{
    if (!(options & 2) || !P || !N) return;
    CPolyVertex* M = suivant(N);
    if (M) {
        const double l1 = P->m_Pt.dist2dTo(N->m_Pt, P->m_Bulge);
        const double l2 = N->m_Pt.dist2dTo(M->m_Pt, N->m_Bulge);
        const double t = l1 / (l2 + l1 + 1e-20);
        N->largeur_ = static_cast<int32_t>(std::trunc((double(M->largeur_) - P->largeur_) * t)) + P->largeur_;
        N->epaisseur_ =
            static_cast<int32_t>(std::trunc((double(M->epaisseur_) - P->epaisseur_) * t)) + P->epaisseur_;
    }
    if ((options & 4) && M) {
        CPolyVertex* copie = nullptr;
        if (P->flags == 1 && M->flags == 0) copie = insereVertex(N, P);
        else if (P->flags == 0 && M->flags == 1) copie = insereVertex(P, M);
        if (copie) {
            copie->forme = 0;
            copie->extra = 0;
            N->flags = 0;
            lisse(N, nullptr, -1000.0, -1000.0);
            return;
        }
    }
    if (options & 8) {
        if (N->mou()) N->flags |= 2;
        if (M && M->mou()) M->flags |= 2;
    }
}

// --- Cut and copy -------------------------------------------------------------------

CPolyArc3D* CPolyArc3D::coupe(CPolyVertex* a, CPolyVertex* b, int options)
{
    CPolyArc3D* nouvelle = nullptr;
    try {
        if (!b) b = a;
        int ia = indexVertex(a), ib = indexVertex(b);
        if (ia < 0 || ib < 0) return nullptr;
        const bool ferme = (m_flags & 1) != 0;
        if (!ferme && ia > ib) {
            std::swap(a, b);
            std::swap(ia, ib);
        }
        avantModif();
        if (a != b) {
            for (CPolyVertex* x = suivant(a); x && x != b && x != a;) {
                CPolyVertex* s = suivant(x);
                supprimeVertex(x, 0);
                x = s;
            }
        } else {
            b = insereVertex(a, a);
        }
        if (ferme && (options & 1)) {
            // Circular, then reopened between A and B.
            m_tail->m_pLien2 = m_head;
            m_head->m_pLien1 = m_tail;
            m_head = b;
            m_tail = a;
            b->m_pLien1 = nullptr;
            a->m_pLien2 = nullptr;
            m_flags &= ~1;
            if (m_count < 2) videVertex();
            normaliseExtremites();
            return nullptr;
        }
        if (ferme) {
            m_flags &= ~1;
            ajouteVertex(m_head);
        }
        poly_dwg_complet = 0.0;
        nouvelle = nouveau();
        nouvelle->copyFrom(this);
        poly_dwg_complet = 1.0;
        // From the tail into the new one's head until B has moved.
        for (bool fini = false; !fini && m_tail;) {
            fini = m_tail == b;
            transfere(m_tail, nouvelle, true);
        }
        normaliseExtremites();
        nouvelle->normaliseExtremites();
        if (nouvelle->m_count < 2) {
            delete nouvelle;
            return nullptr;
        }
        return nouvelle;
    } catch (...) {
        poly_dwg_complet = 1.0;
        dpri("\nProbleme avec CPolyArc3D::coupe()");
        if (nouvelle && nouvelle->m_count >= 2) return nouvelle;
        delete nouvelle;
        return nullptr;
    }
}

int CPolyArc3D::copyVertexFrom(const CPolyArc3D* source)
{
    try {
        if (!source || source == this) return 0;
        videVertex();
        m_flags = source->m_flags;
        m_mode = source->m_mode;
        m_epaisseur = source->m_epaisseur;
        m_angleLissage = source->m_angleLissage;
        m_largeurDefaut = source->m_largeurDefaut;
        setMatrice(source->m_repere, 0);
        setLineWeight(source->lineWeight());
        for (const CPolyVertex* v = source->m_head; v; v = v->next()) ajouteVertex(v);
        m_flags = source->m_flags;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::copyVertexFrom()");
    }
    return 0;
}

// --- Explode into pieces -----------------------------------------------------------------

int CPolyArc3D::eclate(std::vector<CPolyArc3D*>& pieces, int regleTypeLigne) const
{
    int compte = 0;
    try {
        const bool exterieur = pieces.empty();
        const size_t avant = pieces.size();
        CPolyArc3D* w = nouveau();
        w->setPropertiesFrom(this);
        w->copyVertexFrom(this);
        int64_t i = 1;
        for (CPolyVertex* v = w->m_head; v; v = v->next()) v->extra = i++;
        pieces.push_back(w);
        compte = 1;
        bool seule = false;
        if (exterieur && regleTypeLigne) {
            // A linetype of its own: by layer, the polyline has no name of
            // its own to test.
            const std::u16string lt = linetype();
            const bool propre = !linetypeId().isNull() || lt != u"ByLayer";
            seule = propre && !lt.empty() && lt[0] != u'S' && lt[0] != u's';
        }
        if (!seule) compte += eclatePiece(w, pieces);
        if (exterieur) {
            for (size_t k = pieces.size(); k-- > avant;)
                if (pieces[k]->m_count < 2) {
                    delete pieces[k];
                    pieces.erase(pieces.begin() + static_cast<long>(k));
                    --compte;
                }
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::eclate()");
    }
    return compte;
}

// Steps 4 to 6 on a piece already in the list; the pieces it adds.
int CPolyArc3D::eclatePiece(CPolyArc3D* w, std::vector<CPolyArc3D*>& pieces) const
{
    int compte = 0;
    if (w->m_count >= 2 && planDist2(w->m_head->m_Pt, w->m_tail->m_Pt) < 0.0004 * 0.0004) {
        w->rendVertex(w->m_tail);
        w->m_flags |= 1;
    }
    const auto nouvellePiece = [&](int64_t tag) {
        CPolyArc3D* np = nouveau();
        np->setPropertiesFrom(this);
        if (m_repere) np->m_repere = new Mat3D(*m_repere);
        np->m_piece = tag;
        return np;
    };
    const auto finit = [&](CPolyArc3D* np) {
        if (np->m_count < 2) {
            delete np;
            return;
        }
        if (np->m_tail->forme == 6) np->m_tail->forme = 0;
        pieces.push_back(np);
        compte += 1 + eclatePiece(np, pieces);
    };
    for (CPolyVertex* V = w->m_head; V;) {
        if (V->forme == 2 || V->forme == 3) {
            CPolyArc3D* np = nouvellePiece(V->forme16());
            while (V->next()) w->transfere(V->next(), np, false);
            V->forme = 0;
            finit(np);
            break;
        }
        if (V->forme == 6 && V->qualif != 4) {
            V->forme = 0;
            CPolyArc3D* np = nouvellePiece(V->forme16());
            CPolyVertex* retour = nullptr;
            while (CPolyVertex* x = V->next()) {
                if (planDist2(x->m_Pt, V->m_Pt) < 0.0004 * 0.0004) {
                    retour = x;
                    break;
                }
                w->transfere(x, np, false);
            }
            if (retour) w->rendVertex(V);
            finit(np);
            V = retour;
            continue;
        }
        V = V->next();
    }
    return compte;
}

// --- Offset -----------------------------------------------------------------------------

CPolyArc3D* CPolyArc3D::decale(double distance, double facteur) const
{
    if (m_count < 2) return nullptr;
    CPolyArc3D* r = nullptr;
    try {
        r = nouveau();
        const auto place = [&](const CPolyVertex* v, const CPoint3d& p) {
            CPolyVertex* q = r->m_tail;
            if (q && planDist2(q->m_Pt, p) < 1e-8) q->copie(v);
            else q = r->ajouteVertex(v);
            q->m_Pt = p;
            return q;
        };
        const auto ajoute = [&](const CPolyVertex* v, const CPoint3d& p) {
            CPolyVertex* q = r->ajouteVertex(v);
            q->m_Bulge = 0;
            q->m_Pt = p;
        };
        double entree = 0;
        bool premier = true;
        for (const CPolyVertex* v = m_head; v;) {
            const CPolyVertex* n = suivant(v);
            if (!n) break;
            CArc3d arc(v, n->m_Pt);
            if (premier) entree = arc.m_GisDebut;
            premier = false;
            const double d0 = v->largeur() * facteur + distance, d1 = n->largeur() * facteur + distance;
            double prochain = arc.m_GisFin;
            if (const CPolyVertex* nn = suivant(n)) prochain = CArc3d(n, nn->m_Pt).m_GisDebut;
            if (arc.m_Bulge == 0) {
                const double c = arc.m_GisCorde, l = arc.m_Corde;
                const double g0 = (entree + gissuiv(c, entree)) / 2;
                const double g1 = (c + gissuiv(prochain, c)) / 2;
                const double m0 = d0 / std::cos(g0 - c), t0 = d0 * std::tan(g0 - c);
                double m1 = d1 / std::cos(g1 - c);
                const double t1 = d1 * std::tan(c - g1);
                if (std::min(-t0, 2.5 * std::fabs(d0)) + l + std::min(-t1, 2.5 * std::fabs(d1)) > 0.0001) {
                    if (t0 < 0 && std::fabs(m0) > 2.5 * std::fabs(d0)) {
                        place(v, v->m_Pt.polar(g0 - _100rd, d0));
                        r->ajouteVertex(v)->m_Pt = v->m_Pt.polar(c - _100rd, d0);
                    } else {
                        place(v, v->m_Pt.polar(g0 - _100rd, m0));
                    }
                    if (t1 < 0 && std::fabs(m1) > 2.5 * std::fabs(d1)) {
                        ajoute(n, n->m_Pt.polar(c - _100rd, d1));
                        m1 = d1;
                    }
                    ajoute(n, n->m_Pt.polar(g1 - _100rd, m1));
                }
            } else {
                const double s = signe(arc.m_Bulge), R = arc.m_Rayon;
                const double r0 = s * d0 + R, r1 = s * d1 + R;
                if (r0 > 0 && r1 > 0) {
                    place(v, arc.m_Centre.polar(arc.m_GisDebut - s * _100rd, r0));
                    CPolyVertex* q = r->ajouteVertex(n);
                    q->m_Pt = arc.m_Centre.polar(arc.m_GisFin - s * _100rd, r1);
                    q->m_Pt.z = n->m_Pt.z;
                }
            }
            entree = arc.m_GisFin;
            if (v == m_tail) break;
            v = n;
        }
        if (r->m_count < 2) {
            delete r;
            return nullptr;
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::decale()");
        if (r && r->m_count >= 2) return r;
        delete r;
        return nullptr;
    }
    return r;
}

// --- Spatial frame ---------------------------------------------------------------------

CPoint3d& CPolyArc3D::normale(CPoint3d& v) const
{
    if (m_repere) v.set(m_repere->m_Rot[2][0], m_repere->m_Rot[2][1], m_repere->m_Rot[2][2]);
    else v.set(0, 0, 1);
    return v;
}

int CPolyArc3D::setNormale(const double n[3], int porter)
{
    if (std::fabs(n[0]) < 1e-5 && std::fabs(n[1]) < 1e-5 && n[2] > 0.9) return setMatrice(nullptr, porter);
    Mat3D m;
    m.SetFromNormVector(n);
    // A normal of unit length but for its last bits (one read back from a
    // file) is kept as it is, so that it files again to the same numbers.
    if (std::fabs(m.m_Rot[2][0] - n[0]) < 1e-15 && std::fabs(m.m_Rot[2][1] - n[1]) < 1e-15 &&
        std::fabs(m.m_Rot[2][2] - n[2]) < 1e-15)
        for (int i = 0; i < 3; ++i) m.m_Rot[2][i] = n[i];
    if (m_repere && m_repere->m_Rot[2][0] == m.m_Rot[2][0] && m_repere->m_Rot[2][1] == m.m_Rot[2][1] &&
        m_repere->m_Rot[2][2] == m.m_Rot[2][2])
        return 0;
    return setMatrice(&m, porter);
}

int CPolyArc3D::setMatrice(const Mat3D* m, int porter)
{
    if (m && m_repere && std::memcmp(m, m_repere, sizeof(Mat3D)) == 0) return 0;
    if (!m && !m_repere) return 0;
    avantModif();
    if (porter && m_repere)
        for (CPolyVertex* v = m_head; v; v = v->next()) m_repere->ApplyToPtInv(v->m_Pt);
    delete m_repere;
    m_repere = m ? new Mat3D(*m) : nullptr;
    if (porter && m_repere)
        for (CPolyVertex* v = m_head; v; v = v->next()) m_repere->ApplyToPt(v->m_Pt);
    return 0;
}

int CPolyArc3D::pointsSpatial(CPoint3dArray& points) const { return mat_applique_points(m_repere, points); }

const CPoint3d& CPolyArc3D::vertexSpatial(const CPolyVertex* v) const
{
    static CPoint3d monde;
    if (!m_repere || v->m_Pt.x == _RVIDE) return v->m_Pt;
    m_repere->ApplyToPtInv(monde, &v->m_Pt);
    return monde;
}

const CPoint3d& CPolyArc3D::ptSpatial(const CPoint3d& p) const
{
    static CPoint3d monde;
    if (!m_repere || p.x == _RVIDE) return p;
    m_repere->ApplyToPtInv(monde, &p);
    return monde;
}

int mat_applique_points(const Mat3D* m, CPoint3dArray& points)
{
    return mat_applique_tableau(m, points.asArrayPtr(), points.length());
}

int mat_applique_tableau(const Mat3D* m, CPoint3d* points, int n)
{
    if (!m) return 0;
    for (int i = 0; i < n; ++i) m->ApplyToPtInv(points[i]);
    return 1;
}

int arc_vers_points(CArc3d& arc, std::vector<cad::Point3>& points, double fleche)
{
    CPoint3dArray t;
    const int n = arc.segments(t, fleche);
    for (int i = 0; i < t.length(); ++i) points.push_back(pt_hote(t[i]));
    return n;
}

// --- Arc fit ------------------------------------------------------------------------------

int CPolyArc3D::arcSurVertex(double& bulge, CPolyVertex* F, double tolerance, CPolyVertex* L, int mode)
{
    if (!F || !L) return 0;
    if (mode < 0) {
        const int m = -mode;
        if (m & 8) {
            F->flags = static_cast<uint16_t>((F->flags & ~11) | 4);
            L->flags = static_cast<uint16_t>((L->flags & ~11) | 4);
        }
        F->m_Bulge = bulge;
        int retires = 0;
        for (CPolyVertex* x = suivant(F); x && x != L && x != F && retires <= m_count;) {
            CPolyVertex* s = suivant(x);
            supprimeVertex(x, 0);
            ++retires;
            x = s;
        }
        return retires;
    }
    std::vector<CPoint3d> points;
    int k = 0;
    // The vertices between F and L and the middle of every segment; L itself
    // (at no distance from L) would only blur the estimate.
    for (CPolyVertex* v = F; v && v != L && k <= m_count; ++k) {
        CPolyVertex* n = suivant(v);
        if (!n) break;
        points.push_back(v->m_Pt.milieu(n->m_Pt, v->m_Bulge));
        if (n != L) points.push_back(n->m_Pt);
        v = n;
        if (v == F) break;
    }
    if (points.empty() || F->m_Pt.dist2dTo(L->m_Pt) < 0.0001) return 0;
    double somme = 0, poids = 0;
    for (const CPoint3d& p : points) {
        double d1, d2;
        const double a1 = F->m_Pt.gisTo(p, &d1), a2 = L->m_Pt.gisTo(p, &d2);
        double ecart = std::remainder(a2 - a1, _400rd);
        if (ecart <= -_200rd) ecart += _400rd;
        const double estimation = (ecart > 0 ? _400rd : -_400rd) - 2 * ecart;
        const double w = std::min(d1, d2) + 0.001;
        somme += w * estimation;
        poids += w;
    }
    const double theta = somme / poids;
    const double b = std::fabs(theta) <= 5e-7 ? 0.0 : -std::tan(theta / 4);
    CArc3d arc(F->m_Pt, L->m_Pt, b);
    for (const CPoint3d& p : points) {
        CPoint3d pied;
        double o = 0;
        arc.ptprox(p, pied, nullptr, &o, 0, 0);
        if (!(std::fabs(o) <= tolerance)) return 0;
    }
    bulge = b;
    return 1;
}
