// Drawing objects read into entity records, records made into objects or
// updating them (the dispatch; the builders are in Creation.cpp), and the
// extents of a record.
#include "wyn/channels/Objets.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/CreationInterne.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Proprietes.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

using creation::estPrincipal;

// Narrows the UTF-16 text and writes it under the group code. The narrowed temporary lives until
// the end of the full expression, so its pointer stays valid for the whole e_write call.
void poseTexte(_UENT* r, int code, const std::u16string& t)
{
    e_write(r, code, etroit(t.c_str()).c_str());
}

void posePoint(_UENT* r, int i, const cad::Point3& p)
{
    r->e.pts[i][0] = p.x;
    r->e.pts[i][1] = p.y;
    r->e.pts[i][2] = p.z;
}

// A zero thickness is not written, so the slot keeps whatever e_alloc put there. The reals are
// indexed by group code minus 38: code 40 sits in reels[2], code 41 in reels[3].
void poseEpaisseur(_UENT* r, double t)
{
    if (t != 0) r->e.reels[1] = t;
}

// The text of a TEXT, ATTRIB or MTEXT, its fields' code after a byte 1.
void poseTexteChamps(_UENT* r, const cad::Object* o, const std::u16string& t)
{
    std::string s = etroit(t.c_str());
    // No field, or an empty code string, leaves the plain text without the byte 1. With text "A"
    // and codes "X" the record receives "A", byte 1, "X".
    if (const char* codes = acad_champs(o); codes && *codes) {
        s += '\1';
        s += codes;
    }
    e_write(r, 1, s.c_str());
}

// Writes the style name under code 7. A style that cannot be opened, or one named STANDARD in any
// letter case, writes nothing, so a missing code 7 covers both cases.
void poseStyle(_UENT* r, cad::ObjectId style)
{
    cad::ObjectPtr<cad::SymbolTableRecord> s(style, cad::OpenMode::Read);
    if (!s) return;
    const std::string n = etroit(s->name().c_str());
    if (strcasecmp(n.c_str(), "STANDARD") != 0) e_write(r, 7, n.c_str());
}

// Fills the fields that TEXT and ATTRIB share. Justification and the alignment point are left to
// the callers, because the two types keep their vertical mode in different c70 slots.
void litTexte(_UENT* r, const cad::Text* t)
{
    poseEpaisseur(r, t->thickness());
    posePoint(r, 0, t->position());
    r->e.reels[2] = t->height();
    r->e.angles[0] = t->rotation();
    r->e.angles[1] = t->oblique();
    r->e.reels[3] = t->widthFactor();
}

// Completes a record that e_ajoute has just linked behind its INSERT. The vertical mode goes to
// c70[4] here, since c70[3] holds the field length; a TEXT keeps its vertical mode in c70[3].
void litAttribut(_UENT* a, const cad::Attribute* t)
{
    a->type = T_ATTRIB;
    litTexte(a, t);
    // Cancels the thickness that litTexte has just stored, so this line has to come after that
    // call.
    a->e.reels[1] = _RVIDE;
    a->e.c70[2] = static_cast<int16_t>(t->horizontalMode());
    a->e.c70[3] = static_cast<int16_t>(t->fieldLength());
    a->e.c70[4] = static_cast<int16_t>(t->verticalMode());
    if (t->isInvisible()) a->e.c70[0] |= 1;
    const cad::Point3 al = t->alignmentPoint();
    // An alignment point with x and y both zero is taken as not set, whatever its z, and the
    // second point then stays unset.
    if (al.x != 0 || al.y != 0) posePoint(a, 1, al);
    poseTexteChamps(a, t, t->textString());
    poseTexte(a, 2, t->tag());
    poseStyle(a, t->textStyle());
    // Colour and layer are read here because litRecord calls e_commun_lit for the block reference
    // alone, not for its attributes.
    a->e.c62 = static_cast<int16_t>(t->colorIndex());
    poseTexte(a, 8, t->layer());
}

