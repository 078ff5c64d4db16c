/*
 * Moves drawing objects through either a matrix or a point-to-point mapping. Both commands end in
 * ut_transforme_objet, which chooses by entity type between moving the stretch points one by one
 * and moving, turning and scaling the entity as a whole. STRANSFORM builds a scaling matrix, while
 * SSYSPROJ passes a projection change as a callback with its dialog as context. View objects take
 * a separate path that shifts their target. The recentring zone is global: SSYSPROJ sets it, the
 * viewport path reads it and RemiseEnEtat clears it.
 */
#include "wyn/drafting/Transformation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/CDialProjections.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"

// Limits which viewports are recentred: those whose centre lies at the radius or beyond stay as
// they are. A radius of 0 means no limit.
ZoneRecentrage zone_recentrage;

namespace {

// 200 grades make half a turn, so this is 5.4 degrees, about 0.094 radian.
constexpr double kSixGrades = 6 * cad::kPi / 200;

// One call for both kinds of change. With a null f, contexte must point to a Matrix3d that
// outlives the call; otherwise it is handed to f untouched.
struct Demande {
    fonction_point f;
    void* contexte;
    cad::Point3 operator()(const cad::Point3& p) const
    {
        return f ? f(p, contexte) : static_cast<const cad::Matrix3d*>(contexte)->apply(p);
    }
};

// The mapping's local rotation (in (-3π/2, π/2]) and scale at p over the
// length l; q0 is p already mapped (a conversion can cost more than the
// rest of an entity's work).
void rotation_locale(const Demande& t, const cad::Point3& p, const cad::Point3& q0, double l, double& a,
                     double& s)
{
    const cad::Point3 q1 = t({p.x + l, p.y, p.z});
    const double dx = q1.x - q0.x, dy = q1.y - q0.y;
    a = std::atan2(dy, dx);
    // Same direction, folded into another range: -0.1 becomes 6.183 and then -0.1 again, while 2
    // becomes -4.283.
    if (a < 0) a += 2 * cad::kPi;
    if (a > cad::kPi / 2) a -= 2 * cad::kPi;
    s = std::hypot(dx, dy) / l;
}

// The display centre of a view back in the world.
cad::Point3 centre_monde(const cad::Point3& centre, const cad::Point3& cible, const cad::Vector3& direction,
                         double twist)
{
    const cad::Matrix3d repere =
        cad::Matrix3d::planeToWorld(direction) * cad::Matrix3d::rotation(twist, cad::kZAxis, cad::kOrigin);
    const cad::Matrix3d inverse = repere.inverse();
    // The centre is treated as a direction, and the target supplies the position. For a view
    // straight down Z with a twist of 90 degrees and a centre of (10, 0), c is (0, -10) before the
    // target is added.
    const cad::Vector3 c = inverse.applyVector({centre.x, centre.y, 0});
    return {c.x + cible.x, c.y + cible.y, c.z + cible.z};
}

// Halves go upward: 1.04 gives 1, 1.25 gives 1.3 and -1.25 gives -1.2.
double au_dixieme(double v) { return std::floor(v * 10 + 0.5) / 10; }

// Compares X and Y only, with a margin of one unit. It tells when a reference point lies away from
// the drawn geometry.
bool hors_emprise(const cad::Point3& p, const cad::Extents3d& e)
{
    return p.x < e.min.x - 1 || p.y < e.min.y - 1 || p.x > e.max.x + 1 || p.y > e.max.y + 1;
}

// The point-by-point moves of the stretch points.
int etire(cad::Entity* e, const Demande& t, std::vector<cad::Point3> copie, int& deplaces)
{
    int st = 0;
    // While the flag is up the plug-in's polylines do not smooth again: one
    // vertex moved must not rebuild the curve.
    if (g_pSQuorzTAVIK) g_pSQuorzTAVIK->Occupe |= 2;
    double acceptation = 100.0;
    // copie keeps the starting positions while courants is read again after each move; the gap
    // between them shows which points an earlier move has already shifted.
    std::vector<cad::Point3> courants = copie;
    for (size_t i = 0; i < copie.size() && i < courants.size(); ++i) {
        if (courants[i].distanceTo(copie[i]) > acceptation) continue;  // carried by an earlier move
        cad::Point3 cible = t(courants[i]);
        const cad::Vector3 d{cible.x - courants[i].x, cible.y - courants[i].y, cible.z - courants[i].z};
        // A quarter of the first displacement becomes the limit. If the first point moves by 1000,
        // a point found more than 250 from its start counts as already carried, and one still near
        // its start gets its own move.
        if (i == 0) acceptation = 0.25 * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A point at Z 0 stays there, so flat entities are not lifted by the height the mapping
        // returns.
        if (courants[i].z == 0) cible.z = 0;
        const cad::Vector3 dep{cible.x - courants[i].x, cible.y - courants[i].y, cible.z - courants[i].z};
        if (dep.x == 0 && dep.y == 0 && dep.z == 0) continue;
        st = e->moveStretchPointsAt({static_cast<int>(i)}, dep);
        ++deplaces;
        // One move can shift other points or change their number, hence the fresh reading and the
        // second bound in the loop condition.
        courants.clear();
        e->getStretchPoints(courants);
        // When the first move leaves the height short of its goal, the whole entity is raised by
        // the rest. This is done once only, because it shifts all points together.
        if (deplaces == 1 && i < courants.size() && std::fabs(courants[i].z - cible.z) > 0.001)
            st = e->transformBy(cad::Matrix3d::translation({0, 0, cible.z - courants[i].z}));
    }
    // Clears only the bit set above. An early return added to the loop would leave it up.
    if (g_pSQuorzTAVIK) g_pSQuorzTAVIK->Occupe &= ~2;
    return st;
}

// Puts the view centre at the display origin and places the target at the mapped point, so that
// point comes to the middle of the view. Gives 0 for a handled or skipped view and -1 for another
// type.
int vue(cad::Object* objet, const Demande& t, bool mappe)
{
    if (auto* v = objectCast<cad::Viewport>(objet)) {
        const cad::Point3 c = centre_monde(v->viewCenter(), v->viewTarget(), v->viewDirection(), v->twistAngle());
        // A centre at exactly X 0, Y 0 is left alone, as is a viewport outside the recentring
        // zone.
        if (c.x == 0 && c.y == 0) return 0;
        if (zone_recentrage.rayon > 0 && c.distanceTo(zone_recentrage.centre) >= zone_recentrage.rayon) return 0;
        v->setViewCenter({0, 0, 0});
        const cad::Point3 cible = t(c);
        v->setViewTarget(cible);
        if (mappe) {
            double a = 0, s = 1;
            rotation_locale(t, c, cible, 1000, a, s);
            // An untwisted viewport stays straight for a local rotation of up to six grades. With
            // a rotation of 0.05, a twist of 0 stays 0, but a twist of 0.3 becomes 0.25.
            if (!(v->twistAngle() == 0 && std::fabs(a) <= kSixGrades)) v->setTwistAngle(v->twistAngle() - a);
        }
        return 0;
    }
    // The two record types have the same accessors, so one generic lambda serves both.
    auto traite = [&](auto* r) {
        _print("\n AcDbViewTableRecord Non Testé (à Vérifier) dans cette fonction");
        const cad::Point3 c = centre_monde(r->centerPoint(), r->target(), r->viewDirection(), r->viewTwist());
        if (c.x == 0 && c.y == 0) return 0;
        r->setCenterPoint({0, 0, 0});
        const cad::Point3 cible = t(c);
        r->setTarget(cible);
        if (mappe) {
            double a = 0, s = 1;
            rotation_locale(t, c, cible, 1000, a, s);
            r->setViewTwist(r->viewTwist() + a);
        }
        return 0;
    };
    if (auto* r = objectCast<cad::ViewTableRecord>(objet)) return traite(r);
    if (auto* r = objectCast<cad::ViewportTableRecord>(objet)) return traite(r);
    return -1;
}

}  // namespace

