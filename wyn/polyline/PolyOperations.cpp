// The polyline's own editing and conversion operations: the host's
// polylines, conversion by letter, smoothing, removal of superfluous arc
// points, inversion, join, arc division and the point list.
#include <algorithm>
#include <cmath>

#include "fundal/geometry/angles.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Database.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

double signe(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// The mean of the heights that are set; false when none is.
bool elevationMoyenne(const CPolyArc3D* p, double& z)
{
    double s = 0;
    int n = 0;
    for (const CPolyVertex* v = p->head(); v; v = v->next())
        if (v->m_Pt.z != 0) {
            s += v->m_Pt.z;
            ++n;
        }
    if (n) z = s / n;
    return n > 0;
}

// Extended data and properties of the polyline onto a new entity, as the
// conversion options say.
void prepare(const CPolyArc3D* p, cad::Entity* e, int options)
{
    if (!(options & 4) && p->xDataGroups()) e->setXDataGroups(*p->xDataGroups());
    if (!(options & 8)) e->setPropertiesFrom(p);
}

// Layer, linetype and colour of the polyline on a new entity.
void traits(const CPolyArc3D* p, cad::Entity* e)
{
    const bool meme = !e->database() || e->database() == p->database();
    if (!meme || e->setLayer(p->layerId()) != cad::eOk) e->setLayer(p->layer(), true);
    if (p->linetypeId().isNull()) e->setLinetype(u"BYLAYER");
    else if (!meme || e->setLinetype(p->linetypeId()) != cad::eOk) e->setLinetype(p->linetype());
    e->setColorIndex(p->colorIndex());
}

bool hauteursVariables(const CPolyArc3D* p)
{
    if (!p->head()) return false;
    const double z0 = p->head()->m_Pt.z;
    for (const CPolyVertex* v = p->head(); v; v = v->next())
        if (std::fabs(v->m_Pt.z - z0) > 0.0001) return true;
    return false;
}

}  // namespace

// Places a converted entity: 2 takes this polyline's place (the old object
// deleted when the host gives it back), else 1 appends it to the current
// space. Whether this object was deleted.
static bool placeConversion(CPolyArc3D* p, cad::Entity* e, int options, cad::ObjectId* id)
{
    cad::ObjectId nouvel;
    bool supprime = false;
    if (options & 2) {
        const cad::ErrorStatus es = p->handOverTo(e, !(options & 4), true);
        if (es == cad::eOk || es == cad::eObjectToBeDeleted) nouvel = e->objectId();
        supprime = es == cad::eObjectToBeDeleted;
    } else if (options & 1) {
        espace_ajoute(nouvel, e, -1, p->database());
    }
    if (id) *id = nouvel;
    return supprime;
}

cad::LwPolyline* CPolyArc3D::versPolyline(int options, cad::ObjectId* id)
{
    if (id) *id = cad::ObjectId();
    if (!poly_type(this)) return nullptr;
    auto* lw = new cad::LwPolyline();
    prepare(this, lw, options);
    if (m_repere) lw->setNormal(normal());
    lw->setThickness(m_epaisseur);
    if (m_largeurDefaut != 0) lw->setConstantWidth(m_largeurDefaut);
    std::vector<cad::LwPolyline::Vtx> sommets;
    sommets.reserve(static_cast<size_t>(m_count));
    for (const CPolyVertex* v = m_head; v; v = v->next()) {
        const CPolyVertex* n = suivant(v);
        cad::LwPolyline::Vtx s;
        s.x = v->m_Pt.x;
        s.y = v->m_Pt.y;
        s.bulge = v->m_Bulge;
        s.startWidth = v->largeur_ ? v->largeur() : m_largeurDefaut;
        s.endWidth = n && n->largeur_ ? n->largeur() : s.startWidth;
        sommets.push_back(s);
    }
    lw->setVertices(std::move(sommets));
    double z;
    if (elevationMoyenne(this, z)) lw->setElevation(z);
    lw->setClosed((m_flags & 1) != 0);
    const bool supprime = placeConversion(this, lw, options, id);
    lw->setPlinegen(true);
    lw->close();
    if (supprime) delete this;
    return lw;
}