void litMTexte(_UENT* r, const cad::MText* m)
{
    r->type = T_MTEXT;
    posePoint(r, 0, m->location());
    r->e.c70[1] = static_cast<int16_t>(m->attachment());
    r->e.reels[2] = m->textHeight();
    r->e.reels[3] = m->width();
    r->e.angles[0] = m->rotation();
    poseTexteChamps(r, m, m->contents());
    poseStyle(r, m->textStyle());
    // Keeps just bits 1 and 2 of the background flags: flags 5 give 1, flags 3 give 3. The colour
    // below and the scale under code 45 are stored only when the result is not zero.
    int fond = 0;
    if (m->backgroundFlags() & 1) fond = 1;
    if (m->backgroundFlags() & 2) fond += 2;
    r->e.c90[0] = fond;
    if (fond) r->e.c63 = static_cast<int16_t>(m->backgroundColor());
    r->e.c70[3] = static_cast<int16_t>(m->lineSpacingStyle());
    // The real codes are written through the address of v, which is reused from one code to the
    // next. A zero is skipped, so an absent 44, 45 or 46 stands for zero or not applicable.
    double v = m->lineSpacingFactor();
    if (v != 0) e_write(r, 44, &v);
    v = fond ? m->backgroundScale() : 0;
    if (v != 0) e_write(r, 45, &v);
    v = m->actualHeight();
    if (v != 0) e_write(r, 46, &v);
    const int colonnes = m->columnType();
    if (colonnes) {
        r->e.c70[5] = static_cast<int16_t>(colonnes);
        v = m->columnWidth();
        e_write(r, 47, &v);
        v = m->columnGutter();
        e_write(r, 48, &v);
        // The meaning of c70[4] depends on the column type: for type 1 it is the number of
        // columns, for the others a 0 or 1 telling whether the height is automatic.
        r->e.c70[4] = static_cast<int16_t>(colonnes == 1 ? m->columnCount() : m->columnAutoHeight() ? 1 : 0);
    }
}

// The polyline read through a context: its header and, with w, vertices.
bool litPolyligne(_UENT*& r, CPolyArc3D* p, int w)
{
    e_contexte_poly c{};
    // Options 6 ask for the header and the extended data; a nonzero w adds bit 1, the vertices,
    // making 7.
    e_acad_lie(&c, p, 6 | (w ? 1 : 0), r);
    if (!c.record) return false;
    // The record held by the context becomes the caller's r, so anything written to the record
    // after this must go through r and not through an older pointer.
    r = c.record;
    return true;
}