// Applies the change to one object that the caller has already opened for write. A null object
// gives eNullObjectId and something other than a view or an entity gives eNotApplicable. In matrix
// mode the whole matrix is tried first and the per-type code serves as fallback; in mapping mode
// the per-type code is the only way.
int ut_transforme_objet(cad::Object* objet, fonction_point f, void* contexte)
{
    if (!objet) return cad::eNullObjectId;
    const Demande t{f, contexte};
    const bool mappe = f != nullptr;
    if (objectCast<cad::Viewport>(objet) || objectCast<cad::ViewTableRecord>(objet) ||
        objectCast<cad::ViewportTableRecord>(objet))
        return vue(objet, t, mappe);
    auto* e = objectCast<cad::Entity>(objet);
    if (!e) return cad::eNotApplicable;
    cad::Extents3d emprise;
    const bool sans_emprise = e->getGeomExtents(emprise) != cad::eOk || emprise.isEmpty();
    // Bits for moving the entity as a whole: 1 translates, 2 rotates, 4 scales. While it stays 0,
    // the entity goes through its stretch points.
    int garde = 0;
    int st = 0;
    auto* bloc = objectCast<cad::BlockReference>(e);
    if (bloc) {
        const cad::Point3 p = bloc->position();
        // Without usable extents the insertion point stands in, so the centre computed later is
        // that point.
        if (sans_emprise) emprise.min = emprise.max = p;
        std::u16string nom;
        {
            cad::ObjectPtr<cad::BlockTableRecord> b(bloc->blockTableRecord(), cad::OpenMode::Read);
            if (b) nom = b->name();
        }
        if (p.x == 0 && p.y == 0 && !nom.empty() && nom[0] == u'*') {
            // An anonymous block at the origin: its entities carry the change.
            cad::ObjectPtr<cad::BlockTableRecord> b(bloc->blockTableRecord(), cad::OpenMode::Read);
            if (b)
                for (const cad::ObjectId& id : b->entityIds()) {
                    cad::ObjectPtr<cad::Entity> x(id, cad::OpenMode::Write);
                    if (x) ut_transforme_objet(x.get(), f, contexte);
                }
            // The reference itself is not moved, since its contents already were; a second move
            // would double the change. The results of the inner entities are not passed up.
            return 0;
        }
        const cad::Vector3 k = bloc->scaleFactors();
        // A block with equal X and Y scales that are whole tenths is moved and turned but keeps
        // its size. A scale of 2 gives 3; a scale of 1.037 rounds to 1, differs, and gives 7, so
        // the block is scaled like geometry.
        garde = 3;
        if (hors_emprise(p, emprise) || k.x != k.y || k.x != au_dixieme(k.x)) garde = 7;
    }
    if (!mappe) {
        st = e->transformBy(*static_cast<const cad::Matrix3d*>(contexte));
        if (st == cad::eOk) {
            if (bloc) {
                const cad::Vector3 k = bloc->scaleFactors();
                const double a = au_dixieme(k.x);
                // Removes small drift after the matrix: scales of 1.003 on all three axes go back
                // to exactly 1, while 1.02 is kept.
                if (au_dixieme(k.y) == a && au_dixieme(k.z) == a && std::fabs(k.x - 1) <= 0.005)
                    bloc->setScaleFactors({a, a, a});
            }
            return st;
        }
        // A matrix a block cannot take (a zero height factor): the block
        // moves with its insertion point, its scales kept, so that a
        // flattening puts it at Z 0 too.
        if (bloc) {
            const cad::Point3 p = bloc->position(), q = t(p);
            return bloc->transformBy(cad::Matrix3d::translation({q.x - p.x, q.y - p.y, q.z - p.z}));
        }
    }
    if (auto* arc = objectCast<cad::Arc>(e)) {
        // In matrix mode this is reached only after the matrix was refused: the centre moves, and
        // the radius and angles stay.
        if (!mappe) {
            arc->setCenter(t(arc->center()));
            return cad::eOk;
        }
        garde = 7;
    }
    if (auto* image = objectCast<cad::RasterImage>(e)) {
        const cad::Point3 o = image->origin();
        const cad::Vector3 u = image->uVector(), v = image->vVector();
        // Three mapped points define the new frame, and the sides are their differences from the
        // mapped origin. The image can thus turn, stretch or skew with the mapping.
        const cad::Point3 a = t(o), b = t({o.x + u.x, o.y + u.y, o.z + u.z}), c = t({o.x + v.x, o.y + v.y, o.z + v.z});
        image->setOrientation(a, {b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
        return cad::eOk;
    }
    if (auto* texte = objectCast<cad::Text>(e)) {
        garde = 1;
        // Horizontal and vertical texts keep their angle.
        if (texte->rotation() != 0 && std::fabs(std::cos(texte->rotation())) > 1e-6) garde = 3;
    }
    std::vector<cad::Point3> points;
    e->getStretchPoints(points);
    // A single stretch point away from the geometry does not represent the entity, which is then
    // treated as a whole.
    if (points.size() == 1 && hors_emprise(points[0], emprise)) garde = 7;
    int deplaces = 0;
    if (garde == 0 && !points.empty()) st = etire(e, t, points, deplaces);
    // The matrix fallback ends here; what follows needs a mapping with a local rotation and scale.
    if (!mappe) return st;
    const cad::Point3 c{(emprise.min.x + emprise.max.x) / 2, (emprise.min.y + emprise.max.y) / 2,
                        (emprise.min.z + emprise.max.z) / 2};
    // Arcs of plain polylines become chords.
    if (auto* lw = objectCast<cad::LwPolyline>(e)) {
        for (int i = 0; i < lw->numVerts(); ++i)
            if (std::fabs(lw->bulgeAt(i)) < 1e6) lw->setBulgeAt(i, 0);
    } else if (auto* p2 = objectCast<cad::Polyline2d>(e)) {
        for (const cad::ObjectId& id : p2->vertexIds()) {
            cad::ObjectPtr<cad::Vertex> v(id, cad::OpenMode::Write);
            if (v && v->bulge() != 0 && std::fabs(v->bulge()) < 1e8) v->setBulge(0);
        }
    }
    // With no whole-entity bits set, none or several point moves end the work here. Exactly one
    // move has placed the entity without turning or resizing it, so 6 adds rotation and scale
    // about the mapped centre.
    if (c.x != 0 && garde == 0) {
        if (deplaces != 1) return st;
        garde = 6;
    }
    // The centre and its probe only now: an entity moved point by point
    // needs neither.
    const cad::Point3 c2 = t(c);
    double a = 0, s = 1;
    // The probe spans the entity's diagonal, so rotation and scale are averaged over its own size.
    // The added 10 keeps the length above zero when the extents are a single point.
    if (c.x != 0) rotation_locale(t, c, c2, emprise.min.distanceTo(emprise.max) + 10, a, s);
    // Translation comes first, because the rotation and scaling below are centred on c2, where the
    // entity's centre now lies.
    if (garde & 1) st = e->transformBy(cad::Matrix3d::translation({c2.x - c.x, c2.y - c.y, c2.z - c.z}));
    cad::Matrix3d m;
    bool autre = false;
    if ((garde & 2) && a != 0) {
        m = cad::Matrix3d::rotation(a, cad::kZAxis, c2);
        autre = true;
    }
    if ((garde & 4) && s != 0 && s != 1) {
        // m is still the identity if there was no rotation, so this product also covers scaling
        // alone. Both share the fixed point c2.
        m = cad::Matrix3d::scaling(s, c2) * m;
        autre = true;
    }
    if (autre) st = e->transformBy(m);
    return st;
}

void ut_transforme_echelle(cad::Entity* e, double sx, double sy, double sz, double tx, double ty, double tz, int)
{
    // Relies on the default matrix being the identity: only the diagonal and the translation
    // column are filled in. The result is x' = sx * x + tx, and likewise for y and z.
    cad::Matrix3d m;
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[2][2] = sz;
    m.m[0][3] = tx;
    m.m[1][3] = ty;
    m.m[2][3] = tz;
    ut_transforme_objet(e, nullptr, &m);
}

// Without a dialog, or when its conversion fails, the point comes back unchanged, so callers see
// no error.
cad::Point3 proj_point_convertit(cad::Point3 point, CDialProjections* dialogue)
{
    double in[3] = {point.x, point.y, point.z}, out[3] = {point.x, point.y, point.z};
    if (!dialogue || !dialogue->Transform(in, out)) return point;
    return {out[0], out[1], out[2]};
}

namespace {

// The flat-point mode of the input filter: the points the next command
// gets take the Z of ELEVATION.
void points_plats()
{
    filtre_points_cree();
    if (filtre_points) filtre_points->mode_elevation = 1;
}

// Builds a command's argument list, with the selection set, if given, placed right after the first
// word. fin holds the address of the link to fill next, so the head needs no special case. The
// caller owns the list.
cad::ResBuf* chaine(std::initializer_list<std::u16string> textes, const cad::AdsName* ss = nullptr)
{
    cad::ResBuf* tete = nullptr;
    cad::ResBuf** fin = &tete;
    bool premier = true;
    for (const std::u16string& t : textes) {
        *fin = cad::newRbString(cad::RTSTR, t);
        fin = &(*fin)->rbnext;
        if (premier && ss) {
            *fin = cad::newRb(cad::RTPICKS);
            (*fin)->resval.rlname[0] = (*ss)[0];
            (*fin)->resval.rlname[1] = (*ss)[1];
            fin = &(*fin)->rbnext;
        }
        premier = false;
    }
    return tete;
}

// Runs the command and releases the list, which the caller must not use afterwards.
void commande(cad::ResBuf* l)
{
    cad::commandS(l);
    cad::relRb(l);
}

// Adapts the projection dialog to the callback form; contexte must be a CDialProjections.
cad::Point3 convertit(cad::Point3 p, void* contexte)
{
    return proj_point_convertit(p, static_cast<CDialProjections*>(contexte));
}

// An entity of a locked layer is skipped as where its write open fails:
// not every host refuses that open.
bool calque_verrouille(const cad::ObjectId& calque)
{
    cad::ObjectPtr<cad::LayerTableRecord> l(calque, cad::OpenMode::Read);
    return l && l->isLocked();
}

// The UCS and the layers unlocked, put back on every way out.
struct RemiseEnEtat {
    // Captured when the object is created, which must therefore happen before the UCS is changed.
    cad::Matrix3d ucs = cad::ucsToWorld();
    std::vector<cad::ObjectId> calques;
    ~RemiseEnEtat()
    {
        for (const cad::ObjectId& id : calques) {
            cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Write);
            if (l) l->setIsLocked(true);
        }
        // Viewports transformed later by other callers must not inherit this command's limit.
        zone_recentrage.rayon = 0;
        // The matrix columns are read back as origin (3), X axis (0) and Y axis (1).
        cad::setUcs({ucs.m[0][3], ucs.m[1][3], ucs.m[2][3]}, {ucs.m[0][0], ucs.m[1][0], ucs.m[2][0]},
                    {ucs.m[0][1], ucs.m[1][1], ucs.m[2][1]});
    }
};

}  // namespace

void STRANSFORM()
{
    // Three letters and a digit make each keyword, so the fourth character gives the choice: Cop3
    // yields 3. A shorter answer ends the command.
    cad::initGet(0, u"Poi1 Dep2 Cop3 CMu4 XYe5 Zec6");
    std::u16string k;
    if (cad::getKword(u"\nDeplace,Copie,CMultiple,XY_echelle,Zechelle,Point_2d : ", k) != cad::RTNORM || k.size() < 4)
        return;
    const int choix = k[3] - u'0';
    if (choix >= 1 && choix <= 4) points_plats();
    // The first choice does nothing but leave the flat-point mode on for the next command.
    if (choix == 1) return;
    if (choix == 2 || choix == 3) {
        commande(chaine({choix == 2 ? u"_MOVE" : u"_COPY"}));
        return;
    }
    cad::initGet(0, u"Poi0 Obj3");
    std::u16string m;
    if (cad::getKword(u"\nechelle sur les /Points uniquement /Objets également : ", m) != cad::RTNORM || m.size() < 4)
        return;
    const int mode = m[3] - u'0';
    const char16_t* quoi = choix == 4 ? u"à COPIER  Z idem " : choix == 5 ? u"pour Echelle XY " : u"pour Echelle Z ";
    cad::prompt(std::u16string(u"\nChoix des Objets ") + quoi);
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return;
    int32_t n = 0;
    if (cad::ssLength(ss, n) != cad::RTNORM || n == 0) {
        cad::ssFree(ss);
        return;
    }
    if (choix == 4) {
        // The empty string ends the object selection, and _M then asks for multiple copies.
        commande(chaine({u"_COPY", u"", u"_M"}, &ss));
        cad::ssFree(ss);
        return;
    }
    cad::Point3 base{0, 0, 0};
    double s = 1, z = 1;
    if (choix == 5) {
        // Enter returns RTNONE and means the origin. Other answers than a point end the command,
        // and the selection set has to be released on each such way out.
        const int st = cad::getPoint(nullptr, u"\nPoint de Base (Enter si 0,0,0)", base);
        if (st != cad::RTNORM && st != cad::RTNONE) {
            cad::ssFree(ss);
            return;
        }
        if (st == cad::RTNONE) base = {0, 0, 0};
        base.z = 0;
        if (cad::getReal(u"\nCoeficient d'Echelle en XY ", s) != cad::RTNORM) {
            cad::ssFree(ss);
            return;
        }
    } else if (cad::getReal(u"\nCoeficient d'Echelle en Z (0 >> Met les Z à Zéro) ", z) != cad::RTNORM) {
        cad::ssFree(ss);
        return;
    }
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        // The offset keeps the base point fixed. With s = 2 and a base X of 100 the offset is
        // -100, so 100 stays at 100 and 110 goes to 120. In the Z choice s is 1 and the offset
        // vanishes.
        if (e && !calque_verrouille(e->layerId()))
            ut_transforme_echelle(e.get(), s, s, z, (1 - s) * base.x, (1 - s) * base.y, 0, mode);
    }
    cad::ssFree(ss);
}

