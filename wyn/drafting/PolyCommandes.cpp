/*
 * Commands on the plug-in's polylines: offsetting contours, filleting two arcs, taking heights
 * from nearby points, exporting picked points and handing polylines over as feature lines. Most
 * follow one pattern: select, ask for values whose answers stay as the next defaults, then treat
 * the entities one at a time. Some work on records read from the drawing, others on the open
 * polyline objects, where coordinates may pass through the polyline's own frame. An object newly
 * added to the drawing is closed on success and deleted on failure.
 */
#include "wyn/drafting/PolyCommandes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Contours.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Projets.h"
#include "fundal/system/DOS.h"

// The prompts write straight into these variables, so an answer is kept even when a later question
// is cancelled.
double sdecalearc_distance = 50.0;
int sdecalearc_elimine = 1;
double sracarc_rayon = 10.0;
double szpolyprox_distance = 2.0;

namespace {

// An answer or Enter (the default kept).
bool repondu(int r) { return r == cad::RTNORM || r == cad::RTNONE; }

// Frees its set on leaving the scope if prise is set; SPTOFL fills one by hand with ssAdd and sets
// prise itself.
struct Selection {
    cad::AdsName ss = {0, 0};
    bool prise = false;
    ~Selection()
    {
        if (prise) cad::ssFree(ss);
    }
};

// The user's selection with a filter of DXF names; its ids in selection
// order (empty when none).
std::vector<cad::ObjectId> selection_types(const char16_t* types)
{
    // The filter is a single node on the stack whose string points into t. Both must live until
    // ssGet returns, and neither is to be released with relRb.
    cad::ResBuf filtre{};
    filtre.restype = 0;
    std::u16string t = types;
    filtre.resval.rstring = t.data();
    Selection s;
    s.prise = cad::ssGet(u"", nullptr, nullptr, nullptr, &filtre, s.ss) == cad::RTNORM;
    std::vector<cad::ObjectId> ids;
    if (s.prise) cad::ssIds(s.ss, ids);
    return ids;
}

// --- SDECALEARC.

std::vector<_UENT*> sommets(_UENT* r)
{
    // The first record that is not a vertex ends the walk. The pointers belong to r and become
    // stale once a vertex is released.
    std::vector<_UENT*> v;
    for (_UENT* x = ent_poly_premier_vertex(r); x && x->type == T_VERTEX; x = x->suivant) v.push_back(x);
    return v;
}

// Returns the bearing from a to b and puts their distance in d.
double gis(const double* a, const double* b, double* d)
{
    return CPoint3d(a[0], a[1], a[2]).gisTo(CPoint3d(b[0], b[1], b[2]), d);
}

// A repeated last vertex closes the record; left-turning vertices beside a
// side under 5.0 go when asked, the record examined again after each.
void prepare(_UENT* r, bool elimine)
{
    for (bool encore = true; encore;) {
        encore = false;
        // Gathered again on each round: after a removal the old list holds a released pointer and
        // the neighbours have changed.
        std::vector<_UENT*> v = sommets(r);
        if (v.size() >= 2 && std::hypot(v.back()->v.pt[0] - v.front()->v.pt[0],
                                        v.back()->v.pt[1] - v.front()->v.pt[1]) < 0.001) {
            // Bit 1 of group 70 marks a closed polyline. The two ends are compared in plan, within
            // 0.001, whatever their heights, and the repeated vertex then goes because the flag
            // replaces it.
            r->e.c70[0] |= 1;
            _UENT* dernier = v.back();
            e_libere(&dernier);
            v.pop_back();
        }
        if (!elimine) return;
        const bool ferme = (r->e.c70[0] & 1) != 0;
        const size_t n = v.size();
        // At least two vertices remain, as nothing is removed once n is down to 2.
        for (size_t i = 0; i < n && n > 2; ++i) {
            // In a closed contour the first and last vertices are neighbours. In an open one an
            // end has a single neighbour, hence no turn, and is kept.
            _UENT* avant = i > 0 ? v[i - 1] : ferme ? v[n - 1] : nullptr;
            _UENT* apres = i + 1 < n ? v[i + 1] : ferme ? v[0] : nullptr;
            if (!avant || !apres) continue;
            double d1 = 0, d2 = 0;
            const double b1 = gis(avant->v.pt, v[i]->v.pt, &d1), b2 = gis(v[i]->v.pt, apres->v.pt, &d2);
            // gissuiv brings the second bearing into line with the first, so the difference is the
            // turn itself, without a jump where bearings wrap round.
            const double virage = gissuiv(b2, b1) - b1;
            // One short side is enough: a left turn between sides of 3 and 20 is removed, one
            // between 6 and 20 stays.
            if (virage > 0 && (d1 < 5.0 || d2 < 5.0)) {
                _UENT* x = v[i];
                e_libere(&x);
                encore = true;
                break;
            }
        }
    }
}

// --- SRACARC.

struct Element {
    // A picked segment with the circle that carries it, so that arcs and straight lines go through
    // the same calculation in candidats.
    CArc3d arc;
    CPoint3d centre;
    double rayon = 0;
};

// The segment from v as an arc; a straight one as a circle of radius
// R x 100000 tangent at the point nearest to the pick, on its left.
bool element(const CPolyArc3D* p, const CPolyVertex* v, const CPoint3d& pick, double R, Element& e)
{
    const CPolyVertex* n = v ? p->suivant(v) : nullptr;
    if (!n) return false;
    e.arc.set(p->vertexSpatial(v), p->vertexSpatial(n), v->m_Bulge);
    if (e.arc.m_Rayon > 0) {
        e.centre = e.arc.m_Centre;
        e.rayon = e.arc.m_Rayon;
        return true;
    }
    CPoint3d pied;
    e.arc.ptprox(pick, pied, nullptr, nullptr, 2);
    // With R = 10 the radius is 1,000,000: over a chord of 100 the circle leaves the line by about
    // 0.00125. The centre lies square to the line at pied, so the circle touches the line exactly
    // there, near the pick.
    e.rayon = R * 100000;
    e.centre = pied.polar(e.arc.m_GisCorde + _100rd, e.rayon);
    return true;
}

// The best fillet so far: tangent points t1 and t2, centre f. The starting score is large enough
// for the first valid candidate to replace it.
struct Raccord {
    double score = 1e20;
    CPoint3d t1, t2, f;
    bool trouve = false;
};

// A circle of radius R tangent to another has its centre at the sum or the difference of the
// radii: 40 or 20 for radii 30 and 10. Two choices for each element and two intersections give up
// to eight centres, and the one whose tangent points lie nearest the picks is kept. meilleur is
// carried from call to call.
void candidats(Element& a, Element& b, const CPoint3d& pick1, const CPoint3d& pick2, double R, Raccord& meilleur)
{
    double d = 0;
    const double g = a.centre.gisTo(b.centre, &d);
    for (int s1 : {-1, 1})
        for (int s2 : {-1, 1}) {
            const double p1 = std::fabs(s1 * a.rayon + R), p2 = std::fabs(s2 * b.rayon + R);
            // Rejects a zero distance, which would divide by zero below, common centres, and
            // circles too far apart to meet.
            if (p1 < _ecpt || p2 < _ecpt || d <= 0 || d > p1 + p2) continue;
            // The law of cosines gives the angle at a's centre between the line to b's centre and
            // the line to F. For d = 50, p1 = 40 and p2 = 30, c is 3200 / 4000 = 0.8. Outside -1
            // to 1, one circle lies within the other.
            const double c = (d * d + p1 * p1 - p2 * p2) / (2 * p1 * d);
            if (c < -1 || c > 1) continue;
            const double A = std::acos(c);
            for (double sens : {1.0, -1.0}) {
                const CPoint3d F = a.centre.polar(g + sens * A, p1);
                CPoint3d t1, t2;
                if (!a.arc.ptprox(F, t1) || !b.arc.ptprox(F, t2)) continue;
                // At a true tangent point, t, F and the element's centre are in line. The sine is
                // near 0 whether F and the centre lie on the same side or on opposite sides, so
                // one test serves inner and outer contact. The limit 0.01 is about 0.57 degrees; a
                // point such as the end of an arc usually fails it.
                auto tangent = [&](const CPoint3d& t, const Element& e) {
                    return std::fabs(std::sin(F.gisTo(t) - e.centre.gisTo(t))) < 0.01;
                };
                if (!tangent(t1, a) || !tangent(t2, b)) continue;
                const double score = t1.dist2dTo(pick1) + t2.dist2dTo(pick2);
                if (score >= meilleur.score) continue;
                meilleur.score = score;
                meilleur.t1 = t1;
                meilleur.t2 = t2;
                meilleur.f = F;
                meilleur.trouve = true;
            }
        }
}

// The vertex that starts the picked segment, a soft one replaced by its
// previous vertex.
CPolyVertex* debut_segment(CPolyArc3D* p, const CPoint3d& pick)
{
    // The pick is brought into the polyline's own frame, when it has one, before the vertex is
    // looked up.
    CPoint3d q = pick;
    if (p->repere()) p->repere()->ApplyToPt(q, &pick);
    CPolyVertex* v = p->ptAtpoint(nullptr, q, 0.0001, 0, nullptr, nullptr, nullptr, nullptr);
    if (v && (v->flags & 1) && !(v->flags & 2) && p->precedent(v)) v = p->precedent(v);
    return v;
}

// Bit 1 without bit 2. Null gives false, so the result of suivant can be passed directly at the
// end of a polyline.
bool mou(const CPolyVertex* v) { return v && (v->flags & 1) && !(v->flags & 2); }

// --- SGETCOORD.

std::string nom_utilisateur()
{
    // The name becomes part of a folder name, so a value with a separator or a colon is passed
    // over and the next variable tried; "user" is the last resort.
    for (const char* n : {"USERNAME", "USER", "LOGNAME"})
        if (auto v = sys::getEnv(n); v && !v->empty() && v->find_first_of("\\/:") == std::string::npos) return *v;
    return "user";
}

}  // namespace

