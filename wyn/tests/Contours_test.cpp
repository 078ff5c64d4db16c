// Signed areas of contour layers: squares both ways, a half-disc, and
// random outlines of lines and arcs against python3-shapely's area of the
// densified outline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"

using namespace wyntest;

namespace {

// Builds small contour layers from lines and arcs, then checks what the library derives from them:
// signed area, direction, a printed listing of surfaces, and a polyline entity with its vertices.
// Coordinates go in as integers in ten-thousandths of a unit, so 10000 is a length of 1, and an
// outline run clockwise has a positive area. The polyline tests work in two levels: source vectors
// carry the attributes, and copies in a contour layer carry the geometry plus a pointer back to
// their source. Several tests set fields of the globals etat_contour and variables_generales,
// which later calls read, so they put them back before going on or ending.
constexpr double kPi = 3.14159265358979323846;

class Contours : public BaseDeTest {};

TEST_F(Contours, SquaresAndHalfDisc)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    ASSERT_NE(c, nullptr);
    // Corners as x, y pairs in clockwise order: up the left side, across the top, down the right.
    // The % 8 in the loop wraps the last edge back to the first corner, which closes the ring.
    const int32_t h[] = {0, 0, 0, 10000, 10000, 10000, 10000, 0};
    for (int i = 0; i < 4; ++i)
        ligne(c, h[2 * i], h[2 * i + 1], 0, h[(2 * i + 2) % 8], h[(2 * i + 3) % 8], 0);
    double aire = 0;
    EXPECT_EQ(vc_surface(c), 1);
    EXPECT_EQ(vc_sens(c, &aire), 1);
    EXPECT_EQ(aire, 1);

    Couche* d = vc_init("D", "*", "*", nullptr, 0);
    // Walks the same corners backwards: i = 4 draws (0,0) to (1,0), i = 3 draws (1,0) to (1,1),
    // and so on. Only the direction differs from the first square, so the area must be exactly -1.
    for (int i = 4; i > 0; --i)
        ligne(d, h[(2 * i) % 8], h[(2 * i + 1) % 8], 0, h[2 * i - 2], h[2 * i - 1], 0);
    EXPECT_EQ(vc_surface(d), -1);
    // The area output is optional: a null pointer still gets the direction, 0 here for a
    // counter-clockwise ring.
    EXPECT_EQ(vc_sens(d, nullptr), 0);

    Couche* m = vc_init("M", "*", "*", nullptr, 0);
    // The last argument is the signed sweep in radians, negative for clockwise. From (-1,0) to
    // (1,0) a sweep of -pi passes over the top, and the straight edge back closes a half-disc of
    // radius 1 with area +pi/2.
    arc(m, -10000, 0, 10000, 0, -kPi);
    ligne(m, 10000, 0, 0, -10000, 0, 0);
    EXPECT_NEAR(vc_surface(m), kPi / 2, 1e-15);

    // A layer without vectors has area 0 rather than being an error.
    Couche* vide = vc_init("V", "*", "*", nullptr, 0);
    EXPECT_EQ(vc_surface(vide), 0);
}

