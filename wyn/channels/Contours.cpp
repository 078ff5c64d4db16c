/*
 * Measures contours stored as the vectors of a layer and converts them to POLYLINE records. Areas
 * are summed vector by vector, each term needing the end point of the next one, so the vectors
 * must follow one another in contour order; the sign of the sum tells inside from outside.
 * vc_liste_surfaces stores that verdict for each ring in etat_contour, where vecteurs_vers_poly
 * later reads it to choose vertex forms, so the list has to be made before the conversion when
 * those forms are wanted. vc_vers_poly only picks the starting vector and hands over a
 * null-terminated array.
 */
#include "wyn/channels/Contours.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

int32_t entier_a(const char* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first and second points of a line or arc in metres (each value read
// alone: a copy of the whole block would be read back across two stores).
void extremites(const Vecteur* v, double a[2], double b[2])
{
    // Points are three 32-bit integers, so the second starts at +12; the heights at +8 and +20 are
    // left out.
    const char* p = reinterpret_cast<const char*>(v) + offsetof(VecteurLigne, pts);
    a[0] = entier_a(p) * ECH_INV;
    a[1] = entier_a(p + 4) * ECH_INV;
    b[0] = entier_a(p + 12) * ECH_INV;
    b[1] = entier_a(p + 16) * ECH_INV;
}

// Swept angle in radians. 0 stands for a straight segment and must be tested before the arc
// formulas, which divide by sin(a/2).
double angle_arc(const Vecteur* v)
{
    if (v->type != VC_ARC) return 0;
    double a;
    std::memcpy(&a, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), sizeof a);
    return a;
}

}  // namespace

// One term of the area: x of the vector's end times the difference of y between its start and the
// end of the next vector, halved. The sum over a ring is positive when it runs clockwise with y
// upwards: the unit square (0,0) (0,1) (1,1) (1,0) gives 0 + 0.5 + 0.5 + 0 = 1.
double surface_terme(const Vecteur* v, const Vecteur* w, double* perimetre)
{
    double A[2], B[2], W1[2], C[2];
    extremites(v, A, B);
    extremites(w, W1, C);
    double t = (A[1] - C[1]) * B[0] / 2;
    const double c = std::hypot(B[0] - A[0], B[1] - A[1]);
    const double a = angle_arc(v);
    double longueur = c;
    if (a != 0) {
        const double s = std::sin(a / 2);
        // Circular segment between chord and arc, from radius c / (2 sin(a/2)). A half circle on a
        // chord of 2 has s = 1, hence an area of pi/2 and a length of pi.
        t -= (a - std::sin(a)) * c * c / (s * s) / 8;
        longueur = std::fabs(c / 2 / s * a);
    }
    // Added to, not set: the caller starts it at zero.
    if (perimetre) *perimetre += longueur;
    return t;
}

namespace {

// surface_terme without the perimeter, each vector's points read once.
double terme(const double A[2], const double B[2], double a, const double C[2])
{
    double t = (A[1] - C[1]) * B[0] / 2;
    if (a != 0) {
        const double dx = B[0] - A[0], dy = B[1] - A[1], s = std::sin(a / 2);
        t -= (a - std::sin(a)) * (dx * dx + dy * dy) / (s * s) / 8;
    }
    return t;
}

}  // namespace

namespace {

bool slot_vivant(const Vecteur* v)
{
    return v->type != 0 && v->marque == MARQUE_VIVANT;
}

}  // namespace

// Goes round once and keeps only the current vector's points, its term being added when the next
// vector's end is known. An empty layer gives 0.
double vc_surface(Couche* couche)
{
    Vecteur* v = vect_suivant(couche, nullptr);
    if (!v) return 0;
    double A[2], B[2], B1[2];
    extremites(v, A, B);
    // End of the first vector, kept because the last term needs it as its next end; without it the
    // contour would not close.
    std::memcpy(B1, B, sizeof B1);
    double a = angle_arc(v), s = 0;
    for (;;) {
        // The chain is followed directly past dead slots; vect_suivant is asked only when it
        // yields no living follower.
        Vecteur* w = v->suivant;
        while (w && !slot_vivant(w)) w = w->suivant;
        if (!w) w = vect_suivant(couche, v);
        if (!w) break;
        double W1[2], C[2];
        extremites(w, W1, C);
        s += terme(A, B, a, C);
        std::memcpy(A, W1, sizeof A);
        std::memcpy(B, C, sizeof B);
        a = angle_arc(w);
        v = w;
    }
    return s + terme(A, B, a, B1);
}