// Creates the work folder if needed and returns the file's path in it. An empty result means that
// the folder could not be had, and SGETCOORD then reports the failure.
std::string sgetcoord_fichier()
{
    std::string temp = "C:\\TEMP";
    if (auto t = sys::getEnv("TEMP"); t && !t->empty()) temp = *t;
    sys::createDirectories(temp);
    const std::string dossier = temp + "\\Wyn-" + nom_utilisateur();
    const std::string hote = sys::hostPath(dossier);
    if (hote.empty()) return {};
    // An existing folder is accepted at this point; the checks that follow decide whether it will
    // do.
    if (::mkdir(hote.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // The user's own folder only: not a link, not another's, nobody else's rights.
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder does not pass as a folder.
    if (::lstat(hote.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(hote.c_str(), 0700) != 0) return {};
    return dossier + "\\EXPORT_PTS.TXT";
}

void SDECALEARC()
{
    _print("\nSelectionnez les Contours à décaler:");
    const std::vector<cad::ObjectId> ids = selection_types(u"QUORZPOLY,TAVIKPOLY");
    if (ids.empty()) return;
    if (!repondu(get_real_defaut(u"\nDistance de décalage ", sdecalearc_distance))) return;
    if (!repondu(get_int_defaut(u"\nEliminer les Sommet rentrants (0=Non;1=Oui)", sdecalearc_elimine))) return;
    _UENT* r = nullptr;
    for (const cad::ObjectId& id : ids) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) != cad::eOk) continue;
        // The chain r is handed back for reuse from one contour to the next and released once
        // after the loop. A failed reading skips the contour and leaves r as it was.
        _UENT* lu = AutoCAD_lit_e_s(r, nom, 1);
        if (!lu) continue;
        r = lu;
        prepare(r, sdecalearc_elimine != 0);
        e_poly_seqend(r);
        _UENT* resultat = nullptr;
        // The answer is passed with its sign reversed. The offset contour is a new entity and the
        // selected one is not rewritten: the changes made by prepare stay in the record.
        if (poly_decale(&resultat, r, nullptr, -sdecalearc_distance, 0.0, 258, 10) > 0 && resultat) e_make(resultat);
        e_libere(&resultat);
    }
    e_libere(&r);
}

