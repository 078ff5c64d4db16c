// The on-screen pen and the drawers of vectors, entity records,
// calculation records and boxes, written into the drawing target.
#include "wyn/channels/Ecran.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "platform/cad/Display.h"
#include "platform/cad/SysVars.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

// Shapes are reduced to pen moves and straight chords, which are appended as lines to the current
// drawing target. The drawers for vectors, entity records, calculation records and boxes convert
// their points and then call the same pen functions, which share one pen position; circles go to
// the target directly. Colour is taken from variables_generales.COL at each segment, so it must be
// set before tracing. Without a target the pen still moves but nothing is appended, and while
// io_table[101] is non-zero the pen functions do nothing. Showing the result is left to the
// caller, through sd_maj.
CPoint3d ed_point_courant;
// In drawing units; it counts only when EPS is non-zero and it exceeds one pixel, otherwise
// ligneVers appends a plain segment.
double ed_epaisseur = 0;

const char ed_noms_couleurs[17][16] = {"xor",         "invisible",  "rouge",         "jaune",     "vert",
                                        "cyan",        "bleu",       "magenta",       "blanc",     "gris",
                                        "rouge foncé", "brun",       "vert foncé",    "cyan foncé", "bleu foncé",
                                        "magenta foncé", "gris foncé"};

