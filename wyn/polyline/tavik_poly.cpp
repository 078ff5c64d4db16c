// The registered polyline class: registration, display, explode, offset,
// 3D surface and end marks.
#include "wyn/polyline/tavik_poly.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/gpr_acad_V12.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

// Turns a polyline of vertices, widths, thicknesses and bulges into something the host can show or
// use: graphics, separate entities, an offset copy, a surface value or end marks. Display and
// explode both try the carto line of the linetype first and take the plain segment-by-segment
// route when it draws nothing or throws. Offset and surface work on copies or pieces passed
// through vector base records, so the polyline itself stays as it was. Vertex points are held in
// the polyline's frame and go to world coordinates just before output. Registration must succeed
// first, since it installs the factories other modules create polylines through. The integer here
// is the display guard shared by all polylines.
int tavik_poly_garde = 0;

namespace {

const cad::ClassInfo* g_desc = nullptr;

cad::Object* fabrique() { return new tavik_poly(); }
CPolyArc3D* fabriquePoly() { return new tavik_poly(); }

// Render mode 3: a run of the entity renderer as the plug-in's polyline
// (frame coordinates under the renderer's frame; widths on request).
cad::Entity* polyDuPassage(const gpr_passage& r, const Mat3D* repere, bool largeurs)
{
    // A run of fewer than two points has no segment, so null is returned. Otherwise the caller
    // receives a new polyline.
    if (r.sources.size() < 2) return nullptr;
    auto* p = new tavik_poly();
    if (repere) p->setMatrice(repere, 0);
    for (const S_ptgpr* q : r.sources) {
        CPolyVertex* v = p->ajouteVertex();
        v->m_Pt.set(q->x, q->y, q->z);
        // A bulge is the tangent of a quarter of the arc angle: a half circle gives tan(pi/4) = 1,
        // a straight run gives 0. The last point starts no segment, so its bulge is 0.
        v->m_Bulge = q == r.sources.back() ? 0 : std::tan(q->arc / 4);
        if (largeurs) v->setLargeur(q->largeur);
        v->setEpaisseur(q->hauteur);
    }
    p->setColorIndex(r.sources[0]->couleur);
    return p;
}

// The running mark of the plug-in, cleared on every way out.
struct MarqueEnCours {
    MarqueEnCours() { isInArxFunction = 1; }
    ~MarqueEnCours() { isInArxFunction = 0; }
};

cad::Point3 hote(const CPoint3d& p) { return {p.x, p.y, p.z}; }

std::string nomTypeLigne(const cad::Entity* e)
{
    return etroit(e->linetype().c_str());
}

// Points of a CPoint3dArray as host points.
std::vector<cad::Point3> versHote(const CPoint3dArray& t)
{
    std::vector<cad::Point3> r;
    r.reserve(static_cast<size_t>(t.length()));
    for (int i = 0; i < t.length(); ++i) r.push_back(hote(t[i]));
    return r;
}

// One carto drawing of a polyline: mode 0 the display (ecran: the drawer's
// screen bit), 1 the explode regeneration (gpr_acad_V12), 2 the explode
// into the entity set through the caller's drawer.
struct AppelCarto {
    const tavik_poly* poly = nullptr;
    cad::DrawContext* ctx = nullptr;
    dialcarto* parametres = nullptr;
    int mode = 0;
    bool ecran = false;
    std::vector<cad::Entity*>* entites = nullptr;
    cartolgn* dessinateur = nullptr;
};

// The count the carto line drew (0 or less: nothing, the polyline is then
// drawn plainly).
int dessinCarto(const AppelCarto& a)
{
    const std::string lt = nomTypeLigne(a.poly), calque = etroit(a.poly->layer().c_str());
    if (a.mode == 2) {
        cartolgn* d = a.dessinateur;
        d->set_ligne(lt.c_str());
        d->set_calque(calque.c_str());
        // The entity list is handed over only when the renderer is the kind that fills one; with
        // another renderer the drawing runs but this list is not connected to it.
        if (auto* r = dynamic_cast<gpr_acad_entity*>(d->rendu)) r->entites = a.entites;
        return waudraw(d, a.poly);
    }
    std::unique_ptr<gpr_acad> r;
    if (a.mode == 1) {
        r = std::make_unique<gpr_acad_V12>();
        r->entite = 2;
    } else {
        r = std::make_unique<gpr_acad>();
    }
    r->repere = a.poly->repere();
    r->set_draw(a.ctx);
    // The drawer goes before its renderer, whose destructor draws what is left.
    cartolgn d(r.get());
    d.parametres = a.parametres;
    // Only the display mode forces the screen bit on or off. The explode regeneration leaves the
    // option as the drawer's constructor set it.
    if (a.mode == 0) {
        if (a.ecran) d.options |= cartolgn::OPT_ECRAN;
        else d.options &= ~cartolgn::OPT_ECRAN;
    }
    // Names longer than the drawer's fields are cut.
    d.set_ligne(lt.substr(0, 65).c_str());
    d.set_calque(calque.substr(0, 65).c_str());
    return waudraw(&d, a.poly);
}

// The carto drawing of the display paths; a fault prints its line (with
// the linetype name) and counts as nothing drawn.
int essaieCarto(const tavik_poly* poly, cad::DrawContext* wd, dialcarto* P, int mode, bool ecran, const char* message)
{
    try {
        AppelCarto a;
        a.poly = poly;
        a.ctx = wd;
        a.parametres = P;
        a.mode = mode;
        a.ecran = ecran;
        return dessinCarto(a);
    } catch (...) {
        dpri(message, nomTypeLigne(poly).c_str());
        return 0;
    }
}

}  // namespace