TEST_F(Contours, RandomOutlinesAgainstShapely)
{
    // The fixed seed makes each run build the same outlines, so a failing index k can be
    // reproduced.
    std::mt19937 g(37162);
    std::uniform_real_distribution<double> r(50, 80), b(-0.4, 0.4), pas(0.3, 1.2);
    std::string lignes;
    std::vector<Couche*> couches;
    std::vector<double> ecarts;
    for (int k = 0; k < 40; ++k) {
        // A star-shaped outline run clockwise (or not), gently curved edges.
        std::vector<std::array<int32_t, 2>> p;
        // Stopping 0.3 before the full turn keeps the closing edge from spanning less than the
        // smallest step. With steps of at most 1.2, each outline has at least five points.
        for (double a = 0; a < 2 * kPi - 0.3; a += pas(g)) {
            const double ra = r(g);
            p.push_back({static_cast<int32_t>(std::lround(ra * std::cos(-a) * 10000)),
                         static_cast<int32_t>(std::lround(ra * std::sin(-a) * 10000))});
        }
        // The points are generated with angle -a, hence clockwise; reversing the odd outlines
        // makes them counter-clockwise, which the vc_sens check at the end relies on.
        if (k % 2) std::reverse(p.begin(), p.end());
        Couche* c = vc_init(("R" + std::to_string(k)).c_str(), "*", "*", nullptr, 0);
        ASSERT_NE(c, nullptr);
        lignes += "AIRE";
        // What the chords of 2^-16 of a turn leave out of each arc's
        // segment: R^2 |s| dtheta^2 / 12, with a margin.
        const double dtheta = 2 * kPi / 65536;
        // The floor of 1e-9 absorbs rounding when the edges add little; each arc then adds its own
        // share.
        double ecart = 1e-9;
        for (size_t i = 0; i < p.size(); ++i) {
            const auto& q = p[(i + 1) % p.size()];
            // Every third edge is straight, so lines and arcs meet within one outline. No random
            // number is drawn for those edges.
            const double s = (i % 3 == 2) ? 0 : b(g);
            if (s == 0) ligne(c, p[i][0], p[i][1], 0, q[0], q[1], 0);
            else arc(c, p[i][0], p[i][1], q[0], q[1], s);
            if (s != 0) {
                const double corde = std::hypot(double(q[0]) - p[i][0], double(q[1]) - p[i][1]) * 1e-4;
                // Radius from chord and sweep: a chord of 60 with a sweep of 0.4 gives 30 /
                // sin(0.2), about 151. The s != 0 guard keeps this from dividing by zero.
                const double R = corde / 2 / std::sin(std::fabs(s) / 2);
                // A chord spanning dtheta cuts off about R^2 dtheta^3 / 12, and the arc holds |s|
                // / dtheta such chords, which gives the formula. For R = 151 and |s| = 0.4 the
                // allowance is about 1e-5, with 1.5 as the margin.
                ecart += 1.5 * R * R * std::fabs(s) * dtheta * dtheta / 12;
            }
            // Each point is sent with the sweep of the edge that leaves it, in the order x, y, s,
            // scaled to units. The oracle thus sees the same rounded integer coordinates as the
            // layer.
            lignes += " " + texte(p[i][0] * 1e-4) + " " + texte(p[i][1] * 1e-4) + " " + texte(s);
        }
        lignes += "\n";
        couches.push_back(c);
        ecarts.push_back(ecart);
    }
    // All outlines go to the oracle in one call, one text line each. The size check below must
    // hold before results are paired with layers by index.
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), couches.size());
    for (size_t k = 0; k < couches.size(); ++k) {
        EXPECT_NEAR(vc_surface(couches[k]), ref[k], ecarts[k]) << k;
        EXPECT_EQ(vc_sens(couches[k], nullptr), k % 2 ? 0 : 1) << k;
    }
}

// A copy's ring number in its turn-back word.
void anneau(Vecteur* v, uint16_t n)
{
    // Writes just the first two bytes of the field. The copy goes through memcpy because the field
    // is addressed as raw bytes.
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, dg_sauve), &n, sizeof n);
}

void rectangle(Couche* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool horaire, uint16_t n)
{
    const int32_t h[] = {x0, y0, x0, y1, x1, y1, x1, y0};
    for (int k = 0; k < 4; ++k) {
        // Clockwise, the edges run 0-1, 1-2, 2-3, 3-0; otherwise they run 3-2, 2-1, 1-0, 0-3. Both
        // cases close the ring, and each edge gets ring number n.
        const int i = horaire ? k : 3 - k, j = horaire ? (k + 1) % 4 : (6 - k) % 4;
        anneau(ligne(c, h[2 * i], h[2 * i + 1], 0, h[2 * j], h[2 * j + 1], 0), n);
    }
}

