// The entity renderer and the simplified screen renderer.
#include <cmath>
#include <memory>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Proprietes.h"
#include "wyn/host/Services.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad_V12.h"
#include "wyn/styles/gpr_acad_entity.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A vertex polyline (3D polyline or polygon mesh) of the run's points.
cad::Entity* polyligneSommets(const gpr_passage& r)
{
    auto* e = new cad::Polyline3d;
    const bool maille = r.rangs > 1;
    if (maille) {
        auto* m = new cad::PolygonMesh;
        delete e;
        m->setPolylineFlags(16);
        // The counts must match the row by row order of r.points: 2 rows of 3 columns take 6
        // vertices.
        m->setMeshCounts(r.rangs, r.colonnes);
        for (const cad::Point3& p : r.points) {
            auto* v = new cad::Vertex(p);
            v->setVertexFlags(64);
            m->appendVertex(v);
        }
        return m;
    }
    e->setPolylineFlags(8);
    for (const cad::Point3& p : r.points) {
        auto* v = new cad::Vertex(p);
        v->setVertexFlags(32);
        e->appendVertex(v);
    }
    return e;
}

}  // namespace

// --- gpr_acad_entity.

gpr_acad_entity::gpr_acad_entity(cad::Database* cible)
{
    base = cible ? cible : cad::workingDatabase();
    // The base constructor ran its own reinit, which set entite to 0. base has to be set before
    // ltscale() below, which compares it with the working database.
    entite = 1;
    ltscale_base = ltscale();
}

// The flush must happen here, while applique and sortie of this class are still reached; in the
// base destructor the last path would go to the screen version. The list behind entites must
// therefore still exist.
gpr_acad_entity::~gpr_acad_entity() { trace_chemin(); }

double gpr_acad_entity::ltscale()
{
    double v = 1;
    // LTSCALE is read only when the target is the working database. For another target, or a
    // failed or non-positive reading, the last known value stays.
    if (base && base == cad::workingDatabase() && cad::getVarReal(u"LTSCALE", v) && v > 0) ltscale_base = v;
    return ltscale_base;
}

void gpr_acad_entity::reinit()
{
    gpr_acad::reinit();
    // The base version clears this flag, so it has to be set again after each reset.
    entite = 1;
}

// Markers are ignored, so they do not cut a path into more entities.
void gpr_acad_entity::set_marqueur(std::int32_t) {}

int gpr_acad_entity::set_ltype(const char* nom)
{
    cad::ObjectId id;
    // An empty name means BYLAYER here, where the screen renderer takes CONTINUOUS.
    const int r = idTable(&tbl_ltype_id, nom && *nom ? nom : "BYLAYER", base, id);
    if (r > 0) courant.ltype = id;
    return r;
}

void gpr_acad_entity::set_ltscale(double e) { echelle_lt = e; }

void gpr_acad_entity::set_calque(const char* nom, int)
{
    cad::ObjectId id;
    if (nom && tbl_layer_id(nom, &id, 1, base) == 0) courant.calque = id;
}

// The attributes are copied, not sent anywhere; ajoute_entite puts them on the next new entities,
// so this call has to come first.
void gpr_acad_entity::applique(const S_ptgpr* p) { attributs = p ? *p : courant; }

// Takes ownership of e: it goes into the list, or is deleted when there is none. A null entity is
// ignored, so callers can pass on a failed build.
void gpr_acad_entity::ajoute_entite(cad::Entity* e)
{
    if (!e) return;
    // An entity that already has an id belongs to a database and keeps its own properties.
    if (e->objectId().isNull()) {
        e->setColorIndex(attributs.couleur);
        if (!attributs.calque.isNull()) e->setLayer(attributs.calque);
        if (!attributs.ltype.isNull()) e->setLinetype(attributs.ltype);
        // The global scale is applied again on display, so it is divided out here: a wanted scale
        // of 2 under an LTSCALE of 4 is stored as 0.5.
        e->setLinetypeScale(echelle_lt / (ltscale_base > 0 ? ltscale_base : 1));
    }
    if (entites) entites->push_back(e);
    else delete e;
}