tavik_poly::tavik_poly() { m_kind = 1; }
tavik_poly::~tavik_poly() = default;

const cad::ClassInfo* tavik_poly::desc()
{
    // The lookup is repeated until it finds the class, then the cached descriptor is used until
    // rxUninit clears it.
    if (!g_desc) g_desc = cad::findClass("tavik_poly");
    return g_desc;
}

const cad::ClassInfo* tavik_poly::isA() const
{
    const cad::ClassInfo* c = desc();
    // Until the class is registered, the base curve's descriptor is answered, so callers never get
    // this class's null.
    return c ? c : cad::Curve::desc();
}

int tavik_poly::rxInit()
{
    if (const cad::ClassInfo* existante = cad::findClass("tavik_poly")) {
        // A second call succeeds without registering again. Comparing the descriptor alone would
        // not be enough, because desc() may have cached a class of the same name that someone else
        // registered; the create function shows whose it is.
        if (existante == g_desc && existante->create == &fabrique) return 1;
        dpri("Class mismatch");
        return 0;
    }
    g_desc = cad::registerClass("tavik_poly", "AcDbCurve", "TAVIKPOLY",
                                "Tavik\nPolyligne 3D avec arcs, formes, largeurs et epaisseurs\nTavik", 3071,
                                &fabrique, 31, 125);
    if (!g_desc) {
        dpri("Class mismatch");
        return 0;
    }
    // The factories are installed only after registration has succeeded, so no other module can
    // create polylines through them when the name is refused.
    gpr_fabrique_poly = &polyDuPassage;
    poly_fabrique = &fabriquePoly;
    return 1;
}

void tavik_poly::rxUninit()
{
    if (g_desc && cad::findClass("tavik_poly") == g_desc) cad::unregisterClass("tavik_poly");
    g_desc = nullptr;
    // Each hook is cleared only if it still points to this module's function, so a factory
    // installed later by someone else survives the unload.
    if (gpr_fabrique_poly == &polyDuPassage) gpr_fabrique_poly = nullptr;
    if (poly_fabrique == &fabriquePoly) poly_fabrique = nullptr;
}

CPolyArc3D* tavik_poly::nouveau() const { return new tavik_poly(); }

// --- Display ----------------------------------------------------------------------------