// Chooses the reader by exact class: isA is compared with each descriptor, so a derived class does
// not fall into its base's branch and the static casts hold. r is a reference because the polyline
// branches may replace the record. False means the read was given up, possibly with the record
// half filled; c_entget passes that on as 0.
bool litRecord(cad::Object* o, _UENT*& r, int w)
{
    const cad::ClassInfo* cls = o->isA();
    auto* e = cad::objectCast<cad::Entity>(o);
    if (!e) return false;
    if (cls == cad::Line::desc()) {
        auto* l = static_cast<cad::Line*>(o);
        r->type = T_LINE;
        poseEpaisseur(r, l->thickness());
        posePoint(r, 0, l->startPoint());
        posePoint(r, 1, l->endPoint());
    } else if (cls == cad::PointEntity::desc()) {
        auto* p = static_cast<cad::PointEntity*>(o);
        r->type = T_POINT;
        poseEpaisseur(r, p->thickness());
        posePoint(r, 0, p->position());
    } else if (cls == cad::Circle::desc()) {
        auto* c = static_cast<cad::Circle*>(o);
        r->type = T_CIRCLE;
        poseEpaisseur(r, c->thickness());
        posePoint(r, 0, c->center());
        r->e.reels[2] = c->radius();
    } else if (cls == cad::Ellipse::desc()) {
        auto* el = static_cast<cad::Ellipse*>(o);
        r->type = T_ELLIPSE;
        posePoint(r, 0, el->center());
        // For an ellipse reels[2] holds the ratio of the axes and not a radius, and the second
        // point holds the major axis as a vector from the centre, not a position.
        r->e.reels[2] = el->radiusRatio();
        const cad::Vector3 a = el->majorAxis();
        posePoint(r, 1, {a.x, a.y, a.z});
    } else if (cls == cad::Arc::desc()) {
        auto* a = static_cast<cad::Arc*>(o);
        r->type = T_ARC;
        poseEpaisseur(r, a->thickness());
        posePoint(r, 0, a->center());
        r->e.reels[2] = a->radius();
        r->e.angles[0] = a->startAngle();
        r->e.angles[1] = a->endAngle();
    } else if (cls == cad::Face::desc()) {
        auto* f = static_cast<cad::Face*>(o);
        r->type = T_3DFACE;
        for (int i = 0; i < 4; ++i) posePoint(r, i, f->vertexAt(i));
        if (f->invisibleEdges()) r->e.c70[0] = static_cast<int16_t>(f->invisibleEdges());
    } else if (cls == cad::Text::desc()) {
        auto* t = static_cast<cad::Text*>(o);
        r->type = T_TEXT;
        litTexte(r, t);
        r->e.c70[2] = static_cast<int16_t>(t->horizontalMode());
        r->e.c70[3] = static_cast<int16_t>(t->verticalMode());
        const cad::Point3 al = t->alignmentPoint();
        if (!t->isDefaultAlignment() && (al.x != 0 || al.y != 0)) posePoint(r, 1, al);
        poseTexteChamps(r, t, t->textString());
        poseStyle(r, t->textStyle());
    } else if (cls == cad::MText::desc()) {
        litMTexte(r, static_cast<cad::MText*>(o));
    } else if (cls == cad::BlockReference::desc()) {
        auto* b = static_cast<cad::BlockReference*>(o);
        r->type = T_INSERT;
        poseTexte(r, 2, b->blockName());
        posePoint(r, 0, b->position());
        r->e.angles[0] = b->rotation();
        const cad::Vector3 s = b->scaleFactors();
        // The scale factors go to codes 41, 42 and 43, the slots e_pour_points visits for an
        // INSERT.
        r->e.reels[3] = s.x;
        r->e.reels[4] = s.y;
        r->e.reels[5] = s.z;
        if (w) {
            int n = 0;
            for (const cad::ObjectId id : b->attributeIds()) {
                cad::ObjectPtr<cad::Attribute> at(id, cad::OpenMode::Read);
                // An attribute that cannot be opened is skipped and the others are still read;
                // running out of records, by contrast, abandons the whole read.
                if (!at) continue;
                _UENT* a = e_ajoute(1, r);
                if (!a) return false;
                litAttribut(a, at.get());
                r->e.c66 |= 1;
                ++n;
            }
            // The SEQEND is added only when at least one attribute was read. An INSERT without
            // attributes therefore stays a single record with bit 1 of c66 left as it was.
            if (n) {
                _UENT* s2 = e_ajoute(2, r);
                if (!s2) return false;
                s2->type = T_SEQEND;
            }
        }
    } else if (auto* p = dynamic_cast<CPolyArc3D*>(o)) {
        // The plug-in's own polyline is recognised by its C++ type and read directly, while the
        // built-in polylines of the next branch need an import first.
        if (!litPolyligne(r, p, w)) return false;
    } else if (cls == cad::LwPolyline::desc() || cls == cad::Polyline2d::desc() ||
               cls == cad::Polyline3d::desc()) {
        // A built-in polyline is imported into a temporary polyline object so that both sorts go
        // through the same reader. The temporary ends with this branch; a nonzero import result
        // abandons the read.
        CPolyArc3D temporaire;
        if (temporaire.importeCourbe(e, 4) != 0) return false;
        if (!litPolyligne(r, &temporaire, w)) return false;
        // Set after litPolyligne, which may have changed r. The value 20 keeps a lightweight
        // polyline apart from the two older kinds, which get 8, and bit 8 of c70[0] marks the 3D
        // one.
        r->e.type_origine = cls == cad::LwPolyline::desc() ? 20 : 8;
        if (cls == cad::Polyline3d::desc()) r->e.c70[0] |= 8;
    } else if (cls == cad::RasterImage::desc()) {
        auto* im = static_cast<cad::RasterImage*>(o);
        r->type = T_DIMAGEREF;
        r->e.type_origine = 25;
        {
            // The inner scope closes the image definition as soon as its file name is read. A
            // definition that cannot be opened leaves code 1 unwritten, and the placement is still
            // read.
            cad::ObjectPtr<cad::RasterImageDef> d(im->imageDefId(), cad::OpenMode::Read);
            if (d) poseTexte(r, 1, d->sourceFileName());
        }
        posePoint(r, 0, im->origin());
        const cad::Vector3 u = im->uVector(), v = im->vVector();
        posePoint(r, 1, {u.x, u.y, u.z});
        posePoint(r, 2, {v.x, v.y, v.z});
        // The rotation is the direction of the u vector in plan: u = (0, 2, 0) gives pi/2.
        r->e.angles[0] = cad::normalizeAngle(std::atan2(u.y, u.x));
    } else {
        r->type = T_AUTRE;
        // The character '1', that is 49, and not the number 1.
        r->e.type_origine = '1';
        cad::Extents3d x;
        // An object of a class with no branch above is represented by its box alone, which
        // e_minmax later reads back from these two points. Without valid extents both points stay
        // unset.
        if (e->getGeomExtents(x) == cad::eOk && !x.isEmpty()) {
            posePoint(r, 0, x.min);
            posePoint(r, 1, x.max);
        }
    }
    // Runs last, on the r that the polyline branches may have replaced.
    e_commun_lit(e, r);
    return true;
}

}  // namespace