TEST_F(Contours, SurfacesListing)
{
    Couche* c = vc_init("H", "*", "*", nullptr, 0);
    // A strip 1 wide and 12345.6789 high: its area equals its height, and its perimeter is 2 * (1
    // + 12345.6789) = 24693.3578. The listing splits the area into 1 ha, 23 a and 46 ca, the last
    // rounded from 45.68.
    rectangle(c, 0, 0, 10000, 123456789, true, 1);
    Sortie sortie;
    double p = 0;
    etat_contour.alerte = 1;
    EXPECT_NEAR(vc_liste_surfaces(c, 0, &p), 12345.6789, 1e-9);
    EXPECT_NEAR(p, 24693.3578, 1e-9);
    const std::string ligne1 = std::string(" : ") + "     12345.6789" + "   " + "     24693.3578" + "      " + "   1" +
                               "  " + "23  " + "46";
    // With a single ring, the total repeats the ring's figures; substr(2) drops the " :" that the
    // TOTAL label already contains.
    EXPECT_EQ(texte(), "\ncontour          superficie         périmètre        ha   a  ca"
                       "\nintérieur" + ligne1 + "\nTOTAL     :" + ligne1.substr(2) + "\n");

    // An island reached by a link segment: one inside and one outside ring,
    // a total below one hectare.
    Couche* d = vc_init("I", "*", "*", nullptr, 0);
    rectangle(d, 0, 0, 1000000, 1000000, true, 1);
    // Run counter-clockwise, the inner square counts as -100, so the total area is 10000 - 100 =
    // 9900. The perimeters are added regardless of direction: 400 + 40 = 440.
    rectangle(d, 100000, 100000, 200000, 200000, false, 2);
    // The 9s are filler that differs from the expected 1 and 0, so the checks after the call show
    // that the listing itself wrote those entries.
    uint8_t pile[12] = {1, 9, 9, 9};
    etat_contour.pile_liaisons = pile;
    etat_contour.taille_pile = 12;
    texte().clear();
    EXPECT_NEAR(vc_liste_surfaces(d, 1, nullptr), 9900, 1e-9);
    EXPECT_EQ(pile[1], 1);
    EXPECT_EQ(pile[2], 0);
    EXPECT_EQ(texte(), "\ncontour          superficie         périmètre        ha   a  ca"
                       "\nintérieur :      10000.0000          400.0000         1  00  00"
                       "\nextérieur :        100.0000           40.0000            01  00"
                       "\nTOTAL     :       9900.0000          440.0000            99  00\n");
    // The stack is a local array, so the global pointer to it has to be cleared before the test
    // returns.
    etat_contour.pile_liaisons = nullptr;
    etat_contour.taille_pile = 0;
    // With alerte at 0 the area is still computed and returned, but nothing is printed.
    etat_contour.alerte = 0;
    texte().clear();
    EXPECT_NEAR(vc_liste_surfaces(d, 1, nullptr), 9900, 1e-9);
    EXPECT_EQ(texte(), "");
}

// Contour copies pointing to their sources by attribute 855.
struct Copies {
    Couche* contour = vc_init("#contour#", "*", "*", "855", 0);
    Couche* s1 = vc_init("S1", "*", "*", "62,6,31,8,63,40,822", 0);
    Couche* s2 = vc_init("S2", "*", "*", "62", 0);

    // Sets the code bytes and the flag word straight in the vector's memory, at their VecteurLigne
    // offsets.
    static void codes(Vecteur* v, uint8_t forme, uint8_t qualificatif, uint16_t mot)
    {
        char* b = reinterpret_cast<char*>(v);
        b[offsetof(VecteurLigne, forme)] = static_cast<char>(forme);
        b[offsetof(VecteurLigne, qualificatif)] = static_cast<char>(qualificatif);
        std::memcpy(b + offsetof(VecteurLigne, drapeaux), &mot, sizeof mot);
    }
    // Links x to its source by storing the pointer itself as the attribute's value, hence the 8
    // bytes expected. The source must therefore outlive any conversion of x. The vector is
    // returned so that calls can be nested in a list.
    Vecteur* copie(Vecteur* x, Vecteur* source, uint8_t droite, uint16_t n)
    {
        EXPECT_EQ(vect_attribut_ecrit(x, 855, &source), 8);
        x->dg[0] = droite;
        anneau(x, n);
        return x;
    }
};

struct Sommet {
    double x, y, z, largeur, bulge;
    int forme, qualificatif, drapeaux, cotes;
};