bool tavik_poly::worldDraw(cad::DrawContext* wd) const
{
    assertReadEnabled();
    MarqueEnCours marque;
    // The screen parameters are loaded on the first draw that finds none. They may still be null
    // afterwards, which is why the proxy case below tests the pointer again.
    if (!dialcarto_ecran) carto_charge();
    if (!head() || !wd) return true;
    switch (wd->regenType()) {
    case cad::RegenType::StandardDisplay: dessinAffichage(wd, dialcarto_ecran); break;
    case cad::RegenType::HideOrShadeCommand:
    case cad::RegenType::RenderCommand:
        // Shaded and rendered views use the stereo parameters, or the screen ones when no stereo
        // set exists.
        dessinAffichage(wd, dialcarto_stereo ? dialcarto_stereo : dialcarto_ecran);
        break;
    case cad::RegenType::ForExplode: dessinExplosion(wd); break;
    case cad::RegenType::SaveWorldDrawForProxy:
        if (dialcarto_ecran && dialcarto_ecran->proxy != 0) dessinAffichage(wd, dialcarto_ecran);
        break;
    default: break;
    }
    return true;
}

// Tries the carto line, then a host polyline if the vertices are level, then a 3D polyline through
// points. The display guard plays no part on this path.
void tavik_poly::dessinExplosion(cad::DrawContext* wd) const
{
    if (nbVertex() < 2) return;
    if (linetypeId() && essaieCarto(this, wd, dialcarto_ecran, 1, false, "\nProbleme CTavikPoly::worldDraw For V12 /Pcarto Linetype=%s ") > 0)
        return;
    // Flatness is judged in the polyline's own frame against the first vertex, not between
    // neighbours. With a first z of 10, a vertex at 10.0005 still counts as flat and one at 10.002
    // does not, so a slow climb is caught as soon as it passes 0.001 in total.
    const double z0 = head()->m_Pt.z;
    bool plat = true;
    for (const CPolyVertex* v = head(); v; v = v->next())
        if (std::fabs(v->m_Pt.z - z0) > 0.001) {
            plat = false;
            break;
        }
    if (plat) {
        cad::LwPolyline* pl = const_cast<tavik_poly*>(this)->versPolyline(0);
        if (pl) {
            // The converted polyline is only a drawing aid: it draws itself into the context and
            // is deleted here.
            pl->worldDraw(wd);
            delete pl;
        }
        return;
    }
    CPoint3dArray t;
    listePoints(t, 0.2);
    pointsSpatial(t);
    const std::vector<cad::Point3> p = versHote(t);
    CPoint3d n;
    normale(n);
    const cad::Vector3 N{n.x, n.y, n.z};
    wd->geometry().polyline(static_cast<int>(p.size()), p.data(), repere() ? &N : nullptr, -1);
}

void tavik_poly::dessinAffichage(cad::DrawContext* wd, dialcarto* P) const
{
    // The guard is global, so a polyline reached while another is being displayed returns at once.
    // Any new exit added below this point must set it back to 0, or no polyline would be displayed
    // again.
    if (nbVertex() < 2 || tavik_poly_garde != 0) return;
    tavik_poly_garde = 1;
    double W = 0;
    // Flag 256 asks for a band four pixels wide and skips the carto line altogether. The non-zero
    // W also changes what dessinSimple draws.
    if (flags() & 256) {
        W = 4 * taille_pixel();
    } else if (linetypeId()) {
        // The global screen parameters are put back after the carto attempt, whatever the drawing
        // left in them, so the next polyline starts from the same set.
        dialcarto* const avant = dialcarto_ecran;
        const cad::RegenType r = wd->regenType();
        const bool ecran =
            (r == cad::RegenType::StandardDisplay || r == cad::RegenType::RenderCommand) && (vfVar.EtatVue & 4) == 0;
        const int R = essaieCarto(this, wd, P, 0, ecran, "\nProbleme CTavikPoly::worldDraw /Pcarto Linetype=%s ");
        dialcarto_ecran = avant;
        if (R > 0) {
            tavik_poly_garde = 0;
            return;
        }
    }
    try {
        dessinSimple(wd, W);
    } catch (...) {
        dpri("\nProbleme CTavikPoly::worldDraw sans carto Linetype=%s ", nomTypeLigne(this).c_str());
    }
    tavik_poly_garde = 0;
}

