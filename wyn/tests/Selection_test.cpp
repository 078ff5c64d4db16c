// Selection and marks: contour methods 0 to 4 against python3-shapely on
// random contours (convex, notched, with holes), oblique corridors against
// shapely polygons of the corridors, face marks and slopes, values by
// group code, whole-layer operations, the marks saved and restored, the
// leftovers of a cumulation, and the edge table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;

class Selection : public BaseDeTest {};

// A vector counts only when bit 8 is set in both of its mark bytes, so comparing a returned count
// with the size of this set also shows that both bytes were marked. Indexes must be distinct
// within a layer, since equal ones would merge in the set.
std::set<int> choisis(void* c)
{
    std::set<int> r;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v))
        if ((v->dg[0] & 8) && (v->dg[1] & 8)) r.insert(indexDe(v));
    return r;
}

using Anneau = std::vector<std::pair<int32_t, int32_t>>;

// Rings go into the layer as plain lines at z 0, with nothing marking where one ring ends and the
// next begins.
Couche* contour(const char* nom, const std::vector<Anneau>& anneaux, Projet* p = nullptr)
{
    Couche* c = vc_init(nom, "*", "*", nullptr, 0, p);
    for (const Anneau& a : anneaux)
        for (size_t i = 0; i < a.size(); ++i) {
            const auto& [x1, y1] = a[i];
            // The modulo closes the ring: with 4 points, i = 3 joins the last point to point 0.
            const auto& [x2, y2] = a[(i + 1) % a.size()];
            ligne(c, x1, y1, 0, x2, y2, 0);
        }
    return c;
}

// Nine angles from 0 to 6.2831, just under a full turn, are sorted so that the points go once
// round a circle of radius 30000 without crossing. Two equal draws would give the same point
// twice.
std::vector<Anneau> convexe(std::mt19937& alea)
{
    std::vector<double> t;
    for (int i = 0; i < 9; ++i) t.push_back((alea() % 62832) / 10000.0);
    std::sort(t.begin(), t.end());
    Anneau a;
    for (double x : t) a.push_back({50000 + int32_t(30000 * std::cos(x)), 50000 + int32_t(30000 * std::sin(x))});
    return {a};
}

// Radii alternate between 32000 for even i and 12000 for odd i, every 36 degrees, which gives five
// tips and five notches. d turns the whole star by less than one radian.
std::vector<Anneau> etoile(std::mt19937& alea)
{
    Anneau a;
    const double d = (alea() % 1000) / 1000.0;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 12000 : 32000, t = d + i * 3.14159265358979 / 5;
        a.push_back({50000 + int32_t(r * std::cos(t)), 50000 + int32_t(r * std::sin(t))});
    }
    return {a};
}

// The shell comes first, because vecteursAleatoires takes its chords from ring 0. d stays below
// 5000, so the two holes change shape but remain apart from each other and inside the shell.
std::vector<Anneau> troue(std::mt19937& alea)
{
    const int32_t d = static_cast<int32_t>(alea() % 5000);
    return {{{10000, 10000}, {90000, 10000}, {90000, 90000}, {10000, 90000}},
            {{20000 + d, 20000}, {45000, 20000 + d}, {45000, 45000}, {20000, 45000}},
            {{55000, 60000}, {80000, 60000}, {80000, 85000 - d}, {55000, 85000}}};
}

// Writes one line per ring for the reference script. The first point is not repeated at the end of
// the line.
std::string anneauxTexte(const std::vector<Anneau>& an)
{
    std::ostringstream s;
    for (const Anneau& a : an) {
        s << 'R';
        for (auto [x, y] : a) s << ' ' << x << ' ' << y;
        s << '\n';
    }
    return s.str();
}