// Flattens the chain behind the polyline into plain values, stopping at the first entity that is
// not a vertex, so that tests can compare vertices by index.
std::vector<Sommet> sommets(_UENT* poly)
{
    std::vector<Sommet> r;
    for (_UENT* v = poly->suivant; v && v->type == T_VERTEX; v = v->suivant) {
        double p[3];
        std::memcpy(p, reinterpret_cast<char*>(v) + offsetof(_UENT, v.pt), sizeof p);
        r.push_back({p[0], p[1], p[2], e_lit_larg(v), v->v.renflement, v->v.forme, v->v.qualificatif,
                     v->v.drapeaux, v->genre_source});
    }
    return r;
}

TEST_F(Contours, PolylineFromCopies)
{
    // The origin is added after scaling: an x of 10000 becomes 1000 + 1 = 1001, and a z of 5000
    // becomes 100.5.
    const double origine[3] = {1000, 2000, 100};
    prj_origine_fixe(etat_base.courant, origine);
    Copies k;
    ASSERT_TRUE(k.contour && k.s1 && k.s2);
    // Sources: a width of 0.5, none, -0.2 by the side, none; digits "35".
    Vecteur* a = ligne(k.s1, 0, 0, 0, 0, 10000, 0);
    Vecteur* b = ligne(k.s2, 0, 10000, 0, 10000, 10000, 0);
    Vecteur* c = ligne(k.s1, 10000, 10000, 0, 10000, 0, 0);
    Vecteur* d = ligne(k.s2, 10000, 0, 0, 0, 0, 0);
    const int16_t couleur = 3;
    const double l1 = 0.5, l2 = 0.2;
    vect_attribut_ecrit(a, 62, &couleur);
    vect_attribut_ecrit(a, 6, "CONT");
    vect_attribut_ecrit(a, 8, "CADASTRE");
    vect_attribut_ecrit(a, 40, &l1);
    vect_attribut_ecrit(a, 822, "");
    vect_attribut_ecrit(c, 40, &l2);
    vect_attribut_ecrit(c, 822, "35");
    Copies::codes(a, 4, 2, 0x100);
    Copies::codes(b, 6, 2, 0);
    Copies::codes(c, 1, 1, 0x10);
    Copies::codes(d, 0, 0, 0x20);
    a->dg[0] = a->dg[1] = 2;
    b->dg[0] = 4;
    // The array has no separate count; the null pointer at the end marks where the copies stop.
    std::vector<Vecteur*> x = {
        k.copie(ligne(k.contour, 0, 0, 5000, 0, 10000, 7000), a, 0, 1),
        k.copie(arc(k.contour, 0, 10000, 10000, 10000, -1.0), b, 0, 2),
        k.copie(ligne(k.contour, 10000, 10000, 0, 10000, 0, 0), c, 1, 1),
        k.copie(ligne(k.contour, 10000, 0, 0, 0, 0, 0), d, 1, 1),
        nullptr};
    x[3]->type = 62;  // a link half
    uint8_t pile[4] = {1, 1, 0, 1};
    etat_contour.pile_liaisons = pile;
    etat_contour.taille_pile = 4;
    // A non-empty TLI takes precedence over the first source's linetype, so TLX is expected
    // although that source says CONT.
    std::strcpy(variables_generales.TLI, "TLX");
    _UENT* p = vecteurs_vers_poly(x.data(), nullptr, nullptr, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, T_POLYLINE);
    EXPECT_STREQ(p->e.ltype, "TLX");
    EXPECT_STREQ(p->e.calque, "CADASTRE");
    EXPECT_EQ(p->e.c62, 3);
    EXPECT_EQ(p->e.c66, 1);
    EXPECT_EQ(p->genre_source, 1);
    const std::vector<Sommet> v = sommets(p);
    ASSERT_EQ(v.size(), 5u);
    // The bulge is the tangent of a quarter of the sweep; the arc's sweep is -1.0, hence -0.25.
    const double t = std::tan(-0.25);
    // x, y, z, width, bulge, 822, 70, 871
    const Sommet attendus[5] = {{1000, 2000, 100.5, 0.5, 0, 0, 1, 0x100, 3},
                                {1000, 2001, 100.7, 0.5, t, 7, 1, 0, 0},
                                {1001, 2001, 100, -0.2, 0, 3, 5, 0, 0},
                                {1001, 2000, 100, -0.2, 0, 6, 1, 0x10, 0},
                                {1000, 2000, 100, -0.2, 0, 6, 0, 0x20, 0}};
    for (size_t i = 0; i < 5; ++i) {
        const Sommet& e = attendus[i];
        EXPECT_EQ(v[i].x, e.x) << i;
        EXPECT_EQ(v[i].y, e.y) << i;
        EXPECT_NEAR(v[i].z, e.z, 1e-9) << i;
        EXPECT_EQ(v[i].largeur, e.largeur) << i;
        EXPECT_DOUBLE_EQ(v[i].bulge, e.bulge) << i;
        EXPECT_EQ(v[i].forme, e.forme) << i;
        EXPECT_EQ(v[i].qualificatif, e.qualificatif) << i;
        EXPECT_EQ(v[i].drapeaux, e.drapeaux) << i;
        EXPECT_EQ(v[i].cotes, e.cotes) << i;
    }
    EXPECT_EQ(p->proprio->type, T_SEQEND);
    e_libere(&p);

    // Without TLI: the first source's linetype; a given layer; flags 2
    // take the code bytes (not those starting with 6), 4 the linetypes.
    variables_generales.TLI[0] = 0;
    etat_contour.pile_liaisons = nullptr;
    etat_contour.taille_pile = 0;
    p = vecteurs_vers_poly(x.data(), "PLAN", nullptr, 1 | 2 | 4);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->e.ltype, "CONT");
    EXPECT_STREQ(p->e.calque, "PLAN");
    std::vector<int> chiffres;
    std::vector<std::string> ltypes;
    for (_UENT* s = p->suivant; s->type == T_VERTEX; s = s->suivant) {
        chiffres.push_back(s->v.forme * 10 + s->v.qualificatif);
        ltypes.push_back(s->v.ltype);
    }
    // The first source's bytes 4 and 2 give 42, while the second's 6 and 2 are skipped. The third
    // keeps the "35" of its attribute 822 in spite of its code bytes 1 and 1.
    EXPECT_EQ(chiffres, (std::vector<int>{42, 0, 35, 0, 0}));
    EXPECT_EQ(ltypes, (std::vector<std::string>{"CONT", "", "", "", ""}));
    e_libere(&p);
    // PLN supplies the layer when none is passed and wins over the source's CADASTRE; a linetype
    // passed as an argument is used as given.
    std::strcpy(variables_generales.PLN, "PLX");
    p = vecteurs_vers_poly(x.data(), nullptr, "L", 1);
    EXPECT_STREQ(p->e.ltype, "L");
    EXPECT_STREQ(p->e.calque, "PLX");
    e_libere(&p);
    variables_generales.PLN[0] = 0;

    // vc_vers_poly starts after the link halves at the head of the layer.
    Couche* m = vc_init("#c2#", "*", "*", "855", 0);
    // The link half from (1,0) to (0,0) comes first in the layer but must end up last: the outline
    // starts at (0,0), reaches (1,0) as its fourth vertex and closes at (0,0).
    Vecteur* y[4] = {ligne(m, 10000, 0, 0, 0, 0, 0), ligne(m, 0, 0, 0, 0, 10000, 0),
                     ligne(m, 0, 10000, 0, 10000, 10000, 0), ligne(m, 10000, 10000, 0, 10000, 0, 0)};
    y[0]->type = 62;
    for (Vecteur* z : y) k.copie(z, a, 0, 1);
    p = vc_vers_poly(m, 1);
    ASSERT_NE(p, nullptr);
    std::vector<Sommet> w = sommets(p);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].x, 1000);
    EXPECT_EQ(w[0].y, 2000);
    EXPECT_EQ(w[3].x, 1001);
    EXPECT_EQ(w[3].y, 2000);
    EXPECT_EQ(w[4].x, 1000);
    EXPECT_EQ(w[4].y, 2000);
    e_libere(&p);
}