namespace {

constexpr double kPi = 3.14159265358979323846;

bool redirige() { return io_table[101] != 0; }
tavik_draw* cible() { return static_cast<tavik_draw*>(sd_cible_courante()); }

// Falls back on taille_pixel when the stored size is not positive, since the step computations
// divide the drawing by this value.
double pixel()
{
    const double p = ed_taille().pixel;
    return p > 0 ? p : taille_pixel();
}

CPoint3d point3(const double p[3]) { return CPoint3d(p[0], p[1], p[2]); }

// The plain segment appended to the target.
void segment(tavik_draw* t, const CPoint3d& a, const CPoint3d& b)
{
    // COL is read again for each segment; sd_couleur adds a record only when the colour differs
    // from the last one recorded. plume has to be set before sd_ligne, which starts from it.
    sd_couleur(t, variables_generales.COL);
    t->plume = a;
    sd_ligne(t, b);
}

// A band of the thickness about the segment (the EPS styles).
void bande(const CPoint3d& p0, const CPoint3d& p1, double epaisseur)
{
    // The traces below come back through ligneVers. EPS is zeroed meanwhile so that they give
    // plain segments instead of calling this function again, and it is restored at the end.
    const uint8_t eps = variables_dessin.EPS;
    variables_dessin.EPS = 0;
    const double a = std::atan2(p1.y - p0.y, p1.x - p0.x);
    // A is the corner on the right of the start and u the half width toward the left. For a
    // segment from (0, 0) to (10, 0) with a thickness of 2, A is (0, -1) and u is (0, 1), and
    // style 1 outlines (0, -1), (0, 1), (10, 1), (10, -1). ligneVers passes the pen position
    // itself as p0, so p0 must not be read once the pen has moved.
    const CPoint3d A(p0.x + epaisseur / 2 * std::cos(a - kPi / 2), p0.y + epaisseur / 2 * std::sin(a - kPi / 2), p0.z);
    const CPoint3d u(p0.x - A.x, p0.y - A.y, 0);
    if (eps == 1) {
        ed_deplace(A);
        ed_trace(CPoint3d(A.x + 2 * u.x, A.y + 2 * u.y, A.z), 0);
        ed_trace(CPoint3d(p1.x + u.x, p1.y + u.y, p1.z), 0);
        ed_trace(CPoint3d(p1.x - u.x, p1.y - u.y, p1.z), 0);
        ed_trace(A, 0);
    } else {
        // Parallel lines two thirds of a pixel apart fill the band from right to left without
        // gaps. With a pixel of 0.375 the step is 0.25, and a thickness of 1 takes five lines. The
        // test on pas prevents an endless loop when no pixel size is known.
        const double pas = pixel() * 2 / 3;
        const CPoint3d s(-std::sin(a) * pas, std::cos(a) * pas, 0);
        for (int k = 1; (k - 1) * pas <= epaisseur && pas > 0; ++k) {
            ed_deplace(CPoint3d(A.x + k * s.x, A.y + k * s.y, A.z));
            ed_trace(CPoint3d(p1.x - u.x + k * s.x, p1.y - u.y + k * s.y, p1.z), 0);
        }
    }
    variables_dessin.EPS = eps;
}

void ligneVers(const CPoint3d& p)
{
    if (tavik_draw* t = cible()) {
        if (variables_dessin.EPS != 0 && ed_epaisseur > pixel()) bande(ed_point_courant, p, ed_epaisseur);
        else segment(t, ed_point_courant, p);
    }
    // Set even without a target and after a band, whose own traces leave the pen elsewhere, so
    // that the next segment starts at p.
    ed_point_courant = p;
}

// A closed outline through the points.
void contour(const CPoint3d* p, int n)
{
    // The last side is traced explicitly, and the pen ends on the first point.
    ed_deplace(p[0]);
    for (int k = 1; k < n; ++k) ed_trace(p[k], 0);
    ed_trace(p[0], 0);
}

// The outline of a face and its nested copies (HFC); false when the face
// is to be made in the drawing instead (HFC 256).
bool face(const CPoint3d* p, int n)
{
    const int hfc = variables_generales.HFC;
    if (!variables_generales.HNC) contour(p, n);
    // The outline above has already been drawn at this point, unless HNC suppresses it; false then
    // tells the caller to create a real face.
    if (hfc == 256) return false;
    const int m = std::abs(hfc);
    if (m >= 2) {
        CPoint3d g;
        for (int k = 0; k < n; ++k) {
            g.x += p[k].x / n;
            g.y += p[k].y / n;
            g.z += p[k].z / n;
        }
        // Copies shrink toward the mean of the corners: HFC 4 gives scales 1, 0.75, 0.5 and 0.25.
        // The first is full size, so the outline appears even when HNC is set. q holds four
        // corners, so n must not exceed 4.
        for (int i = m; i >= 1; --i) {
            const double f = static_cast<double>(i) / m;
            CPoint3d q[4];
            for (int k = 0; k < n; ++k)
                q[k] = CPoint3d(g.x + (p[k].x - g.x) * f, g.y + (p[k].y - g.y) * f, g.z + (p[k].z - g.z) * f);
            contour(q, n);
        }
    }
    return true;
}

int couleurCible()
{
    tavik_draw* t = cible();
    // The last recorded colour wins; it is -1 after a reset, and COL is used then.
    return t && t->couleur >= 0 ? t->couleur : variables_generales.COL;
}

// The colour and dotted flag of a polyline segment from the attribute
// bytes of its starting vertex (TEF).
void couleurTef(const _UENT* v, int couleur_sauvee, int pointille_sauve)
{
    const int tef = variables_generales.TEF;
    tavik_draw* t = cible();
    // With TEF at 0 the values saved by ed_entite are put back for each segment.
    if (tef == 0) {
        variables_generales.COL = static_cast<int16_t>(couleur_sauvee);
        if (t) t->pointille = static_cast<uint8_t>(pointille_sauve);
        return;
    }
    const int forme = v->v.forme, qual = v->v.qualificatif;
    int c = 7, pointille = 0;
    // Bit 4 chooses which attribute gives the colour; the other one gives the dotting. With forme
    // 3 and qualificatif 5, TEF 4 gives colour 3 dotted and TEF 1 gives colour 5 dotted. Colour 7
    // stands for a zero qualificatif, so a qualificatif of 7 is shown as 231 to keep them apart.
    if (forme == 0 && qual == 0) {
        c = (tef & 16) ? 0 : (tef & 4) ? 8 : 7;
    } else if (tef & 4) {
        c = forme ? forme : 8;
        pointille = qual != 0;
    } else {
        c = qual == 0 ? 7 : qual == 7 ? 231 : qual;
        pointille = forme != 0;
    }
    // Tested last because bit 8 overrides whatever the attributes gave.
    if (tef & 8) {
        c = 0;
        pointille = 0;
    }
    // Bit 2's tick across the segment is prepared by the original drawing
    // and never shown: nothing to draw here.
    variables_generales.COL = static_cast<int16_t>(c);
    if (t) t->pointille = static_cast<uint8_t>(pointille);
}

// The band of a wide segment from a to b (central angle: an arc).
void bandeLarge(const CPoint3d& a, const CPoint3d& b, double angle, double largeur)
{
    const double h = largeur / 2;
    const double corde = std::atan2(b.y - a.y, b.x - a.x);
    // A straight band is traced as a loop that starts and ends at the middle of its first end,
    // passing by the left side first.
    if (angle == 0) {
        const double nx = -std::sin(corde) * h, ny = std::cos(corde) * h;  // left
        ed_deplace(a);
        ed_trace(CPoint3d(a.x + nx, a.y + ny, a.z), 0);
        ed_trace(CPoint3d(b.x + nx, b.y + ny, b.z), 0);
        ed_trace(CPoint3d(b.x - nx, b.y - ny, b.z), 0);
        ed_trace(CPoint3d(a.x - nx, a.y - ny, a.z), 0);
        ed_trace(a, 0);
    } else {
        // The tangents at the two ends are the chord's direction minus and plus half the angle: a
        // chord along x with a quarter turn leaves at -45 degrees and arrives at +45.
        const double ta = corde - angle / 2, tb = corde + angle / 2;
        // The offsets are perpendicular to the tangents, thus along the radii, which is why both
        // edges keep the same central angle. The second edge is traced backwards and takes the
        // opposite sign.
        const CPoint3d ra(std::sin(ta) * h, -std::cos(ta) * h, 0), rb(std::sin(tb) * h, -std::cos(tb) * h, 0);
        ed_deplace(a);
        ed_trace(CPoint3d(a.x + ra.x, a.y + ra.y, a.z), 0);
        ed_trace(CPoint3d(b.x + rb.x, b.y + rb.y, b.z), angle);
        ed_trace(CPoint3d(b.x - rb.x, b.y - rb.y, b.z), 0);
        ed_trace(CPoint3d(a.x - ra.x, a.y - ra.y, a.z), -angle);
        ed_trace(a, 0);
    }
    // The loop ends at a; the next segment of the polyline has to start at b.
    ed_point_courant = b;
}

}  // namespace

