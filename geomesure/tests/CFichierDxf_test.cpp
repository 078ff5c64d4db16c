// The DXF writer: the file read back and audited by ezdxf (Debian's
// python3-ezdxf), entities and sizes as the viewers of these files expect.
#include "geomesure/rapports/CFichierDxf.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

// Checks the drawing writer from two sides. Names, view and symbol sizes are read straight from
// the fields of a CFichierDxf, with no file written; the drawing itself is built through the
// Ajoute calls, written by Ecrire, then read back by a Python script whose text output is searched
// for whole lines. The helper ezdxf runs that script, and compte counts matches where the number
// of entities matters. Sizes are also compared with a brute-force calculation over all pairs of
// points.
class Dxf : public DossierDeTest {
protected:
    // ezdxf's reading of the file: audit errors, then one line per entity.
    // Read through ezdxf's recover mode: the empty handles of the LINEs are
    // part of the format, and its strict reader refuses them.
    std::string ezdxf(const std::string& path)
    {
        // Coordinates are printed to three decimals, so expected lines must be rounded the same
        // way. Entities other than LINE and INSERT print nothing. The newline before "erreurs"
        // keeps the counts at the start of a line even if something was printed before them.
        const std::string script =
            "import sys, ezdxf\n"
            "from ezdxf import recover\n"
            "doc, a = recover.readfile(sys.argv[1])\n"
            "print('\\nerreurs', len(a.errors), len(doc.audit().errors))\n"
            "for e in doc.modelspace():\n"
            "  t = e.dxftype()\n"
            "  if t == 'LINE':\n"
            "    s, f = e.dxf.start, e.dxf.end\n"
            "    print('LINE %s %d %.3f %.3f %.3f %.3f %.3f %.3f' % (e.dxf.layer, e.dxf.color, s.x, s.y, s.z, f.x, f.y, f.z))\n"
            "  elif t == 'INSERT':\n"
            "    att = ' '.join('%s=%s' % (x.dxf.tag, x.dxf.text) for x in e.attribs)\n"
            "    p = e.dxf.insert\n"
            "    print('INSERT %s %s %.3f %.3f %.3f %.3f %s' % (e.dxf.layer, e.dxf.name, p.x, p.y, p.z, e.dxf.xscale, att))\n"
            "print('PDSIZE %.6f' % doc.header.get('$PDSIZE', -1))\n"
            "print('BLOCK', [e.dxftype() for e in doc.blocks.get('POINT')])\n";
        tavik::test::writeHostFile(tavik::test::rootPath() + "/lit_dxf.py", script);
        int code = -1;
        // The writer takes a path with backslashes, while Python needs the host's own path, hence
        // the conversion.
        const std::string sortie = tavik::test::runProgram(
            {"/usr/bin/python3", tavik::test::rootPath() + "/lit_dxf.py", sys::hostPath(path)}, &code);
        // EXPECT rather than ASSERT: a gtest ASSERT returns without a value and would not compile
        // in a function returning a string.
        EXPECT_EQ(code, 0) << sortie;
        return sortie;
    }
    static int compte(const std::string& t, const std::string& m)
    {
        int n = 0;
        for (std::size_t p = t.find(m); p != std::string::npos; p = t.find(m, p + 1)) ++n;
        return n;
    }
};

TEST_F(Dxf, NamesOfTheFile)
{
    EXPECT_EQ(CFichierDxf("C:\\TEMP\\A", 0).m_Chemin, "C:\\TEMP\\A.dxf");
    // The six digits vary, so only their pattern is checked.
    EXPECT_TRUE(std::regex_match(CFichierDxf("C:\\TEMP\\A", 1).m_Chemin,
                                 std::regex(R"(C:\\TEMP\\A-\d{6}\.dxf)")));
}

TEST_F(Dxf, ViewCentreAndHeight)
{
    CFichierDxf d(P("v").c_str(), 0);
    EXPECT_NE(d.m_Vport.find("12\n50.000000\n22\n50.000000\n"), std::string::npos);
    EXPECT_NE(d.m_Vport.find("40\n150.000000\n"), std::string::npos);
    // A span of 300 by 100 must give a view height of 300, not 100, so the wide side counts too.
    d.DefinitVue(0, 300, 0, 100);
    EXPECT_NE(d.m_Vport.find("40\n300.000000\n"), std::string::npos);
}

