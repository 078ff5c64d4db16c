// The vector base's records, base units, origins and boxes; oblique boxes
// against shapely.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/tests/Aides.h"
#include "testsupport/child.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using wyntest::Sortie;
// Used by the out-of-range test, which looks for the report and also for its absence.
std::string& g_sortie = wyntest::texte();

TEST(VectorBase, SlotsAndBlocks)
{
    const struct {
        // attributs is the offset where the attributes begin, one byte before the end of the base
        // size: 60 for a size of 61. A code that is not a vector type gives size 0 and offset -1.
        int code, taille, attributs;
    } kSlots[] = {
        {51, 45, 44}, {52, 61, 60}, {53, 73, 72}, {54, 94, 93}, {55, 81, 80},
        {63, 73, 72}, {71, 45, 44}, {85, 81, 80}, {50, 0, -1}, {56, 0, -1},
    };
    for (const auto& s : kSlots) {
        EXPECT_EQ(vc_taille_base(s.code), s.taille) << s.code;
        EXPECT_EQ(vc_debut_attributs(s.code), s.attributs) << s.code;
    }
    // The argument is the number of attribute bytes per vector. Both sizes hold exactly 50 slots
    // of 73 bytes plus attributes: 50 x 73 = 3650 and 50 x 83 = 4150.
    EXPECT_EQ(vc_taille_bloc(0), 3650u);
    EXPECT_EQ(vc_taille_bloc(10), 4150u);
    // Whole slots only: 3650 / 61 gives 59 lines, with 51 bytes left unused at the end of the
    // block.
    EXPECT_EQ(vc_taille_bloc(0) / static_cast<uint32_t>(vc_taille_base(VC_LIGNE)), 59u);
    // A point takes 45 bytes and its 10 attribute bytes, so 4150 / 55 gives 75.
    EXPECT_EQ(vc_taille_bloc(10) / static_cast<uint32_t>(vc_taille_base(VC_POINT) + 10), 75u);
    // A marked arc's attributes where an arc's are.
    alignas(8) unsigned char slot[73 + 4] = {};
    auto* v = reinterpret_cast<Vecteur*>(slot);
    v->type = 63;
    EXPECT_EQ(static_cast<unsigned char*>(vect_suite(v)) - slot, 72);
    // An unknown type has no attributes to step to, so the vector's own address comes back rather
    // than null. Callers cannot detect this case with a null test.
    v->type = 99;
    EXPECT_EQ(vect_suite(v), v);
    // Selected: bit 8 in either mark byte.
    v->dg[0] = 0;
    v->dg[1] = 8;
    EXPECT_TRUE(vc_selectionne(v));
    // 7 sets the three bits below 8 and 0x80 the one at the top, so neither byte has the selection
    // bit although both are non-zero.
    v->dg[1] = 7;
    v->dg[0] = 0x80;
    EXPECT_FALSE(vc_selectionne(v));
    // A new layer.
    Couche* c = vc_record_nouveau("bati", nullptr);
    EXPECT_STREQ(c->nom, "BATI");
    EXPECT_EQ(c->masque, 0xFFFFFFFFu);
    EXPECT_EQ(c->types_permis, 0xFFFFFFFFu);
    // An empty box has its limits inverted, so the first point added becomes both minimum and
    // maximum.
    EXPECT_EQ(c->boite[0], BOITE_VIDE_MIN);
    EXPECT_EQ(c->boite[5], BOITE_VIDE_MAX);
    // -1 means no block yet, because 0 would be a valid index.
    EXPECT_EQ(c->bloc_courant, -1);
    EXPECT_EQ(c->taille_bloc, 3650u);
    EXPECT_EQ(c->attributs[0][0], -10);
    EXPECT_EQ(rec_type(c, 81), 'Q');
    EXPECT_EQ(rec_type(c, 8182), 'Q');
    EXPECT_EQ(rec_type(c, 82), 0);
    EXPECT_EQ(vc_libere(c, 2), 309);
}