// 1 for an area of zero or more, thus for a clockwise contour, but also for an empty layer.
int vc_sens(Couche* couche, double* aire)
{
    const double s = vc_surface(couche);
    if (aire) *aire = s;
    return s >= 0 ? 1 : 0;
}

// Shared between the surface list, which fills pile_liaisons from index 1, and the conversion,
// which reads it; taille_pile bounds both.
EtatContour etat_contour;

namespace {

// The ring number is held in the first 16 bits of dg_sauve.
int anneau(const Vecteur* v)
{
    uint16_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(v) + offsetof(Vecteur, dg_sauve), sizeof n);
    return n;
}

// " ha a ca" columns of an area.
void imprime_hectares(double s, bool fin)
{
    int ha = 0, a = 0, ca = 0;
    dmmss_decompose(s, ha, a, ca);
    // The blank is as wide as the printed hectares, which keeps the columns aligned.
    if (ha != 0) _print("      %4.0f  ", static_cast<double>(ha));
    else _print("            ");
    _print("%02.0f  ", static_cast<double>(a));
    _print(fin ? "%02.0f\n" : "%02.0f", static_cast<double>(ca));
}

}  // namespace

// Rings 1 to paires + 1 are closed and summed separately. The total is signed, so a ring of 100
// with a hole of -20 gives 80, whereas the perimeters all add up.
double vc_liste_surfaces(Couche* couche, int paires, double* perimetre)
{
    struct Entree {
        double aire, perimetre;
    };
    // Row 0 is reserved for the inside ring, printed first; negative rings are appended behind it.
    std::vector<Entree> entrees(1, Entree{0, 0});
    double total = 0, total_p = 0;
    std::vector<Vecteur*> v;
    for (int r = 1; r <= paires + 1; ++r) {
        v.clear();
        // The whole layer is scanned for each ring, so a ring's vectors may be mixed with others
        // as long as their own order is right.
        for (Vecteur* x = vect_suivant(couche, nullptr); x; x = vect_suivant(couche, x))
            if (anneau(x) == r && x->type >= 1 && x->type <= 59) v.push_back(x);
        if (v.empty()) continue;
        double aire = 0, p = 0;
        // The modulo pairs the last vector with the first, which closes the ring.
        for (size_t i = 0; i < v.size(); ++i) aire += surface_terme(v[i], v[(i + 1) % v.size()], &p);
        total += aire;
        total_p += p;
        const bool dedans = aire >= 0;
        uint8_t* pile = etat_contour.pile_liaisons;
        if (pile && r < etat_contour.taille_pile) pile[r] = dedans ? 1 : 0;
        if (dedans) entrees[0] = {aire, p};
        else entrees.push_back({aire, p});
    }
    if (perimetre) *perimetre = total_p;
    if (etat_contour.alerte) {
        _print("\ncontour          superficie         périmètre        ha   a  ca");
        for (size_t i = 0; i < entrees.size(); ++i) {
            _print("\n");
            _print(i == 0 ? "intérieur" : "extérieur");
            _print(" : %15.4f   ", std::fabs(entrees[i].aire));
            _print("%15.4f", entrees[i].perimetre);
            imprime_hectares(std::fabs(entrees[i].aire), false);
        }
        _print("\nTOTAL     : ");
        _print("%15.4f   ", total);
        _print("%15.4f", total_p);
        imprime_hectares(total, true);
    }
    return total;
}