// --- Pen ----------------------------------------------------------------------------------

int ed_deplace(const CPoint3d& p)
{
    if (redirige()) return 1;
    // Moving appends no record, since each line is stored with its own starting point.
    ed_point_courant = p;
    return 1;
}

int ed_deplace_rel(double dx, double dy, double dz)
{
    if (redirige()) return 1;
    ed_point_courant = CPoint3d(ed_point_courant.x + dx, ed_point_courant.y + dy, ed_point_courant.z + dz);
    return 1;
}

int ed_trace(const CPoint3d& p, double angle)
{
    if (redirige()) return 1;
    // ed_arc comes back here with an angle of 0 only, so the two functions do not call each other
    // endlessly.
    if (angle != 0) return ed_arc(p, angle);
    ligneVers(p);
    return 1;
}

int ed_trace_rel(double dx, double dy, double dz)
{
    // Answers 0 here where ed_trace answers 1; the loop of ed_arc stops on it.
    if (redirige()) return 0;
    ligneVers(CPoint3d(ed_point_courant.x + dx, ed_point_courant.y + dy, ed_point_courant.z + dz));
    return 1;
}

int ed_arc_rel(double dx, double dy, double dz, double angle)
{
    return ed_trace(CPoint3d(ed_point_courant.x + dx, ed_point_courant.y + dy, ed_point_courant.z + dz), angle);
}