int c_entget(cad::Object* o, _UENT** porteur, int w)
{
    if (!o || !porteur) return 0;
    try {
        // Reuses the caller's record or makes one. The pointer is stored before the read starts,
        // so that after a failure or an exception the caller still holds the new record and can
        // free it, as AutoCAD_lit_e_s does.
        _UENT* r = e_alloc(1, *porteur);
        if (!r) return 0;
        *porteur = r;
        if (!litRecord(o, r, w)) return 0;
        *porteur = r;
        return cad::RTNORM;
    } catch (...) {
        _print("\n***** erreur sur c_entget ");
        return 0;
    }
}

_UENT* AutoCAD_lit_e_s(_UENT* record, const cad::AdsName nom, int w)
{
    cad::AdsName n = {0, 0};
    if (nom && nom[0]) {
        n[0] = nom[0];
        n[1] = nom[1];
    } else if (arg_suivant_entite(n) != cad::RTENAME) {
        return nullptr;
    }
    // The caller's record is reused only when it is live and of kind 1. Anything else is left
    // untouched and a new record is made, so the result may differ from the pointer passed in.
    const bool fourni = record && record->marque == MARQUE_VIVANT && record->genre == 1;
    _UENT* r = fourni ? record : nullptr;
    bool lu = false;
    try {
        cad::ObjectId id;
        if (cad::getObjectId(id, n) == cad::eOk) {
            // The object is opened for reading and closed when this block ends, before the result
            // is judged.
            cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
            lu = o && c_entget(o.get(), &r, w) == cad::RTNORM;
        }
    } catch (...) {
        dpri("\n******Prevenir VORMANEL (BUG 'AutoCAD_lit_e_s') ");
        lu = false;
    }
    if (lu) return r;
    // Nothing half read reaches the caller.
    if (fourni && r) {
        // The record belongs to the caller, so it is reset in place rather than freed.
        e_alloc(1, r);
    } else if (r && r != record) {
        // Made by c_entget during this call and known to nobody else, so it is freed here.
        e_libere(&r);
    }
    return nullptr;
}

int e_make(_UENT* r, cad::Database* db, cad::IdMapping* ids)
{
    // The redirection is looked at before the record is checked: 0 goes on to make the object, 255
    // drops the record and returns 0, and another value sends it to that channel and returns its
    // result.
    if (const int destination = io_table[100]) {
        if (destination == 255) return 0;
        return io_renvoi(destination, r);
    }
    if (!estPrincipal(r)) return 0;
    if (!db) db = db_courante(0);
    if (!db) return 0;
    // Works on the record itself, so it has to come before the builder reads it. A redirected
    // record has already left and does not pass here.
    e_layer_prefixe(r);
    try {
        return creation::cree(r, db, nullptr, 1, ids);
    } catch (...) {
        _print("\n***** erreur sur e_make ");
        return 0;
    }
}