void tavik_poly::dessinSimple(cad::DrawContext* wd, double W) const
{
    cad::ObjectId lt, calque;
    // With a forced band width, the layer and linetype identifiers stay default-constructed; the
    // polyline's own are used only when W is 0.
    if (W == 0) {
        lt = linetypeId();
        calque = layerId();
    }
    CPoint3d nv;
    normale(nv);
    const cad::Vector3 N{nv.x, nv.y, nv.z};
    const cad::Vector3* pn = repere() ? &N : nullptr;
    cad::SubEntityTraits& tr = wd->subEntityTraits();
    const auto traits = [&] {
        tr.setLayer(calque);
        tr.setColor(colorIndex());
        tr.setLineType(lt);
        tr.setLineTypeScale(linetypeScale());
        tr.setLineWeight(lineWeight());
    };
    // A line of the segment, or its wall raised from t1 to t2.
    const auto trace = [&](CPoint3dArray& t, double t1, double t2) {
        const int k = t.length();
        // Besides skipping an empty segment, this keeps the division by k - 1 below from being a
        // division by zero.
        if (k < 2) return;
        if (t1 == 0 && t2 == 0) {
            pointsSpatial(t);
            const std::vector<cad::Point3> p = versHote(t);
            traits();
            wd->geometry().polyline(k, p.data(), pn, -1);
            return;
        }
        // The wall is a mesh of two rows of k points: the base line, then the same points raised.
        // Heights run evenly by point index: with t1 = 1, t2 = 3 and three points they are 1, 2
        // and 3. The raising is done in the frame, before the change to world coordinates, so the
        // wall follows the frame's own z axis.
        CPoint3dArray m = t;
        for (int i = 0; i < k; ++i) {
            CPoint3d q = t[i];
            q.z += t1 + i * (t2 - t1) / (k - 1);
            m.append(q);
        }
        pointsSpatial(m);
        const std::vector<cad::Point3> p = versHote(m);
        traits();
        wd->geometry().mesh(2, k, p.data());
    };

    const bool ferme = isClosed();
    double gPrec = 0, bulgePrec = 0;
    int numero = 0;
    for (CPolyVertex* v = head(); v;) {
        CPolyVertex* n = suivant(v);
        if (!n) break;
        ++numero;
        double w1 = 0, w2 = 0, t1 = 0, t2 = 0;
        if (W == 0) {
            // Trait 32 on the starting vertex suppresses widths and thicknesses for this segment,
            // the default width included. Otherwise the default replaces each zero end separately:
            // widths 0 and 3 with a default of 2 become 2 and 3.
            if (!(v->traits() & 32)) {
                w1 = v->largeur();
                w2 = n->largeur();
                t1 = v->epaisseur();
                t2 = n->epaisseur();
                if (largeurDefaut() != 0) {
                    if (w1 == 0) w1 = largeurDefaut();
                    if (w2 == 0) w2 = largeurDefaut();
                }
            }
        } else if (v != tail() && n != tail()) {
            w1 = w2 = W;
        }
        // Markers count segments from 1, in vertex order, and must stay in step with the vertex
        // index plus one that selection and snapping rely on.
        tr.setSelectionMarker(numero);
        CPoint3dArray t;
        if (v->m_Bulge == 0) {
            t.append(v->m_Pt);
            t.append(n->m_Pt);
        } else {
            CArc3d arc(v, n->m_Pt);
            arc.segments(t, 0);
        }
        trace(t, t1, t2);

        double g = v->m_Pt.gisTo(n->m_Pt) - _100rd;
        const bool bande = w1 != 0 || w2 != 0;
        if (bande) {
            double p = gPrec, bp = bulgePrec;
            if (v == head()) {
                // At the head there is no earlier segment in the loop. A closed polyline takes the
                // closing segment's perpendicular: the bearing from head to tail is the reverse of
                // travel, so a quarter turn is added instead of subtracted. An open one uses its
                // own perpendicular, which leaves the start square.
                p = ferme ? head()->m_Pt.gisTo(tail()->m_Pt) + _100rd : g;
                bp = 0;
            }
            CPoint3dArray b;
            if (v->m_Bulge == 0) {
                // The two perpendiculars are averaged next, so they must be expressed on the same
                // turn: 350 and 10 degrees averaged as they stand would give 180, pointing the
                // wrong way.
                g = gissuiv(g, p);
                double a1 = g, a2 = g, W1 = w1, W2 = w2;
                const double m = (g + p) / 2;
                // Mitre between two straight segments: the corner lies on the mean direction and
                // its distance is lengthened so the band keeps its width. For a 60 degree turn and
                // width 2, it is 2 / cos(30°), about 2.31. When the cosine is 0.1 or less, a sharp
                // fold, the plain perpendicular is kept so the corner does not shoot far out. Next
                // to an arc there is no mitre either.
                if (bp == 0 && std::cos(m - g) > 0.1) {
                    a1 = m;
                    W1 = w1 / std::cos(m - g);
                }
                // The far end gets the same mitre against the following segment, so both bands
                // meet at one corner when their widths there agree. An open polyline's last
                // segment has none and ends square.
                if (const CPolyVertex* nn = suivant(n)) {
                    const double g2 = gissuiv(n->m_Pt.gisTo(nn->m_Pt) - _100rd, g);
                    const double m2 = (g2 + g) / 2;
                    if (n->m_Bulge == 0 && std::cos(m2 - g) > 0.1) {
                        a2 = m2;
                        W2 = w2 / std::cos(m2 - g);
                    }
                }
                b.append(v->m_Pt.polar(a1, W1));
                b.append(n->m_Pt.polar(a2, W2));
            } else {
                CArc3d arc(v, n->m_Pt);
                arc.segments(b, w1, w2, 0.0);
            }
            trace(b, t1, t2);
        }
        bulgePrec = v->m_Bulge;
        if (bande) gPrec = g;
        // Ends the loop after the segment leaving the tail, which would otherwise lead round to
        // the head again. An open polyline stops earlier, when there is no next vertex.
        if (v == tail()) break;
        v = n;
    }
}