int ed_arc(const CPoint3d& p1, double t)
{
    if (redirige()) return 1;
    if (t == 0) return ed_trace(p1, 0);
    // A clockwise arc is drawn as the counterclockwise one from the other end. That leaves the pen
    // at the old start, so it is put on p1 afterwards.
    if (t < 0) {
        const CPoint3d p0 = ed_point_courant;
        ed_point_courant = p1;
        ed_arc(p0, -t);
        ed_point_courant = p1;
        return 1;
    }
    const CPoint3d p0 = ed_point_courant;
    // SGA, when positive, replaces the pixel as the fineness; a quarter of this length is the
    // greatest gap allowed between arc and chord.
    const double L = variables_dessin.SGA > 0 ? variables_dessin.SGA : pixel();
    const double dz = p1.z - p0.z;
    const double cx = p1.x - p0.x, cy = p1.y - p0.y, corde = std::hypot(cx, cy);
    const double sinus = std::fabs(std::sin(t / 2));
    // Coinciding ends or a full turn do not determine a radius from the chord, so these cases end
    // as a straight line.
    if (corde == 0 || sinus == 0 || !(L > 0)) return ed_trace(p1, 0);
    // Half the chord over the sine of half the angle: a chord of 10 with a quarter turn gives 5 /
    // 0.7071 = 7.071.
    const double R = corde / 2 / sinus;
    const double s = L / 4;
    // The gap of a chord turning by d is s = R (1 - cos(d / 2)), which solves to tan(d / 4) =
    // sqrt(s / (2R - s)). With R = 10 and L = 0.8, s is 0.2 and d about 0.40 radian.
    double d = 2 * R - s > 0 ? 4 * std::atan(std::sqrt(s / (2 * R - s))) : 2 * kPi;
    d = intervalle_2pi(d);
    // A step too small to turn: a straight line to the end.
    if (std::fabs(d) < 0.0001) return ed_trace(p1, 0);
    const double longueur = 2 * R * std::sin(d / 2);
    // The first chord leaves along the starting tangent turned by half a step; each following
    // chord turns by a full step.
    double direction = std::atan2(cy, cx) - t / 2 + d / 2;
    double cumul = d;
    // cumul is the angle reached once the coming chord is drawn. With d = 0.4 and t = 1.3, two
    // chords are drawn, 0.5 is left and is cut into two of 0.25; with t = 1.57, three are drawn
    // and the remaining 0.37 is a single chord. Height is shared out in proportion to the angle
    // turned.
    while (cumul <= t - d / 2) {
        if (!ed_trace_rel(std::cos(direction) * longueur, std::sin(direction) * longueur, dz * d / t)) return 1;
        direction += d;
        cumul += d;
    }
    // What is left turns by d / 2 to 3d / 2: more than d is cut in two
    // chords, so that no chord strays further than a full step's.
    const double reste = t - (cumul - d);
    if (reste > d) {
        const double demi = reste / 2, l2 = 2 * R * std::sin(demi / 2);
        // direction already includes half a full step; it is removed to get back to the tangent,
        // then half of the shorter step is added.
        const double dir2 = direction - d / 2 + demi / 2;
        ed_trace_rel(std::cos(dir2) * l2, std::sin(dir2) * l2, dz * demi / t);
    }
    // The last chord goes to the given end itself, so rounding summed over the steps does not
    // shift where the pen stops.
    ligneVers(p1);
    return 1;
}

int ed_couleur(int couleur, int pointille)
{
    variables_generales.COL = static_cast<int16_t>(couleur);
    // Only a target already chosen is renewed with its dotted flag, because sd_cible would
    // otherwise switch drawing on. The colour reaches the buffer with the next segment or circle.
    if (cible()) sd_cible(nullptr, pointille);
    return 1;
}

int ed_couleur_suivante(int n)
{
    if (n <= 0) return variables_generales.COL;
    // Colours run from 1 to n - 1: with n = 16, 14 is followed by 15 and 15 by 1, colour 0 being
    // skipped.
    int c = (variables_generales.COL + 1) % n;
    if (c == 0) c = 1;
    variables_generales.COL = static_cast<int16_t>(c);
    return c;
}

void ed_redraw() { cad::redraw(nullptr, 1); }

double ed_viewtwist()
{
    double v = 0;
    return cad::getVarReal(u"VIEWTWIST", v) ? v : 0;
}