int e_mod(_UENT* r, int w, cad::Database* db)
{
    if (!estPrincipal(r)) return 0;
    if (!db) db = db_courante(0);
    cad::ObjectId id;
    // The object to update is found through the record's own source reference; without a usable
    // one nothing is opened.
    if (!creation::idSource(r, id)) return 0;
    cad::Object* o = nullptr;
    if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) return 0;
    int resultat = 0;
    try {
        resultat = creation::modifie(r, db, static_cast<cad::Entity*>(cad::objectCast<cad::Entity>(o)), w);
    } catch (...) {
        _print("\n***** erreur sur e_mod ");
        resultat = 0;
    }
    // A builder closes what it finished (a polyline's object may even have
    // handed its place over and be gone); a refused update is closed here.
    if (!resultat) o->close();
    return resultat;
}

// The same update with the attributes or vertices included.
int e_smod(_UENT* r, cad::Database* db)
{
    return e_mod(r, 1, db);
}

// --- Display sizes -------------------------------------------------------------------

int ed_couleur_gardee = 230;

namespace {
// One set of sizes for the whole process. It keeps the defaults of ed_tailles until ed_init_taille
// runs, and ed_taille returns a reference to it, so a later refresh shows through references
// already held.
ed_tailles g_tailles;
}

const ed_tailles& ed_taille()
{
    return g_tailles;
}

void ed_init_taille()
{
    double vue = 0, pd = 0, ecran[3] = {0, 0, 0};
    getvar_real(u"VIEWSIZE", vue);
    getvar_real(u"PDSIZE", pd);
    getvar_point(u"SCREENSIZE", ecran);
    g_tailles.vue = vue;
    // A negative PDSIZE is a percentage of the view height: -5 in a view 200 high gives 5 * 200 /
    // 100 * 0.5 = 5. The marker factor is applied afterwards.
    double demi = pd < 0 ? -pd * vue / 100 * 0.5 : pd;
    demi *= g_tailles.facteur;
    g_tailles.demi = demi;
    g_tailles.demi_diagonale = demi * std::sqrt(2.0) / 2;
    // A view 200 units high on a screen of 1000 pixels gives 0.2 units per pixel. Without a screen
    // height the value is 0, which pasArc takes as having no view.
    g_tailles.pixel = ecran[1] > 0 ? vue / ecran[1] : 0;
}

void ecran_point_mode(int style, double facteur)
{
    // Style and factor are stored first because ed_init_taille multiplies the half size by the
    // factor.
    g_tailles.style = style;
    g_tailles.facteur = facteur;
    ed_init_taille();
}

// --- Extents -----------------------------------------------------------------------