// Puts each vector both in the layer and in the text s under the same number, so that the two
// selections can be compared as sets of numbers. The draws follow a fixed order, so a seed gives
// the same vectors again.
void vecteursAleatoires(Couche* c, std::mt19937& alea, const std::vector<Anneau>& an, std::ostringstream& s)
{
    auto q = [&] { return static_cast<int32_t>(alea() % 100001); };
    auto z = [&] { return static_cast<int32_t>(alea() % 2001) - 1000; };
    int i = 0;
    // i is stored as attribute 90 and written to the text before it is raised, which keeps both
    // sides on the same number.
    auto note = [&](Vecteur* v, int code, const std::vector<int32_t>& p) {
        vect_attribut_ecrit(v, 90, &i);
        s << "V " << i << ' ' << code;
        for (int32_t x : p) s << ' ' << x;
        s << '\n';
        ++i;
    };
    for (int k = 0; k < 300; ++k) {
        const int code = VC_POINT + static_cast<int>(alea() % 4);
        // An arc is dropped before it takes a number, so the numbers written stay consecutive.
        if (code == VC_ARC) continue;
        std::vector<int32_t> p;
        const int32_t x = q(), y = q();
        // Further points lie from -e to e - 1 around the first: e = 100 draws 0 to 199, giving
        // offsets of -100 to 99. They may therefore fall outside the 0 to 100000 square.
        const int32_t e = static_cast<int32_t>(alea() % 30000) + 100;
        p.insert(p.end(), {x, y, z()});
        if (code >= VC_LIGNE) p.insert(p.end(), {x + static_cast<int32_t>(alea() % (2 * e)) - e, y + static_cast<int32_t>(alea() % (2 * e)) - e, z()});
        if (code == VC_FACE3) p.insert(p.end(), {x + static_cast<int32_t>(alea() % (2 * e)) - e, y + static_cast<int32_t>(alea() % (2 * e)) - e, z()});
        Vecteur* v = vect_alloue(c, code);
        // p holds 3, 6 or 9 integers of 4 bytes, copied in one block over the points of the
        // vector. vect_boite_propage has to come after this, once the coordinates are in place.
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p.data(), p.size() * 4);
        vect_boite_propage(v);
        note(v, code, p);
    }
    // Chords between the vertices of the shell: inside a convex contour,
    // across a notch of a star.
    const Anneau& a = an[0];
    // Steps by two vertices: 9 or 10 vertices give the four chords 0-2, 2-4, 4-6 and 6-8, which on
    // the star run from tip to tip. The square gives one, its diagonal, which crosses both holes.
    for (size_t k = 0; k + 2 < a.size(); k += 2) {
        const std::vector<int32_t> p{a[k].first, a[k].second, 0, a[k + 2].first, a[k + 2].second, 0};
        note(ligne(c, p[0], p[1], 0, p[3], p[4], 0), VC_LIGNE, p);
    }
}

TEST_F(Selection, ContourMethodsAgainstShapely)
{
    using Fabrique = std::vector<Anneau> (*)(std::mt19937&);
    const Fabrique formes[] = {convexe, etoile, troue};
    int compares = 0;
    for (unsigned graine = 1; graine <= 4; ++graine)
        for (Fabrique f : formes) {
            prj_reinit_base();
            // One generator makes first the shape and then the vectors, so a failing case can be
            // replayed from its seed and shape alone.
            std::mt19937 alea(graine);
            const std::vector<Anneau> an = f(alea);
            Couche* cont = contour("CONT", an);
            Couche* c = vc_init("VECS", "*", "*", "90", 0);
            std::ostringstream s;
            s << anneauxTexte(an);
            vecteursAleatoires(c, alea, an, s);
            // A single run of the script answers for the five methods, one line each, read below
            // in the order m = 0 to 4.
            std::istringstream ref(oracle("selection_oracle.py", s.str()));
            for (int m = 0; m < 5; ++m) {
                std::string ligne;
                std::getline(ref, ligne);
                std::istringstream l(ligne);
                std::set<int> attendu, ambigus;
                deuxEnsembles(l, attendu, ambigus);
                vc_desel_tout(c);
                const int n = vc_sel_oui(c, cont, -1, m, 0);
                std::set<int> nous = choisis(c);
                // This has to be checked before the ambiguous numbers are taken out of nous, as
                // the returned count includes them.
                EXPECT_EQ(n, static_cast<int>(nous.size()));
                // The reference lists apart the vectors it leaves undecided; either answer is
                // accepted for them, so they leave both sets.
                for (int a : ambigus) {
                    nous.erase(a);
                    attendu.erase(a);
                }
                EXPECT_EQ(nous, attendu) << "graine " << graine << " méthode " << m;
                compares += static_cast<int>(attendu.size());
                // Inverted by the same method: nothing taken stays selected.
                vc_sel_inv(c, cont, -1, m);
                EXPECT_TRUE(choisis(c).empty()) << m;
                // The selection calls must leave this shared setting at 0 for whatever runs next.
                EXPECT_EQ(variables_generales.V3D, 0);
            }
        }
    // Guards against a comparison that passes because both sets are empty.
    EXPECT_GT(compares, 500);
}