// Repeats for one pair of segments after another until a prompt or a pick is cancelled. A pair
// without a valid fillet draws nothing and the loop goes on.
void SRACARC()
{
    for (;;) {
        if (!repondu(get_real_defaut(u"Rayon du cercle de raccordement des Arcs", sracarc_rayon))) return;
        const double R = sracarc_rayon;
        _print("\n Entité de raccord No 1 :");
        cad::ObjectId ids[2];
        CPoint3d picks[2];
        for (int k = 0; k < 2; ++k)
            if (spoly_selection(&ids[k], "TAVIKPOLY,QUORZPOLY", 0, nullptr, &picks[k], nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr) != cad::RTNORM)
                return;
        cad::ObjectPtr<cad::Entity> e1(ids[0], cad::OpenMode::Read);
        std::unique_ptr<cad::ObjectPtr<cad::Entity>> e2;
        // When both picks fall on the same polyline it is opened once, and p2 takes the pointer of
        // p1.
        if (ids[1] != ids[0]) e2 = std::make_unique<cad::ObjectPtr<cad::Entity>>(ids[1], cad::OpenMode::Read);
        CPolyArc3D* p1 = e1 ? cast(e1.get()) : nullptr;
        CPolyArc3D* p2 = e2 ? (e2->get() ? cast(e2->get()) : nullptr) : p1;
        if (!p1 || !p2 || !poly_type(p1) || !poly_type(p2)) return;
        CPolyVertex* v1 = debut_segment(p1, picks[0]);
        CPolyVertex* v2 = debut_segment(p2, picks[1]);
        Raccord meilleur;
        // A segment may be followed by soft vertices that continue it. The loop moves v1 along its
        // soft vertices first, then v2, and meilleur keeps the best fillet of the pairs tried. A
        // step needs a vertex after the soft one, or element would have no segment to read.
        while (v1 && v2) {
            Element a, b;
            if (!element(p1, v1, picks[0], R, a) || !element(p2, v2, picks[1], R, b)) break;
            candidats(a, b, picks[0], picks[1], R, meilleur);
            if (mou(p1->suivant(v1)) && p1->suivant(p1->suivant(v1))) v1 = p1->suivant(v1);
            else if (mou(p2->suivant(v2)) && p2->suivant(p2->suivant(v2))) v2 = p2->suivant(v2);
            else break;
        }
        if (meilleur.trouve) {
            auto* arc = new tavik_poly();
            arc->setPropertiesFrom(e1.get());
            const double a1 = meilleur.f.gisTo(meilleur.t1), a2 = gissuiv(meilleur.f.gisTo(meilleur.t2), a1);
            // The bulge is the tangent of a quarter of the arc's angle: a quarter circle gives
            // tan(22.5°), about 0.414. It belongs to the vertex that starts the arc, so the second
            // one has 0.
            arc->ajouteVertex()->set(meilleur.t1, std::tan((a2 - a1) / 4), 0, 3, 0, 0, 0, 0);
            arc->ajouteVertex()->set(meilleur.t2, 0, 0, 0, 0, 0, 0, 0);
            cad::ObjectId nid;
            // Once added, the arc belongs to the drawing and is just closed; otherwise it is still
            // owned here and deleted.
            if (espace_ajoute(nid, arc, 1, nullptr) == 1 && !nid.isNull()) arc->close();
            else delete arc;
        }
    }
}