// --- Explode -----------------------------------------------------------------------------

cad::ErrorStatus tavik_poly::explode(std::vector<cad::Entity*>& entites) const
{
    // The entities the carto line makes, in no database, in the polyline's frame.
    gpr_acad_entity rendu(nullptr);
    // The renderer needs the frame before the drawer runs. Both objects are local, so they last
    // only for this explode, while the entities made go to the caller's list.
    rendu.repere = repere();
    cartolgn dessinateur(&rendu);
    return explode(entites, &dessinateur);
}

cad::ErrorStatus tavik_poly::explode(std::vector<cad::Entity*>& entites, cartolgn* dessinateur) const
{
    MarqueEnCours marque;
    // The carto explode needs a drawer with parameters, a positive representation and a linetype.
    // If it makes nothing or throws, the lines and arcs below are made instead. The status is eOk
    // either way, so a caller must look at the list to know whether anything was produced.
    if (dessinateur && dessinateur->parametres && dessinateur->parametres->representation > 0 && linetypeId()) {
        const std::string nom = nomTypeLigne(this);
        try {
            AppelCarto a;
            a.poly = this;
            a.mode = 2;
            a.entites = &entites;
            a.dessinateur = dessinateur;
            if (dessinCarto(a) > 0) return cad::eOk;
        } catch (...) {
            dpri("\nProbleme CTavikPoly::explode mode carto Linetype=%s ", nom.c_str());
        }
    }
    try {
        explodeSimple(entites);
    } catch (...) {
        dpri("\nProbleme avec CTavikPoly::explode()");
    }
    return cad::eOk;
}