namespace {

// Gathers a box in a frame turned by -angle. The limits start inverted, so the first point sets
// both of them, and vide tells an untouched box from a real one.
struct BoiteVue {
    double mini[3] = {1e300, 1e300, 1e300}, maxi[3] = {-1e300, -1e300, -1e300};
    double c, s;  // turn by -angle
    bool vide = true;
    explicit BoiteVue(double angle) : c(std::cos(-angle)), s(std::sin(-angle)) {}
    void ajoute(double x, double y, double z)
    {
        // With angle = pi/2, c is 0 and s is -1, so the point (1, 0) is stored as (0, -1). The z
        // is not turned.
        const double p[3] = {x * c - y * s, x * s + y * c, z};
        for (int i = 0; i < 3; ++i) {
            mini[i] = std::fmin(mini[i], p[i]);
            maxi[i] = std::fmax(maxi[i], p[i]);
        }
        vide = false;
    }
    void ajoute(const double p[3]) { ajoute(p[0], p[1], p[2]); }
};

// The angular step along an arc of that radius whose sagitta is a quarter
// pixel; 0 when there is no view.
double pasArc(double rayon)
{
    const double pixel = ed_taille().pixel;
    if (pixel <= 0 || rayon <= 0) return 0;
    const double f = pixel / 4;
    // An arc smaller than a quarter pixel needs no intermediate points; going on would also take
    // the arc cosine of zero or less.
    if (f >= rayon) return 0;
    // From sagitta = radius * (1 - cos(step / 2)). Radius 100 with a pixel of 0.2 gives a sagitta
    // of 0.05 and a step of about 0.063 radian, some 99 points to a full circle.
    return 2 * std::acos(1 - f / rayon);
}

// Adds both ends of the arc and then points along it, counter-clockwise from debut. total must not
// be negative, or the loop adds nothing between the ends.
void arcPoints(BoiteVue& b, const double centre[3], double rayon, double debut, double total, double z)
{
    b.ajoute(centre[0] + rayon * std::cos(debut), centre[1] + rayon * std::sin(debut), z);
    b.ajoute(centre[0] + rayon * std::cos(debut + total), centre[1] + rayon * std::sin(debut + total), z);
    const double pas = pasArc(rayon);
    // The lower bound keeps a huge radius from asking for an enormous number of points. Without a
    // step, the ends alone make the box.
    if (pas > 0.0001)
        for (double a = pas; a < total; a += pas)
            b.ajoute(centre[0] + rayon * std::cos(debut + a), centre[1] + rayon * std::sin(debut + a), z);
}

// A bulged segment's centre, radius, start angle and signed sweep.
void segmentArc(BoiteVue& b, const double a[3], const double e[3], double bulge)
{
    const double dx = e[0] - a[0], dy = e[1] - a[1], corde = std::hypot(dx, dy);
    if (corde == 0) return;
    const double angle = 4 * std::atan(bulge);
    // The bulge is the tangent of a quarter of the swept angle. A bulge of 1 over a chord of 2
    // sweeps pi and gives a radius of 1, with h = 0 and the centre at the chord's middle. A zero
    // bulge would divide by zero here, so the caller filters it out.
    const double rayon = corde / (2 * std::sin(std::fabs(angle) / 2));
    const double h = rayon * std::cos(angle / 2) * (bulge > 0 ? 1 : -1);
    const double mx = (a[0] + e[0]) / 2, my = (a[1] + e[1]) / 2;
    // The centre lies on the left of the chord for a positive bulge and on the right for a
    // negative one; past half a turn the cosine changes sign and moves it across.
    const double centre[3] = {mx - dy / corde * h, my + dx / corde * h, a[2]};
    double debut = std::atan2(a[1] - centre[1], a[0] - centre[0]);
    double total = std::fabs(angle);
    // arcPoints sweeps counter-clockwise, so a clockwise segment is described from its other end.
    if (angle < 0) debut -= total;
    arcPoints(b, centre, std::fabs(rayon), debut, total, a[2]);
}

}  // namespace

namespace {

// The set last handed to LISP as lizoom.
cad::AdsName ss_lizoom = {0, 0};

}  // namespace

int sel_lizoom(const std::vector<cad::ObjectId>& ids)
{
    // One set is kept between calls. Freeing it here makes the set named by an earlier lizoom
    // value invalid, which is why the symbol is rewritten below in both cases.
    if (ss_lizoom[0] || ss_lizoom[1]) cad::ssFree(ss_lizoom);
    ss_lizoom[0] = ss_lizoom[1] = 0;
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        cad::AdsName nom;
        if (id.isNull() || cad::getAdsName(nom, id) != cad::eOk) continue;
        cad::ssAdd(nom, ss_lizoom, ss_lizoom);
    }
    int32_t longueur = 0;
    // The count is the length read back from the set, not the number of ids tried; null ids and
    // ids without an entity name have been passed over.
    if ((ss_lizoom[0] || ss_lizoom[1]) && cad::ssLength(ss_lizoom, longueur) == cad::RTNORM) n = longueur;
    cad::ResBuf* liste = nullptr;
    if (n == 0) {
        // No set: the symbol must not keep naming the freed one.
        liste = cad::newRb(cad::RTNIL);
    } else {
        // Appends one dotted pair as five nodes: open list, key, dot, value, close list. It grows
        // liste, so the opening node of the outer list must be there first.
        auto paire = [&](int16_t cle, cad::ResBuf* valeur) {
            liste = cad::rbAppend(liste, cad::newRb(cad::RTLB));
            liste = cad::rbAppend(liste, cad::rbShort(cad::RTSHORT, cle));
            liste = cad::rbAppend(liste, cad::newRb(cad::RTDOTE));
            liste = cad::rbAppend(liste, valeur);
            liste = cad::rbAppend(liste, cad::newRb(cad::RTLE));
        };
        liste = cad::newRb(cad::RTLB);
        paire(0, cad::rbName(cad::RTPICKS, ss_lizoom));
        paire(1, cad::rbShort(cad::RTSHORT, -1));
        paire(2, cad::newRbString(cad::RTSTR, u"+"));
        paire(3, cad::rbShort(cad::RTSHORT, 0));
        liste = cad::rbAppend(liste, cad::newRb(cad::RTLE));
    }
    cad::putSym(u"lizoom", liste);
    // Only the list is released; ss_lizoom keeps the set alive until the next call.
    cad::relRb(liste);
    return n;
}

