// AltiConvert on small hand-made .GRA and .MNT grids whose bilinear values
// are worked out by hand in the comments.
#include "fundal/geodesy/AltiConvert.h"

#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/geodesie.h"

namespace {

using namespace tavik::test;

class Grilles : public ::testing::Test {
protected:
    void TearDown() override { AltiConvert::RemoveAltiConvert(nullptr); }

    // A grid of the list for the file written under that name.
    static AltiConvert* grille(const std::string& nom, const std::string& texte)
    {
        ecritINI(nom, texte);
        return AltiConvert::FindAltiConvert(nom.c_str(), 1);
    }
    static double convert(AltiConvert* g, double lon, double lat, double h, int add)
    {
        const double geo[2] = {lon * kDeg, lat * kDeg};
        return g->Convert(h, geo, add);
    }
};

TEST_F(Grilles, ConstantGrid)
{
    AltiConvert* g = grille("T3.GRA",
                            "48 49\n2 3\n0.5 0.5\n"
                            "50.000 50.000 50.000\n50.000 50.000 50.000\n50.000 50.000 50.000\n");
    EXPECT_DOUBLE_EQ(convert(g, 2.25, 48.25, 100, 1), 150);
    EXPECT_DOUBLE_EQ(convert(g, 2.25, 48.25, 100, 0), 50);
    EXPECT_EQ(g->LoadGRID(), 1);
    EXPECT_EQ(g->m_NbLon, 3);
    EXPECT_EQ(g->m_NbLat, 3);
    EXPECT_DOUBLE_EQ(g->m_LonMin, 2 * kDeg);
    EXPECT_DOUBLE_EQ(g->m_PasLat, 0.5 * kDeg);
}

// Rows from the top (49°) down; a row runs on over lines until it holds its
// four values, values beyond four are dropped, lines below row 0 are not
// read. 'D' exponents in the header.
TEST_F(Grilles, BilinearValues)
{
    const std::string gra =
        "  4.8D1 49.0D0\n2 3.5\n0.5D0 5.0D-1\n"
        "10 11 12\n"
        "13\n"
        "  20 21 22 23 99\n"
        "30\t31 32 33\n"
        "77 77\n";
    // Node lists of one value and one other number each, the same grid.
    const std::string mnt =
        "2 3.5 48 49 0.5 0.5 0 0 1 1\n"
        "10 0 11 0 12 0 13 0 20 0 21 0 22 0 23 0\n30 0 31 0 32 0 33 0 77 0";
    for (const char* nom : {"v.gra", "v.mnt"}) {
        SCOPED_TRACE(nom);
        AltiConvert* g = grille(nom, std::string(nom) == "v.gra" ? gra : mnt);
        EXPECT_EQ(g->LoadGRID(), 2);
        ASSERT_EQ(g->m_NbLon, 4);
        ASSERT_EQ(g->m_NbLat, 3);
        const struct {
            double lon, lat, correction;
        } kCas[] = {
            // the middle of the first cell: (30 + 31 + 20 + 21) / 4
            {2.25, 48.25, 25.5},
            // fu = fv = 0.8 in the last cell: (22·0.2 + 23·0.8)·0.2 + (12·0.2 + 13·0.8)·0.8
            {3.4, 48.9, 14.8},
            {2.0, 48.0, 30},
            {3.4999999, 48.9999999, 13},
            // the last column or row, and outside: no correction
            {3.5, 48.25, 0},
            {2.25, 49.0000001, 0},
            {1.75, 48.25, 0},    // half a step west
            {2.25, 47.9, 0},
            {3.75, 48.25, 0},
        };
        for (const auto& c : kCas) {
            SCOPED_TRACE(testing::Message() << c.lon << ' ' << c.lat);
            EXPECT_NEAR(convert(g, c.lon, c.lat, 1000, 1), 1000 + c.correction, 1e-5);
            EXPECT_NEAR(convert(g, c.lon, c.lat, 1000, 0), 1000 - c.correction, 1e-5);
        }
    }
}

// Values outside 1 to 64,999 mm are not stored; the others are rounded to
// the millimetre.
TEST_F(Grilles, StoredRange)
{
    AltiConvert* g = grille("r.gra",
                            "48 49\n2 3\n.5 .5\n"
                            "-1.5 70 64.999\n"
                            "0.001 0 65\n"
                            "0.0004 50.123 12.3456\n");
    ASSERT_EQ(g->LoadGRID(), 2);
    const unsigned short attendu[9] = {0, 50123, 12346, 1, 0, 0, 0, 0, 64999};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g->m_pGrille[i], attendu[i]) << i;
    // An entry without value counts as 0: (0 + 50.123 + 0.001 + 0) / 4.
    EXPECT_NEAR(convert(g, 2.25, 48.25, 0, 1), 50.124 / 4, 1e-12);
}