cad::Polyline2d* CPolyArc3D::versPolyline2d(int options, cad::ObjectId* id)
{
    if (id) *id = cad::ObjectId();
    if (!poly_type(this)) return nullptr;
    auto* p2 = new cad::Polyline2d();
    prepare(this, p2, options);
    p2->setThickness(m_epaisseur);
    if (m_repere) p2->setNormal(normal());
    traits(this, p2);
    double z = 0;
    if (elevationMoyenne(this, z)) p2->setElevation(z);
    p2->setClosed((m_flags & 1) != 0);
    struct Sommet {
        cad::Point3 p;
        double bulge, largeur;
    };
    std::vector<Sommet> sommets;
    for (const CPolyVertex* v = m_head; v; v = v->next())
        sommets.push_back({{v->m_Pt.x, v->m_Pt.y, p2->elevation()}, v->m_Bulge, v->largeur()});
    const bool supprime = placeConversion(this, p2, options, id);
    for (const Sommet& s : sommets) {
        auto* v = new cad::Vertex(s.p, s.bulge);
        v->setWidths(s.largeur, s.largeur);
        if (p2->appendVertex(v) != cad::eOk) delete v;
        else v->close();
    }
    p2->close();
    if (supprime) delete this;
    return p2;
}

cad::Polyline3d* CPolyArc3D::versPolyline3d(int options, double fleche, cad::ObjectId* id)
{
    if (id) *id = cad::ObjectId();
    if (!poly_type(this)) return nullptr;
    auto* p3 = new cad::Polyline3d();
    prepare(this, p3, options);
    traits(this, p3);
    p3->setPolylineFlags(8 | ((m_flags & 1) ? 1 : 0));
    CPoint3dArray points;
    for (const CPolyVertex* v = m_head; v; v = v->next()) {
        const CPolyVertex* n = suivant(v);
        if (!n || v->m_Bulge == 0 || fleche == 0) {
            points.append(v->m_Pt);
            continue;
        }
        CArc3d arc(v, n->m_Pt);
        CPoint3dArray t;
        arc.segments(t, fleche);
        points.append(v->m_Pt);
        for (int i = 1; i + 1 < t.length(); ++i) points.append(t[i]);
    }
    mat_applique_points(m_repere, points);
    const cad::ObjectId calque = layerId();
    const std::u16string nomCalque = layer();
    const bool supprime = placeConversion(this, p3, options, id);
    for (int i = 0; i < points.length(); ++i) {
        auto* v = new cad::Vertex(pt_hote(points[i]));
        v->setVertexFlags(32);
        if (calque.database() != p3->database() || v->setLayer(calque) != cad::eOk) v->setLayer(nomCalque, true);
        if (p3->appendVertex(v) != cad::eOk) delete v;
        else v->close();
    }
    p3->close();
    if (supprime) delete this;
    return p3;
}