TEST_F(Dxf, SizesFromThePointSpacing)
{
    CFichierDxf d(P("t").c_str(), 0);
    CLinesPoints t;
    d.CalculeTailles(&t);
    // An empty table has no spacing to average; both sizes come out as 1.
    EXPECT_EQ(d.m_Taille, 1.0);
    EXPECT_EQ(d.m_PdSize, 1.0);
    CPoint3d a(0, 0, 0), b(30, 0, 0);
    t.Add("A", &a, nullptr);
    d.CalculeTailles(&t);
    // A lone point has no neighbour, so its nearest distance stays at the starting value 1e10,
    // which is then divided by 15.
    EXPECT_DOUBLE_EQ(d.m_Taille, 1e10 / 15);
    t.Add("B", &b, nullptr);
    d.CalculeTailles(&t);
    // Each point is 30 from the other: the mean is 30, and 30 / 15 = 2.
    EXPECT_DOUBLE_EQ(d.m_Taille, 2.0);
    EXPECT_DOUBLE_EQ(d.m_PdSize, 1.0 / 3);
    EXPECT_EQ(d.m_EchelleErreur, 1.0);  // no error ellipse
    t.Find("B")->m_Ellipse.set(0, 0.02, 0.01);
    d.CalculeTailles(&t);
    // The larger axis, 0.02, is scaled to 20 symbol sizes: 2 x 20 / 0.02 = 2000.
    EXPECT_DOUBLE_EQ(d.m_EchelleErreur, 2.0 * 20 / 0.02);
}

// The symbol size from every pair of points compared, as the spacing is
// defined: each point's nearest other point at a non-zero distance.
TEST_F(Dxf, SizesAsEveryPairWouldGiveThem)
{
    struct Cas {
        const char* nom;
        int n;
        double largeur, hauteur;
        int doubles;  // every k-th point repeats the one before
    };
    const Cas cas[] = {{"nuage", 3000, 5000, 3000, 0},
                       {"doublons", 2000, 400, 400, 3},
                       {"ligne", 1500, 9000, 0, 0},
                       {"amas et isolé", 1200, 10, 10, 0}};
    for (const Cas& c : cas) {
        CLinesPoints t;
        // Reseeded for each case, so the points are the same at every run. The top 53 bits divided
        // by 2^53 give a value in [0, 1).
        std::uint64_t g = 7;
        auto alea = [&] {
            g = g * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(g >> 11) / static_cast<double>(1ULL << 53);
        };
        CPoint3d avant;
        for (int i = 0; i < c.n; ++i) {
            CPoint3d p(600000 + alea() * c.largeur, 6800000 + alea() * c.hauteur, 0);
            if (c.doubles && i % c.doubles == 1) p = avant;
            avant = p;
            t.Add(fundal::formatC("P%d", i).c_str(), &p, nullptr);
        }
        // Picks out the "amas et isolé" case. The added point lies about 141 km away, so its
        // distance lifts the mean over 1201 points to about 118, while the cluster's own spacings
        // stay far below 1.
        if (c.largeur == 10) {
            CPoint3d loin(700000, 6900000, 0);
            t.Add("LOIN", &loin, nullptr);
        }
        std::vector<double> d;
        for (int i = 0; i < t.GetSize(); ++i) {
            double m = 1e10;
            for (int j = 0; j < t.GetSize(); ++j) {
                const double e = t.At(static_cast<unsigned>(i))->m_Pt.dist2dTo(t.At(static_cast<unsigned>(j))->m_Pt);
                if (i != j && e != 0 && e < m) m = e;
            }
            d.push_back(m);
        }
        double s1 = 0, s2 = 0;
        int n2 = 0;
        for (double x : d) s1 += x;
        // Second mean, over distances under twice the first. With the far point the limit is about
        // 236, which drops its 141 km and keeps the cluster. The smallest distance never exceeds
        // the mean, so n2 cannot be zero.
        for (double x : d)
            if (x < 2 * s1 / static_cast<double>(d.size())) {
                s2 += x;
                ++n2;
            }
        CFichierDxf f(P("t").c_str(), 0);
        f.CalculeTailles(&t);
        // Exact equality on doubles: summing the distances in another order could change the last
        // bits and fail here.
        EXPECT_EQ(f.m_Taille, s2 / n2 / 15) << c.nom;
    }
}

