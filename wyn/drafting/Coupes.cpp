/*
 * Cuts the selected polylines along a picked one and draws the result as a vertical section.
 * SCOUPE asks for the section line, the polylines and the placement point, and a refused answer
 * ends it before anything is drawn. Crossings are measured from the line's first vertex along the
 * straight bearing to its last one, drawn at once, and kept sorted by coupe_insere. coupe_chaine
 * depends on that order, since it links neighbours by increasing x. Whatever is drawn is built in
 * section coordinates and goes through one placement matrix before entering the model space.
 */
#include "wyn/drafting/Coupes.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Reseaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_types.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

namespace {

constexpr double kEgal = 0.00005;

// Orders by x, then by y, with differences under kEgal counting as equal: x = 2.00001 and x =
// 2.00004 are the same abscissa, so their heights decide.
int compare(const CoupePoint& a, const CoupePoint& b)
{
    if (std::fabs(a.x - b.x) >= kEgal) return a.x < b.x ? -1 : 1;
    if (std::fabs(a.y - b.y) >= kEgal) return a.y < b.y ? -1 : 1;
    return 0;
}

// The section transform: turned by the view twist, moved to P.
cad::Matrix3d placement(const double P[3], double t)
{
    // The twist is in radians and the turn is clockwise for a positive t: with t = pi/2 the
    // section's x axis points to -y in the drawing.
    cad::Matrix3d m;
    m.m[0][0] = std::cos(t), m.m[0][1] = std::sin(t), m.m[0][3] = P[0];
    m.m[1][0] = -std::sin(t), m.m[1][1] = std::cos(t), m.m[1][3] = P[1];
    m.m[2][3] = P[2];
    return m;
}

// Adds the entity to the model space, still open; false (deleted) when
// refused.
bool ajoute_ouverte(cad::Entity* e)
{
    // On success the database owns the entity and the caller must close it. On refusal it is
    // already deleted, so the caller must not touch the pointer again.
    cad::ObjectId id;
    if (espace_ajoute(id, e, 1, nullptr) != 1 || id.isNull()) {
        delete e;
        return false;
    }
    return true;
}

bool ajoute(cad::Entity* e)
{
    if (!ajoute_ouverte(e)) return false;
    e->close();
    return true;
}

tavik_poly* segment(const cad::Point3& a, const cad::Point3& b)
{
    // The caller owns the new polyline until ajoute or ajoute_ouverte takes it over.
    auto* p = new tavik_poly();
    p->ajouteVertex()->set(CPoint3d(a.x, a.y, a.z), 0, 0, 0, 0, 0, 0, 0);
    p->ajouteVertex()->set(CPoint3d(b.x, b.y, b.z), 0, 0, 0, 0, 0, 0, 0);
    return p;
}

}  // namespace

void coupe_insere(std::vector<CoupePoint>& points, const CoupePoint& p)
{
    // Stepping past equal crossings puts the new one after them, so crossings at one place keep
    // the order in which they were found.
    auto it = points.begin();
    while (it != points.end() && compare(*it, p) <= 0) ++it;
    points.insert(it, p);
}

void coupe_chaine(std::vector<CoupePoint>& points, std::vector<CoupeSegment>& segments)
{
    // Each pass follows one level, starting from the first crossing not yet taken. That one is
    // accepted without a test, so a pass takes at least one while some remain, and the loop ends.
    // With z = 100.00, 103.00, 100.02 at x = 0, 3, 6, the first pass links the first and third,
    // and the second takes 103.00.
    for (bool pris = true; pris;) {
        pris = false;
        const CoupePoint *avant = nullptr, *haut = nullptr;
        for (CoupePoint& r : points) {
            if (r.pris) continue;
            // A jump of more than 1.0 in height is left untaken for a later pass and does not
            // replace avant, so the present level goes on beyond it.
            if (avant && std::fabs(avant->z - r.z) > 1.0) continue;
            if (avant && r.x - avant->x > 0.9 && std::fabs(avant->z - r.z) < 0.05)
                segments.push_back({{avant->x, avant->y, avant->decalage}, {r.x, r.y, r.decalage}});
            // Tops are compared by z plus thickness and link walls only: a crossing without
            // thickness leaves haut unchanged, so a top line can pass over it.
            if (haut && r.x - haut->x > 0.9 && std::fabs(haut->z + haut->epaisseur - r.z - r.epaisseur) < 0.05)
                segments.push_back(
                    {{haut->x, haut->y + haut->epaisseur, haut->decalage}, {r.x, r.y + r.epaisseur, r.decalage}});
            avant = &r;
            if (r.epaisseur != 0) haut = &r;
            r.pris = 1;
            pris = true;
        }
    }
}

