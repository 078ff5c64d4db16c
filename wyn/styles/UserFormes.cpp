// User commands on blocks, shapes and transforms: B, W, c, d, g, t, U.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/geometry/CArc3d.h"
#include "fundal/strings/NumText.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/XData.h"

using namespace wauuser;

namespace {

// A user angle in grads as radians.
double grades(double g) { return g * grade_en_radian; }

// A new record of kind 1 of that type.
_UENT* nouveau(int type)
{
    // Only the type is set here. Callers test for null, then write every other group they rely on.
    _UENT* r = e_alloc(1, nullptr);
    if (r) r->type = static_cast<int8_t>(type);
    return r;
}

// The point vector recorded at a place unless one lies within the
// tolerance: true when the place is free.
bool place_libre(const CPoint3d& p, double tolerance)
{
    Projet* prj = prj_cherche(0);
    // With a tolerance of zero or less, or with no project, the search is skipped and the point is
    // recorded without any test.
    if (tolerance > 0 && prj) {
        ItemBase* c = vc_cherche("PTOP_L", 'Q', prj);
        int32_t ipt[3];
        const double t[3] = {p.x, p.y, p.z};
        if (c && prj_pt_vers_base(ipt, t, prj) && vc_point(c, ipt, "*", 1, tolerance, 0, nullptr, nullptr))
            return false;
    }
    const double t[3] = {p.x, p.y, p.z};
    // Recording happens only on the free path, so a refused point is not entered a second time.
    vc_ptcopy(1, t, nullptr);
    return true;
}

// The scales that "d" and "t" work over.
void echelles(_UENT* c, double s[3])
{
    // A text's X scale is its width, the height times the width factor: height 2.5 and factor 0.8
    // give 2, 2.5 and 1. An unset or zero factor counts as 1.
    if (est_texte(c)) {
        const double h = reel(c, 40), f = reel(c, 41);
        s[0] = h * (vide(f) || f == 0 ? 1 : f);
        s[1] = h;
        s[2] = 1;
    } else if (de_type(c, T_INSERT)) {
        s[0] = reel(c, 41);
        s[1] = reel(c, 42);
        s[2] = reel(c, 43);
    } else {
        s[0] = reel(c, 40);
        s[1] = reel(c, 41);
        s[2] = reel(c, 42);
    }
    // Unset values become 0 first, so the two tests below catch unset and zero alike. An insert
    // with X scale 2 and no Y scale works over 2 and 2; another entity takes 1 for a missing Y.
    for (int i = 0; i < 3; ++i)
        if (vide(s[i])) s[i] = 0;
    if (s[0] == 0) s[0] = 1;
    if (s[1] == 0) s[1] = de_type(c, T_INSERT) ? s[0] : 1;
}

// Shifts the first point and, for a text or attribute, the second one as well, so that a justified
// text moves whole. An unset point is left alone: adding to the unset mark would turn it into a
// value that passes for a real coordinate.
void deplace_points(_UENT* r, const CPoint3d& d)
{
    CPoint3d p = point(r, 10);
    if (!pt_vide(p)) ecrit_point(r, 10, CPoint3d(p.x + d.x, p.y + d.y, p.z + d.z));
    if (est_texte(r)) {
        CPoint3d q = point(r, 11);
        if (!pt_vide(q)) ecrit_point(r, 11, CPoint3d(q.x + d.x, q.y + d.y, q.z + d.z));
    }
}

// Plan rotation about the centre, with Z kept. Turning (11, 5) about (10, 5) by a quarter turn
// gives dx = 1, dy = 0 and the result (10, 6).
CPoint3d tourne(const CPoint3d& p, const CPoint3d& centre, double delta)
{
    const double c = std::cos(delta), s = std::sin(delta);
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return CPoint3d(centre.x + c * dx - s * dy, centre.y + s * dx + c * dy, p.z);
}

// A polyline record through the points (bulges given or 0), closed on request.
_UENT* polyligne_de(const std::vector<CPoint3d>& pts, double renflement, bool ferme)
{
    // The same bulge goes on each vertex, so in a closed figure the last vertex also curves the
    // closing segment. The end record is added after the vertices. If a vertex cannot be appended,
    // the polyline is returned shorter, not null.
    _UENT* r = nouveau(T_POLYLINE);
    if (!r) return nullptr;
    for (const CPoint3d& q : pts) {
        _UENT* v = e_ajoute(2, r);
        if (!v) break;
        v->type = T_VERTEX;
        v->v.pt[0] = q.x;
        v->v.pt[1] = q.y;
        v->v.pt[2] = q.z;
        v->v.renflement = renflement;
    }
    if (ferme) ecrit_court(r, 70, 1);
    e_poly_seqend(r);
    return r;
}

}  // namespace