void SZPOLYPROX()
{
    _print("\nChange Z polyligne = Z point/Insert/Cercle PROCHE");
    _print("\nListe des Entités (TAVIKPOLY/POINTS/INSERT/CERCLES) a prendre en compte : ");
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre("0=TAVIKPOLY,POLYLINE,LWPOLYLINE,POINT,INSERT,CIRCLE", ss, 0) <= 0) return;
    std::vector<cad::ObjectId> ids;
    ss_ids_visibles(ss, ids, 4);
    if (ids.empty()) return;
    if (!repondu(get_real_defaut(u"\nDistance de recherche des Points ", szpolyprox_distance))) return;
    const double d = szpolyprox_distance;
    // Holds the temporary layer of points, so it has to live until the last search in the second
    // loop.
    ProjetTemporaire projet("SZPOLYPROX");
    Couche* points = projet.p ? vc_init("$POINTS", "*", "*", nullptr, 0, projet.p) : nullptr;
    if (!points) return;
    std::vector<cad::ObjectId> reste;
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        if (!e) continue;
        // Points, circles and blocks become heights to search; the rest waits in a list. All the
        // points must be in the layer before the first vertex is treated, whatever the order of
        // selection.
        if (!e->isKindOf(cad::PointEntity::desc()) && !e->isKindOf(cad::Circle::desc()) &&
            !e->isKindOf(cad::BlockReference::desc())) {
            reste.push_back(id);
            continue;
        }
        _UENT* r = nullptr;
        if (c_entget(e.get(), &r, 0) == cad::RTNORM && r) vc_integre_entite(r, points);
        e_libere(&r);
    }
    for (const cad::ObjectId& id : reste) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        CPolyArc3D* p = e ? cast(e.get()) : nullptr;
        if (!p || !poly_type(p)) continue;
        bool change = false;
        for (CPolyVertex* v = p->head(); v; v = v->next()) {
            // Vertices with bit 1 are passed over and keep their stored height.
            if (v->flags & 1) continue;
            const CPoint3d w = p->vertexSpatial(v);
            // q goes in as the vertex in world coordinates and comes back as the point found.
            double q[3] = {w.x, w.y, w.z};
            if (!vc_polyprox(points, q, d, 0, 3)) continue;
            // Measured in plan, with the limit excluded. For a distance of 2, a point 1.5 away
            // gives its height even if it lies 40 higher, while one at exactly 2 gives nothing.
            if (std::hypot(q[0] - w.x, q[1] - w.y) >= d) continue;
            // Called once, before the first change, so a polyline without a nearby point is not
            // announced as modified.
            if (!change) p->avantModif();
            change = true;
            CPoint3d n = w;
            n.z = q[2];
            // The new height is a world one and goes back into the polyline's frame before it is
            // stored. The vertex keeps its own X and Y.
            if (p->repere()) p->repere()->ApplyToPt(n, &n);
            v->m_Pt.z = n.z;
        }
    }
}

