// Cut corners on the vector base.
#include "wyn/vectorbase/PanCoupe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Entity.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"

char pan_coupe_options[32] = "DB";

namespace {

constexpr double kPi = 3.14159265358979323846;
// Candidate corner vertices kept; further ones are ignored.
constexpr size_t kSommetsMax = 198;

struct Ligne {
    double a[3], b[3];
    Vecteur* v;
};

struct Collecte {
    Projet* projet;
    std::vector<Ligne> lignes;
};

int collecte(Vecteur* v, void* param)
{
    auto& c = *static_cast<Collecte*>(param);
    if (vc_type_base(v->type) != VC_LIGNE) return 1;
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
    Ligne l{};
    prj_base_vers_pt(l.a, p[0], vect_projet(v));
    prj_base_vers_pt(l.b, p[1], vect_projet(v));
    l.v = v;
    c.lignes.push_back(l);
    return 2;
}

struct Sommet {
    double p[3];
    int lignes;
    double distance;
};

double plan(const double a[3], const double b[3]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

cad::ObjectId lie(Vecteur* v)
{
    cad::ObjectId id;
    const void* n = v ? vect_lit_code(v, 804) : nullptr;
    if (!n) return id;
    cad::AdsName nom;
    std::memcpy(nom, n, sizeof nom);
    if (nom[0] == 0 && nom[1] == 0) return id;
    cad::getObjectId(id, nom);
    return id;
}

// The corner's vertices put in place of V in a polyline holding both
// lines as consecutive segments: true when merged.
bool fusionne(CPolyArc3D* p, CPolyArc3D* coin, const double V[3])
{
    CPoint3d pieds[2];
    double depuis[2] = {0, 0};
    CPolyVertex* segs[2];
    const CPolyVertex* bouts[2] = {coin->head(), coin->tail()};
    for (int k = 0; k < 2; ++k) {
        segs[k] = p->ptAtpoint(nullptr, bouts[k]->m_Pt, 0.0001, 0, &pieds[k], nullptr, nullptr, &depuis[k]);
        if (!segs[k]) return false;
    }
    if (depuis[1] < depuis[0]) {
        coin->einvsens(0, nullptr, nullptr);
        std::swap(segs[0], segs[1]);
    }
    CPolyVertex* v = p->suivant(segs[0]);
    if (!v || v != segs[1] || std::hypot(v->m_Pt.x - V[0], v->m_Pt.y - V[1]) > 0.0001) return false;
    const double renflement = v->m_Bulge;
    p->supprimeVertex(v, 0);
    CPolyVertex* apres = segs[0];
    for (const CPolyVertex* c = coin->head(); c; c = coin->suivant(c)) {
        apres = p->insereVertex(apres, c);
        if (c == coin->tail()) {
            apres->m_Bulge = renflement;
            break;
        }
    }
    return true;
}

}  // namespace

int pan_coupe(void* x, double nombre, const double point[3], const char* options, const char* calque,
              const char* ltype, cad::ObjectId* id)
{
    if (id) *id = cad::ObjectId();
    if (!x || !point) return 0;
    const bool arrondi = options && std::strchr(options, 'C');
    const bool joint = options && std::strchr(options, 'N');
    const double P[3] = {point[0], point[1], 0};
    const double rayon_recherche = std::max(nombre, 20.0);

    // The line vectors about the point.
    ItemBase* item = static_cast<ItemBase*>(x);
    Collecte c{item->projet, {}};
    Boite b{};
    boite_point(&b, P, item->projet, rayon_recherche);
    vc_boite_parametre(x, &b, vt_masque(52, -1), 0, collecte, &c, 1);

    std::vector<Sommet> sommets;
    std::vector<const Ligne*> utiles;
    for (const Ligne& l : c.lignes) {
        if (plan(l.a, l.b) < 0.0001) continue;
        const double da = plan(l.a, P), db = plan(l.b, P);
        if (da > rayon_recherche && db > rayon_recherche) continue;
        utiles.push_back(&l);
        for (const double* e : {l.a, l.b}) {
            const double d = plan(e, P);
            if (!(d < rayon_recherche)) continue;
            auto s = std::find_if(sommets.begin(), sommets.end(),
                                  [&](const Sommet& q) { return q.p[0] == e[0] && q.p[1] == e[1]; });
            if (s != sommets.end()) ++s->lignes;
            else if (sommets.size() < kSommetsMax) sommets.push_back({{e[0], e[1], e[2]}, 1, d});
        }
    }
    std::stable_sort(sommets.begin(), sommets.end(),
                     [](const Sommet& a, const Sommet& q) { return a.distance < q.distance; });

    for (const Sommet& s : sommets) {
        if (s.lignes < 2) continue;
        const double* V = s.p;
        const double a = std::atan2(P[1] - V[1], P[0] - V[0]);
        double rp = 1e300, rm = -1e300;
        const Ligne *lp = nullptr, *lm = nullptr;
        for (const Ligne* l : utiles) {
            const bool debut = plan(l->a, V) <= 0.0001, fin = plan(l->b, V) <= 0.0001;
            if (!debut && !fin) continue;
            double dir = std::atan2(l->b[1] - l->a[1], l->b[0] - l->a[0]);
            if (!debut) dir += kPi;
            const double r = gissuiv(dir, a) - a;
            if (r >= 0 && r < kPi + 0.000001 && r < rp) {
                rp = r;
                lp = l;
            }
            if (r < 0 && r > -(kPi + 0.000001) && r > rm) {
                rm = r;
                lm = l;
            }
        }
        if (!lp || !lm || (rp - rm) * 200 / kPi > 190) continue;

        // The entities linked to the two lines.
        const cad::ObjectId idm = lie(lm->v), idp = lie(lp->v);
        cad::ObjectPtr<cad::Entity> em(idm, cad::OpenMode::Write);
        cad::Entity* ep = nullptr;
        std::unique_ptr<cad::ObjectPtr<cad::Entity>> tp;
        if (!(idp == idm)) {
            tp = std::make_unique<cad::ObjectPtr<cad::Entity>>(idp, cad::OpenMode::Write);
            ep = tp->get();
        } else {
            ep = em.get();
        }

        auto* coin = new tavik_poly();
        if (em) coin->setPropertiesFrom(em.get());
        else if (ep) coin->setPropertiesFrom(ep);
        if (calque && *calque) coin->setLayer(large(calque), true);
        if (ltype && *ltype) coin->setLinetype(large(ltype));
        const double h = (rp - rm) / 2;
        const double e = arrondi ? std::fabs(nombre / std::tan(h)) : nombre;
        auto pose = [&](double angle, double d, uint16_t drapeaux) {
            CPolyVertex* v = coin->ajouteVertex();
            v->m_Pt = CPoint3d(V[0] + d * std::cos(angle), V[1] + d * std::sin(angle), V[2]);
            v->m_Bulge = 0;
            v->flags = drapeaux;
        };
        pose(a + rm, e, 0);
        if (arrondi) pose(a + (rp + rm) / 2, nombre / std::sin(h) - nombre, 8);
        pose(a + rp, e, 0);
        if (arrondi) coin->lisse(nullptr, nullptr, -1000, -1000);

        bool fusion = false;
        if (joint) {
            CPolyArc3D* pm = em ? cast(em.get()) : nullptr;
            CPolyArc3D* pp = ep ? cast(ep) : nullptr;
            if (idm == idp && pm && poly_type(pm) == 1) {
                pm->avantModif();
                fusion = fusionne(pm, coin, V);
            } else {
                // Each neighbouring polyline's end at V moved onto the
                // corner's end on its line.
                const CPolyVertex* bouts[2] = {coin->head(), coin->tail()};
                CPolyArc3D* polys[2] = {pm, pp};
                for (int k = 0; k < 2; ++k) {
                    CPolyArc3D* q = polys[k];
                    if (!q || poly_type(q) != 1) continue;
                    CPolyVertex* cible = nullptr;
                    if (q->head() && std::hypot(q->head()->m_Pt.x - V[0], q->head()->m_Pt.y - V[1]) <= 0.0002)
                        cible = q->head();
                    else if (q->tail() && std::hypot(q->tail()->m_Pt.x - V[0], q->tail()->m_Pt.y - V[1]) <= 0.0002)
                        cible = q->tail();
                    if (!cible) continue;
                    q->avantModif();
                    cible->m_Pt.x = bouts[k]->m_Pt.x;
                    cible->m_Pt.y = bouts[k]->m_Pt.y;
                }
            }
        }
        if (fusion) {
            delete coin;
            return 1;
        }
        cad::ObjectId nid;
        if (espace_ajoute(nid, coin, -1, nullptr) == 1 && !nid.isNull()) {
            coin->close();
            if (id) *id = nid;
        } else {
            delete coin;
        }
        return 1;
    }
    return 0;
}

namespace {

int message(const char* texte)
{
    _print("%s", texte);
    return 1;
}

}  // namespace

int S_PANCOUPE()
{
    void* v = nullptr;
    int genre = arg_suivant(&v);
    if (genre == cad::RTSTR) {
        if (v && *static_cast<const char*>(v)) {
            std::snprintf(pan_coupe_options, sizeof pan_coupe_options, "%s", static_cast<const char*>(v));
            STR::Majuscules(pan_coupe_options);
        }
        genre = arg_suivant(&v);
    }
    ent_handle h = {0, 0};
    if (v && genre == cad::RTENAME) std::memcpy(h, v, sizeof h);
    else if (v && genre == cad::RTSHORT) h[1] = *static_cast<const int16_t*>(v);
    else if (v && genre == cad::RTLONG) h[1] = *static_cast<const int32_t*>(v);
    void* x = (h[0] || h[1]) ? eh_record(h) : nullptr;
    if (!x || rec_type(x, 8182) == 0) return message("Il faut une aplication en 1er ");
    genre = arg_suivant(&v);
    double nombre;
    if (v && genre == cad::RTREAL) std::memcpy(&nombre, v, sizeof nombre);
    else if (v && genre == cad::RTSHORT) nombre = *static_cast<const int16_t*>(v);
    else if (v && genre == cad::RTLONG) nombre = *static_cast<const int32_t*>(v);
    else return message("Il faut une largeure ou un rayon en 2eme ");
    genre = arg_suivant(&v);
    double p[3] = {0, 0, 0};
    if (v && genre == cad::RT3DPOINT) std::memcpy(p, v, 3 * sizeof(double));
    else if (v && genre == cad::RTPOINT) std::memcpy(p, v, 2 * sizeof(double));
    else return message("Il faut un point en 3 eme");
    char calque[64] = "", ltype[64] = "";
    genre = arg_suivant(&v);
    if (v && genre == cad::RTSTR) {
        std::snprintf(calque, sizeof calque, "%s", static_cast<const char*>(v));
        genre = arg_suivant(&v);
        if (v && genre == cad::RTSTR) std::snprintf(ltype, sizeof ltype, "%s", static_cast<const char*>(v));
    }
    pan_coupe(x, nombre, p, pan_coupe_options, calque, ltype, nullptr);
    return 1;
}