// --- Blocks along a polyline.
int CWauUserTraite::cmdBlocs()
{
    // Name, options, step and tolerance are read in this order before any test on the entity. The
    // options are put in upper case, so their letters work in either case.
    const char* v = LitValeur();
    const std::string bloc = v ? v : "";
    v = LitValeur();
    const std::string options = majuscules(v ? v : "");
    double pas = 0, tolerance = 0.01;
    LitDouble(&pas);
    LitDouble(&tolerance);
    auto a = [&](char o) { return options.find(o) != std::string::npos; };
    // An existing insert is only registered: tolerance 0 skips the search, and the next line
    // returns because it is no polyline. Its place then counts as taken when blocks are later laid
    // along a polyline.
    if (de_type(courant, T_INSERT)) place_libre(point(courant, 10), 0);
    if (!polyligne(courant)) return 1;
    if (a('C')) {
        poseBlocMilieu(bloc, "", true);
        return 1;
    }
    // No usable step means one far longer than ordinary polylines, so without M the length test
    // below returns with nothing placed.
    if (pas <= 0) pas = 1000000;
    double longueur = 0;
    ent_poly_surface(courant, &longueur, 0, 0);
    double depart = 0;
    if (a('M')) {
        depart = longueur / 2;
        // The huge step matters when the middle is already taken: the "continue" in the loop jumps
        // over the M break, and the next distance then lies past the end of an ordinary polyline.
        pas = 1000000;
    } else if (pas > longueur) {
        return 1;
    }
    if (a('R') && !a('M')) {
        // R stretches or shrinks the step so that a whole number of intervals fills the length,
        // adding one when at least 0.8 of a step is left over. With step 10, length 95 gives 9
        // intervals of about 10.56, and length 99 gives 10 of 9.9.
        const double n = std::floor((0.2 * pas + longueur) / pas);
        if (n < 1) return 1;
        pas = longueur / n;
    }
    // One insert serves for all the places: the loop rewrites its point, and its rotation with T,
    // before each use. It is released at the end unless E has kept it as the current entity.
    _UENT* ins = nouveau(T_INSERT);
    if (!ins) return 1;
    ecrit_chaine(ins, 2, bloc.substr(0, 31));
    // P puts the block on the polyline's own layer; otherwise e_wau_applique sets up the insert
    // from "jeu".
    if (a('P')) ecrit_chaine(ins, 8, chaine(courant, 8));
    else e_wau_applique(ins, jeu, 2);
    int places = 0;
    bool garde = false;
    // The small margin keeps the last place when the summed steps land just above the length.
    // Length 30 with step 10 gives places at 0, 10, 20 and 30.
    for (double d = depart; d <= longueur + 0.00001; d += pas) {
        // Two limits apply: this one counts the places of this call, refused ones included, while
        // items_ is a member that other commands also add to.
        if (++places > limite_blocs) {
            _print("\n!B=%s : plus de %d places, arret", bloc.c_str(), limite_blocs);
            break;
        }
        if (++items_ > limite_items) {
            epuise("items");
            break;
        }
        double q[3], gisement = 0;
        if (!ent_point_a_distance(courant, std::max(d, 0.0), 0.0002, q, &gisement)) break;
        const CPoint3d p(q[0], q[1], q[2]);
        ecrit_point(ins, 10, p);
        // T turns the block to the direction found on the polyline at that distance.
        if (a('T')) ecrit_reel(ins, 50, gisement);
        if (!place_libre(p, tolerance)) continue;
        if (a('E')) {
            // The extended data must be copied before derive is dropped, since courant may be that
            // same record. The insert then replaces the polyline as the current entity, and
            // "garde" stops the release below.
            xd_copie(ins, courant);
            Oublie(&derive, 3);
            derive = ins;
            courant = ins;
            garde = true;
            break;
        }
        TraiteEntite(ins, cible, option, nullptr);
        if (a('M')) break;
    }
    if (!garde) e_libere(&ins);
    return 1;
}