void SGETCOORD()
{
    int suite = 0;
    if (!repondu(get_int_defaut(u"\nContinuer le fichier existant? 1=oui, 0=non", suite))) return;
    const std::string chemin = sgetcoord_fichier();
    std::FILE* f = nullptr;
    if (!chemin.empty()) {
        const std::string hote = sys::hostPath(chemin);
        // Never through a link planted at the work file's place.
        const int fd = ::open(hote.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (suite ? O_APPEND : O_TRUNC),
                              0600);
        if (fd >= 0) {
            struct stat st {};
            // If fdopen succeeds, the stream owns the descriptor and fclose will close it;
            // otherwise it is closed here and f stays null, which leads to the message below.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (f = ::fdopen(fd, suite ? "a" : "w"))) {
            } else {
                ::close(fd);
            }
        }
    }
    if (!f) {
        char m[400];
        std::snprintf(m, sizeof m, "Probleme ouverture fichier :'%s'", chemin.c_str());
        sys::messageBox(0, m, "SGETCOORD", sys::MB_OK | sys::MB_ICONERROR);
        return;
    }
    double taille = 1.0;
    if (!repondu(get_dist_defaut(u"\nQuelle taille pour le texte?", taille))) {
        std::fclose(f);
        return;
    }
    // The cross has half-width s and the text height is 5 s, the size asked for. For 2.5, s is
    // 0.5: a cross 1.0 wide, with the text placed 1.0 to the right and 2.5 up.
    const double s = taille / 5;
    int numero = 1, couleur = 0, choix = 1;
    for (;;) {
        char invite[200];
        std::snprintf(invite, sizeof invite,
                      "\n{Num=%d, Couleur=%d} Continuer:1, Exporter:2, Changer num:3, Changer couleur:4 ", numero,
                      couleur);
        if (!repondu(get_int_defaut(large(invite).c_str(), choix))) {
            std::fclose(f);
            return;
        }
        // 3 and 4 ask for their value and 1 becomes the default again; above 4 the menu is simply
        // shown again. 2 or a value below 1 ends the picking and goes on to the export.
        if (choix == 3 || choix == 4 || choix > 4) {
            if (choix == 3) get_int_defaut(u"\nNuméro du premier point : ", numero);
            if (choix == 4) get_int_defaut(u"\nNouvelle couleur : ", couleur);
            choix = 1;
            continue;
        }
        if (choix == 2) break;
        if (choix < 1) break;
        std::snprintf(invite, sizeof invite, "\nPoint %d", numero);
        double P[3];
        if (get_point_wcs(nullptr, large(invite).c_str(), P) != cad::RTNORM) {
            std::fclose(f);
            return;
        }
        double U[3];
        // The offsets are added in the user's coordinate system, so cross and text follow its
        // axes; monde turns the results back into world coordinates for the drawing.
        pt_wcs_vers_ucs_copie(P, U);
        auto monde = [&](double x, double y) {
            double u[3] = {x, y, U[2]}, w[3];
            pt_ucs_vers_wcs_copie(u, w);
            return cad::Point3{w[0], w[1], w[2]};
        };
        // Takes ownership of e: the drawing has it after a successful addition, and otherwise it
        // is deleted here.
        auto pose = [&](cad::Entity* e, const char16_t* calque) {
            e->setColorIndex(couleur);
            e->setLayer(calque, true);
            cad::ObjectId id;
            if (espace_ajoute(id, e, -1, nullptr) == 1 && !id.isNull()) e->close();
            else delete e;
        };
        pose(new cad::Line(monde(U[0] - s, U[1] - s), monde(U[0] + s, U[1] + s)), u"Points");
        pose(new cad::Line(monde(U[0] - s, U[1] + s), monde(U[0] + s, U[1] - s)), u"Points");
        auto* t = new cad::MText();
        t->setLocation(monde(U[0] + 2 * s, U[1] + 5 * s));
        t->setTextHeight(5 * s);
        t->setContents(large(std::to_string(numero).c_str()));
        pose(t, u"MonLAYER");
        // The point's decimals whatever the locale of the process.
        char ligne[160];
        snprintf_c(ligne, sizeof ligne, "%d;%.3f;%.3f;%.3f\n", numero, U[0], U[1], U[2]);
        std::fputs(ligne, f);
        // Written out after each point, so the points taken so far are in the file even if the
        // command is cancelled.
        std::fflush(f);
        ++numero;
    }
    // Closed before the export reads the file back, so that the copy is complete.
    std::fclose(f);
    std::string dossier = "";
    if (chtdef.m_NomCht.size() >= 2) dossier = DOS::GetPName(chtdef.m_NomCht.c_str(), "UR");
    // The site's folder is used if it exists, else the user's documents, else the root of the
    // drive.
    if (dossier.empty() || !sys::isDirectory(dossier)) {
        if (auto p = sys::getEnv("USERPROFILE"); p && !p->empty()) dossier = *p + "\\Documents";
        else dossier = "C:\\";
    }
    CACADFileDialog d(0, "TXT", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Fichier ASCII(*.TXT)|*.TXT|tout (*.*)|*.*||");
    d.m_ofn.lpstrTitle = "Exporter les coordonnées des points sous";
    d.m_ofn.lpstrInitialDir = dossier;
    if (d.DoModal() != 1) return;
    const std::string cible = d.GetPathName();
    std::string contenu;
    // The whole work file is copied, including earlier points when it was continued. It stays in
    // place, so a cancelled or failed export loses nothing.
    if (cible.empty() || !sys::readFile(chemin, contenu) || !sys::replaceFile(cible, contenu))
        _print("\nExport impossible vers '%s'", cible.c_str());
}