int ed_point(const CPoint3d* p)
{
    if (redirige()) return 1;
    const CPoint3d garde = ed_point_courant;
    const CPoint3d c = p ? *p : ed_point_courant;
    const ed_tailles& tl = ed_taille();
    const int m = tl.style;
    double h = tl.demi, d = tl.demi_diagonale;
    const double h_plein = h;
    // From style 5 on the inner sign is halved so that it sits inside its frame, which keeps the
    // full size: style 34 is a circle of radius h around a plus whose arms are h / 2 long.
    if (m >= 5) {
        h /= 2;
        d /= 2;
    }
    switch (m & 31) {
    case 0:
        ed_deplace(c);
        // A line of no length stands for the dot.
        ed_trace(c, 0);
        break;
    case 2:
        ed_deplace(CPoint3d(c.x - h, c.y, c.z));
        ed_trace(CPoint3d(c.x + h, c.y, c.z), 0);
        ed_deplace(CPoint3d(c.x, c.y - h, c.z));
        ed_trace(CPoint3d(c.x, c.y + h, c.z), 0);
        break;
    case 3:
        ed_deplace(CPoint3d(c.x - d, c.y - d, c.z));
        ed_trace(CPoint3d(c.x + d, c.y + d, c.z), 0);
        ed_deplace(CPoint3d(c.x - d, c.y + d, c.z));
        ed_trace(CPoint3d(c.x + d, c.y - d, c.z), 0);
        break;
    case 4:
        ed_deplace(c);
        ed_trace(CPoint3d(c.x, c.y + h / 2, c.z), 0);
        break;
    default: break;
    }
    if (m & (64 | 128)) {
        const CPoint3d q[4] = {CPoint3d(c.x - h_plein, c.y - h_plein, c.z), CPoint3d(c.x + h_plein, c.y - h_plein, c.z),
                               CPoint3d(c.x + h_plein, c.y + h_plein, c.z), CPoint3d(c.x - h_plein, c.y + h_plein, c.z)};
        contour(q, 4);
    }
    // The circle goes to the target without passing through the pen, so the target must be tested
    // and the colour recorded here. Style bit 128 draws both the square and the circle.
    if ((m & (32 | 128)) && cible()) {
        sd_couleur(cible(), variables_generales.COL);
        sd_cercle(cible(), c, h_plein);
    }
    ed_point_courant = garde;
    return 1;
}

int ed_marque(const CPoint3d* p)
{
    if (redirige()) return 1;
    const CPoint3d garde = ed_point_courant;
    const CPoint3d c = p ? *p : ed_point_courant;
    // Uses the size of the point sign but not its style, and like ed_point leaves the pen where it
    // was.
    const double h = ed_taille().demi;
    ed_deplace(CPoint3d(c.x - h, c.y, c.z));
    ed_trace(CPoint3d(c.x + h, c.y, c.z), 0);
    ed_deplace(CPoint3d(c.x, c.y - h, c.z));
    ed_trace(CPoint3d(c.x, c.y + h, c.z), 0);
    ed_point_courant = garde;
    return 1;
}

int ed_losange(const CPoint3d* p)
{
    if (redirige()) return 1;
    const CPoint3d garde = ed_point_courant;
    const CPoint3d c = p ? *p : ed_point_courant;
    const double d = ed_taille().demi_diagonale;
    const CPoint3d q[4] = {CPoint3d(c.x + d, c.y, c.z), CPoint3d(c.x, c.y + d, c.z), CPoint3d(c.x - d, c.y, c.z),
                           CPoint3d(c.x, c.y - d, c.z)};
    contour(q, 4);
    ed_point_courant = garde;
    return 1;
}

// --- Drawers -------------------------------------------------------------------------------

int ed_vecteur(Vecteur* v)
{
    // 1 means nothing drawn because of a null vector or a type outside 51 to 55; 2 is returned for
    // the others.
    if (!v || v->type < 51 || v->type > 55) return 1;
    const Projet* projet = vect_projet(v);
    auto reel = [&](int k) {
        int32_t ip[3];
        // Points are three 32-bit base-unit integers each, from byte 32 on, so the second starts
        // at byte 44. They are copied out and then converted by the vector's own project.
        std::memcpy(ip, reinterpret_cast<const unsigned char*>(v) + 32 + 12 * k, 12);
        double p[3];
        prj_base_vers_pt(p, ip, projet);
        return point3(p);
    };
    switch (v->type) {
    case 51: {
        const CPoint3d p = reel(0);
        ed_point(&p);
        break;
    }
    case 52:
        ed_deplace(reel(0));
        ed_trace(reel(1), 0);
        break;
    case 53: {
        double angle = 0;
        std::memcpy(&angle, reinterpret_cast<const unsigned char*>(v) + offsetof(VecteurArc, angle), 8);
        ed_deplace(reel(0));
        ed_trace(reel(1), angle);
        break;
    }
    default: {
        const int n = v->type == 54 ? 3 : 4;
        CPoint3d p[4];
        for (int k = 0; k < n; ++k) p[k] = reel(k);
        // face answers false when HFC is 256: a real entity is then made from the vector, in the
        // target's colour. The redirection is tested here because e_make does not go through the
        // pen.
        if (!face(p, n) && !redirige()) {
            _UENT* r = e_alloc(1, nullptr);
            if (r) {
                vect_entget(v, r, nullptr, nullptr);
                r->e.c62 = static_cast<int16_t>(couleurCible());
                e_make(r);
                e_libere(&r);
            }
        }
        break;
    }
    }
    return 2;
}