TEST_F(Selection, ObliqueCorridorsAgainstShapely)
{
    struct Cas {
        int mode;
        bool contre;  // stored against the polyline's direction
    };
    const Cas cas[] = {{1, false}, {2, false}, {3, false}, {0, false}, {1, true}, {2, true}};
    int compares = 0;
    for (const Cas& k : cas) {
        prj_reinit_base();
        // The seeds are 7, 14, 21, 0, 8 and 15, so the six cases work on different points.
        std::mt19937 alea(static_cast<unsigned>(k.mode * 7 + k.contre));
        Couche* chemin = vc_init("CHEMIN", "*", "*", nullptr, 0);
        const int32_t w = 3000;
        const std::vector<std::pair<int32_t, int32_t>> sommets = {{10000, 12000}, {40000, 31000}, {47000, 60000}};
        std::ostringstream s;
        s << "K\n";
        for (size_t i = 0; i + 1 < sommets.size(); ++i) {
            auto [x1, y1] = sommets[i];
            auto [x2, y2] = sommets[i + 1];
            Vecteur* v = k.contre ? ligne(chemin, x2, y2, 0, x1, y1, 0) : ligne(chemin, x1, y1, 0, x2, y2, 0);
            // Bit 1 of the second byte is set on a vector stored in the direction of the polyline
            // and left clear on a reversed one.
            if (!k.contre) v->dg[1] |= 1;
            // The corridor reaches one unit past the asked width: 3001 for a width of 3000.
            const double m = w + 1;
            // Bit 1 of the mode stands for the right side and bit 2 for the left. Mode 0 names
            // neither and counts as both, so it expects the same corridor as mode 3.
            bool droite = k.mode & 1, gauche = k.mode & 2;
            if (!droite && !gauche) droite = gauche = true;
            // Seen along the polyline: a vector stored against it has its
            // sides exchanged twice, so the chosen side stays.
            const bool premier = i == 0;
            // Five margins follow the end points, with 1 in place of 3001 where the corridor is
            // not to extend. In mode 1 the first segment writes 3001 3001 3001 1 3001 and the
            // second 1 3001 3001 1 3001, so the left side and the joint stay narrow.
            s << "S " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << (premier ? m : 1) << ' ' << m << ' '
              << (droite ? m : 1) << ' ' << (gauche ? m : 1) << ' ' << m << '\n';
        }
        Couche* c = vc_init("PTS", "*", "*", "90", 0);
        for (int i = 0; i < 1500; ++i) {
            const int32_t x = static_cast<int32_t>(alea() % 50001), y = static_cast<int32_t>(alea() % 70001);
            vect_attribut_ecrit(point(c, x, y, 0), 90, &i);
            s << "P " << i << ' ' << x << ' ' << y << '\n';
        }
        std::istringstream ref(oracle("selection_oracle.py", s.str()));
        std::set<int> attendu, ambigus;
        deuxEnsembles(ref, attendu, ambigus);
        const int n = vc_sel_polyligne(c, chemin, w, 1, k.mode);
        std::set<int> nous = choisis(c);
        EXPECT_EQ(n, static_cast<int>(nous.size()));
        for (int a : ambigus) {
            nous.erase(a);
            attendu.erase(a);
        }
        EXPECT_EQ(nous, attendu) << "mode " << k.mode << " contre " << k.contre;
        compares += static_cast<int>(attendu.size());
        // Already selected vectors are not taken again.
        EXPECT_EQ(vc_sel_polyligne(c, chemin, w, 1, k.mode), 0);
    }
    EXPECT_GT(compares, 300);
}