// The first source without a layer: the plane of its linetype's line
// style in the loaded style set; outside the CAD program, without such a
// style, no layer.
TEST_F(Contours, PolylineLayerFromTheLinetypesStyle)
{
    wau_jeu* jeu = wau_charge(
        stylestest::ecrit("C.WAU", stylestest::crlf({"N,1,5,PARCELLES", "L,1,3,LIMITE,PARCELLES"})).c_str());
    ASSERT_TRUE(jeu);
    Copies k;
    Vecteur* a = ligne(k.s1, 0, 0, 0, 0, 10000, 0);
    Vecteur* b = ligne(k.s1, 0, 10000, 0, 0, 0, 0);
    std::vector<Vecteur*> x = {k.copie(ligne(k.contour, 0, 0, 0, 0, 10000, 0), a, 0, 1),
                               k.copie(ligne(k.contour, 0, 10000, 0, 0, 0, 0), b, 0, 1), nullptr};
    variables_generales.WAU = jeu;
    const struct {
        const char* ltype;
        const char* calque;
    } cas[] = {{"LIMITE", "PARCELLES"}, {"AUTRE", ""}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ltype);
        // The copies hold a pointer to this source, so rewriting its linetype is enough to change
        // the next conversion without rebuilding them.
        vect_attribut_ecrit(a, 6, c.ltype);
        _UENT* p = vecteurs_vers_poly(x.data(), nullptr, nullptr, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->e.ltype, c.ltype);
        EXPECT_STREQ(p->e.calque, c.calque);
        e_libere(&p);
    }
    // The global must drop the style set before it is detached and freed, or it would keep a
    // pointer to released memory.
    variables_generales.WAU = nullptr;
    wau_detache(jeu);
    wau_libere(jeu);
}