int ed_entite(_UENT* r)
{
    if (redirige()) return 0;
    tavik_draw* t = cible();
    if (!t || !r || rec_type(r, 1) != 1) return 1;
    // Saved because couleurTef changes both for each polyline segment; they are put back before
    // returning.
    const int16_t couleur = variables_generales.COL;
    const uint8_t pointille = t->pointille;
    const auto pt = [&](int k) { return CPoint3d(r->e.pts[k][0], r->e.pts[k][1], r->e.pts[k][2]); };
    switch (r->type) {
    case T_LINE:
        ed_deplace(pt(0));
        ed_trace(pt(1), 0);
        break;
    case T_POINT: {
        const CPoint3d p = pt(0);
        ed_point(&p);
        break;
    }
    case T_CIRCLE:
        sd_couleur(t, variables_generales.COL);
        sd_cercle(t, pt(0), r->e.reels[2]);
        break;
    case T_ARC: {
        const CPoint3d c = pt(0);
        const double R = r->e.reels[2], a0 = r->e.angles[0], a1 = r->e.angles[1];
        ed_deplace(CPoint3d(c.x + R * std::cos(a0), c.y + R * std::sin(a0), c.z));
        // The difference of the angles passes through intervalle_2pi because ed_trace would take a
        // negative angle as a clockwise arc.
        ed_trace(CPoint3d(c.x + R * std::cos(a1), c.y + R * std::sin(a1), c.z), intervalle_2pi(a1 - a0));
        break;
    }
    case T_TEXT:
    case T_INSERT:
    case T_MTEXT: {
        const CPoint3d p = pt(0);
        ed_losange(&p);
        break;
    }
    case T_POLYLINE: {
        _UENT* premier = ent_poly_premier_vertex(r);
        if (!premier) break;
        const auto sommet = [](const _UENT* v) { return CPoint3d(v->v.pt[0], v->v.pt[1], v->v.pt[2]); };
        auto troncon = [&](const _UENT* de, const _UENT* a) {
            // Colour, width and bulge of a segment all come from the vertex where it starts.
            couleurTef(de, couleur, pointille);
            const double larg = e_lit_larg(de);
            const double renfl = de->v.renflement == _RVIDE ? 0 : de->v.renflement;
            // The bulge is the tangent of a quarter of the central angle: 1 gives a half turn,
            // -0.4142 a clockwise quarter turn, and an absent one counts as 0, a straight side.
            const double angle = 4 * std::atan(renfl);
            if (larg != 0) bandeLarge(sommet(de), sommet(a), angle, larg);
            else ed_trace(sommet(a), angle);
        };
        ed_deplace(sommet(premier));
        const _UENT* prec = premier;
        for (_UENT* v = premier->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
            troncon(prec, v);
            prec = v;
        }
        // A closed polyline also draws its closing side.
        if ((r->e.c70[0] & 1) && prec != premier) troncon(prec, premier);
        break;
    }
    case T_3DFACE: {
        const CPoint3d p[4] = {pt(0), pt(1), pt(2), pt(3)};
        // Below 2 the outline is drawn whatever HNC says; from 2 on face decides, and 256 makes a
        // copy of the record in the target's colour while the record itself stays unchanged.
        if (std::abs(variables_generales.HFC) >= 2) {
            if (!face(p, 4)) {
                _UENT* copie = e_copie(nullptr, r, 0);
                if (copie) {
                    copie->e.c62 = static_cast<int16_t>(couleurCible());
                    e_make(copie);
                    e_libere(&copie);
                }
            }
        } else {
            contour(p, 4);
        }
        break;
    }
    default: break;
    }
    variables_generales.COL = couleur;
    t->pointille = pointille;
    return 1;
}

int ed_calcul(_UENT* r)
{
    if (redirige()) return 0;
    if (!r || rec_type(r, 4) != 4) return 1;
    const auto pt = [&](int k) { return CPoint3d(r->c.pts[k][0], r->c.pts[k][1], r->c.pts[k][2]); };
    // The tag selects a point, a segment or an arc; for the arc the third real is its central
    // angle, signed as ed_trace expects. Other tags draw nothing.
    switch (r->c.tag1) {
    case '3': {
        const CPoint3d p = pt(0);
        ed_point(&p);
        break;
    }
    case '4':
        ed_deplace(pt(0));
        ed_trace(pt(1), 0);
        break;
    case '5':
        ed_deplace(pt(0));
        ed_trace(pt(1), r->c.reels[2]);
        break;
    default: break;
    }
    return 1;
}