void gpr_acad_entity::sortie(const gpr_passage& r)
{
    if (r.colonnes < 2) return;
    cad::Entity* e = nullptr;
    // Mode 1 gives vertex polylines for every run. Mode 3 uses the installed factory and, without
    // one, falls through to the choice by row count: a light polyline for one row, a mesh for
    // more.
    if (mode_rendu == 1) {
        e = polyligneSommets(r);
    } else if (mode_rendu == 3 && gpr_fabrique_poly) {
        e = gpr_fabrique_poly(r, repere, (options & 1) != 0);
    } else if (r.rangs == 1) {
        e = lwpolyline(r, nullptr);
    } else {
        e = polyligneSommets(r);
    }
    ajoute_entite(e);
}

void gpr_acad_entity::cercle(const cad::Point3* centre, double rayon)
{
    cad::Point3 c;
    double w = 0;
    if (!debutCercle(centre, rayon, c, w)) return;
    if (w != 0) {
        // A ring is one entity with a width, where the screen renderer builds a mesh.
        ajoute_entite(anneau(c, rayon, w));
        return;
    }
    ajoute_entite(new cad::Circle(sortant(c), normale(), rayon));
}

int gpr_acad_entity::symbole(const char* nom, const cad::Point3& point, double rotation, double sx, double sy,
                             double sz)
{
    if (sz == _RVIDE) sz = sy;
    applique(&courant);
    cad::ObjectId bloc;
    // An unknown block adds nothing and returns 0; the entity is created only after the lookup
    // succeeds.
    if (!nom || idTable(&tbl_block_id, nom, base, bloc) < 0) return 0;
    auto* ref = new cad::BlockReference(sortant(point), bloc);
    ref->setRotation(rotation);
    ref->setScaleFactors({sx, sy, sz});
    ajoute_entite(ref);
    return 1;
}

double gpr_acad_entity::texte(const cad::Point3& point, const char* t, const char* police, const char* nom2,
                              double hauteur, double direction, double facteur_largeur, int horizontal, int vertical,
                              double inclinaison)
{
    cad::Point3 ins, tourneIns;
    double angle = 0, l = 0;
    bool tourne = false;
    // This first call serves to learn whether the text has to be turned; its insertion point is
    // not used.
    textePlace(point, t, police, hauteur, direction, facteur_largeur, horizontal, vertical, inclinaison, tourneIns,
               angle, l, tourne);
    // The text is placed unturned, then turned by 200 grads about its point.
    const std::uint8_t garde = lisible;
    // With lisible off the second call cannot turn the text. The flag is put back right after,
    // since it belongs to the renderer and not to this text.
    lisible = 0;
    bool sans = false;
    textePlace(point, t, police, hauteur, direction, facteur_largeur, horizontal, vertical, inclinaison, ins, angle,
               l, sans);
    lisible = garde;
    // Half a turn about the point mirrors the insertion: with the point at x = 10, an insertion at
    // 6 moves to 14.
    if (tourne) ins = {2 * point.x - ins.x, 2 * point.y - ins.y, ins.z};
    applique(&courant);
    auto* e = new cad::Text;
    cad::ObjectId style;
    // If the style is not found, the text keeps the one it was created with.
    if (tbl_style_id(police && *police ? police : "STANDARD", &style, 1, base) == 0) e->setTextStyle(style);
    e->setTextString(sys::toUtf16(t ? t : ""));
    e->setHeight(hauteur);
    if (facteur_largeur != 0) e->setWidthFactor(facteur_largeur);
    e->setRotation(tourne ? direction + kPi : direction);
    if (inclinaison != _RVIDE && inclinaison != 0) e->setOblique(inclinaison);
    int h = horizontal, v = vertical;
    if (h == 4) {
        h = 1;
        v = 2;
    }
    e->setHorizontalMode(h < 0 ? 0 : h > 2 ? 2 : h);
    // Vertical values below 2 become 0, 2 stays, and larger ones become 3, the same split that
    // textePlace uses for its offsets.
    e->setVerticalMode(v < 2 ? 0 : v == 2 ? 2 : 3);
    e->setPosition(sortant(ins));
    e->setAlignmentPoint(sortant(point));
    if (nom2 && nom2[0] == 'M') {
        // The text (in no database) gives way to the multiline text; the
        // letters set its background and width and oblique prefixes.
        const double largeur = e->widthFactor(), oblique = e->oblique();
        if (cad::MText* m = acad_texte_mtexte(e, 0)) {
            mtexte_fond(m, nom2, largeur, oblique);
            ajoute_entite(m);
            return l;
        }
    }
    ajoute_entite(e);
    return l;
}