// A base unit is 0.0001 m. Halves round away from zero, so 0.00005 gives 1 and -0.00005 gives -1.
// Values past the 32-bit range stop at its ends instead of wrapping, and NaN becomes 0.
TEST(VectorBase, RoundingToBaseUnits)
{
    const struct {
        double metres;
        int32_t base;
    } kCas[] = {
        {1.23456, 12346},          {-1.23456, -12346},       {0.00005, 1},
        {-0.00005, -1},            {0.00004, 0},             {214748.3647, 2147483647},
        {-214748.3647, -2147483647}, {214748.3648, 2147483647}, {-214748.3648, -2147483647 - 1},
        {1e12, 2147483647},        {-1e12, -2147483647 - 1},  {NAN, 0},
    };
    for (const auto& c : kCas) EXPECT_EQ(coord_en_entier(c.metres), c.base) << c.metres;
    const int32_t ipt[3] = {12346, -5, 0};
    double pt[3];
    // The way back multiplies by 0.0001, so what rounding dropped is lost: 1.23456 m went in as
    // 12346 and comes out as 1.2346 m.
    ipoint_vers_pt(pt, ipt);
    EXPECT_DOUBLE_EQ(pt[0], 1.2346);
    EXPECT_DOUBLE_EQ(pt[1], -0.0005);
    // Returns the distance in base units, 0.002 / 0.0001 = 20, and stores the metres unrounded in
    // TOL.
    EXPECT_EQ(vb_distance_fixe(0.002), 20);
    EXPECT_EQ(variables_generales.TOL, 0.002);
    // TOL is global and outlives the test, so it is set again before leaving.
    vb_distance_fixe(0.0005);
}

struct Base {
    // The base an earlier test left is set aside and given back.
    Projet* const avant = etat_base.projets;
    // Members are initialised in the order they are declared, so both old pointers are read before
    // the two projects are made and before the constructor body replaces them.
    Projet* const courant_avant = etat_base.courant;
    Projet* a = prj_record_nouveau(1);
    Projet* b = prj_record_nouveau(2);
    Base()
    {
        // Project b must be reachable from a, since the search for a neighbour's origin goes
        // through the base's projects.
        a->suivant = b;
        etat_base.projets = a;
        etat_base.courant = a;
    }
    ~Base()
    {
        // The earlier base is back in place before the test projects are freed, so etat_base is
        // not left pointing at freed memory.
        etat_base.projets = avant;
        etat_base.courant = courant_avant;
        for (Projet* p : {a, b}) {
            // The project's items are handled as layers, so a test may hang only layers on a Base.
            for (auto* i = static_cast<ItemBase*>(p->premier); i;) {
                // The next pointer is read first because vc_libere frees the item that holds it.
                ItemBase* s = i->suivant;
                vc_libere(reinterpret_cast<Couche*>(i), 2);
                i = s;
            }
            // Comes after the layers, whose list hangs from the project record.
            vb_record_libere(p);
        }
    }
};

// Copies the bytes of the stored origin into a point, so the tests can name x, y and z.
CPoint3d origine(const Projet* p)
{
    CPoint3d o;
    std::memcpy(&o, &p->origine, sizeof o);
    return o;
}