TEST_F(Contours, PolylineStartRotation)
{
    Copies k;
    // A closed square whose first vertex carries flag bit 1 (its source's
    // word, the copy on its right): the start moves to the next vertex.
    Vecteur* s[4];
    const int32_t h[] = {0, 0, 0, 10000, 10000, 10000, 10000, 0};
    std::vector<Vecteur*> x;
    for (int i = 0; i < 4; ++i) {
        s[i] = ligne(k.s1, h[2 * i], h[2 * i + 1], 0, h[(2 * i + 2) % 8], h[(2 * i + 3) % 8], 0);
        // The other three sources carry 0x40, so the checks can tell whether each flag word moved
        // together with its vertex.
        Copies::codes(s[i], 0, 0, static_cast<uint16_t>(i == 0 ? 1 : 0x40));
        x.push_back(k.copie(ligne(k.contour, h[2 * i], h[2 * i + 1], 0, h[(2 * i + 2) % 8], h[(2 * i + 3) % 8], 0),
                            s[i], 0, 1));
    }
    x.push_back(nullptr);
    _UENT* p = vecteurs_vers_poly(x.data(), nullptr, nullptr, 1);
    ASSERT_NE(p, nullptr);
    std::vector<Sommet> v = sommets(p);
    ASSERT_EQ(v.size(), 5u);
    // The start moves from (0,0) to (0,1). The old start becomes the fourth vertex with its flag
    // 1, and the closing vertex repeats the new start, including its 0x40.
    const double xs[5] = {0, 1, 1, 0, 0}, ys[5] = {1, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].x, xs[i]) << i;
        EXPECT_EQ(v[i].y, ys[i]) << i;
    }
    EXPECT_EQ(v[3].drapeaux, 1);
    EXPECT_EQ(v[0].drapeaux, 0x40);
    EXPECT_EQ(v[4].drapeaux, 0x40);
    e_libere(&p);

    // Every vertex soft: five moves at most.
    for (Vecteur* z : s) Copies::codes(z, 0, 0, 1);
    p = vecteurs_vers_poly(x.data(), nullptr, nullptr, 1);
    v = sommets(p);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].x, 0);
    EXPECT_EQ(v[0].y, 1);
    EXPECT_EQ(v[4].y, 1);
    e_libere(&p);
}

}  // namespace