TEST_F(Selection, ContourEdgeTable)
{
    // A square with a notch from the top: (0,0) (100,0) (100,100) (60,100)
    // (50,20) (40,100) (0,100), in units of 100.
    const Anneau carre = {{0, 0}, {10000, 0}, {10000, 10000}, {6000, 10000}, {5000, 2000}, {4000, 10000}, {0, 10000}};
    Couche* cont = contour("N", {carre});
    Couche* c = vc_init("L", "*", "*", nullptr, 0);
    Vecteur* corde = ligne(c, 0, 0, 0, 4000, 10000, 0);      // a chord inside
    Vecteur* encoche = ligne(c, 0, 10000, 0, 10000, 10000, 0);  // across the notch, its middle outside
    // Both vectors have their two ends on contour vertices, so the ends alone cannot separate
    // them. Method 1 must also reject the one that leaves the contour between its ends.
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 1, 0), 1);
    EXPECT_TRUE(corde->dg[0] & 8);
    EXPECT_FALSE(encoche->dg[0] & 8);
    // Only-changing on a layer all selected: nothing.
    vc_sel_tout(c);
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 0, 1), 0);
    // Method 0 reaches both vectors, including the one across the notch. Deselecting them changes
    // two, and the repeated call finds nothing left to change.
    EXPECT_EQ(vc_sel_non(c, cont, -1, 0, 1), 2);
    EXPECT_EQ(vc_sel_non(c, cont, -1, 0, 1), 0);
    // Without a contour, methods 0 and 1 take every vector walked; an
    // unknown method nothing.
    EXPECT_EQ(vc_sel_oui(c, nullptr, -1, 1, 0), 2);
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 6, 0), 0);
    EXPECT_EQ(vc_sel_oui(nullptr, cont, -1, 0, 0), 0);
}

TEST_F(Selection, ContourOfAnotherOriginCopiedForOneCall)
{
    Projet* p1 = prj_cree(1, "Un");
    Projet* p2 = prj_cree(2, "Deux");
    // Origins are in metres and coordinates in ten-thousandths of a metre, so the 1 m between the
    // projects shifts the contour by 10000 units.
    const double o1[3] = {1000, 2000, 0}, o2[3] = {1001, 2000, 0};
    prj_origine_fixe(p1, o1);
    prj_origine_fixe(p2, o2);
    // The contour 0..10 m of project 2 is 1..11 m in project 1.
    Couche* cont = contour("C", {{{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}}}, p2);
    Couche* c = vc_init("V", "*", "*", nullptr, 0, p1);
    Vecteur* dedans = point(c, 50000, 5000, 0);  // 5 m: inside 1..11 m
    // Without the shift this point would be inside, as 0.5 m lies within 0..10 m. It is what shows
    // that the origins were taken into account.
    Vecteur* dehors = point(c, 5000, 5000, 0);   // 0.5 m
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 0, 0), 1);
    EXPECT_TRUE(dedans->dg[0] & 8);
    EXPECT_FALSE(dehors->dg[0] & 8);
    // rfind from position 0 is a test for a prefix: 0 would mean that a temporary contour copy was
    // still listed in the project after the call.
    for (auto* i = static_cast<ItemBase*>(p1->premier); i; i = i->suivant)
        EXPECT_NE(std::string(i->nom).rfind("#CNTCOP", 0), 0u) << i->nom;
}