int CPolyArc3D::convertit(char lettre, cad::Database* db, int espace, cartolgn* dessinateur, double fleche)
{
    cad::Database* base = db ? db : database() ? database() : cad::workingDatabase();
    if (lettre == 'D') {
        switch (m_mode & 7) {
        case 1: lettre = 'E'; break;
        case 2: lettre = 'L'; break;
        case 3: lettre = '3'; break;
        case 4: lettre = 'A'; break;
        case 5: lettre = 'X'; break;
        default: return 0;
        }
    }
    if (lettre == 'A')
        lettre = (m_flags & 8) || (m_mode & 3) == 3 || hauteursVariables(this) ? '3' : 'L';
    if (lettre == 'E' || lettre == 'X') {
        std::vector<cad::Entity*> entites;
        explode(entites, dessinateur);
        int faites = 0;
        for (cad::Entity* e : entites) {
            if (lettre == 'X' && xDataGroups()) {
                if (!e->objectId().isNull()) {
                    cad::Object* o = nullptr;
                    if (cad::openObject(o, e->objectId(), cad::OpenMode::Write) == cad::eOk) {
                        o->setXDataGroups(*xDataGroups());
                        o->close();
                    }
                } else {
                    e->setXDataGroups(*xDataGroups());
                }
            }
            if (e->objectId().isNull()) {
                cad::ObjectId id;
                if (!espace_ajoute(id, e, espace, base)) {
                    delete e;
                    continue;
                }
            }
            e->close();
            ++faites;
        }
        return faites;
    }
    cad::Entity* e = lettre == '2'   ? static_cast<cad::Entity*>(versPolyline2d(4))
                     : lettre == '3' ? static_cast<cad::Entity*>(versPolyline3d(4, fleche))
                                     : static_cast<cad::Entity*>(versPolyline(4));
    if (!e) return 0;
    cad::ObjectId id;
    if (!espace_ajoute(id, e, espace, base)) {
        delete e;
        return 0;
    }
    if (xDataGroups()) e->setXDataGroups(*xDataGroups());
    e->close();
    return 1;
}

// --- Smoothing ---------------------------------------------------------------------

namespace {

bool mouSeul(const CPolyArc3D* p, const CPolyVertex* v)
{
    if (!v || v->flags != 1) return false;
    const CPolyVertex* a = p->precedent(v);
    const CPolyVertex* b = p->suivant(v);
    return (!a || !a->mou()) && (!b || !b->mou());
}

}  // namespace

int CPolyArc3D::lisse(CPolyVertex* premier, CPolyVertex* dernier, double tDebut, double tFin)
{
    int compte = 0;
    try {
        avantModif();
        if (g_pSQuorzTAVIK && (g_pSQuorzTAVIK->Occupe & 3)) return 0;
        if (m_count < 2) return -1;
        const auto ou = [](CPolyVertex* x, CPolyVertex* y) { return x ? x : y; };
        CPolyVertex *debut, *fin;
        if (!premier) {
            debut = m_head;
            fin = dernier ? dernier : m_tail;
        } else if (!dernier) {
            debut = ou(precedentDur(premier), premier);
            fin = ou(suivantDur(premier), premier);
            if (debut != fin) {
                debut = ou(precedentDur(debut), debut);
                fin = ou(suivantDur(fin), fin);
            }
            if (debut == fin) debut = ou(suivant(debut), debut);
        } else {
            debut = premier;
            fin = dernier;
        }
        const double limite =
            m_angleLissage > 0 && m_angleLissage < 200 ? std::cos(m_angleLissage * _200rd / 200) : -1.0;
        // A removal that keeps the range's ends on the chain.
        const auto retire = [&](CPolyVertex* x, CPolyVertex* garde) {
            if (x == debut) debut = garde;
            if (x == fin) fin = garde;
            if (x == premier) premier = garde;
            if (x == dernier) dernier = garde;
            supprimeVertex(x, 0);
        };
        const int borne = 2 * m_count + 4;

        // First pass: slope corners and arcs through three points.
        int k = 0;
        for (CPolyVertex* v = debut; v && k < borne; ++k) {
            if (v->forme == 2) {
                v->flags = 4;
                v->m_Bulge = 0;
                for (CPolyVertex* s = suivant(v); s && s != v && s->mou(); s = suivant(v)) retire(s, v);
                if (CPolyVertex* h = suivant(v); h && h != v) h->flags = 4;
                ++compte;
            } else if (!v->mou() && (v->flags & 8)) {
                CPolyVertex* q = precedent(v);
                CPolyVertex* n = suivant(v);
                if (q && n && q != n) {
                    CArc3d cercle;
                    double t = 0;
                    if (cercle.set(q->m_Pt, v->m_Pt, n->m_Pt, &t)) {
                        q->m_Bulge = std::tan((t - cercle.m_GisDebut) / 4);
                        v->m_Bulge = std::tan((cercle.m_GisFin - t) / 4);
                    } else {
                        q->m_Bulge = v->m_Bulge = 0;
                    }
                    ++compte;
                }
            }
            if (v == fin) break;
            v = suivant(v);
            if (v == debut) break;
        }

        // Second pass: each lone soft vertex on its arc.
        k = 0;
        for (CPolyVertex* s = debut; s && k < borne; ++k) {
            if (s->flags == 1) {
                ++compte;
                for (CPolyVertex* x = precedent(s); x && x != s && x->mou(); x = precedent(s)) retire(x, s);
                for (CPolyVertex* x = suivant(s); x && x != s && x->mou(); x = suivant(s)) retire(x, s);
                CPolyVertex* P = precedent(s);
                CPolyVertex* N = suivant(s);
                if (P && N && P != s && N != s && P != N)
                    lisseSommet(s, P, N, premier, dernier, tDebut, tFin, limite);
            }
            if (s == fin) break;
            s = suivant(s);
            if (s == debut) break;
        }
    } catch (...) {
        dpri("\nProbleme de CPolyArc3D::lisse ");
    }
    return compte;
}