void SCOUPE()
{
    // 1. The section line.
    cad::ObjectId idLigne;
    CPoint3d debut, fin;
    std::unique_ptr<cad::ObjectPtr<cad::Entity>> ouverte;
    cad::Entity* ligne = nullptr;
    for (;;) {
        cad::prompt(u"\nTavikPoly définissant la ligne de coupe : ");
        CPoint3d pick;
        if (spoly_selection(&idLigne, "TAVIKPOLY,QUORZPOLY", 0, nullptr, &pick, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) != cad::RTNORM)
            return;
        // The line stays open for read until the command ends, because ligne is used again for its
        // properties and for the intersections.
        ouverte = std::make_unique<cad::ObjectPtr<cad::Entity>>(idLigne, cad::OpenMode::Read);
        ligne = ouverte->get();
        const CPolyArc3D* p = ligne ? cast(ligne) : nullptr;
        if (!p || !poly_type(p) || p->nbVertex() < 2) {
            ouverte.reset();
            continue;
        }
        debut = p->head()->m_Pt;
        fin = p->tail()->m_Pt;
        break;
    }
    // 2. The zone prefix of the layers made.
    std::string prefixe;
    if (gestionZone) {
        gestionZone->NomCalque(prefixe);
        if (!prefixe.empty()) varmod_traite("ZON", cad::RTSTR, prefixe.c_str());
    }
    // 3. Layer 0, the chain linetype and its plane.
    cad::ObjectId id;
    tbl_layer_id("0", &id, 1);
    tbl_ltype_id("L-L0", &id, 1);
    std::string calqueChaine;
    {
        std::string plan;
        const CWauElement* e = dialcarto_ecran && dialcarto_ecran->jeu ? wau_cherche(dialcarto_ecran->jeu, WAU_LIGNE, "L-L0", 0) : nullptr;
        const CElement* base = e;
        // The chain layer is named after the plane of L-L0, with the zone prefix in front. An
        // empty calqueChaine means that no layer is set on the chains below.
        if (e && static_cast<const CWauLigne*>(base)->plan != 0 && wau_plan_nom(plan, "L-L0", WAU_LIGNE) && !plan.empty()) {
            calqueChaine = prefixe + plan;
            if (tbl_layer_id(calqueChaine.c_str(), &id, 1) != 0) calqueChaine.clear();
        }
    }
    // 4. Bearing and length of the section line.
    double L = 0;
    const double theta0 = debut.gisTo(fin, &L);
    // 5. The polylines to cut.
    cad::prompt(u"\nListe de TAVIKPOLY concernées par la Coupe");
    cad::ResBuf filtre{};
    filtre.restype = 0;
    // The filter points into this string, which must therefore live until ssGet returns.
    std::u16string classe = poly_classe_courante == 2 ? u"QUORZPOLY" : u"TAVIKPOLY";
    filtre.resval.rstring = classe.data();
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, &filtre, ss) != cad::RTNORM) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    if (ids.empty()) return;
    // 6. Placement.
    double P[3] = {0, 0, 0};
    if (get_point_wcs(nullptr, u"\nPoint de Placement du résultat de la coupe ", P) != cad::RTNORM) return;
    double twist = 0;
    getvar_real(u"VIEWTWIST", twist);
    const cad::Matrix3d M = placement(P, twist);
    // 7. Ground line.
    {
        tavik_poly* sol = segment({0, 0, debut.z}, {L, 0, fin.z});
        sol->setPropertiesFrom(ligne);
        sol->transformBy(M);
        ajoute(sol);
    }
    // 8. Crossings.
    std::vector<CoupePoint> points;
    for (const cad::ObjectId& cid : ids) {
        if (cid == idLigne) continue;
        cad::ObjectPtr<cad::Entity> e(cid, cad::OpenMode::Read);
        if (!e) continue;
        std::vector<cad::Point3> inter;
        ligne->intersectWith(e.get(), static_cast<cad::Intersect>(0x23), inter);
        std::u16string calque;
        for (const cad::Point3& q0 : inter) {
            CPoint3d Q = pt_base(q0);
            double epaisseur = 0;
            // The polyline's own thickness is the default, and a non-zero one on the vertex found
            // at the crossing replaces it. When no vertex is found, Q stays the intersection
            // point.
            if (CPolyArc3D* p = poly_type(e.get()) ? cast(e.get()) : nullptr) {
                epaisseur = p->epaisseur();
                if (p->repere()) p->repere()->ApplyToPt(Q, &Q);
                CPoint3d pied;
                if (CPolyVertex* v = p->ptAtpoint(nullptr, Q, 0.001, 0, &pied, nullptr, nullptr, nullptr)) {
                    Q = p->ptSpatial(pied);
                    if (v->epaisseur() != 0) epaisseur = v->epaisseur();
                }
            }
            double d = 0;
            const double beta = debut.gisTo(Q, &d);
            CoupePoint r;
            // The distance and bearing from the start are split into a part along the line and a
            // part across it. At d = 5 and 0.1 radian off the bearing, x is about 4.975 and the
            // offset 0.499; a crossing behind the start gets a negative x.
            r.x = d * std::cos(beta - theta0);
            r.y = Q.z - debut.z;
            r.z = Q.z;
            r.epaisseur = epaisseur;
            r.decalage = d * std::sin(beta - theta0);
            coupe_insere(points, r);
            // Takes ownership of n. The first entity accepted for a polyline gets its layer from
            // acad_layer_prefixe; the name is kept in calque and given directly to the others, so
            // the prefix is worked out once per polyline.
            auto pose = [&](cad::Entity* n) {
                n->setPropertiesFrom(e.get());
                n->transformBy(M);
                if (!calque.empty()) n->setLayer(calque, true);
                if (!ajoute_ouverte(n)) return;
                if (calque.empty()) {
                    acad_layer_prefixe(n);
                    calque = n->layer();
                }
                n->close();
            };
            pose(new cad::PointEntity({r.x, r.y, r.z}));
            if (epaisseur != 0) {
                const cad::Point3 haut{r.x, r.y + epaisseur, r.z + epaisseur};
                pose(segment({r.x, r.y, r.z}, haut));
                pose(new cad::PointEntity(haut));
            }
        }
    }
    // 9. Ground and top chains.
    std::vector<CoupeSegment> chaines;
    coupe_chaine(points, chaines);
    for (const CoupeSegment& s : chaines) {
        // The third coordinate here is the offset across the line, whereas the crossings drawn
        // above carry their height in z.
        tavik_poly* c = segment({s.a[0], s.a[1], s.a[2]}, {s.b[0], s.b[1], s.b[2]});
        c->setLinetype(u"L-L0");
        if (!calqueChaine.empty()) c->setLayer(large(calqueChaine.c_str()), true);
        c->transformBy(M);
        ajoute(c);
    }
}