namespace {

// Limits the search for a hard start, which would otherwise turn for ever on a closed contour made
// of soft vertices only.
constexpr int kRotationsMax = 5;

// The source vector a contour copy points to (attribute 855); the copy
// itself when it carries none.
Vecteur* source_de(Vecteur* x)
{
    int longueur = 0;
    const void* a = vect_attribut(x, 855, &longueur);
    Vecteur* s = nullptr;
    if (a && longueur >= static_cast<int>(sizeof s)) std::memcpy(&s, a, sizeof s);
    return s ? s : x;
}

// An attribute of the source by its declared length; false when its layer
// does not declare it.
bool attribut(Vecteur* s, int code, void* valeur, size_t taille)
{
    int longueur = 0;
    const void* a = vect_attribut(s, code, &longueur);
    if (!a || longueur <= 0) return false;
    // Cleared first, so that an attribute shorter than the value leaves no stale bytes; a longer
    // one is cut to taille.
    std::memset(valeur, 0, taille);
    std::memcpy(valeur, a, std::min(taille, static_cast<size_t>(longueur)));
    return true;
}

bool texte_attribut(Vecteur* s, int code, char* texte, size_t taille)
{
    char t[256] = {};
    // One byte is held back for the terminator. An empty text counts as absent, which lets the
    // caller try its next source.
    if (!attribut(s, code, t, sizeof t - 1) || !t[0]) return false;
    std::snprintf(texte, taille, "%s", t);
    return true;
}

bool est_arc(const Vecteur* x)
{
    return vc_type_base(x->type) == VC_ARC;
}

// A line or arc vector's two code bytes and vertex-flags word.
void codes_ligne(const Vecteur* s, uint8_t octets[2], uint16_t& drapeaux)
{
    octets[0] = octets[1] = 0;
    drapeaux = 0;
    const int t = vc_type_base(s->type);
    if (t != VC_LIGNE && t != VC_ARC) return;
    const char* b = reinterpret_cast<const char*>(s);
    std::memcpy(octets, b + offsetof(VecteurLigne, forme), 2);
    std::memcpy(&drapeaux, b + offsetof(VecteurLigne, drapeaux), sizeof drapeaux);
}

void point_reel(const Vecteur* x, int i, double pt[3], int32_t* z_precedent)
{
    int32_t p[3];
    std::memcpy(p, reinterpret_cast<const char*>(x) + offsetof(VecteurLigne, pts) + 12 * i, sizeof p);
    if (z_precedent) {
        // A start height of 0 takes the end height of the previous vector: after an end at 1500, a
        // start stored as 0 becomes 1500. The memory then takes this vector's stored end height,
        // even 0.
        if (p[2] == 0 && *z_precedent != 0) p[2] = *z_precedent;
        int32_t fin[3];
        std::memcpy(fin, reinterpret_cast<const char*>(x) + offsetof(VecteurLigne, pts) + 12, sizeof fin);
        *z_precedent = fin[2];
    }
    prj_base_vers_pt(pt, p, vect_projet(x));
}

void pose_point(_UENT* v, const double pt[3])
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(_UENT, v.pt), pt, 3 * sizeof(double));
}

double x_de(const _UENT* v)
{
    double x;
    std::memcpy(&x, reinterpret_cast<const char*>(v) + offsetof(_UENT, v.pt), sizeof x);
    return x;
}

// A VERTEX appended at point i of the copy, with the copy's bulge; null
// when out of memory.
_UENT* vertex_de(_UENT* poly, const Vecteur* x, int i, int32_t* z_precedent)
{
    _UENT* v = e_ajoute(2, poly);
    if (!v) return nullptr;
    v->type = T_VERTEX;
    double pt[3];
    point_reel(x, i, pt, z_precedent);
    pose_point(v, pt);
    // Bulge is the tangent of a quarter of the swept angle: a half circle gives tan(pi/4) = 1.
    if (est_arc(x)) v->v.renflement = std::tan(angle_arc(x) / 4);
    return v;
}

void lie(_UENT* r, const void* vecteur, bool rafraichit = false)
{
    ent_handle h;
    eh_pose(h, vecteur);
    // Refreshed before the copy, as the record keeps the two words and not the handle.
    if (rafraichit) eh_maj(h);
    r->source[0] = h[0];
    r->source[1] = h[1];
}