int tavik_poly::explodeSimple(std::vector<cad::Entity*>& entites) const
{
    int faits = 0;
    CPoint3d nv;
    normale(nv);
    const cad::Vector3 N = repere() ? cad::Vector3{nv.x, nv.y, nv.z} : cad::Vector3{0, 0, 1};
    for (const CPolyVertex* v = head(); v;) {
        const CPolyVertex* n = suivant(v);
        if (!n) break;
        cad::Entity* e = nullptr;
        if (v->m_Bulge == 0) {
            CPoint3d p[2] = {v->m_Pt, n->m_Pt};
            mat_applique_tableau(repere(), p, 2);
            e = new cad::Line(hote(p[0]), hote(p[1]));
        } else {
            CArc3d arc(v, n->m_Pt);
            CPoint3d c = arc.m_Centre;
            // The host arc is flat, so it takes the height of its starting vertex; a different z
            // at the other end is not carried over. ApplyToPtInv then takes the centre from the
            // frame to the world.
            c.z = v->m_Pt.z;
            if (repere()) {
                CPoint3d w;
                repere()->ApplyToPtInv(w, &c);
                c = w;
            }
            // Host arcs run counterclockwise from start to end angle, while the bearings here act
            // as headings along the travel. Going counterclockwise, the heading is a quarter turn
            // ahead of the radius, so it is subtracted: a heading of 90 degrees gives angle 0. For
            // a negative bulge the travel is clockwise, so the quarter turn is added and the two
            // ends are swapped.
            if (v->m_Bulge > 0)
                e = new cad::Arc(hote(c), N, arc.m_Rayon, arc.m_GisDebut - _100rd, arc.m_GisFin - _100rd);
            else
                e = new cad::Arc(hote(c), N, arc.m_Rayon, arc.m_GisFin + _100rd, arc.m_GisDebut + _100rd);
        }
        e->setPropertiesFrom(this);
        entites.push_back(e);
        ++faits;
        if (v == tail()) break;
        v = n;
    }
    return faits;
}

// --- Offset ------------------------------------------------------------------------------

namespace {

// The copy offset in place through the record offset of the vector base,
// toward the side of a world point (x 0: no point): its vertices go into
// a POLYLINE record (the vertex payload is the records' own block) and
// the offset's vertices come back. False when no offset was built (the
// copy unchanged).
bool decaleCopie(CPolyArc3D* copie, const CPoint3d& cote, double distance)
{
    _UENT* source = e_alloc(1, nullptr);
    if (!source) return false;
    char nom[] = "POLYLINE";
    e_write(source, 0, nom);
    if (copie->isClosed()) source->e.c70[0] = 1;
    for (const CPolyVertex* v = copie->head(); v; v = v->next()) {
        _UENT* x = e_ajoute(2, source);
        char vertex[] = "VERTEX";
        e_write(x, 0, vertex);
        // Copies kDonnees bytes starting at m_Pt straight into the record, and the loop below
        // copies them back the same way. The vertex fields from m_Pt onwards must therefore keep
        // the same order and size as the record's block.
        std::memcpy(x->v.pt, &v->m_Pt, CPolyVertex::kDonnees);
    }
    CPoint3d p = cote;
    // The side point is given in world coordinates and the vertices are in the frame, so it is
    // converted first. An x of 0 means no point and must stay untouched, since a transform could
    // turn it into a real one.
    if (copie->repere() && p.x != 0) copie->repere()->ApplyToPt(p, &cote);
    const double point[3] = {p.x, p.y, p.z};
    _UENT* resultat = nullptr;
    const int n = poly_decale(&resultat, source, point, distance, 0.0, 2, 10);
    e_libere(&source);
    if (n < 2 || !resultat || !ent_poly_premier_vertex(resultat)) {
        e_libere(&resultat);
        return false;
    }
    const uint16_t drapeaux = copie->flags();
    copie->videVertex();
    for (_UENT* x = ent_poly_premier_vertex(resultat); x && x->type == T_VERTEX; x = x->suivant) {
        CPolyVertex v;
        std::memcpy(static_cast<void*>(&v.m_Pt), x->v.pt, CPolyVertex::kDonnees);
        copie->ajouteVertex(&v);
    }
    // The closed bit comes from the offset result and every other flag from the original: flags
    // 257 with an open result give 256.
    copie->setFlags(static_cast<uint16_t>((drapeaux & ~1) | (resultat->e.c70[0] & 1)));
    e_libere(&resultat);
    return true;
}

}  // namespace