// Builds the box in the turned frame by record type, then turns the two corners back to the world.
// When the result is ' ' mini, maxi and hauteur are left unwritten, so a caller must test the
// result before using them.
int e_minmax(_UENT* r, const cad::AdsName texte, double mini[3], double maxi[3], double* hauteur, double angle,
             int vue)
{
    if (!r || r->marque != MARQUE_VIVANT || r->genre != 1) return ' ';
    BoiteVue b(angle);
    int resultat = ' ';
    double pt[3] = {r->e.pts[0][0], r->e.pts[0][1], r->e.pts[0][2]};
    auto centre = [&](const double p[3]) {
        b.ajoute(p);
        resultat = 'C';
    };
    switch (r->type) {
    case T_POINT:
    case T_INSERT:
    case T_DIMAGEREF: centre(pt); break;
    case T_CIRCLE:
    case T_ELLIPSE: {
        const double rayon = r->e.reels[2];
        // The centre +- 40 in x and y, in the working frame.
        const double c = std::cos(-angle), s = std::sin(-angle);
        // Only the centre has to be turned: a circle looks the same in a turned frame, so the
        // radius is added on both sides afterwards.
        const double x = pt[0] * c - pt[1] * s, y = pt[0] * s + pt[1] * c;
        b.mini[0] = x - rayon;
        b.mini[1] = y - rayon;
        b.maxi[0] = x + rayon;
        b.maxi[1] = y + rayon;
        b.mini[2] = b.maxi[2] = pt[2];
        // The limits were written directly instead of through ajoute, so the flag must be cleared
        // by hand.
        b.vide = false;
        resultat = 'F';
        break;
    }
    case T_LINE: {
        const double q[3] = {r->e.pts[1][0], r->e.pts[1][1], r->e.pts[1][2]};
        b.ajoute(pt);
        b.ajoute(q);
        resultat = 'F';
        break;
    }
    case T_ARC: {
        const double rayon = r->e.reels[2];
        double debut = r->e.angles[0], fin = r->e.angles[1];
        double total = cad::normalizeAngle(fin - debut);
        // Equal start and end angles mean a full circle, not an empty arc.
        if (total == 0) total = 2 * cad::kPi;
        arcPoints(b, pt, rayon, debut, total, pt[2]);
        resultat = 'F';
        break;
    }
    case T_TEXT: {
        cad::ObjectId id;
        // The size of a text comes from the drawing object, so it needs an entity name and a set,
        // nonzero height. Failing that, the insertion point alone is returned as 'C'.
        if (texte && texte[0] && r->e.reels[2] != _RVIDE && r->e.reels[2] != 0 &&
            cad::getObjectId(id, texte) == cad::eOk) {
            cad::ObjectPtr<cad::Text> t(id, cad::OpenMode::Read);
            if (!t) {
                _print("\nerreur\n");
                break;
            }
            cad::Point3 coins[4];
            t->boundingPoints(coins);
            for (const cad::Point3& q : coins) b.ajoute(q.x, q.y, q.z);
            resultat = 'F';
        } else {
            centre(pt);
        }
        break;
    }
    case T_POLYLINE: {
        const _UENT* precedent = nullptr;
        for (_UENT* v = r->suivant; v && v->marque == MARQUE_VIVANT && v->genre == 2; v = v->suivant) {
            if (v->type != T_VERTEX) continue;
            const double q[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
            b.ajoute(q);
            // A vertex carries the bulge of the segment that leaves it, so the arc is drawn from
            // the previous vertex's value once the next position is known.
            if (precedent && precedent->v.renflement != 0 && precedent->v.renflement != _RVIDE) {
                const double a[3] = {precedent->v.pt[0], precedent->v.pt[1], precedent->v.pt[2]};
                segmentArc(b, a, q, precedent->v.renflement);
            }
            precedent = v;
            resultat = 'F';
        }
        break;
    }
    case T_3DFACE:
    case T_SOLID:
        for (int i = 0; i < 4; ++i)
            if (r->e.pts[i][0] != _RVIDE) {
                const double q[3] = {r->e.pts[i][0], r->e.pts[i][1], r->e.pts[i][2]};
                b.ajoute(q);
                resultat = 'F';
            }
        break;
    case T_MTEXT: {
        // Unset rotation, width or height count as 0. With rotation 0, width 50 and height 3 at
        // the origin, the box runs from (0, 0) to (50, 3).
        const double rot = r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0];
        const double l = r->e.reels[3] == _RVIDE ? 0 : r->e.reels[3];
        const double h = r->e.reels[2] == _RVIDE ? 0 : r->e.reels[2];
        b.ajoute(pt);
        b.ajoute(pt[0] + l * std::cos(rot), pt[1] + l * std::sin(rot), pt[2]);
        b.ajoute(pt[0] - h * std::sin(rot), pt[1] + h * std::cos(rot), pt[2]);
        resultat = 'F';
        break;
    }
    case T_AUTRE:
        for (int i = 0; i < 2; ++i)
            if (r->e.pts[i][0] != _RVIDE) {
                const double q[3] = {r->e.pts[i][0], r->e.pts[i][1], r->e.pts[i][2]};
                b.ajoute(q);
                resultat = 'F';
            }
        break;
    default: break;
    }
    if (resultat == ' ' || b.vide) return ' ';
    for (int i = 0; i < 3; ++i) {
        mini[i] = b.mini[i];
        maxi[i] = b.maxi[i];
    }
    if (vue && resultat == 'F') {
        const double dx = maxi[0] - mini[0], dy = maxi[1] - mini[1];
        // Measured in x and y only: a vertical line has no size here, and the user is told that it
        // is treated as a point.
        const bool nul = std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10;
        if (nul) {
            sys::messageBox(0, "Entité de dimensions nulles -> traitée comme point...", "Attention :",
                            sys::MB_OK | sys::MB_ICONWARNING);
            resultat = 'C';
        } else if (hauteur) {
            double ecran[3] = {0, 0, 0};
            getvar_point(u"SCREENSIZE", ecran);
            const double proportion = ecran[1] > 0 ? ecran[0] / ecran[1] : 1;
            *hauteur = std::fmax(dy, dx / proportion);
            // A box no taller than the marker itself is better shown as a marker, so it becomes a
            // centre point.
            if (*hauteur <= 2 * ed_taille().demi) resultat = 'C';
        } else {
            resultat = 'C';
        }
        // mini receives the middle of the box while maxi keeps its corner, so with 'C' only mini
        // is meaningful.
        if (resultat == 'C')
            for (int i = 0; i < 3; ++i) mini[i] = (mini[i] + maxi[i]) / 2;
    }
    // Back to the world.
    const double c = std::cos(angle), s = std::sin(angle);
    // Just the two corners are turned, so with a nonzero angle mini need not be below maxi in
    // world coordinates. The corner (0, -1) with angle pi/2 comes back as (1, 0).
    for (double* p : {mini, maxi}) {
        const double x = p[0] * c - p[1] * s, y = p[0] * s + p[1] * c;
        p[0] = x;
        p[1] = y;
    }
    return resultat;
}