TEST(VectorBase, AutomaticOriginSharedWithANearProject)
{
    Base base;
    const double pt[3] = {51200, 678900, 123.4};
    int32_t ipt[3];
    // The project has no origin yet, so the first conversion picks one: each coordinate is rounded
    // down to a multiple of 10 km. 51200 gives 50000, 678900 gives 670000 and 123.4 gives 0.
    EXPECT_EQ(prj_pt_vers_base(ipt, pt, base.a), 1);
    EXPECT_EQ(base.a->mode_origine, 1u);
    EXPECT_EQ(origine(base.a).x, 50000);
    EXPECT_EQ(origine(base.a).y, 670000);
    EXPECT_EQ(origine(base.a).z, 0);
    // (51200 - 50000) m is 1200 m, or 12000000 units of 0.0001 m. The other two follow the same
    // way: 8900 m and 123.4 m.
    EXPECT_EQ(ipt[0], 12000000);
    EXPECT_EQ(ipt[1], 89000000);
    EXPECT_EQ(ipt[2], 1234000);
    // Project 2 takes project 1's origin: 20 km from its own candidate.
    const double autre[3] = {70500, 671000, 12000};
    // 1 says that a neighbour's origin was taken over, and 0, below, that the project kept its
    // own.
    EXPECT_EQ(prj_origine_point_auto(base.b, autre), 1);
    EXPECT_EQ(origine(base.b).x, 50000);
    EXPECT_EQ(origine(base.b).y, 670000);
    // Beyond 53687.091175 m it keeps its own grid corner.
    base.b->mode_origine = 0;
    const double loin[3] = {110000, 670000, -25000};
    // The corner is 110000, which is 60 km from project 1 and so beyond the limit.
    EXPECT_EQ(prj_origine_point_auto(base.b, loin), 0);
    EXPECT_EQ(origine(base.b).x, 110000);
    // Rounding goes down and not towards zero, so -25000 gives -30000.
    EXPECT_EQ(origine(base.b).z, -30000);
    // Back to world coordinates; a project without origin changes nothing.
    double retour[3];
    EXPECT_EQ(prj_base_vers_pt(retour, ipt, base.a), 1);
    EXPECT_NEAR(retour[0], 51200, 1e-9);
    EXPECT_NEAR(retour[2], 123.4, 1e-9);
    base.b->mode_origine = 0;
    EXPECT_EQ(prj_base_vers_pt(retour, ipt, base.b), 1);
    // Without an origin the units are only scaled: 12000000 gives 1200 m, not 51200. Converting
    // back does not choose an origin either, so the mode stays 0.
    EXPECT_NEAR(retour[0], 1200, 1e-9);
    EXPECT_EQ(base.b->mode_origine, 0u);
    // Relative and absolute.
    double rel[3], abs[3];
    EXPECT_EQ(prj_pt_relatif(rel, pt, base.a), 1);
    // 678900 - 670000 = 8900, still in metres. The relative form subtracts the origin but does not
    // convert to base units.
    EXPECT_NEAR(rel[1], 8900, 1e-9);
    EXPECT_EQ(prj_pt_absolu(abs, rel, base.a), 1);
    EXPECT_NEAR(abs[1], 678900, 1e-9);
}

TEST(VectorBase, FrameModeThroughTheFrame)
{
    Base base;
    Mat3D m;
    const double n[3] = {0, 0, 1};
    // Builds a frame whose normal is the world z axis. The translation set next puts its origin at
    // 1000, 2000.
    m.SetFromNormVector(n);
    m.m_Tr[0] = 1000;
    m.m_Tr[1] = 2000;
    std::memcpy(&base.a->repere, &m, sizeof m);
    // Set by hand, so that the conversions go through repere instead of choosing an automatic
    // origin. Both then return the mode, 3.
    base.a->mode_origine = 3;
    const double pt[3] = {1500, 2500, 10};
    int32_t ipt[3];
    EXPECT_EQ(prj_pt_vers_base(ipt, pt, base.a), 3);
    double retour[3];
    EXPECT_EQ(prj_base_vers_pt(retour, ipt, base.a), 3);
    // Only the round trip is compared, which holds whatever directions the frame gives its x and y
    // axes. The tolerance is one base unit, as the integers in between are rounded.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(retour[i], pt[i], 1e-4);
}