// The side is not an argument: it is read from the global poly_point_proche, which must be set
// before the call. The copy joins the list only once its offset is built, and then belongs to the
// caller; on failure it is deleted here.
cad::ErrorStatus tavik_poly::getOffsetCurves(double distance, std::vector<cad::Entity*>& courbes) const
{
    MarqueEnCours marque;
    tavik_poly* copie = nullptr;
    try {
        copie = new tavik_poly();
        copie->copyFrom(this);
        if (!decaleCopie(copie, poly_point_proche, distance)) {
            delete copie;
            return cad::eInvalidInput;
        }
        courbes.push_back(copie);
        return cad::eOk;
    } catch (...) {
        dpri("\nProbleme avec CTavikPoly::getOffsetCurves()");
        delete copie;
        return cad::eInvalidInput;
    }
}

// --- 3D surface --------------------------------------------------------------------------

namespace {

// The vector base's general variables the computation changes, restored on
// every way out.
struct GardeVariables {
    // Members are initialised in declaration order before the constructor body runs, so the old
    // values are saved before being overwritten. The reference must stay first, because the saved
    // fields read through it.
    VariablesGenerales& vg = variables_generales;
    int8_t aff = vg.AFF, aid = vg.AID, itg = vg.ITG;
    uint16_t tc3 = vg.TC3, tc4 = vg.TC4;
    GardeVariables()
    {
        vg.AFF = 0;
        vg.AID = 0;
        vg.ITG = 1;
        vg.TC3 = 65535;
        vg.TC4 = 65535;
    }
    ~GardeVariables()
    {
        vg.AFF = aff;
        vg.AID = aid;
        vg.ITG = itg;
        vg.TC3 = tc3;
        vg.TC4 = tc4;
    }
    GardeVariables(const GardeVariables&) = delete;
    GardeVariables& operator=(const GardeVariables&) = delete;
};

}  // namespace