// Steps of the smoothing of one lone soft vertex S between P and N.
void CPolyArc3D::lisseSommet(CPolyVertex* S, CPolyVertex* P, CPolyVertex* N, const CPolyVertex* premier,
                             const CPolyVertex* dernier, double tDebut, double tFin, double limite)
{
    double D = 0;
    const double b = P->m_Pt.gisTo(N->m_Pt, &D);
    const auto milieu = [&]() {
        S->m_Pt = P->m_Pt.milieu(N->m_Pt, 0);
        S->epaisseur_ = static_cast<int32_t>((int64_t(P->epaisseur_) + N->epaisseur_) / 2);
        S->largeur_ = static_cast<int32_t>((int64_t(P->largeur_) + N->largeur_) / 2);
        S->qualif = P->qualif;
        S->forme = 0;
        P->m_Bulge = 0;
        S->m_Bulge = 0;
    };
    if (D <= 0.0001) {
        milieu();
        return;
    }
    // The tangent at X, an end of the chord: at P (avant) from the hard
    // vertex before it, at N from the one after it.
    const auto tangente = [&](CPolyVertex* X, bool avant) {
        constexpr double kAucune = -4000, kRupture = -8000;
        CPolyVertex* Y = avant ? precedentDur(X) : suivantDur(X);
        if (!Y) return kAucune;
        double L = 0;
        const double g = gissuiv(avant ? Y->m_Pt.gisTo(X->m_Pt, &L) : X->m_Pt.gisTo(Y->m_Pt, &L), b);
        // The segment that leaves the far end of the chord to Y.
        if (((avant ? Y : X)->traits() & 32) || (X->flags & 5) == 4 || L <= 0.0001) return kAucune;
        CPolyVertex* voisin = avant ? precedent(X) : suivant(X);
        double t;
        if (mouSeul(this, voisin)) t = (g * L + b * D) / (L + D);
        else t = avant ? CArc3d(voisin, X->m_Pt).m_GisFin : CArc3d(X, voisin->m_Pt).m_GisDebut;
        if (std::cos(b - g) < limite && (X->flags & 3) != 2) t = kRupture;
        return t;
    };
    double tp = P == premier && tDebut > -99 ? tDebut : tangente(P, true);
    double tn = N == dernier && tFin > -99 ? tFin : tangente(N, false);
    const bool aP = tp > -999, aN = tn > -999;
    if (!aP && !aN) {
        milieu();
        return;
    }
    if (aP != aN) {
        const double present = gissuiv(aP ? tp : tn, b);
        const double d = present - b;
        double ad = std::fabs(d);
        if (mouSeul(this, aP ? precedent(P) : suivant(N))) ad = std::min(std::pow(ad, 0.75) / 3, ad);
        (aP ? tn : tp) = b - signe(d) * ad;
    }
    tp = gissuiv(tp, b);
    tn = gissuiv(tn, b);
    double d1 = tp - b;
    const double d2 = tn - b;
    for (int i = 0; i < 16 && std::fabs(std::fabs(d1) - std::fabs(d2)) < 1e-7; ++i) {
        tp += 2e-7;
        d1 = tp - b;
    }
    const double w1 = 1 / (std::fabs(d1) + 0.2), w2 = 1 / (std::fabs(d2) + 0.2);
    double t = b - (w2 * d2 + w1 * d1) / (w1 + w2);
    if (d1 * d2 < 0) t = (t + b) / 2;
    t = gissuiv(t, b);
    const double a1 = t - tp, a2 = tn - t;
    const double m1 = tp + a1 / 2, m2 = tn + _200rd - a2 / 2;
    // S on the chord: the two chords' rays meet nowhere useful.
    if (std::fabs(std::sin(b - m2) * D) < 0.0001) {
        milieu();
        return;
    }
    const double z = S->m_Pt.z;
    S->m_Pt = P->m_Pt.polar(m1, std::sin(b - m2) * D / std::sin(m1 - m2));
    S->m_Pt.z = z;
    P->m_Bulge = std::tan(a1 / 4);
    S->m_Bulge = std::tan(a2 / 4);
    const double L1 = P->m_Pt.dist2dTo(S->m_Pt, P->m_Bulge), L2 = S->m_Pt.dist2dTo(N->m_Pt, S->m_Bulge);
    const double f = L1 / (L1 + L2 + 1e-20);
    S->largeur_ = P->largeur_ + static_cast<int32_t>(std::trunc((double(N->largeur_) - P->largeur_) * f));
    S->epaisseur_ = P->epaisseur_ + static_cast<int32_t>(std::trunc((double(N->epaisseur_) - P->epaisseur_) * f));
    S->m_Pt.z = !m_repere && (P->m_Pt.z == 0 || N->m_Pt.z == 0) ? 0.0 : P->m_Pt.z + (N->m_Pt.z - P->m_Pt.z) * f;
}