TEST(VectorBase, OutOfRangeReportedThenSilentThenReset)
{
    Sortie s;
    Base base;
    base.a->mode_origine = 1;
    int32_t ipt[3];
    // With the origin at zero, 214748.3647 m is the largest integer, 2147483647, and 0.0001 m more
    // no longer fits.
    const double dedans[3] = {214748.3647, 0, 0}, dehors[3] = {214748.3648, -5, 300000};
    EXPECT_EQ(prj_pt_vers_base(ipt, dedans, base.a), 1);
    EXPECT_EQ(ipt[0], 2147483647);
    // Silent: 127 and no report.
    vb_hors_limite_muet = 1;
    EXPECT_EQ(prj_pt_vers_base(ipt, dehors, base.a), 0);
    EXPECT_EQ(vb_hors_limite_muet, 127);
    // One coordinate out of range spoils x and y together: y was -5, well inside, and is still set
    // to the largest integer. Callers should look at the return value, 0, rather than at single
    // coordinates.
    EXPECT_EQ(ipt[0], 0x7FFFFFFF);
    EXPECT_EQ(ipt[1], 0x7FFFFFFF);
    EXPECT_EQ(ipt[2], 0);  // its own z beyond the range
    EXPECT_EQ(g_sortie, "");
    vb_hors_limite_muet = 0;
    // Reported with a beep; at the fifth the base is offered a reset, which
    // empties the layers before moving the origin (to the view centre, here
    // the world origin without a drawing).
    const double mille[3] = {1000, 0, 0}, loin[3] = {300000, -5, 300000};
    // An origin other than zero makes the later move visible and gives the report a value to
    // print.
    std::memcpy(&base.a->origine, mille, sizeof mille);
    Couche* c = vc_record_nouveau("BATI", base.a);
    // The group and its buffer come from calloc and malloc and are handed to the layer, so the
    // test does not free them itself.
    auto* g = static_cast<GroupeBlocs*>(std::calloc(1, sizeof(GroupeBlocs)));
    g->type = 'S';
    g->marque = MARQUE_VIVANT;
    g->couche = c;
    // Each block points back to its group, and the buffer has the full size the layer announces.
    g->blocs[0].groupe = g;
    g->blocs[0].tampon = static_cast<char*>(std::malloc(c->taille_bloc));
    c->premier_groupe = c->dernier_groupe = g;
    // The reset is tied to the fifth beep, so the count must start from zero or the loop below
    // would reach it too early.
    beep_reinit();
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(prj_pt_vers_base(ipt, loin, base.a), 1);
    EXPECT_NE(g_sortie.find("\nPrj_No:1 Origine Base Vect 1000,0,0  point 300000,-5,300000\n"), std::string::npos)
        << g_sortie;
    // Four reports have left the layer untouched. The next call is the one that empties it.
    EXPECT_TRUE(vc_contient(c));
    EXPECT_EQ(prj_pt_vers_base(ipt, loin, base.a), 1);
    EXPECT_FALSE(vc_contient(c));
    EXPECT_EQ(base.a->mode_origine, 1u);
    // Was 1000 before the reset. The point at 300000 m is still out of range of the new origin, so
    // the calls below go on failing.
    EXPECT_EQ(origine(base.a).x, 0.0);
    // One more report after the fifth beep, then none.
    g_sortie.clear();
    EXPECT_EQ(prj_pt_vers_base(ipt, loin, base.a), 1);
    EXPECT_NE(g_sortie, "");
    g_sortie.clear();
    EXPECT_EQ(prj_pt_vers_base(ipt, loin, base.a), 1);
    EXPECT_EQ(g_sortie, "");
    // The beep count is shared with other tests, which may expect reports of their own.
    beep_reinit();
}

TEST(VectorBase, BoxesWidenWithoutWrapping)
{
    Boite b{};
    EXPECT_EQ(boite_vide(&b), 1);
    const int32_t zero[3] = {0, 0, 0};
    // Returns 1 when the box grew and 0 when the point was already inside, as the repeated call
    // shows.
    EXPECT_EQ(boite_ajoute_ipoint(&b, zero), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.min[i], 0);
        EXPECT_EQ(b.max[i], 0);
    }
    EXPECT_EQ(boite_ajoute_ipoint(&b, zero), 0);
    // Widening by 0 still moves every side out by one unit, a guard added on top of the margin
    // asked for.
    boite_elargit(&b, 0);
    EXPECT_EQ(b.min[0], -1);
    EXPECT_EQ(b.max[2], 1);
    // Near the ends of the range: clamped.
    const int32_t bord[3] = {0x7FFFFFFF, -0x7FFFFFFF - 1, 0};
    boite_ipoint(&b, bord, 1000);
    EXPECT_EQ(b.max[0], 0x7FFFFFFF);
    EXPECT_EQ(b.min[1], -0x7FFFFFFF - 1);
    // The margin is 1000 and the guard 1, hence 1001. On the high side the same sum would pass the
    // largest integer, so it stops there.
    EXPECT_EQ(b.min[0], 0x7FFFFFFF - 1001);
    boite_elargit(&b, 0x7FFFFFFF);
    // 2147483647 - 1001 - 2147483647 - 1 = -1002. The intermediate sums do not wrap, while the
    // sides already at the ends stay there.
    EXPECT_EQ(b.min[0], -1002);
    EXPECT_EQ(b.max[0], 0x7FFFFFFF);
    EXPECT_EQ(b.min[1], -0x7FFFFFFF - 1);
    // An arc whose sagitta is the largest integer.
    alignas(8) unsigned char slot[73] = {};
    auto* arc = reinterpret_cast<VecteurArc*>(slot);
    arc->entete[0] = VC_ARC;
    arc->entete[1] = MARQUE_VIVANT;
    arc->pts[1][0] = 100;
    arc->fleche = 0x7FFFFFFF;
    arc->angle = 1;
    Boite o{};
    // Bit 1 asks for the oblique rectangle and bit 16 reports that it was filled in, so the call
    // returns 17.
    o.drapeaux = 1;
    EXPECT_EQ(boite_vecteur(&o, reinterpret_cast<Vecteur*>(slot), 0), 17);
    // The sagitta is far longer than the 100-unit chord, so both y limits and the rectangle's
    // width reach the ends of the range and are held there.
    EXPECT_EQ(o.max[1], 0x7FFFFFFF);
    EXPECT_EQ(o.min[1], -0x7FFFFFFF - 1);
    EXPECT_EQ(o.etendue[1], 0x7FFFFFFF);
    EXPECT_EQ(boite_vecteur(&o, nullptr, 0), -1);
    // Union and points in metres.
    Boite u{};
    boite_vide(&u);
    EXPECT_EQ(boite_union(&u, &b), 1);
    // The same box again adds nothing, so the union returns 0.
    EXPECT_EQ(boite_union(&u, &b), 0);
    const double p1[3] = {1, 2, 3}, p2[3] = {-1, 5, 0};
    boite_2points(&u, p1, p2, nullptr, 0.001);
    // -1 m is -10000 units. The margin of 0.001 m takes off 10 more and the guard 1, which gives
    // -10011. The same 11 turns 5 m into 50011.
    EXPECT_EQ(u.min[0], -10011);
    EXPECT_EQ(u.max[1], 50011);
}