TEST_F(Selection, SetOptionsCopyDeleteAndFlags)
{
    Couche* cont = contour("C", {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
    struct Cas {
        bool copie;
        int supprime, drapeaux;
        bool selectionne, copieMarquee;
        int restent;
    };
    const Cas cas[] = {
        {false, 0, 0, true, false, 2},   // no copy layer: selected only
        {true, 0, 1, true, false, 2},    // selected, copied, copy's marks cleared
        {true, 0, 3, true, true, 2},     // copy keeps the marks
        {true, 0, 0, false, false, 2},   // copied, not selected
        {true, 1, 3, false, false, 1},   // delete: flags count as 0
    };
    for (const Cas& k : cas) {
        prj_reinit_base();
        // The contour is built again after prj_reinit_base, so that the pointer belongs to the
        // current base.
        cont = contour("C", {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
        Couche* c = vc_init("V", "*", "*", nullptr, 0);
        Vecteur* v = point(c, 500, 500, 0);
        // Marks in both the current and the saved byte make a cleared copy distinguishable from
        // one that kept its marks.
        v->dg[0] = 2;
        v->dg_sauve[0] = 4;
        point(c, 5000, 5000, 0);
        Couche* cible = vc_init("CIBLE", "*", "*", nullptr, 0);
        // The return value counts the vectors taken by the method: it is 1 in the five cases, even
        // where the flags leave the vector unselected or it is deleted.
        EXPECT_EQ(vc_sel_oui(c, cont, -1, 2, 0, k.copie ? cible : nullptr, k.supprime, k.drapeaux), 1);
        EXPECT_EQ(vc_compte(c, 0, 0), k.restent);
        // In the deleting case v no longer exists, so it is read only when both vectors remain.
        if (k.restent == 2) {
            EXPECT_EQ((v->dg[0] & 8) != 0, k.selectionne);
        }
        EXPECT_EQ(vc_compte(cible, 0, 0), k.copie ? 1 : 0);
        if (k.copie) {
            Vecteur* cp = vc_premier(cible);
            EXPECT_EQ(cp->dg[0] != 0 || cp->dg_sauve[0] != 0, k.copieMarquee);
        }
    }
    // The value meaning no copy layer: selected by the flags, not copied.
    prj_reinit_base();
    cont = contour("C", {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
    Couche* c = vc_init("V", "*", "*", nullptr, 0);
    Vecteur* v = point(c, 500, 500, 0);
    // Unlike a null copy layer, which selects even with flags 0, this value makes the flags count:
    // with 0 the vector is counted but left unselected, with 1 it is selected.
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 0, 0, VC_SANS_COPIE, 0, 0), 1);
    EXPECT_FALSE(v->dg[0] & 8);
    EXPECT_EQ(vc_sel_oui(c, cont, -1, 0, 0, VC_SANS_COPIE, 0, 1), 1);
    EXPECT_TRUE(v->dg[0] & 8);
}

TEST_F(Selection, FaceMarksAndSlopes)
{
    Couche* c = vc_init("F", "*", "*", nullptr, 0);
    // Slopes of 0, 5, 10.5 and 30 grads: a face rising along y.
    std::vector<Vecteur*> f;
    for (double g : {0.0, 5.0, 10.5, 30.0}) {
        // 200 grads make a half turn, hence the factor pi / 200. For 5 grads over a run of 100000
        // the rise is 7870.
        const int32_t z = static_cast<int32_t>(std::lround(100000 * std::tan(g * M_PI / 200)));
        f.push_back(face(c, {0, 0, 0, 100000, 0, 0, 0, 100000, z}));
    }
    // o and fe are interval brackets: '[' includes the lower bound and ']' excludes it, while at
    // the upper end ']' includes and '[' excludes. So from 0 to 10 the flat face is taken with o =
    // '[' and left out with ']'.
    struct Cas {
        char o;
        double a1, a2;
        char fe;
        std::vector<bool> pris;
    };
    const Cas cas[] = {
        {'[', 0, 10, '[', {true, true, false, false}},
        {']', 0, 10, '[', {false, true, false, false}},
        {'[', -5, 0, '[', {false, false, false, false}},
        {'[', -5, 0, ']', {true, false, false, false}},
        {'[', 10, 100, ']', {false, false, true, true}},
    };
    for (const Cas& k : cas) {
        vc_desel_tout(c);
        int attendu = 0;
        for (bool b : k.pris) attendu += b;
        EXPECT_EQ(vc_sel_faces_angle(c, k.o, k.a1, k.a2, k.fe, 0), attendu);
        for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ((f[i]->dg[0] & 8) != 0, k.pris[i]) << i;
    }
    vc_sel_tout(c);
    // A last argument of -1 deselects instead: the faces of 0 and 5 grads lose their selection and
    // the two steeper ones keep it.
    EXPECT_EQ(vc_sel_faces_angle(c, '[', 0, 10, ']', -1), 2);
    EXPECT_FALSE(f[0]->dg[0] & 8);
    EXPECT_TRUE(f[3]->dg[0] & 8);

    // Above / below marks; method 5 takes them through the set options.
    vc_desel_tout(c);
    // Bit 16 answers to argument 1 and bit 32 to argument 2, so f[2] with 48 is found by both.
    // Argument 4 finds the face with neither bit, f[3].
    f[0]->dg[0] |= 16;
    f[1]->dg[0] |= 32;
    f[2]->dg[0] |= 48;
    EXPECT_EQ(vc_sel_dessus_dessous(c, 1), 2);
    vc_desel_tout(c);
    EXPECT_EQ(vc_sel_dessus_dessous(c, 2), 2);
    vc_desel_tout(c);
    EXPECT_EQ(vc_sel_dessus_dessous(c, 4), 1);
    EXPECT_TRUE(f[3]->dg[0] & 8);
    vc_desel_tout(c);
    // Method 5 works without a contour, and with 2 it takes the same two faces as
    // vc_sel_dessus_dessous(c, 2).
    EXPECT_EQ(vc_sel_contour(c, nullptr, -1, 5, 2, 0, nullptr, 0, 0), 2);
    EXPECT_TRUE(f[1]->dg[0] & 8);
    EXPECT_TRUE(f[2]->dg[0] & 8);
}

TEST_F(Selection, ValuesByGroupCode)
{
    Couche* c = vc_init("K", "*", "*", "1,9", 0);
    Vecteur* a = ligne(c, 10000, 20000, 300, 50000, 60000, 700);
    Vecteur* b = ligne(c, 70000, 20000, 300, 10000, 90000, 0);
    Vecteur* p = point(c, 33000, 20000, 300);
    vect_attribut_ecrit(a, 1, "ABC");
    vect_attribut_ecrit(b, 1, "ABD");
    vect_attribut_ecrit(p, 1, "abc");
    // x of 1e99: any point with y 2 m and z 0.03 m, point 11 too.
    const double joker[3] = {1e99, 2.0, 0.03};
    EXPECT_EQ(vc_sel_code(c, 10, joker), 3);
    vc_desel_tout(c);
    // These are the y and z of the second end of a, 60000 and 700 in stored units: group 10 is
    // matched against that end as well as the first.
    const double y6[3] = {1e99, 6.0, 0.07};
    EXPECT_EQ(vc_sel_code(c, 10, y6), 1);
    EXPECT_TRUE(a->dg[0] & 8);
    vc_desel_tout(c);
    const double pres[3] = {3.3004, 2.0, 0.03};  // within TOL
    EXPECT_EQ(vc_sel_code(c, 10, pres), 1);
    vc_desel_tout(c);
    // The search text becomes "ABC" and finds a. The stored "abc" of p is not raised, so it does
    // not match.
    EXPECT_EQ(vc_sel_code(c, 1, "abc"), 1);  // upper-cased first, stored texts exactly
    EXPECT_TRUE(a->dg[0] & 8);
}

TEST_F(Selection, WholeLayerAndSavedMarks)
{
    Couche* c = vc_init("W", "*", "*", nullptr, 0);
    std::mt19937 alea(4);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 200; ++i) {
        v.push_back(point(c, i, i, 0));
        v.back()->dg[0] = static_cast<uint8_t>(alea());
        v.back()->dg[1] = static_cast<uint8_t>(alea());
        v.back()->dg_sauve[0] = static_cast<uint8_t>(alea());
    }
    // Takes a picture of the four mark bytes of each vector, in layer order, so that two states
    // can be compared whole.
    auto marques = [&] {
        std::vector<int> m;
        for (Vecteur* x : v) m.insert(m.end(), {x->dg[0], x->dg[1], x->dg_sauve[0], x->dg_sauve[1]});
        return m;
    };
    const std::vector<int> avant = marques();
    EXPECT_EQ(vc_dg_inverse(c), 200);
    EXPECT_NE(marques(), avant);
    // Inverting is its own reverse: the second call must bring back the random marks exactly.
    EXPECT_EQ(vc_dg_inverse(c), 200);
    EXPECT_EQ(marques(), avant);
    vc_dg_sauve(c);
    // Changes the marks between saving and restoring, so that a restore that did nothing would
    // show.
    vc_inv_tout(c);
    vc_dg_restaure(c);
    for (Vecteur* x : v) EXPECT_EQ(x->dg[0], x->dg_sauve[0]);
    int selectionnes = 0;
    // Here bit 8 in either byte is enough, unlike in choisis. vc_sel_tout counts just the vectors
    // that had it in neither byte.
    for (Vecteur* x : v) selectionnes += ((x->dg[0] | x->dg[1]) & 8) != 0;
    EXPECT_EQ(vc_sel_tout(c), 200 - selectionnes);
    EXPECT_EQ(vc_desel_tout(c), 200);
    EXPECT_EQ(vc_inv_tout(c), 200);
    EXPECT_EQ(vc_desel_tout(c), 200);
}

TEST_F(Selection, CumulationLeftoversAndUnusedVectors)
{
    Couche* c = vc_init("CUM", "*", "*", nullptr, 0);
    struct Cas {
        uint8_t d, g;
        int ou;  // 0 none, 1 _vcumul1X, 2 _vcumul2X
    };
    // Among these cases, 2 in one byte alone goes to the first layer and a 4 in either byte to the
    // second, even beside a 2. A 2 in both bytes, no mark, or bit 8 alone is no leftover. That
    // makes 2 + 3 = 5.
    const Cas cas[] = {{2, 0, 1}, {0, 2, 1}, {2, 2, 0}, {4, 0, 2}, {0, 4, 2}, {0, 0, 0}, {2, 4, 2}, {8, 0, 0}};
    for (size_t i = 0; i < std::size(cas); ++i) {
        Vecteur* v = point(c, static_cast<int32_t>(i) * 10, 0, 0);
        v->dg[0] = cas[i].d;
        v->dg[1] = cas[i].g;
        // A nonzero saved byte makes it visible that the copies come out cleared.
        v->dg_sauve[0] = 1;
    }
    // The second round would find doubled counts if the result layers were added to instead of
    // made anew.
    for (int tour = 0; tour < 2; ++tour) {
        Couche *c1 = nullptr, *c2 = nullptr;
        EXPECT_EQ(vc_dg_faux(c, &c1, &c2), 5);
        ASSERT_NE(c1, nullptr);
        ASSERT_NE(c2, nullptr);
        EXPECT_STREQ(c1->nom, "_VCUMUL1X");
        EXPECT_EQ(vc_compte(c1, 0, 0), 2);  // deleted first each time
        EXPECT_EQ(vc_compte(c2, 0, 0), 3);
        for (Vecteur* v = vc_premier(c2); v; v = vect_suivant(c2, v))
            EXPECT_TRUE(v->dg[0] == 0 && v->dg[1] == 0 && v->dg_sauve[0] == 0);
    }
    // The walk functions of the unused and used selections.
    std::vector<int> dg0, dg1;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
        const uint8_t d = v->dg[0], g = v->dg[1];
        dg0.push_back(vect_sel_dg0(v));
        // The marks are put back so that vect_sel_dg1 judges the same bytes as vect_sel_dg0 did,
        // whatever the first call wrote.
        v->dg[0] = d;
        v->dg[1] = g;
        dg1.push_back(vect_sel_dg1(v));
    }
    // 2 means taken and 1 passed over. The unused vectors are numbers 5 and 7, whose bytes hold
    // neither bit 2 nor bit 4; the selection bit 8 does not count as use. vect_sel_dg1 gives the
    // exact opposite.
    EXPECT_EQ(dg0, (std::vector<int>{1, 1, 1, 1, 1, 2, 1, 2}));
    EXPECT_EQ(dg1, (std::vector<int>{2, 2, 2, 2, 2, 1, 2, 1}));
    // Deleting the unused: neither byte with bit 2 or 4.
    EXPECT_EQ(vc_efface_dg0(c), 2);
    EXPECT_EQ(vc_compte(c, 0, 0), 6);
    // Extraction of the selected vectors.
    Couche* cible = vc_init("EXT", "*", "*", nullptr, 0);
    vc_desel_tout(c);
    vc_sel_oui(vc_premier(c) ? c : c, nullptr, -1, 1, 0);
    // With 1 as last argument the vectors are moved, not copied: the six arrive in the target and
    // the source ends empty.
    EXPECT_EQ(vc_extrait_sel(cible, c, 1), 6);
    EXPECT_EQ(vc_compte(c, 0, 0), 0);
    EXPECT_EQ(vc_compte(cible, 0, 0), 6);
}

TEST_F(Selection, StraightCorridorWhateverTheSideMode)
{
    // Mode 15 also sets bits beyond the two sides, and the result must still be the same.
    for (int mode : {0, 1, 2, 3, 15}) {
        prj_reinit_base();
        Couche* chemin = vc_init("CH", "*", "*", nullptr, 0);
        // The path is diagonal, yet with 0 as fourth argument of vc_sel_polyligne its box decides.
        // The point (10100, 5000) is about 3600 from the line but within the box widened by 101,
        // so it is taken.
        ligne(chemin, 0, 0, 0, 10000, 10000, 0);
        Couche* c = vc_init("P", "*", "*", nullptr, 0);
        point(c, -100, -100, 0);    // within width + 1 of the box
        point(c, 10100, 5000, 0);
        point(c, 10102, 5000, 0);   // beyond
        // 102 below the box, one unit past the limit of 101, so it stays out.
        point(c, 5000, -102, 0);
        EXPECT_EQ(vc_sel_polyligne(c, chemin, 100, 0, mode), 2) << mode;
    }
}

}  // namespace
