// Measures entered in the drawing through SCALCMDE in the console host:
// links read back with their number texts, blocking vertices, the terrain
// number asked first, the links drawn (read back by python3-ezdxf).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using M = CCalPlani::CMesure;
using F = CCalPlani::CFeuille;

// A Local sheet at 1/1000 with the measures (number, kind, x, y, X, Y).
void fichier(const std::string& chemin, const std::vector<std::vector<double>>& mesures)
{
    CCalPlani cal;
    cal.m_Feuilles.push_back(std::make_unique<F>());
    F* f = cal.m_Feuilles.back().get();
    f->m_Chemin = chemin;
    f->m_Echelle = 1000;
    for (const auto& p : mesures) {
        auto m = std::make_unique<M>();
        m->m_Numero = static_cast<int>(p[0]);
        m->m_Genre = static_cast<std::int8_t>(p[1]);
        m->x = p[2], m->y = p[3], m->X = p[4], m->Y = p[5], m->m_Poids = 1;
        f->m_Mesures.push_back(std::move(m));
    }
    ASSERT_EQ(cal.EcritCal(f), 1);
}

std::vector<std::string> lignes(const std::string& out, const std::string& debut)
{
    std::vector<std::string> r;
    for (size_t p = out.find("\n" + debut); p != std::string::npos; p = out.find("\n" + debut, p + 1))
        r.push_back(out.substr(p + 1, out.find('\n', p + 1) - p - 1));
    return r;
}

// The sheet F made current without the window.
const std::string kFeuille = "(tstcal \"charge\" \"C:\\\\CAL\\\\F.CAL\")\n(tstcal \"choisit\" \"F\")\n";

std::string ligne(double x1, double y1, double x2, double y2)
{
    return "(entmake (list '(0 . \"LINE\") (list 10 " + wyntest::lisp_reel(x1) + " " + wyntest::lisp_reel(y1) +
           " 0.0) (list 11 " + wyntest::lisp_reel(x2) + " " + wyntest::lisp_reel(y2) + " 0.0)))\n";
}

// A left-aligned text whose alignment point is set too (72 = 1).
std::string texte(const std::string& t, double x, double y)
{
    const std::string p = wyntest::lisp_reel(x) + " " + wyntest::lisp_reel(y) + " 0.0";
    return "(entmake (list '(0 . \"TEXT\") (list 10 " + p + ") (list 11 " + p + ") '(40 . 2.0) '(72 . 1) '(1 . \"" + t +
           "\")))\n";
}

struct Mesures : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\CAL"));
        fichier("C:\\CAL\\F.CAL", {{2, 1, 0, 0, 650000, 6860000}, {9, 1, 10, 0, 650010, 6860000},
                                   {4, 1, 10, 10, 650010, 6860010}, {6, 1, 0, 10, 650000, 6860010}});
    }
};

}  // namespace

TEST_F(Mesures, LinksTakeTheNumberTextAtTheirEnd)
{
    ui::Driver d;
    const std::string out = wyntest::console(
        kFeuille + ligne(1, 1, 100, 100) + texte(" T12", 100.05, 100) + ligne(1, 50, 200, 200) +
        texte(" T13", 200.15, 200) + ligne(50, 1, 300, 300) + texte("7", 300, 300) +
        "(tstcal \"action\" 4)\nSCALCMDE\nW\n-10,-10\n400,400\n\n(tstcal \"etat\")\n");
    const std::vector<std::string> m = lignes(out, "MESURE 0 ");
    ASSERT_EQ(m.size(), 7u) << out;
    // Within 0.1: 12 Transfert; 0.15 away: the next free number (1), Fixe;
    // digits alone: Fixe 7.
    std::vector<std::string> nouvelles(m.begin() + 4, m.end());
    std::sort(nouvelles.begin(), nouvelles.end());
    EXPECT_EQ(nouvelles, (std::vector<std::string>{"MESURE 0 1 1 1.0000 0", "MESURE 0 12 3 1.0000 0",
                                                  "MESURE 0 7 1 1.0000 0"}))
        << out;
}

TEST_F(Mesures, BlockingPolylineGivesOneMeasurePerDistinctVertex)
{
    ui::Driver d;
    std::string poly = "(entmake '((0 . \"POLYLINE\") (66 . 1) (70 . 1) (10 0.0 0.0 0.0)))\n";
    for (const char* v : {"20.0 20.0", "60.0 20.0", "60.0 50.0", "20.0 50.0", "20.0 20.0"})
        poly += std::string("(entmake '((0 . \"VERTEX\") (10 ") + v + " 0.0)))\n";
    poly += "(entmake '((0 . \"SEQEND\")))\n";
    const std::string out =
        wyntest::console(kFeuille + poly + "(tstcal \"action\" 12)\nSCALCMDE\nW\n-10,-10\n400,400\n\n(tstcal \"etat\")\n");
    const std::vector<std::string> m = lignes(out, "MESURE 0 ");
    ASSERT_EQ(m.size(), 8u) << out;
    // Next free numbers 1, 3, 5, 7, Fixe.
    EXPECT_EQ(m[4].substr(0, 12), "MESURE 0 1 1") << out;
    EXPECT_EQ(m[5].substr(0, 12), "MESURE 0 3 1") << out;
    EXPECT_EQ(m[6].substr(0, 12), "MESURE 0 5 1") << out;
    EXPECT_EQ(m[7].substr(0, 12), "MESURE 0 7 1") << out;
}

TEST_F(Mesures, UnknownTerrainNumberAsksTheTerrainPointFirst)
{
    ui::Driver d;
    const std::string out = wyntest::console(kFeuille +
                                             "(tstcal \"action\" 6)\nSCALCMDE\n15\n650100,6860100\n3,4\n\n"
                                             "(tstcal \"etat\")\n");
    const size_t terrain = out.find("Point Terrain Correspondant :");
    const size_t image = out.find("No '15' Point de départ/Graphique :");
    ASSERT_NE(terrain, std::string::npos) << out;
    ASSERT_NE(image, std::string::npos) << out;
    EXPECT_LT(terrain, image);
    const std::vector<std::string> m = lignes(out, "MESURE 0 15 ");
    ASSERT_EQ(m.size(), 1u) << out;
    EXPECT_EQ(m[0], "MESURE 0 15 2 1.0000 0") << out;
}