int CWauUserTraite::poseBlocMilieu(const std::string& bloc, const std::string& calque, bool style)
{
    // vertex_suivant accepts a null vertex, so one test covers an empty polyline and one with a
    // single vertex. Only the first segment is used.
    _UENT* v1 = premier_vertex(courant);
    _UENT* v2 = vertex_suivant(v1);
    if (!v1 || !v2) return 1;
    const CPoint3d a = point(v1, 10), b = point(v2, 10);
    double s = 0;
    const double g = a.gisTo(b, &s);
    const CPoint3d m = a.polar(g, s / 2);
    // The first try lies 0.3 to the right of the segment's middle. For (0, 0) to (10, 0) that is
    // (5, -0.3), and the other candidate is (5, 0.3).
    CPoint3d place = m.polar(g - _100rd, 0.3);
    // A temporary project holds a contour made from the polyline, just for the inclusion test. If
    // either cannot be made, the first side stands. The contour is released before its project.
    Projet* prj = prj_record_nouveau(0, "$prjtmp$");
    if (Couche* c = prj ? vc_contour_cree(courant, 1, prj) : nullptr) {
        double perimetre = 0;
        const bool positif = ent_poly_surface(courant, &perimetre, 0, 0) > 0;
        int32_t ipt[3];
        const double t[3] = {place.x, place.y, place.z};
        // With a positive area the place has to fall inside the contour, and with a negative or
        // zero area not inside. When the first side disagrees, the opposite side of the segment is
        // taken.
        if (prj_pt_vers_base(ipt, t, prj) && (vc_pinclus(c, ipt) == 1) != positif) place = m.polar(g + _100rd, 0.3);
        vc_libere(c, 2);
    }
    if (prj) vb_record_libere(prj);
    _UENT* ins = nouveau(T_INSERT);
    if (!ins) return 1;
    ecrit_point(ins, 10, place);
    ecrit_reel(ins, 50, g);
    ecrit_chaine(ins, 2, bloc.substr(0, 31));
    ecrit_chaine(ins, 8, calque.substr(0, 63));
    if (style) e_wau_applique(ins, jeu, 2);
    // Everything needed from the polyline has been read by now. courant is cleared first when it
    // is the same record as derive, so it does not keep pointing at a dropped one.
    if (courant == derive) courant = nullptr;
    Oublie(&derive, 3);
    derive = ins;
    courant = ins;
    return 1;
}

int CWauUserTraite::cmdBlocMilieu()
{
    const char* v = LitValeur();
    const std::string bloc = v ? v : "";
    v = LitValeur();
    const std::string calque = v ? v : "";
    if (!polyligne(courant)) return 1;
    // Here the layer comes from the command and no style is applied, while option C of cmdBlocs
    // passes an empty layer and asks for the style.
    return poseBlocMilieu(bloc, calque, false);
}