// Cuts the polyline into pieces, integrates their closed outlines into a temporary layer, has it
// triangulated and sums the triangles lying inside. A fault is printed and then thrown on, so a
// caller cannot mistake it for a surface of 0.
double tavik_poly::surface3D(double f)
{
    MarqueEnCours marque;
    try {
        std::vector<CPolyArc3D*> pieces;
        eclate(pieces, 1);
        if (pieces.empty()) throw std::runtime_error("surface3D: aucune piece");
        GardeVariables garde;
        // The work layer in a project of its own whose origin is the first
        // vertex.
        ProjetTemporaire projet("$chatch");
        if (projet.p && head()) {
            // Layer points are 32-bit integers, so an origin at the polyline itself keeps the
            // stored coordinates small.
            const CPoint3d o = vertexSpatial(head());
            const double origine[3] = {o.x, o.y, o.z};
            prj_origine_fixe(projet.p, origine);
        }
        Couche* travail = projet.p ? vc_init("$chatch", "*", "", "", 1, projet.p) : nullptr;
        int vecteurs = 0;
        for (CPolyArc3D* p : pieces) {
            // Takes ownership of the piece at once, so it is freed even when the next line skips
            // it.
            std::unique_ptr<CPolyArc3D> piece(p);
            if (!travail || p->nbVertex() < 2) continue;
            // Arcs must be divided before the bulges are cleared; the other way round, each arc
            // would collapse to a single chord.
            p->divise_arcs(0.05);
            for (CPolyVertex* v = p->head(); v; v = v->next()) v->m_Bulge = 0;
            p->setClosed(true);
            e_contexte_poly lien{};
            e_acad_lie(&lien, p, 3, nullptr);
            if (lien.record) vecteurs += std::abs(vc_integre_entite(lien.record, travail));
            e_poly_garde(&lien, 1);
            e_poly_ferme(&lien);
        }
        double somme = 0;
        // Fewer than three edges cannot enclose a surface, so the result is then 0.
        if (vecteurs > 2) {
            auto* faces = static_cast<Couche*>(
                maille_calcule(travail, "FORME", 1000000.0, 0, 0, 1, 10, 0.0, 0, 10000, 200));
            for (Vecteur* v = faces ? vc_premier(faces) : nullptr; v; v = vect_suivant(faces, v)) {
                if (vc_type_base(v->type) != VC_FACE3) continue;
                int32_t ip[3][3];
                std::memcpy(ip, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof ip);
                // Each coordinate is divided before adding, because the sum could overflow 32
                // bits: three values of 1,500,000,000 add up to 4,500,000,000, above the limit of
                // 2,147,483,647. The price is a rounding of up to two units.
                const int32_t centre[3] = {ip[0][0] / 3 + ip[1][0] / 3 + ip[2][0] / 3,
                                           ip[0][1] / 3 + ip[1][1] / 3 + ip[2][1] / 3, 0};
                // The mesh may cover hollows of the outline, so a triangle counts only if its
                // centre falls inside.
                if (vc_pinclus(travail, centre) <= 0) continue;
                double t[3][3];
                for (int k = 0; k < 3; ++k) prj_base_vers_pt(t[k], ip[k], projet.p);
                // The factor scales x and y but leaves heights alone, so it must be applied to the
                // edges and not to the finished sum.
                const double u[3] = {(t[1][0] - t[0][0]) * f, (t[1][1] - t[0][1]) * f, t[1][2] - t[0][2]};
                const double w[3] = {(t[2][0] - t[0][0]) * f, (t[2][1] - t[0][1]) * f, t[2][2] - t[0][2]};
                double n[3];
                produit_vectoriel_double(nullptr, u, w, &n[0], &n[1], &n[2], 0);
                // The length of the cross product is twice the triangle's area, hence the halving
                // at the end. Edges (3,0,0) and (0,4,0) with f = 1 give 12, so a surface of 6.
                somme += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            }
        }
        return somme / 2;
    } catch (...) {
        dpri("\nprobleme Calcul de surface 3D");
        throw;
    }
}

// --- End marks ---------------------------------------------------------------------------

int tavik_poly::marqueExtremites(double taille, int mode)
{
    if (!head()) return 1;
    sd_ini(0, 0);
    const bool ferme = isClosed();
    const CPolyVertex* second = head()->next();
    // The direction is taken from frame coordinates while the mark is placed in world coordinates.
    // With a single vertex there is no direction and 0 is used.
    const double a0 = second ? head()->m_Pt.gisTo(second->m_Pt) : 0;
    const CPoint3d debut = vertexSpatial(head());
    // The last argument tells the marks apart: 3 for the shared end of a closed polyline, 2 for an
    // open start and 1 for an open finish.
    sd_croix(debut.x, debut.y, debut.z, a0 + _50rd, taille, mode, ferme ? 3 : 2);
    if (!ferme) {
        // The finish looks back along its last segment, so both marks are turned relative to the
        // line running into the polyline.
        const CPolyVertex* avant = tail()->back();
        const double a1 = avant ? tail()->m_Pt.gisTo(avant->m_Pt) : 0;
        const CPoint3d fin = vertexSpatial(tail());
        sd_croix(fin.x, fin.y, fin.z, a1 + _50rd, taille, mode, 1);
    }
    return 1;
}