void SPTOFL()
{
    cad::CommandInfo info;
    // Checked before anything is selected or created, as the command belongs to a module that may
    // not be loaded.
    if (!cad::lookupCommand(u"_AeccCreateFeatureLines", info)) {
        _print("\nCommande _AeccCreateFeatureLines absente");
        return;
    }
    const bool quorz = poly_classe_courante == 2;
    _print("\nTAVIKPOLY à convertir en FeatureLines Civil3D  : ");
    const std::vector<cad::ObjectId> ids = selection_types(quorz ? u"QUORZPOLY" : u"TAVIKPOLY");
    if (ids.empty()) return;
    Selection nouvelle;
    try {
        // Each polyline is closed again at the end of its turn, before the command at the end runs
        // on the copies.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            cad::ObjectPtr<cad::Entity> e(*it, cad::OpenMode::Write);
            CPolyArc3D* p = e ? cast(e.get()) : nullptr;
            if (!p || !poly_type(p)) continue;
            cad::ObjectId id;
            if (!p->versPolyline3d(2, 0.1, &id) || id.isNull()) continue;
            cad::AdsName n;
            if (cad::getAdsName(n, id) != cad::eOk) continue;
            // The first successful ssAdd creates the set; later ones add to it. prise then also
            // tells whether there is anything to convert.
            if (!nouvelle.prise) nouvelle.prise = cad::ssAdd(n, nullptr, nouvelle.ss) == cad::RTNORM;
            else cad::ssAdd(n, nouvelle.ss, nouvelle.ss);
        }
    } catch (...) {
        // The 3D polylines made before the exception remain in the set and are still passed to the
        // command.
        dpri("\nProbleme avec la COMMANDE SPTOFL()");
    }
    if (!nouvelle.prise) return;
    Cresbuf args;
    args.AddStr(cad::RTSTR, "_AeccCreateFeatureLines");
    args.AddName(cad::RTPICKS, nouvelle.ss);
    args.AddStr(cad::RTSTR, "");
    cad::commandS(args.head);
}