// --- Superfluous arc points ------------------------------------------------------------

int CPolyArc3D::EDelParc(double tolerance, int options, CPolyVertex* premier, CPolyVertex* dernier)
{
    int retires = 0;
    try {
        avantModif();
        if (m_count < 2) return -1;
        if (tolerance <= 0) tolerance = 0.0005;
        CPolyVertex *debut, *fin;
        if (premier && !dernier) {
            debut = premier;
            fin = suivant(premier);
        } else if (premier) {
            debut = premier->mou() ? suivantDur(premier) : premier;
            fin = dernier;
        } else {
            debut = m_head;
            fin = dernier ? dernier : m_tail;
        }
        if (!debut || !fin) return -1;
        constexpr uint16_t kMarque = 0x8000;
        const int borne = m_count + 2;
        int k = 0;
        for (CPolyVertex* v = debut; v && k < borne; ++k) {
            v->flags |= kMarque;
            if (v == fin) {
                for (CPolyVertex* s = suivant(v); s && s->mou() && !(s->flags & kMarque); s = suivant(s))
                    s->flags |= kMarque;
                break;
            }
            v = suivant(v);
            if (v == debut) break;
        }
        for (CPolyVertex* v = m_head; v; v = v->next()) {
            if (!(v->flags & kMarque)) continue;
            v->flags &= ~kMarque;
            CPolyVertex* n = suivant(v);
            if (!n || n == v) continue;
            if (!(options & (4 | 16))) {
                const bool essai = !v->mou() && (n->flags & kMarque) &&
                                   (((options & 1) && n->mou()) || ((options & 2) && !n->mou() && (n->flags & 8)));
                CPolyVertex* w = essai ? suivantDur(n) : nullptr;
                double b = 0;
                if (w && w != v && arcSurVertex(b, v, tolerance, w, 0)) retires += arcSurVertex(b, v, 0, w, -1);
            } else {
                CPolyVertex* bout = v;
                double bonne = 0;
                for (int i = 0; i < borne; ++i) {
                    CPolyVertex* nx = suivant(bout);
                    if (!nx || nx == v || !(nx->flags & kMarque)) break;
                    if (!(options & 16) && (bout->m_Bulge == 0 || nx->m_Bulge == 0)) break;
                    CPolyVertex* h = suivantDur(bout);
                    double b = 0;
                    if (!h || h == v || !arcSurVertex(b, v, tolerance, h, 0)) break;
                    bout = h;
                    bonne = b;
                }
                if (bout != v) retires += arcSurVertex(bonne, v, 0, bout, -1);
            }
        }
    } catch (...) {
        dpri("\nProbleme de CPolyArc3D::EDelParc ");
    }
    return retires;
}