int ed_cadre(const Boite* b, const Projet* projet)
{
    if (!b) return 1;
    double coins[4][3];
    double haut = 0, bas = 0;
    // Flag 16 marks a turned box, given by origin, lengths and direction. With origin (0, 0),
    // lengths 10 and 4, cosine 0 and sine 1, the corners are (0, 0), (0, 10), (-4, 10) and (-4,
    // 0).
    if (b->drapeaux & 16) {
        const double O[3] = {static_cast<double>(b->origine[0]), static_cast<double>(b->origine[1]),
                             static_cast<double>(b->origine[2])};
        const double L = b->etendue[0], W = b->etendue[1];
        const double dx = b->cosinus, dy = b->sinus, nx = -b->sinus, ny = b->cosinus;
        const double c[4][2] = {{O[0], O[1]},
                                {O[0] + L * dx, O[1] + L * dy},
                                {O[0] + L * dx + W * nx, O[1] + L * dy + W * ny},
                                {O[0] + W * nx, O[1] + W * ny}};
        for (int k = 0; k < 4; ++k) {
            coins[k][0] = c[k][0];
            coins[k][1] = c[k][1];
        }
        bas = O[2];
        haut = O[2] + b->etendue[2];
    } else {
        const double c[4][2] = {{static_cast<double>(b->min[0]), static_cast<double>(b->min[1])},
                                {static_cast<double>(b->max[0]), static_cast<double>(b->min[1])},
                                {static_cast<double>(b->max[0]), static_cast<double>(b->max[1])},
                                {static_cast<double>(b->min[0]), static_cast<double>(b->max[1])}};
        for (int k = 0; k < 4; ++k) {
            coins[k][0] = c[k][0];
            coins[k][1] = c[k][1];
        }
        bas = b->min[2];
        haut = b->max[2];
    }
    auto reel = [&](int k, double z) {
        // The corners of a turned box are not whole numbers, so they are rounded to the nearest
        // base unit before the conversion.
        const int32_t ip[3] = {static_cast<int32_t>(std::llround(coins[k][0])),
                               static_cast<int32_t>(std::llround(coins[k][1])), static_cast<int32_t>(std::llround(z))};
        double p[3];
        prj_base_vers_pt(p, ip, projet);
        return point3(p);
    };
    CPoint3d q[4];
    for (int k = 0; k < 4; ++k) q[k] = reel(k, bas);
    contour(q, 4);
    // A flat box is a single outline. Otherwise the upper outline follows, joined to the lower one
    // by one vertical edge at the first corner.
    if (haut > bas) {
        CPoint3d h[4];
        for (int k = 0; k < 4; ++k) h[k] = reel(k, haut);
        ed_deplace(q[0]);
        ed_trace(h[0], 0);
        contour(h, 4);
    }
    return 1;
}

int ed_zoomsel(_UENT* r, const cad::AdsName nom, double mini[3], double maxi[3], double* hauteur)
{
    const int code = e_minmax(r, nom, mini, maxi, hauteur, ed_viewtwist(), 1);
    pt_wcs_vers_ucs(mini);
    pt_wcs_vers_ucs(maxi);
    return code;
}

int vc_point_appel(const int32_t base[3], int (*fonction)(double pt[3]), const Projet* projet)
{
    // 0 covers a missing argument and a failed conversion; any other outcome is the callback's own
    // answer.
    if (!base || !fonction) return 0;
    double p[3];
    if (!prj_base_vers_pt(p, base, projet)) return 0;
    return fonction(p);
}

void pt_minmax(int n, double mini[3], double maxi[3], ...)
{
    va_list args;
    va_start(args, maxi);
    // n also counts mini and maxi: with n = 5, three points are read. Both bounds take part in the
    // comparison, so the caller must initialise them. A null pointer is skipped but counts as an
    // argument.
    for (int k = 0; k < n - 2; ++k) {
        const double* p = va_arg(args, const double*);
        if (!p) continue;
        for (int i = 0; i < 3; ++i) {
            mini[i] = std::fmin(mini[i], p[i]);
            maxi[i] = std::fmax(maxi[i], p[i]);
        }
    }
    va_end(args);
}