double gpr_acad_entity::texte_ajuste(const cad::Point3& p1, const cad::Point3& p2, const char* t,
                                     const char* police, const char* nom2, double hauteur, int vertical,
                                     double inclinaison)
{
    // The base works out the width factor and comes back through texte, which builds the entity.
    // nom2 is not passed on, so fitted text stays a plain Text.
    return gpr_acad::texte_ajuste(p1, p2, t, police, nom2, hauteur, vertical, inclinaison);
}

// --- gpr_acad_V12.

gpr_acad_V12::~gpr_acad_V12() { trace_chemin(); }

void gpr_acad_V12::set_marqueur(std::int32_t) {}

void gpr_acad_V12::ajoute_entite(cad::Entity*) {}

void gpr_acad_V12::sortie(const gpr_passage& r)
{
    if (!geometrie || r.colonnes < 2) return;
    if (r.rangs == 1) {
        const int mode = mode_rendu;
        // Capping the mode at 3 makes the base version draw a plain polyline, never a light
        // polyline entity. The real mode is restored afterwards.
        mode_rendu = std::min(mode, 3);
        gpr_acad::sortie(r);
        mode_rendu = mode;
        return;
    }
    if (r.rangs == 2 && mode_rendu == 2) {
        // The path at the middle of the outline, with its width.
        gpr_passage milieu;
        // Only the columns and sources are filled, as lwpolyline reads nothing else of the run.
        milieu.colonnes = r.colonnes;
        milieu.sources = r.sources;
        std::vector<double> largeurs;
        for (int k = 0; k < r.colonnes; ++k) {
            const cad::Point3& g = r.points[static_cast<size_t>(k)];
            // The second row starts at index colonnes, so g and d face each other across the path.
            // Edges at y = 1 and y = -1 give a width of 2; for a wall both lie on one spot in plan
            // and the width is 0.
            const cad::Point3& d = r.points[static_cast<size_t>(r.colonnes + k)];
            largeurs.push_back(std::hypot(g.x - d.x, g.y - d.y));
        }
        std::unique_ptr<cad::Entity> e(lwpolyline(milieu, &largeurs));
        if (e) geometrie->draw(e.get());
        return;
    }
    geometrie->mesh(r.rangs, r.colonnes, r.points.data());
}

void gpr_acad_V12::cercle(const cad::Point3* centre, double rayon)
{
    cad::Point3 c;
    double w = 0;
    if (!debutCercle(centre, rayon, c, w) || !geometrie) return;
    if (w != 0) {
        // The ring is a temporary entity, drawn and then freed, in place of the base renderer's
        // mesh.
        std::unique_ptr<cad::Entity> e(anneau(c, rayon, w));
        e->setColorIndex(traits ? traits->color() : courant.couleur);
        geometrie->draw(e.get());
        return;
    }
    if (traits) traits->setFillType(cad::FillType::Never);
    geometrie->circle(sortant(c), rayon, normale());
    if (traits) traits->setFillType(cad::FillType::Always);
}