// --- Shapes and conversions.
int CWauUserTraite::cmdForme()
{
    char o = 0;
    // A missing letter becomes 0. The shape test further on checks for that separately, because
    // strchr also finds the final zero of its list.
    if (LitCar(&o) != 1) o = 0;
    if (de_type(courant, T_INSERT) && entite(courant)) {
        // The source is the head when that is an insert, else the current insert. If the current
        // insert was the derived one and the head is no insert, no source is left and the command
        // ends with nothing current.
        if (courant == derive) courant = nullptr;
        Oublie(&derive, 3);
        _UENT* h = de_type(tete, T_INSERT) ? tete : courant;
        if (!h) return 1;
        const CPoint3d P = point(h, 10);
        const double a = rotation(h);
        // The insert's scales serve as dimensions: X is the length, radius or text height, and Y
        // the width across. An unset X counts as 1 and an unset Y as 0.
        double sx = reel(h, 41), sy = reel(h, 42);
        if (vide(sx)) sx = 1;
        if (vide(sy)) sy = 0;
        _UENT* r = nullptr;
        if (o == 'p') {
            r = nouveau(T_POINT);
            if (r) {
                ecrit_point(r, 10, P);
                ecrit_chaine(r, 8, chaine(h, 8));
            }
        } else if (o == 't') {
            // The text starts as a copy of the insert. The short groups are zeroed so that values
            // with an insert's meaning are not read as text settings.
            r = e_copie(nullptr, h, 3);
            if (r) {
                r->type = T_TEXT;
                for (int code : {66, 70, 71, 72, 73, 74, 75}) ecrit_court(r, code, 0);
                ecrit_point(r, 10, P);
                int j = 0;
                LitInt(&j);
                // A justified text is placed by its second point, so a non-zero justification
                // writes the insert point there too.
                if (j != 0) {
                    ecrit_court(r, 72, j);
                    ecrit_point(r, 11, P);
                }
                const char* t = LitValeur();
                ecrit_chaine(r, 1, t ? t : "");
                // X scale becomes the height and Y over X the width factor: scales 2 and 1.5 give
                // height 2 and factor 0.75. A Y scale of 0 gives factor 1.
                ecrit_reel(r, 40, sx);
                ecrit_reel(r, 41, sy == 0 ? 1 : sy / sx);
                ecrit_reel(r, 42, 0);
                ecrit_reel(r, 43, 0);
                // Group 2 held the block name, which means nothing on a text. The style is emptied
                // as well and is filled again only when one is given.
                ecrit_chaine(r, 2, "");
                ecrit_chaine(r, 7, "");
                const char* s = LitValeur();
                if (s && *s) ecrit_chaine(r, 7, std::string(s).substr(0, 31));
            }
        } else if (std::strchr("cfoxlr", o) && o) {
            std::vector<CPoint3d> pts;
            const CPoint3d Q = P.polar(a, sx);
            switch (o) {
            case 'c':
                // Four points at quarter turns, at radius sx and without regard to the insert's
                // rotation: radius 2 about (0, 0) gives (2, 0), (0, 2), (-2, 0) and (0, -2).
                for (int k = 0; k < 4; ++k) pts.push_back(P.polar(k * _100rd, sx));
                break;
            case 'f':
                // A triangle with its base centred on P and its tip at sx along the rotation. With
                // P at the origin, no rotation, sx = 3 and sy = 1, the path is (0, 0), (0, -1),
                // (3, 0), (0, 1), (0, 0).
                pts = {P, P.polar(a - _100rd, sy), P.polar(a, sx), P.polar(a + _100rd, sy), P};
                break;
            case 'o': {
                const double f = user_facteur_carto(contexte);
                // Half the size of the cross: 0.2 when the factor is 0, otherwise twice the
                // factor.
                const double d = (f ? f * 10000 : 1000) / 5000;
                // The cross sits on the corner of the 10-unit square that holds P, so (1234.5,
                // 987) gives (1230, 980). The path passes through B again between the two strokes,
                // so a single polyline draws both.
                const CPoint3d B(std::floor(P.x / 10) * 10, std::floor(P.y / 10) * 10, P.z);
                pts = {B.polar(0, d), B.polar(0, -d), B, B.polar(_100rd, d), B.polar(_100rd, -d)};
                break;
            }
            case 'x':
                // Two diagonals joined by the side at Q, drawn as one open path.
                pts = {P, Q.polar(a + _100rd, sy), Q, P.polar(a + _100rd, sy)};
                break;
            case 'l':
                pts = {P, Q};
                break;
            default:
                // The rectangle closes by repeating P as a fifth point, so it does not need the
                // closed flag.
                pts = {P, P.polar(a + _100rd, sy), Q.polar(a + _100rd, sy), Q, P};
                break;
            }
            // A line of two points is a shape too: it is drawn like the others.
            // The circle's four quarter arcs are already smooth.
            if (pts.size() >= 2) {
                // A bulge is the tangent of a quarter of the arc's angle. Each arc spans 100
                // grads, hence the tangent of 25 grads, about 0.414. The circle alone is flagged
                // closed, since its last arc has to return to the first point.
                r = polyligne_de(pts, o == 'c' ? std::tan(_25rd) : 0, o == 'c');
                if (r) {
                    ecrit_chaine(r, 8, "");
                    ecrit_chaine(r, 6, "");
                    const char* lt = LitValeur();
                    if (lt && *lt) ecrit_chaine(r, 6, std::string(lt).substr(0, 31));
                    const char* ca = LitValeur();
                    if (ca && *ca) ecrit_chaine(r, 8, std::string(ca).substr(0, 63));
                }
            }
        }
        // With an unknown letter r is still null here, so the insert is dropped and nothing takes
        // its place.
        derive = r;
        courant = r;
        return 1;
    }
    if (est_texte(courant) && o == 'b') {
        _UENT* t = courant;
        const char* v = LitValeur();
        const std::string bloc = v ? v : "";
        v = LitValeur();
        const std::string tag = v ? v : "";
        _UENT* ins = nouveau(T_INSERT);
        if (!ins) return 1;
        // The block goes to the text's second point when it is set, since that is the anchor of a
        // justified text, and otherwise to the first.
        CPoint3d p = point(t, 11);
        if (pt_vide(p)) p = point(t, 10);
        ecrit_point(ins, 10, p);
        ecrit_reel(ins, 50, rotation(t));
        ecrit_chaine(ins, 8, chaine(t, 8));
        ecrit_chaine(ins, 2, bloc.substr(0, 31));
        // With a tag the text lives on as an attribute of the new insert, copied whole and then
        // retyped. Without one only its place, rotation and layer survive.
        if (!tag.empty()) {
            _UENT* at = e_ajoute(1, ins);
            if (at) {
                e_copie(at, t, 3);
                at->type = T_ATTRIB;
                ecrit_chaine(at, 2, tag.substr(0, 31));
                // Vertical justification sits in group 73 on a text but in group 74 on an
                // attribute, so the value is moved and the old group cleared.
                ecrit_court(at, 74, court(t, 73));
                ecrit_court(at, 73, 0);
                ecrit_chaine(at, 8, "0");
            }
        }
        e_complete(ins);
        if (courant == derive) derive = nullptr;
        prend_tete(ins);
        courant = ins;
        return 1;
    }
    if (polyligne(courant) && o == 's') {
        // Each border is given as "a*b", meaning a fixed offset plus a multiple of the width.
        // "0.5*2" with a width of 0.3 gives 0.5 + 2 * 0.3 = 1.1. Without a star the multiple is 0.
        double w = reel(courant, 42);
        double a[2] = {0, 0}, b[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const char* v = LitValeur();
            const std::string t = v ? v : "";
            const size_t etoile = t.find('*');
            a[k] = fundal::atofC(t.c_str());
            b[k] = etoile == std::string::npos ? 0 : fundal::atofC(t.c_str() + etoile + 1);
        }
        // The width follows both offsets, whichever of them needs it.
        if ((b[0] != 0 || b[1] != 0) && (vide(w) || w == 0)) {
            // The width argument is read only when a multiple is used and the polyline carries no
            // width of its own, so its presence in the command depends on both.
            w = 0;
            LitDouble(&w);
        }
        if (vide(w)) w = 0;
        const double decalages[2] = {a[0] + b[0] * w, a[1] + b[1] * w};
        _UENT* bords[2] = {nullptr, nullptr};
        // Two zero offsets would put both borders on the polyline itself and enclose nothing, so
        // they are treated as a failure.
        bool echec = decalages[0] == 0 && decalages[1] == 0;
        if (!echec) {
            // A band has about twice the polyline's vertices, paid for
            // before it is made: a loop banding its own band (the vertices
            // doubling each pass) ends at the budget.
            long sommets = 0;
            for (_UENT* x = premier_vertex(courant); x; x = vertex_suivant(x)) ++sommets;
            if (2 * sommets > limite_items - items_) {
                epuise("items");
                return 1;
            }
            items_ += static_cast<int>(2 * sommets);
            // The band replaces the polyline, so of the 2n vertices charged to items_ only n count
            // as growth.
            croissance_ += static_cast<int>(sommets);
        }
        for (int k = 0; k < 2 && !echec; ++k) {
            // A zero offset makes that border a plain copy of the polyline.
            if (decalages[k] == 0) bords[k] = e_scopie(nullptr, courant, 3);
            else if (poly_decale(&bords[k], courant, nullptr, decalages[k], 0.0, 1, 1) < 2) echec = true;
            if (!bords[k]) echec = true;
        }
        if (echec) {
            // One border may exist when the other fails, so both are checked for release. The
            // polyline stays current, marked with the error colour.
            for (_UENT*& x : bords)
                if (x) e_libere(&x);
            ecrit_court(courant, 62, COULEUR_ERREUR);
            if (contexte) ++contexte->marquees;
            return 1;
        }
        // The second border is reversed so that its start meets the end of the first. Appending
        // its vertices then runs round the band, and the closed flag supplies the last side.
        ent_poly_inverse(bords[1]);
        _UENT* fin = bords[0];
        for (_UENT* x = premier_vertex(bords[0]); x; x = vertex_suivant(x)) fin = x;
        for (_UENT* x = premier_vertex(bords[1]); x; x = vertex_suivant(x)) {
            // Inserting after "fin" and then moving "fin" to the new vertex keeps the order;
            // inserting after a fixed record would reverse it.
            _UENT* n = e_insere(2, fin, nullptr);
            if (!n) break;
            e_copie(n, x, 0);
            fin = n;
        }
        e_libere(&bords[1]);
        ecrit_court(bords[0], 70, court(bords[0], 70) | 1);
        e_complete(bords[0]);
        double perimetre = 0;
        // The finished band is turned round when its area is negative, whichever way the source
        // polyline ran.
        if (ent_poly_surface(bords[0], &perimetre, 0, 0) < 0) ent_poly_inverse(bords[0]);
        Oublie(&courant, 3);
        Oublie(&derive, 3);
        derive = bords[0];
        courant = bords[0];
        return 1;
    }
    if (de_type(courant, T_INSERT)) courant = nullptr;
    return 1;
}