void ltype_courant(char* ltype, size_t taille)
{
    std::string v;
    if (mode_acad == 0 || mode_acad >= 2 || getvar_str(u"CELTYPE", v) != cad::RTNORM) return;
    // By-layer, in French or English, is stored as an empty name.
    if (strcasecmp(v.c_str(), "DUCALQUE") == 0 || strcasecmp(v.c_str(), "BYLAYER") == 0) v.clear();
    std::snprintf(ltype, taille, "%s", v.c_str());
}

void calque_courant(char* calque, size_t taille)
{
    std::string v;
    if (mode_acad == 0 || mode_acad >= 2 || getvar_str(u"CLAYER", v) != cad::RTNORM) return;
    std::snprintf(calque, taille, "%s", v.c_str());
}

}  // namespace

// Gives the caller a main record, a VERTEX at the start of each copy, one at the end of the last
// copy and a SEQEND: three copies make four vertices. On failure the chain is released and null
// returned. Bit 2 of drapeaux takes forms from the sources, bit 4 their line types.
_UENT* vecteurs_vers_poly(Vecteur* const* copies, const char* calque, const char* ltype, int drapeaux)
{
    _UENT* poly = e_alloc(1, nullptr);
    if (!poly) return nullptr;
    poly->type = T_POLYLINE;
    Vecteur* s1 = copies && copies[0] ? source_de(copies[0]) : nullptr;
    const VariablesGenerales& g = variables_generales;
    char* lt = poly->e.ltype;
    // First source that answers wins: argument, TLI, attribute 6 of the first source, then the
    // host's current line type. An empty argument still counts as given.
    if (ltype) std::snprintf(lt, sizeof poly->e.ltype, "%s", ltype);
    else if (g.TLI[0]) std::snprintf(lt, sizeof poly->e.ltype, "%s", g.TLI);
    else if (!s1 || !texte_attribut(s1, 6, lt, sizeof poly->e.ltype)) ltype_courant(lt, sizeof poly->e.ltype);
    char* cq = poly->e.calque;
    // Emptied beforehand since calque_courant may write nothing. The line type must already be
    // settled, as WAU can derive the layer from it.
    cq[0] = 0;
    if (calque) std::snprintf(cq, sizeof poly->e.calque, "%s", calque);
    else if (g.PLN[0]) std::snprintf(cq, sizeof poly->e.calque, "%s", g.PLN);
    else if (!s1 || !texte_attribut(s1, 8, cq, sizeof poly->e.calque)) {
        if (!(g.WAU && lt[0] && wau_style_calque(g.WAU, lt, cq, sizeof poly->e.calque) > 0))
            calque_courant(cq, sizeof poly->e.calque);
    }
    poly->genre_source = 1;
    poly->e.c66 = 1;
    int16_t couleur = 0;
    if (s1 && attribut(s1, 62, &couleur, sizeof couleur)) poly->e.c62 = couleur;
    if (s1) lie(poly, s1, true);

    const uint8_t* pile = etat_contour.pile_liaisons;
    const int taille_pile = pile ? etat_contour.taille_pile : 0;
    const bool liaisons = taille_pile > 0 && pile[0] == 1;
    // Declared outside the loop: a vector without a width attribute repeats the last width found.
    double largeur = 0;
    uint16_t reporte = 0;
    int32_t z_precedent = 0;
    int d1 = 0;
    Vecteur* dernier = nullptr;
    for (Vecteur* const* c = copies; c && *c; ++c) {
        Vecteur* x = *c;
        Vecteur* s = source_de(x);
        _UENT* v = vertex_de(poly, x, 0, &z_precedent);
        if (!v) {
            e_libere(&poly);
            return nullptr;
        }
        v->genre_source = static_cast<uint8_t>(((s->dg[0] & 2) ? 1 : 0) + ((s->dg[1] & 2) ? 2 : 0));
        uint8_t octets[2];
        uint16_t mot = 0;
        codes_ligne(s, octets, mot);
        int d2 = 0;
        d1 = 0;
        if (liaisons) {
            if (x->type > 59) {
                d1 = 6;
                d2 = 1;
            } else {
                uint16_t anneau_x;
                std::memcpy(&anneau_x, reinterpret_cast<const char*>(x) + offsetof(Vecteur, dg_sauve), sizeof anneau_x);
                if (anneau_x < taille_pile && pile[anneau_x] == 0) d1 = 7;
                if (((s->dg[0] & 2) && (s->dg[1] & 2)) || ((s->dg[0] | s->dg[1]) & 4)) d2 = 1;
            }
        }
        char chiffres[3] = {};
        // Attribute 822 overrides the ring forms: "71" gives form 7 and qualifier 1, "7" gives 7
        // and 0. The source's own bytes come next, except when their form is 6.
        if (attribut(s, 822, chiffres, 2) && chiffres[0]) {
            d1 = chiffres[0] - '0';
            d2 = chiffres[1] ? chiffres[1] - '0' : 0;
        } else if ((drapeaux & 2) && octets[0] != 6) {
            d1 = octets[0];
            d2 = octets[1];
        }
        double w = 0;
        if (attribut(s, 40, &w, sizeof w) || attribut(s, 41, &w, sizeof w)) largeur = (x->dg[0] & 1) ? -w : w;
        e_ecrit_larg(v, largeur);
        v->v.drapeaux = reporte;
        // With this bit the source's flags word belongs to the copy's far end and waits in reporte
        // for the next vertex. A following copy without the bit puts its own word there instead.
        if (x->dg[0] & 1) {
            reporte = mot;
        } else {
            v->v.drapeaux = mot;
            reporte = 0;
        }
        if (d1 || d2) {
            v->v.forme = static_cast<uint8_t>(d1);
            v->v.qualificatif = static_cast<uint8_t>(d2);
        }
        if (drapeaux & 4) texte_attribut(s, 6, v->v.ltype, sizeof v->v.ltype);
        lie(v, s);
        dernier = x;
    }
    if (dernier) {
        // End of the last copy, its stored height taken as it is. It repeats the last width and
        // form.
        _UENT* v = vertex_de(poly, dernier, 1, nullptr);
        if (!v) {
            e_libere(&poly);
            return nullptr;
        }
        v->genre_source = 0;
        e_ecrit_larg(v, largeur);
        v->v.drapeaux = reporte;
        if (d1) v->v.forme = static_cast<uint8_t>(d1);
        lie(v, source_de(dernier));
        // A start on a soft vertex moves round to the next hard one.
        for (int n = 0; n < kRotationsMax; ++n) {
            _UENT* premier = poly->suivant;
            _UENT* fin = poly->proprio;
            if (!premier || premier == fin || !(premier->v.drapeaux & 1)) break;
            if (x_de(premier) != x_de(fin)) break;
            // The last vertex takes the contents of the first, which is freed, then the new first
            // is repeated at the end: P0 P1 P2 P0 becomes P1 P2 P0 P1.
            e_copie(fin, premier, 0);
            e_libere(&premier);
            _UENT* nouveau = e_ajoute(2, poly);
            if (!nouveau) {
                e_libere(&poly);
                return nullptr;
            }
            e_copie(nouveau, poly->suivant, 0);
        }
    }
    // Appended only now because the rotation relies on proprio being the last vertex.
    _UENT* seqend = e_ajoute(2, poly);
    if (!seqend) {
        e_libere(&poly);
        return nullptr;
    }
    seqend->type = T_SEQEND;
    return poly;
}

// Starts at the first vector of a type below 60 and moves those before it to the end, keeping the
// cyclic order: types 61, 1, 2 become 1, 2, 61. If there is none, the layer's order stands.
_UENT* vc_vers_poly(Couche* couche, int drapeaux)
{
    std::vector<Vecteur*> toutes;
    for (Vecteur* x = vect_suivant(couche, nullptr); x; x = vect_suivant(couche, x)) toutes.push_back(x);
    size_t debut = 0;
    while (debut < toutes.size() && toutes[debut]->type >= 60) ++debut;
    if (debut == toutes.size()) debut = 0;
    std::vector<Vecteur*> ordre;
    ordre.reserve(toutes.size() + 1);
    for (size_t i = 0; i < toutes.size(); ++i) ordre.push_back(toutes[(debut + i) % toutes.size()]);
    ordre.push_back(nullptr);
    return vecteurs_vers_poly(ordre.data(), nullptr, nullptr, drapeaux);
}