TEST(VectorBase, ContainmentAndOverlapWithZOnlyIn3D)
{
    Boite b{};
    const int32_t p[3] = {0, 0, 0}, q[3] = {10, 10, 10};
    boite_ipoint_ajoute(&b, p, q, 0);
    // haut lies inside in plan but far above the box, bord is exactly on the edge, and dehors is
    // one unit past it.
    const int32_t haut[3] = {5, 5, 100000}, bord[3] = {10, 0, 0}, dehors[3] = {11, 0, 0};
    // With V3D at 0 the height is ignored in containment, overlap and point equality alike. The
    // same three calls are repeated with V3D at 1 and must turn around.
    variables_generales.V3D = 0;
    EXPECT_EQ(boite_contient(&b, haut), 1);
    EXPECT_EQ(boite_contient(&b, bord), 1);
    EXPECT_EQ(boite_contient(&b, dehors), 0);
    Boite c{};
    boite_ipoint(&c, haut, 0);
    EXPECT_EQ(boite_intersecte(&b, &c), 1);
    // The tolerance is inclusive: x and y differ by exactly 5 and still count as equal.
    EXPECT_EQ(ipt_egal(haut, p, 5, 0), 1);
    variables_generales.V3D = 1;
    EXPECT_EQ(boite_contient(&b, haut), 0);
    EXPECT_EQ(boite_intersecte(&b, &c), 0);
    EXPECT_EQ(ipt_egal(haut, p, 5, 0), 0);
    // V3D is global, so it goes back to 0 for the tests that follow.
    variables_generales.V3D = 0;
}

// A line or arc slot in a buffer.
struct Slot {
    // 73 bytes hold an arc, the larger of the two, so a line of 61 fits as well. The zeros leave
    // every field a test does not set at a known value.
    alignas(8) unsigned char o[73] = {};
    Vecteur* v() { return reinterpret_cast<Vecteur*>(o); }
};

std::string rectangle(const Boite& b)
{
    // The six numbers follow the parameter order of rect() in the script below. Seventeen digits
    // let Python read back exactly the same doubles.
    std::ostringstream s;
    s.precision(17);
    s << b.origine[0] << ' ' << b.origine[1] << ' ' << b.cosinus << ' ' << b.sinus << ' ' << b.etendue[0] << ' '
      << b.etendue[1];
    return s.str();
}