// --- Inversion ---------------------------------------------------------------------------

bool CPolyArc3D::einvsens(int talus, CPolyVertex* arret, CPolyVertex* debut)
{
    try {
        if (m_count < 2) return false;
        avantModif();
        CPolyVertex* c = debut ? debut : m_tail;
        CPolyVertex* ancre = c;
        CPolyVertex* const stop = arret ? arret : m_head;
        CPolyVertex sauve;
        sauve.copie(ancre);
        const auto prend = [](CPolyVertex* x, const CPolyVertex& d) {
            x->m_Bulge = -d.m_Bulge;
            x->setForme(d.forme16());
            x->largeur_ = -x->largeur_;
            x->epaisseur_ = -x->epaisseur_;
        };
        for (int k = 0; k <= m_count + 1; ++k) {
            CPolyVertex* p = ancre->back();
            if (!p) break;
            const bool fin = p == stop;
            if (p->forme == 2 && (talus & 1)) {
                prend(c, sauve);
                sauve.copie(p);
                c = ancre = p;
            } else {
                CPolyVertex d;
                d.copie(p);
                supprimeVertex(p, 0);
                CPolyVertex* np = insereVertex(c, &d);
                prend(c, d);
                c = np;
            }
            if (fin) break;
        }
        prend(c, sauve);
        return true;
    } catch (...) {
        dpri("\nProbleme de CPolyArc3D::einvsens ");
    }
    return false;
}

// --- Join --------------------------------------------------------------------------------

cad::Entity* poly_temp_libere(cad::Entity* entite)
{
    auto* p = dynamic_cast<CPolyArc3D*>(entite);
    if (!p || !p->pieceTag() || !p->objectId().isNull()) return entite;
    auto* source = reinterpret_cast<cad::Entity*>(static_cast<intptr_t>(p->pieceTag()));
    p->close();
    delete p;
    return source;
}