TEST_F(Grilles, RefusedFiles)
{
    const struct {
        const char *nom, *texte;
    } kCas[] = {
        {"pas5.mnt", "2 3 48 49 0.5 5 0 0 1 1\n50 0\n"},        // latitude step 5
        {"pas0.mnt", "2 3 48 49 0.5 0.005 0 0 1 1\n50 0\n"},
        {"court.mnt", "2 3 48 49\n50 0\n"},                      // steps of 100
        {"noeud0.mnt", "2 3 48 49 0.5 0.5 0 0 0 0\n50 0\n"},     // nodes of no number
        {"entete.gra", "48 49\n2 3\n"},                          // no steps
        {"lettres.gra", "48 49\nA B\n.5 .5\n1 1 1\n"},
        {"pasnul.gra", "48 49\n2 3\n.5 0\n1 1 1\n"},
    };
    // Each refused at loading and again at each use, the height unchanged.
    std::string attendu;
    const Sorties s = sorties([&] {
        for (const auto& c : kCas) {
            SCOPED_TRACE(c.nom);
            AltiConvert* g = grille(c.nom, c.texte);
            EXPECT_EQ(g->LoadGRID(), 0);
            EXPECT_DOUBLE_EQ(convert(g, 2.25, 48.25, 7, 1), 7);
            const std::string texte = "\nFichier:" + cheminINI(c.nom) + " Non Conforme";
            attendu += texte + texte;
        }
    });
    EXPECT_EQ(s.console, attendu);
    for (const auto& c : kCas)
        EXPECT_EQ(compte(s.boites, "Fichier:" + cheminINI(c.nom) + " Non Conforme"), 2u) << c.nom;
}

TEST_F(Grilles, DamagedValueLine)
{
    AltiConvert* g = grille("d.gra", "48 49\n2 3\n.5 .5\n1 2 x 3\n4 5 6\n7 8 9\n");
    EXPECT_EQ(consoleOutput([&] { EXPECT_EQ(g->LoadGRID(), 2); }),
              "\nFichier:" + cheminINI("d.gra") + " ligne 4 Non Conforme");
    EXPECT_EQ(g->m_pGrille[6], 1000);
    EXPECT_EQ(g->m_pGrille[7], 2000);
    EXPECT_EQ(g->m_pGrille[8], 4000);  // the next line completes the row
    EXPECT_EQ(g->m_pGrille[3], 7000);
}

TEST_F(Grilles, FilesAndNames)
{
    // A path is tried first, then the name in the INI folder.
    ASSERT_TRUE(sys::createDirectories("C:\\GRILLES"));
    ASSERT_TRUE(sys::replaceFile("C:\\GRILLES\\p.gra", "48 49\n2 3\n.5 .5\n1 1 1\n1 1 1\n1 1 1\n"));
    ecritINI("q.gra", "48 49\n2 3\n.5 .5\n2 2 2\n2 2 2\n2 2 2\n");
    AltiConvert* p = AltiConvert::FindAltiConvert("C:\\GRILLES\\p.gra", 1);
    AltiConvert* q = AltiConvert::FindAltiConvert("C:\\AILLEURS\\q.gra", 1);
    AltiConvert* q2 = AltiConvert::FindAltiConvert("q.gra", 1);
    EXPECT_DOUBLE_EQ(convert(p, 2.25, 48.25, 0, 1), 1);
    EXPECT_DOUBLE_EQ(convert(q, 2.25, 48.25, 0, 1), 2);
    EXPECT_DOUBLE_EQ(convert(q2, 2.25, 48.25, 0, 1), 2);

    EXPECT_EQ(AltiConvert::FindAltiConvert("c:\\grilles\\P.GRA", 0), p);
    EXPECT_EQ(AltiConvert::FindAltiConvert("absent.gra", 0), nullptr);
    EXPECT_EQ(AltiConvert::FindAltiConvert(nullptr, 1), nullptr);
    EXPECT_EQ(AltiConvert::g_FirstAltiConvert, q2);

    // Missing: 0 and the height unchanged, printed each time, boxed once.
    AltiConvert* absent = AltiConvert::FindAltiConvert("absent.gra", 1);
    const Sorties s = sorties([&] {
        EXPECT_EQ(absent->LoadGRID(), 0);
        EXPECT_DOUBLE_EQ(convert(absent, 2.25, 48.25, 3, 1), 3);
    });
    const std::string texte = "Impossible d'ouvrir Fichier GRILLE:absent.gra";
    EXPECT_EQ(s.console, "\n" + texte + "\n" + texte);
    EXPECT_EQ(compte(s.boites, texte), 1u) << s.boites;
    // Tried again once the file is there.
    ecritINI("absent.gra", "48 49\n2 3\n.5 .5\n4 4 4\n4 4 4\n4 4 4\n");
    EXPECT_DOUBLE_EQ(convert(absent, 2.25, 48.25, 3, 1), 7);

    // Another extension reads nothing.
    AltiConvert* txt = grille("z.txt", "48 49\n2 3\n.5 .5\n4 4 4\n4 4 4\n4 4 4\n");
    EXPECT_EQ(txt->LoadGRID(), 2);
    EXPECT_DOUBLE_EQ(convert(txt, 2.25, 48.25, 3, 1), 3);
    AltiConvert vide;
    EXPECT_EQ(vide.LoadGRID(), 0);
    EXPECT_DOUBLE_EQ(p->Convert(5, nullptr, 1), 5);

    EXPECT_EQ(AltiConvert::RemoveAltiConvert(q), 1);
    EXPECT_EQ(AltiConvert::FindAltiConvert("C:\\AILLEURS\\q.gra", 0), nullptr);
    EXPECT_EQ(AltiConvert::RemoveAltiConvert(nullptr), 4);
    EXPECT_EQ(AltiConvert::g_FirstAltiConvert, nullptr);
}

}  // namespace