// Runs a Python script on a data file and returns what it printed. The data goes through a file,
// so thousands of rows do not have to fit on a command line. With -c the file name arrives as
// sys.argv[1].
std::string shapely(const std::string& script, const std::string& donnees)
{
    const std::string fichier = tavik::test::rootPath() + "/donnees.txt";
    tavik::test::writeHostFile(fichier, donnees);
    // Starts as a failure, so a program that could not be run does not pass for a success.
    int rc = -1;
    const std::string sortie = tavik::test::runProgram({"/usr/bin/python3", "-c", script, fichier}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

// Shared head of both scripts. rect() starts at a corner, goes l along the direction (c, s) and w
// to the left of it, which is the layout Boite uses for origine and etendue.
const char* const kRectangle =
    "import sys, math\n"
    "from shapely.geometry import Polygon, LineString\n"
    "def rect(ox, oy, c, s, l, w):\n"
    "    pts = [(0, 0), (l, 0), (l, w), (0, w)]\n"
    "    return Polygon([(ox + u * c - v * s, oy + u * s + v * c) for u, v in pts])\n";

TEST(VectorBase, ObliqueBoxHoldsTheBufferedElement)
{
    // A fixed seed draws the same elements on each run with the same library, so a reported line
    // can be reproduced.
    std::mt19937 alea(3501);
    std::uniform_int_distribution<int> coord(-200000, 200000);
    // A bulge of 1 is a half circle, so values up to 3 include arcs that swing out past the ends
    // of their chord, where a box is easiest to get wrong.
    std::uniform_real_distribution<double> renflement(-3, 3);
    std::uniform_int_distribution<int> marge(0, 500);
    std::string donnees;
    for (int i = 0; i < 400; ++i) {
        Slot s;
        const bool arc = i % 2;
        s.o[0] = arc ? VC_ARC : VC_LIGNE;
        s.o[1] = MARQUE_VIVANT;
        // Lines go through the arc type as well: both keep their end points in the same place, and
        // a line leaves the other fields at zero.
        auto* l = reinterpret_cast<VecteurArc*>(s.o);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j) l->pts[k][j] = coord(alea);
        double bulge = 0;
        if (arc) {
            bulge = renflement(alea);
            const double corde = std::hypot(double(l->pts[1][0]) - l->pts[0][0], double(l->pts[1][1]) - l->pts[0][1]);
            // The sagitta is half the chord times the bulge, without its sign: a chord of 1000 and
            // a bulge of -0.5 give 250. The side of the arc is carried by the sign of angle.
            l->fleche = static_cast<int32_t>(std::llround(std::fabs(bulge) * corde / 2));
            l->angle = 4 * std::atan(bulge);
        }
        // Every other arc is passed with the direction flag set, so both ways of building its
        // rectangle are tried.
        const int sens = i % 4 == 3;
        // At least 1, because Shapely's buffer of a line by 0 is an empty shape and the check
        // would have nothing to contain.
        const int m = std::max(1, marge(alea));
        Boite b{};
        b.drapeaux = 1;
        boite_vecteur(&b, s.v(), sens);
        boite_elargit(&b, m);
        ASSERT_TRUE(b.drapeaux & 16);
        std::ostringstream ligne;
        ligne.precision(17);
        // The bulge is sent rather than the rounded sagitta, so Shapely rebuilds the arc
        // independently of what the box was computed from.
        ligne << l->pts[0][0] << ' ' << l->pts[0][1] << ' ' << l->pts[1][0] << ' ' << l->pts[1][1] << ' ' << bulge
              << ' ' << m << ' ' << rectangle(b) << '\n';
        donnees += ligne.str();
    }
    // The arc is followed in 400 steps, buffered by the margin and must lie inside the rectangle.
    // The 1e-6 absorbs floating-point error, a tiny part of a base unit.
    const std::string sortie = shapely(std::string(kRectangle) +
                                           "def element(x1, y1, x2, y2, b):\n"
                                           "    if b == 0: return LineString([(x1, y1), (x2, y2)])\n"
                                           "    t = 4 * math.atan(b)\n"
                                           "    d = math.hypot(x2 - x1, y2 - y1) / 2\n"
                                           "    ux, uy = (x2 - x1) / (2 * d), (y2 - y1) / (2 * d)\n"
                                           "    h = d * (1 - b * b) / (2 * b)\n"
                                           "    cx, cy = (x1 + x2) / 2 - uy * h, (y1 + y2) / 2 + ux * h\n"
                                           "    r = math.hypot(x1 - cx, y1 - cy)\n"
                                           "    a = math.atan2(y1 - cy, x1 - cx)\n"
                                           "    return LineString([(cx + r * math.cos(a + t * k / 400), cy + r * math.sin(a + t * k / 400)) for k in range(401)])\n"
                                           "bad = 0\n"
                                           "for n, l in enumerate(open(sys.argv[1])):\n"
                                           "    v = [float(x) for x in l.split()]\n"
                                           "    e = element(*v[:5]).buffer(v[5], 64)\n"
                                           "    r = rect(*v[6:12])\n"
                                           "    if not r.buffer(1e-6).contains(e): bad += 1; print('outside', n, l.strip())\n"
                                           "print('bad', bad)\n",
                                       donnees);
    // The newline matters little here, but the space and digit do: "bad 10" does not contain "bad
    // 0". A script that stopped early prints no such line and fails too.
    EXPECT_NE(sortie.find("bad 0\n"), std::string::npos) << sortie;
}

TEST(VectorBase, ObliqueIntersectionAgreesWithShapely)
{
    std::mt19937 alea(3502);
    // A width of at least 2 leaves a strip of 1 when the script shrinks the rectangles by 0.5, so
    // the near-contact check still has a shape to work with.
    std::uniform_int_distribution<int> coord(-3000, 3000), longueur(2, 4000), largeur(2, 600);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    std::vector<int> nous;
    std::string donnees;
    // Draws one random oblique box. Its upright limits must agree with the rectangle, because the
    // intersection test is given the whole Boite.
    auto tire = [&](Boite& b) {
        b = Boite{};
        // Both bits are set by hand, as no element was measured: the rectangle was asked for and
        // is present.
        b.drapeaux = 1 | 16;
        b.origine[0] = coord(alea);
        b.origine[1] = coord(alea);
        const double a = angle(alea);
        b.cosinus = std::cos(a);
        b.sinus = std::sin(a);
        b.etendue[0] = longueur(alea);
        b.etendue[1] = largeur(alea);
        // The straight part: the rectangle's own extent.
        boite_vide(&b);
        // The four corners as fractions of length and width, in order around the rectangle.
        const double u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            const double x = b.origine[0] + u[i] * b.etendue[0] * b.cosinus - v[i] * b.etendue[1] * b.sinus;
            const double y = b.origine[1] + u[i] * b.etendue[0] * b.sinus + v[i] * b.etendue[1] * b.cosinus;
            // Each corner is added rounded down and rounded up, so the integer limits enclose it:
            // 12.3 adds 12 and 13. Truncating would cut off part of the rectangle.
            const int32_t p[3] = {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)), 0};
            const int32_t q[3] = {static_cast<int32_t>(std::ceil(x)), static_cast<int32_t>(std::ceil(y)), 0};
            boite_ajoute_ipoint(&b, p);
            boite_ajoute_ipoint(&b, q);
        }
    };
    for (int i = 0; i < 3000; ++i) {
        Boite a, b;
        tire(a);
        tire(b);
        // Answers are kept in the order of the data rows, since the verdicts are matched to them
        // by position.
        nous.push_back(boite_oblique_intersecte(&a, &b));
        donnees += rectangle(a) + ' ' + rectangle(b) + '\n';
    }
    // A pair whose verdict changes when both rectangles shrink or grow by half a unit is printed
    // as "-". Such near contacts depend on rounding and prove nothing either way.
    const std::string sortie = shapely(std::string(kRectangle) +
                                           "for l in open(sys.argv[1]):\n"
                                           "    v = [float(x) for x in l.split()]\n"
                                           "    a, b = rect(*v[:6]), rect(*v[6:])\n"
                                           "    i = a.intersects(b)\n"
                                           "    pres = i != a.buffer(-0.5).intersects(b.buffer(-0.5)) or i != a.buffer(0.5).intersects(b.buffer(0.5))\n"
                                           "    print('-' if pres else int(i))\n",
                                       donnees);
    std::istringstream lignes(sortie);
    std::string verdict;
    int compares = 0, oui = 0;
    for (size_t i = 0; i < nous.size() && lignes >> verdict; ++i) {
        // The undecided pair still uses up its index, so the following verdicts stay in step.
        if (verdict == "-") continue;
        ++compares;
        oui += verdict == "1";
        EXPECT_EQ(nous[i], std::stoi(verdict)) << "pair " << i;
    }
    // The loop also ends when the output runs out, so this count catches a short or empty result
    // as well as too many undecided pairs among the 3000.
    EXPECT_GT(compares, 2500);
    // Enough real intersections are required, otherwise a function answering 0 throughout could
    // agree on mostly separate boxes.
    EXPECT_GT(oui, 200);
}

}  // namespace