void SSYSPROJ()
{
    CDialProjections dialogue;
    dialogue.m_TitreDial = "Changement de projection d'entités à selectionner par déplacement";
    dialogue.m_ProjOrigine = chtdef.m_Projection;
    dialogue.m_ProjFinale = chtdef.m_Projection;
    if (dialogue.Choose(3) != ui::IDOK) return;
    // Stored before the selection, so the new projection stays in force even if no object is then
    // chosen.
    chtdef.m_Projection = dialogue.m_ProjFinale;
    cad::prompt(u"\nChoix des Objets à Transformer : ");
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return;
    std::vector<cad::ObjectId> choisis;
    cad::ssIds(ss, choisis);
    cad::ssFree(ss);
    if (choisis.empty()) return;
    int tilemode = 1;
    cad::getVarInt(u"TILEMODE", tilemode);
    const bool vues = tilemode != 0 &&
                      sys::messageBox(0, "Appliquer cette transformation à tous les Viewport (Recentrer les Présentations)",
                                      "Wyn", sys::MB_YESNO) == sys::IDYES;
    // Must come before setUcs, whose effect it undoes, and lives to the end of the function so
    // that layers are locked again after the last entity.
    RemiseEnEtat remise;
    // VIEWCTR is expressed in the current UCS, so the world UCS is set before it is read.
    cad::setUcs({0, 0, 0}, cad::kXAxis, cad::kYAxis);
    cad::Point3 centre;
    double taille = 0;
    cad::getVarPoint(u"VIEWCTR", centre);
    cad::getVarReal(u"VIEWSIZE", taille);
    // Four view heights, but at least 10000: a view 5000 high gives 20000, one 1000 high gives
    // 10000.
    zone_recentrage = {centre, std::max(10000.0, 4 * taille)};
    if (vues) {
        commande(chaine({u"TILEMODE", u"0"}));
        commande(chaine({u"_U"}));
        // The undo is meant to give the tile mode back; where it does not,
        // the selection would be looked for in a layout and nothing of it
        // transformed.
        int apres = tilemode;
        cad::getVarInt(u"TILEMODE", apres);
        if (apres != tilemode) commande(chaine({u"TILEMODE", std::u16string(1, char16_t(u'0' + (tilemode != 0)))}));
        const cad::Point3 c = proj_point_convertit(centre, &dialogue);
        const double p[3] = {c.x, c.y, c.z};
        ut_zoom_point(p, nullptr, 0);
    }
    cad::Database* db = cad::workingDatabase();
    const cad::ObjectId espace = db ? db->currentSpaceId() : cad::ObjectId();
    int verrous = 0;  // the locked-layer question: 0 not asked, 1 yes, -1 no
    // The first pass handles the chosen entities of the current space. The second, made only when
    // the user agreed, goes through model and paper space and keeps the viewports.
    for (int passe = 0; passe < (vues ? 2 : 1); ++passe) {
        std::vector<cad::ObjectId> ids = choisis;
        if (passe == 1) {
            ids.clear();
            for (const cad::ObjectId& sp : {db->modelSpaceId(), db->paperSpaceId()}) {
                cad::ObjectPtr<cad::BlockTableRecord> b(sp, cad::OpenMode::Read);
                if (b)
                    for (const cad::ObjectId& id : b->entityIds()) ids.push_back(id);
            }
        }
        for (const cad::ObjectId& id : ids) {
            cad::Entity* e = nullptr;
            const bool ecriture = cad::openObject(e, id, cad::OpenMode::Write) == cad::eOk;
            // An entity that refuses writing is opened for read to reach its layer, unless the
            // user has already declined locked layers, in which case it is skipped at once.
            if (!ecriture && (verrous < 0 || cad::openObject(e, id, cad::OpenMode::Read) != cad::eOk)) continue;
            // The layer is looked at even when the entity opened for write:
            // a host that does not refuse it would otherwise change a locked
            // layer's entities without the question, "Non" included.
            bool verrouille = false;
            {
                cad::ObjectPtr<cad::LayerTableRecord> l(e->layerId(), cad::OpenMode::Write);
                if (l && l->isLocked()) {
                    if (verrous == 0)
                        verrous = sys::messageBox(0, "Traiter également les Layer 'Locked'", "Wyn", sys::MB_YESNO) ==
                                          sys::IDYES
                                      ? 1
                                      : -1;
                    if (verrous > 0) {
                        // Once unlocked, the layer no longer passes the test above, so it is
                        // recorded only once for locking again.
                        l->setIsLocked(false);
                        remise.calques.push_back(e->layerId());
                    }
                    verrouille = verrous < 0;
                }
            }
            // For an entity opened for read, the upgrade comes after its layer was unlocked, which
            // is what can let it succeed. After a refusal the entity is closed unchanged.
            if (verrouille || (!ecriture && e->upgradeOpen() != cad::eOk)) {
                e->close();
                continue;
            }
            const bool dans_espace = e->ownerId() == espace;
            const bool vue = objectCast<cad::Viewport>(e) != nullptr;
            if ((passe == 0 && !dans_espace) || (passe == 1 && !vue)) {
                e->close();
                continue;
            }
            auto* lw = objectCast<cad::LwPolyline>(e);
            auto* p2 = objectCast<cad::Polyline2d>(e);
            const cad::Vector3 n = lw ? lw->normal() : p2 ? p2->normal() : cad::kZAxis;
            // A normal with an X or Y part means the polyline's plane is not horizontal.
            if ((lw || p2) && (n.x != 0 || n.y != 0)) {
                // A tilted polyline goes through a 3D polyline and back.
                CPolyArc3D tempo;
                // 0 means the curve was taken over. If this step, the way back or the replacement
                // fails, control falls through to the direct transformation below.
                if (tempo.importeCourbe(e, 0) == 0) {
                    ut_transforme_objet(&tempo, convertit, &dialogue);
                    if (cad::LwPolyline* nouvelle = tempo.versPolyline(0)) {
                        nouvelle->setPropertiesFrom(e);
                        // The new polyline takes the place of the old one in the drawing; if that
                        // is refused, it is still owned here and must be deleted.
                        if (e->handOverTo(nouvelle) == cad::eOk) {
                            e->close();
                            nouvelle->close();
                            continue;
                        }
                        delete nouvelle;
                    }
                }
            }
            ut_transforme_objet(e, convertit, &dialogue);
            e->close();
        }
    }
    if (vues && db) {
        // Saved views and viewport records live in symbol tables, not among the entities, so the
        // passes above do not reach them.
        for (const cad::ObjectId& tableId : {db->viewTableId(), db->viewportTableId()}) {
            cad::ObjectPtr<cad::SymbolTable> table(tableId, cad::OpenMode::Read);
            if (!table) continue;
            for (const cad::ObjectId& id : table->recordIds()) {
                cad::ObjectPtr<cad::SymbolTableRecord> r(id, cad::OpenMode::Write);
                if (r) ut_transforme_objet(r.get(), convertit, &dialogue);
            }
        }
    }
}