TEST_F(Dxf, EzdxfReadsAndAuditsTheDrawing)
{
    CFichierDxf d(P("r\\res").c_str(), 0);
    d.AjouteCalque("RESEAU", 3);
    d.m_Calque = "RESEAU";
    d.AjouteLigne(0, 0, 0, 10, 0, 0, 1);
    d.AjouteLigne(0, 0, std::numeric_limits<double>::quiet_NaN(), 1, 1, 1, 1);  // never written
    d.AjouteVisee(0, 0, 0, 30, 0, 0);
    d.AjouteVisee(5, 5, 0, 5, 5, 0);  // zero length: the line, no head
    // These bounds equal the larger sizes of the two rectangles below, which therefore take the
    // colours at the two ends of the scale.
    d.m_ErreurMin = 0.01;
    d.m_ErreurMax = 0.05;
    d.AjouteRectangle(100, 100, 0, 0, 0.01, 0.005);
    d.AjouteRectangle(100, 100, 0, 0, 0.05, 0.005);
    d.AjouteFleche(CPoint3d(0, 0, 0), CPoint3d(0, 0, 10));
    d.AjouteCercle3D(100, 200, 10, 0, 0, 1, 5);
    d.m_CalqueInsert = "PTS";
    d.AjouteInsert(1, 2, 3, "P<1>", _RVIDE);
    d.AjoutePoint(CPoint3d(7, 8, 9), "Q2");
    ASSERT_EQ(d.Ecrire(), 1);
    const std::string s = ezdxf(P("r\\res.dxf"));
    EXPECT_NE(s.find("\nerreurs 0 0\n"), std::string::npos) << s;
    // The last argument of AjouteLigne comes back as the colour, 1. The sight, arrow and circle
    // lines below carry 256, the DXF value for "by layer".
    EXPECT_NE(s.find("LINE RESEAU 1 0.000 0.000 0.000 10.000 0.000 0.000\n"), std::string::npos) << s;
    EXPECT_EQ(compte(s, "nan"), 0) << s;
    // Sight: the line, then the head at a third: tip (10, 0), back 1.5, side 0.75.
    EXPECT_NE(s.find("LINE RESEAU 256 10.000 0.000 0.000 8.500 -0.750 0.000\n"), std::string::npos) << s;
    EXPECT_NE(s.find("LINE RESEAU 256 10.000 0.000 0.000 8.500 0.750 0.000\n"), std::string::npos) << s;
    EXPECT_NE(s.find("LINE RESEAU 256 5.000 5.000 0.000 5.000 5.000 0.000\n"), std::string::npos) << s;
    EXPECT_EQ(compte(s, "LINE RESEAU 90 "), 4) << s;  // the smallest error
    EXPECT_EQ(compte(s, "LINE RESEAU 10 "), 4) << s;  // the largest
    // The sizes are full sides centred on the point: 0.01 gives 100 ± 0.005 in x, and 0.005 gives
    // 100 ± 0.0025 in y, printed as 100.002.
    EXPECT_NE(s.find("LINE RESEAU 90 100.005 100.002 0.000 99.995 100.002 0.000\n"), std::string::npos) << s;
    // Arrow along z: shaft, two head lines and their base, in the plane x-z.
    EXPECT_NE(s.find("LINE RESEAU 256 0.000 0.000 0.000 0.000 0.000 10.000\n"), std::string::npos) << s;
    // For a shaft of 10 the head goes back 2, to z = 8, and out 1 to the side.
    EXPECT_NE(s.find("LINE RESEAU 256 1.000 0.000 8.000 0.000 0.000 10.000\n"), std::string::npos) << s;
    // The circle: 100 segments of radius 5, closed.
    int segments = 0;
    // Both ends must be at z = 10, which keeps out the arrow and the sights. Rounding to three
    // decimals shifts the radius by at most about 0.0007, inside the 1e-3 allowed.
    std::regex cercle(R"(LINE RESEAU 256 (\S+) (\S+) 10\.000 (\S+) (\S+) 10\.000)");
    for (std::sregex_iterator it(s.begin(), s.end(), cercle), fin; it != fin; ++it) {
        const double x = fundal::atofC((*it)[1].str().c_str()) - 100, y = fundal::atofC((*it)[2].str().c_str()) - 200;
        EXPECT_NEAR(std::hypot(x, y), 5, 1e-3);
        ++segments;
    }
    EXPECT_EQ(segments, 100);
    EXPECT_NE(s.find("INSERT PTS POINT 1.000 2.000 3.000 1.000 NUM=P<1> SALTI=0.00\n"), std::string::npos) << s;
    // AjoutePoint takes SALTI from the point's z, here 9, whereas _RVIDE above is written as 0.00.
    EXPECT_NE(s.find("INSERT PTS POINT 7.000 8.000 9.000 1.000 NUM=Q2 SALTI=9.00\n"), std::string::npos) << s;
    EXPECT_NE(s.find("PDSIZE 1.000000"), std::string::npos) << s;
    EXPECT_NE(s.find("BLOCK ['CIRCLE', 'POINT', 'ATTDEF', 'ATTDEF']"), std::string::npos) << s;
    // The layout the viewers expect: handles of LINEs empty, 9 layers announced.
    const std::string brut = lit(P("r\\res.dxf"));
    // Searched in the raw bytes, since the script prints neither handles nor the announced layer
    // count.
    EXPECT_NE(brut.find("0\r\nLINE\r\n5\r\n\r\n8\r\n"), std::string::npos);
    EXPECT_NE(brut.find("0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n9\r\n"), std::string::npos);
}

TEST_F(Dxf, UnwritableFile)
{
    // "f" is an ordinary file, so "f\x.dxf" has no directory to go into and Ecrire must return 0.
    ecrit(P("f"), "fichier");
    CFichierDxf d(P("f\\x").c_str(), 0);
    EXPECT_EQ(d.Ecrire(), 0);
}

}  // namespace