// --- Offsets and displacements.
int CWauUserTraite::cmdDeplace()
{
    if (polyligne(tete)) {
        double k = 1;
        // The offset is this factor times the member "largeur", 1 when none is given. The sign is
        // passed on, so with a width of 0.4 a factor of -0.5 offsets by -0.2.
        if (LitDouble(&k) != 1) k = 1;
        if (courant == derive) courant = nullptr;
        Oublie(&derive, 3);
        _UENT* r = nullptr;
        if (poly_decale(&r, tete, nullptr, k * largeur, 0.0, 2, 0) > 0 && r) {
            derive = r;
            courant = r;
        } else if (r) {
            e_libere(&r);
        }
        return 1;
    }
    if (!entite(courant)) return 1;
    std::string ex[3];
    // The three expressions are for X, Y and Z, in that order, with the options as a fourth
    // argument. An empty expression means no movement on its axis.
    for (std::string& e : ex) {
        const char* v = LitValeur();
        e = v ? v : "";
    }
    const char* v = LitValeur();
    const std::string options = v ? v : "";
    _UENT* c = courant;
    const bool relatif = options.find_first_of("oO") != std::string::npos;
    if (!relatif) {
        double s[3];
        echelles(c, s);
        double d[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (!ex[i].empty()) d[i] = EvalueExpression(ex[i].c_str(), s, i);
        const double a = rotation(c);
        // The displacement is given in the entity's own axes and turned into drawing axes. At a
        // rotation of 100 grads, a move of (2, 0) becomes (0, 2).
        const CPoint3d delta(d[0] * std::cos(a) + d[1] * std::cos(a + _100rd),
                             d[0] * std::sin(a) + d[1] * std::sin(a + _100rd), d[2]);
        deplace_points(c, delta);
        // Without S only the insert's own point moves and its attributes stay where they are.
        if (options.find('S') != std::string::npos && de_type(c, T_INSERT))
            for (_UENT* x = c->suivant; entite(x) && x->type == T_ATTRIB; x = x->suivant) deplace_points(x, delta);
        return 1;
    }
    // The relative mode needs an insert to measure from. A text whose main record is null or
    // itself has none and is left alone.
    _UENT* ins = de_type(c, T_INSERT) ? c : EntitePrincipale(c);
    if (!ins || ins == c) {
        if (!de_type(c, T_INSERT)) return 1;
    }
    const CPoint3d o = point(ins, 10);
    auto bouge = [&](_UENT* at) {
        CPoint3d p = point(at, 11);
        if (pt_vide(p)) p = point(at, 10);
        double r = 0;
        const double b = o.gisTo(p, &r);
        // The attribute is seen in polar form from the insert point: the first axis runs outward
        // from it, the second across. The expressions therefore work over the distance r, 0 and
        // the height difference.
        double s[3] = {r, 0, p.z - o.z};
        double d[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (!ex[i].empty()) d[i] = EvalueExpression(ex[i].c_str(), s, i);
        // With O the first value is the distance to reach, not the distance to move: at r = 5, a
        // value of 8 leaves an outward move of 3. With a small o it is added as it stands.
        if (options.find('O') != std::string::npos) d[0] -= r;
        const CPoint3d delta(d[0] * std::cos(b) + d[1] * std::cos(b + _100rd),
                             d[0] * std::sin(b) + d[1] * std::sin(b + _100rd), d[2]);
        deplace_points(at, delta);
    };
    if (de_type(c, T_INSERT)) {
        for (_UENT* x = c->suivant; entite(x) && x->type == T_ATTRIB; x = x->suivant) bouge(x);
    } else if (est_texte(c)) {
        bouge(c);
    }
    return 1;
}

// --- Rotation.
int CWauUserTraite::cmdRotation()
{
    if (!entite(courant)) return 1;
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string angle = v;
    v = LitValeur();
    const std::string options = v ? v : "";
    _UENT* c = courant;
    const double r = rotation(c);
    // sin(r - 100 grads) equals -cos(r), so the class is Q when the direction points right or
    // straight up or down, and q when it points left. 30 grads gives Q and 170 gives q. An entity
    // whose class letter is among the options keeps its rotation.
    const char test = r == 0 || std::sin(r - _100rd) < 0.00001 ? 'Q' : 'q';
    if (options.find(test) != std::string::npos) return 1;
    const double a = grades(fundal::atofC(angle.c_str()));
    double nouveau_r = a;
    // A leading sign makes the angle relative, so "+50" on an entity at 20 grads gives 70, while
    // "50" sets 50. The sign is tested first, so G has no effect on a signed angle.
    if (angle[0] == '+' || angle[0] == '-') nouveau_r = r + a;
    else if (options.find('G') != std::string::npos && contexte) nouveau_r = a + grades(contexte->angle_vue - 100);
    ecrit_reel(c, 50, nouveau_r);
    const double delta = nouveau_r - r;
    const bool autour = options.find('R') != std::string::npos;
    if (!autour && options.find('T') == std::string::npos) return 1;
    const CPoint3d o = point(c, 10);
    for (_UENT* x = c->suivant; est_texte(x); x = x->suivant) {
        ecrit_reel(x, 50, rotation(x) + delta);
        const CPoint3d p1 = point(x, 10), p2 = point(x, 11);
        // R swings the texts about the insert point, like a rigid block. T turns each one about
        // its own anchor, the second point if set, so the anchor stays and only the first point
        // moves.
        const CPoint3d centre = autour ? o : !pt_vide(p2) ? p2 : p1;
        if (!pt_vide(p1)) ecrit_point(x, 10, tourne(p1, centre, delta));
        if (!pt_vide(p2)) ecrit_point(x, 11, tourne(p2, centre, delta));
    }
    return 1;
}

// --- Scales.
int CWauUserTraite::cmdEchelles()
{
    if (!entite(courant)) return 1;
    _UENT* c = courant;
    std::string ex[4];
    int n = 0;
    for (std::string& e : ex) {
        const char* v = LitValeur();
        if (!v) break;
        e = v;
        ++n;
    }
    double s[3];
    // The scales are taken before anything is written, so each expression works on the original
    // values even after an earlier axis has changed.
    echelles(c, s);
    std::string options;
    if (!est_texte(c)) {
        options = ex[3];
        const bool insert = de_type(c, T_INSERT);
        for (int i = 0; i < 3; ++i) {
            if (ex[i].empty()) continue;
            double t[3] = {s[0], s[1], s[2]};
            ecrit_reel(c, (insert ? 41 : 40) + i, EvalueExpression(ex[i].c_str(), t, i));
        }
    } else {
        // A text has two argument forms: width and height with a third argument filled and the
        // options fourth, or one height expression with the options second.
        const double h0 = reel(c, 40), f0 = reel(c, 41);
        const double l0 = s[0];
        double l = l0, h = h0;
        if (n >= 3 && !ex[2].empty()) {
            options = ex[3];
            const double a = fundal::atofC(ex[0].c_str()), b = fundal::atofC(ex[1].c_str());
            if (a != 0) l = a;
            if (b != 0) h = b;
        } else {
            options = ex[1];
            if (!ex[0].empty()) {
                double t[3] = {s[0], s[1], s[2]};
                h = EvalueExpression(ex[0].c_str(), t, 1);
                // In the short form the width follows the height: height 2 and width 3 taken to
                // height 4 give width 6, so the width factor stays 1.5.
                if (h0 != 0 && !vide(h0)) l = l0 * h / h0;
            }
        }
        ecrit_reel(c, 40, h);
        if (l != 0 && h != 0) ecrit_reel(c, 41, l / h);
        (void)f0;
        // A justified text keeps its second point, and the first is rescaled about it in the
        // text's own axes, the width ratio along and the height ratio across. Unrotated, with
        // points (7, 9) and (10, 10) and both sizes doubled, the first point goes to (4, 8).
        const CPoint3d p2 = point(c, 11);
        if (!pt_vide(p2) && h0 != 0 && !vide(h0) && l0 != 0) {
            const CPoint3d p1 = point(c, 10);
            const double a = rotation(c);
            const double dx = p1.x - p2.x, dy = p1.y - p2.y;
            const double u = dx * std::cos(a) + dy * std::sin(a), w = -dx * std::sin(a) + dy * std::cos(a);
            const double u2 = u * l / l0, w2 = w * h / h0;
            ecrit_point(c, 10,
                        CPoint3d(p2.x + u2 * std::cos(a) - w2 * std::sin(a), p2.y + u2 * std::sin(a) + w2 * std::cos(a), p1.z));
        }
        // Option A: an attribute of the head whose size changed moves about
        // the insert point in the ratio of its heights.
        if (options.find('A') != std::string::npos && c->type == T_ATTRIB && de_type(tete, T_INSERT) &&
            EntitePrincipale(c) == tete && h0 != 0 && !vide(h0) && h != h0) {
            const CPoint3d o = point(tete, 10);
            // With the insert at (0, 0), an attribute at (4, 2) whose height goes from 2 to 3
            // moves to (6, 3). This comes after the rescaling above and acts on its result.
            const double k = h / h0;
            for (int code : {10, 11}) {
                const CPoint3d p = point(c, code);
                if (!pt_vide(p)) ecrit_point(c, code, CPoint3d(o.x + (p.x - o.x) * k, o.y + (p.y - o.y) * k, p.z));
            }
        }
    }
    // For an insert, N replaces a negative Y scale by a half turn. Scales 2 and -1 at (0, 0)
    // become 2 and 1 at (2, 0), turned by 200 grads, so a block one unit long still covers the
    // same strip.
    if (options.find('N') != std::string::npos && reel(c, 42) < 0 && !vide(reel(c, 42))) {
        const double a = rotation(c);
        const double sx = reel(c, 41);
        const CPoint3d p = point(c, 10);
        ecrit_point(c, 10, p.polar(a, vide(sx) ? 0 : sx));
        ecrit_reel(c, 42, -reel(c, 42));
        ecrit_reel(c, 50, a + _200rd);
    }
    return 1;
}

// --- Insert scale and long arcs.
int CWauUserTraite::cmdU()
{
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string mot = v;
    if (mot == "ECHY") {
        if (!de_type(courant, T_INSERT) || !entite(courant)) return 1;
        double sx = reel(courant, 41), sy = reel(courant, 42);
        // Gives Y the size of X but keeps the sign of Y, so a mirrored insert stays mirrored: 2
        // and -5 become 2 and -2. An unset or zero scale counts as 1.
        if (vide(sx) || sx == 0) sx = 1;
        if (vide(sy) || sy == 0) sy = 1;
        ecrit_reel(courant, 41, sx);
        ecrit_reel(courant, 42, std::copysign(std::fabs(sx), sy));
        return 1;
    }
    if (mot == "AMAX") {
        if (!polyligne(courant)) return 1;
        double limite = 0;
        if (LitDouble(&limite) != 1) return 1;
        // A negative limit stands for 199 grads; a missing one ends the command. The next line
        // converts grads to radians.
        if (limite < 0) limite = 199;
        const double lim = limite * _200rd / 200;
        int ajouts = 0;
        for (_UENT* x = premier_vertex(courant); x;) {
            _UENT* n = vertex_suivant(x);
            const double b = x->v.renflement;
            // The last vertex and straight segments have no arc to cut. Once a limit is reached,
            // the walk runs on to the end without cutting.
            if (!n || b == 0 || ajouts > limite_blocs || epuise_) {
                x = n;
                continue;
            }
            const CArc3d arc(CPoint3d(x->v.pt[0], x->v.pt[1], x->v.pt[2]), CPoint3d(n->v.pt[0], n->v.pt[1], n->v.pt[2]), b);
            // An arc exactly at the limit is still cut. The test on fleche() ends the halving even
            // with a limit of 0, which no angle could be under.
            if (std::fabs(arc.acentre()) + 1e-12 < lim || arc.fleche() < 0.01) {
                x = n;
                continue;
            }
            // Cut at its middle; the walk goes on from the same vertex.
            _UENT* m = ent_coupe(x, arc.len() / 2, nullptr, 10);
            // Since x does not advance after a cut, a cut that yields no new vertex would repeat
            // for ever. With a limit of 199, an arc of 300 grads becomes two of 150, and both then
            // pass.
            if (!m || m == x || m == n) break;
            ++ajouts;
            ++croissance_;
            if (++items_ > limite_items) epuise("items");
        }
        return 1;
    }
    _print("\n !U=%s,.. Inconnue ou non développée", mot.c_str());
    return 1;
}