int CPolyArc3D::joind(CPolyArc3D* cible, std::vector<cad::Entity*>& entites, int options)
{
    int compte = 0;
    CPolyArc3D* T = cible ? cible : this;
    std::vector<CPolyArc3D*> E;
    try {
        for (cad::Entity* e : entites) {
            if (!e) continue;
            if (e == T) {
                e->close();
                continue;
            }
            if (CPolyArc3D* p = cast(e)) {
                p->m_piece = 0;
                E.push_back(p);
                continue;
            }
            CPolyArc3D* t = nouveau();
            if (t->importeCourbe(e, 0) != 0) {
                e->close();
                delete t;
                continue;
            }
            t->m_piece = reinterpret_cast<intptr_t>(e);
            E.push_back(t);
        }
        entites.clear();
        constexpr double tol = 0.0001;
        for (bool encore = true; encore;) {
            encore = false;
            for (size_t i = 0; i < E.size();) {
                CPolyArc3D* p = E[i];
                int cas = 0;
                if (p->m_head && T->m_head) {
                    if (T->m_tail->m_Pt.dist2dTo(p->m_head->m_Pt) < tol) cas = 1;
                    else if (T->m_tail->m_Pt.dist2dTo(p->m_tail->m_Pt) < tol) cas = 2;
                    else if (T->m_head->m_Pt.dist2dTo(p->m_head->m_Pt) < tol) cas = 3;
                    else if (T->m_head->m_Pt.dist2dTo(p->m_tail->m_Pt) < tol) cas = 4;
                }
                if (!cas) {
                    ++i;
                    continue;
                }
                if (cas == 2 || cas == 3) p->einvsens(0, nullptr, nullptr);
                if (cas <= 2) {
                    if (std::fabs(T->m_tail->m_Pt.z - p->m_head->m_Pt.z) < tol) T->supprimeVertex(T->m_tail, 0);
                    for (const CPolyVertex* v = p->m_head; v; v = v->next()) T->ajouteVertex(v);
                } else {
                    if (std::fabs(T->m_head->m_Pt.z - p->m_tail->m_Pt.z) < tol) p->supprimeVertex(p->m_tail, 0);
                    for (const CPolyVertex* v = p->m_tail; v; v = v->back()) T->insereVertex(nullptr, v);
                }
                cad::Entity* source = poly_temp_libere(p);
                if ((options & 1) && source) {
                    if (CPolyArc3D* pp = cast(source)) pp->videVertex();
                    source->erase();
                    source->close();
                }
                E.erase(E.begin() + static_cast<long>(i));
                ++compte;
                encore = true;
            }
        }
        for (CPolyArc3D* p : E) {
            cad::Entity* source = poly_temp_libere(p);
            if (!source) continue;
            if (options & 1) source->close();
            entites.push_back(source);
        }
        E.clear();
        T->maj(3, 0.0001, 0.0001);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::joind()");
    }
    return compte;
}

// --- Arc division and the point list --------------------------------------------------------

int CPolyArc3D::divise_arcs(double fleche)
{
    if (fleche == 0) return 0;
    int ajoutes = 0;
    CPolyVertex* const derniere = m_tail;
    const int compte = m_count;
    CPolyVertex* v = m_head;
    for (int k = 0; v && k < compte; ++k) {
        CPolyVertex* prochain = v->next();
        CPolyVertex* n = suivant(v);
        if (n && v->m_Bulge != 0) {
            CArc3d arc(v, n->m_Pt);
            CPoint3dArray points;
            arc.segments(points, fleche);
            const int kp = points.length();
            if (kp > 2) {
                const double l0 = v->largeur_, l1 = n->largeur_, e0 = v->epaisseur_, e1 = n->epaisseur_;
                v->m_Bulge = 0;
                CPolyVertex* avant = v;
                for (int i = 1; i < kp - 1; ++i) {
                    CPolyVertex* x = insereVertex(avant, avant);
                    const double f = double(i) / (kp - 1);
                    x->m_Pt = points[i];
                    x->flags = 7;
                    x->forme = 0;
                    x->extra = 0;
                    x->largeur_ = static_cast<int32_t>(std::trunc(l0 + (l1 - l0) * f));
                    x->epaisseur_ = static_cast<int32_t>(std::trunc(e0 + (e1 - e0) * f));
                    avant = x;
                    ++ajoutes;
                }
            }
        }
        if (v == derniere) break;
        v = prochain;
    }
    return ajoutes;
}

int CPolyArc3D::listePoints(CPoint3dArray& points, double fleche) const
{
    points.removeAll();
    if (!poly_type(this)) return 0;
    for (const CPolyVertex* v = m_head; v;) {
        const CPolyVertex* n = suivant(v);
        points.append(v->m_Pt);
        if (!n) break;
        if (v->m_Bulge != 0 && fleche != 0) {
            CArc3d arc(v, n->m_Pt);
            CPoint3dArray t;
            arc.segments(t, fleche);
            for (int i = 1; i + 1 < t.length(); ++i) points.append(t[i]);
        }
        if (v == m_tail) break;
        v = n;
    }
    mat_applique_points(m_repere, points);
    return points.length();
}
