// Affairs drawn from the sample office database into a recording CAD
// callback object: the rows of a region against the sqlite3 shell's, the
// rows skipped, the boxes and the outlines kept by the region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "testsupport/child.h"

namespace {

constexpr const char* kBase = "C:\\GES\\dessin.mdb";

std::string shell(const std::string& sql)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(kBase), sql}, &rc);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// What the CAD host was asked to draw, one line each.
class Enregistreur : public CAcadFunctions {
public:
    std::vector<std::string> appels;
    int GAcadDrawCentro(double* c, double r, const char* lien, const char* texte, const char*) override
    {
        appels.push_back("C|" + std::string(lien) + "|" + std::to_string(static_cast<long>(c[0])) + "|" +
                         std::to_string(static_cast<long>(c[1])) + "|" + std::to_string(static_cast<long>(r)) + "|" +
                         texte);
        return 1;
    }
    int GAcadDrawBox(double* a, double* b, const char* lien, const char* titre, const char*) override
    {
        appels.push_back("B|" + std::string(lien) + "|" + std::to_string(static_cast<long>(a[0])) + "|" +
                         std::to_string(static_cast<long>(a[1])) + "|" + std::to_string(static_cast<long>(b[0])) +
                         "|" + std::to_string(static_cast<long>(b[1])) + "|" + titre);
        return 1;
    }
    int GAcadDrawObj(const char* objets, const char* lien, const char*, const char*, long*) override
    {
        appels.push_back("O|" + std::string(lien) + "|" + objets);
        return 1;
    }
};

class Dessin : public ::testing::Test {
protected:
    void SetUp() override
    {
        while (g_CloseGesUlme() > 0) {
        }
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) +
                                                   "/samples/TAVIK_32/GESULME/datas.mdb"),
                                  kBase, false));
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, kBase);
        ASSERT_EQ(vfVar.pAcadFunctions, &acad);
    }
    void TearDown() override
    {
        while (g_CloseGesUlme() > 0) {
        }
    }
    // The centroid lines drawn, sorted, as "reference|x|y|radius".
    std::vector<std::string> centres() const
    {
        std::vector<std::string> r;
        for (const std::string& a : acad.appels)
            if (a[0] == 'C') {
                size_t fin = a.find('|', 2);
                for (int i = 0; i < 3; ++i) fin = a.find('|', fin + 1);
                r.push_back(a.substr(2, fin - 2));
            }
        std::sort(r.begin(), r.end());
        return r;
    }
    Enregistreur acad;
    CDialGesUlme dialogue{nullptr};
};

std::vector<std::string> lignesShell(const std::string& sortie)
{
    std::vector<std::string> r;
    size_t p = 0;
    while (p < sortie.size()) {
        const size_t f = sortie.find('\n', p);
        r.push_back(sortie.substr(p, f - p));
        p = f == std::string::npos ? sortie.size() : f + 1;
    }
    std::sort(r.begin(), r.end());
    return r;
}

TEST_F(Dessin, RegionCentroidsAreTheShellsRows)
{
    // A parcel with a zero radius and one whose circle alone reaches in.
    shell("INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, CENT_X, CENT_Y, RAYON) VALUES "
          "('AF-1236', '45232', 'ZA', 9, 618380, 6754470, 0), ('AF-1236', '45232', 'ZA', 10, 618340, 6754600, 30);");
    const struct {
        double boite[4];
    } cas[] = {{{618365, 6754400, 618500, 6754580}},
               {{618500, 6754580, 618365, 6754400}},  // corners reversed
               {{600000, 6700000, 640000, 6800000}},
               {{0.9, 0.9, 0.2, 0.1}}};
    for (const auto& c : cas) {
        acad.appels.clear();
        double b[4] = {c.boite[0], c.boite[1], c.boite[2], c.boite[3]};
        const int n = dialogue.DrawAffaires(1, 1, b);
        const long xmin = static_cast<long>(std::min(b[0], b[2])), xmax = static_cast<long>(std::max(b[0], b[2]));
        const long ymin = static_cast<long>(std::min(b[1], b[3])), ymax = static_cast<long>(std::max(b[1], b[3]));
        const auto attendu = lignesShell(shell(
            "SELECT REF_ARC||'|'||CENT_X||'|'||CENT_Y||'|'||RAYON FROM GPARCELLES WHERE CENT_X-RAYON<=" +
            std::to_string(xmax) + " AND CENT_X+RAYON>=" + std::to_string(xmin) + " AND CENT_Y-RAYON<=" +
            std::to_string(ymax) + " AND CENT_Y+RAYON>=" + std::to_string(ymin) +
            " AND RAYON<>0 AND CENT_X<>0 AND CENT_Y<>0;"));
        EXPECT_EQ(centres(), attendu) << b[0];
        EXPECT_EQ(n, static_cast<int>(attendu.size()));
    }
    // The first region: the circles of parcels 112 and 10 reach in from
    // outside, parcel 9 (radius 0) is never drawn.
    acad.appels.clear();
    double b[4] = {618365, 6754400, 618500, 6754580};
    dialogue.DrawAffaires(1, 1, b);
    EXPECT_EQ(centres(), (std::vector<std::string>{"AF-1234|618350|6754480|20", "AF-1234|618390|6754460|18",
                                    "AF-1236|618340|6754600|30"}));
    EXPECT_NE(acad.appels.front().find("|45234BK&112 : Lotissement des Prés Orléans"), std::string::npos)
        << acad.appels.front();
}

TEST_F(Dessin, BoxesAndOutlinesOfTheRegion)
{
    // AF-1234: two characters of OBJECT, drawn as its box; AF-1236: two
    // outlines of which one lies in the region.
    shell("UPDATE GCHTMinMax SET OBJECT='ab' WHERE \"Index\"=100001;");
    shell("UPDATE GCHTMinMax SET OBJECT='P,CONTINUOUS,3;616950,6750150!100,0!100,100!}"
          "P,CONTINUOUS,3;500000,6000000!10,0!10,10!}' WHERE \"Index\"=100002;");
    double b[4] = {610000, 6740000, 620000, 6760000};
    EXPECT_EQ(dialogue.DrawAffaires(1, 2, b), 1);
    ASSERT_EQ(acad.appels.size(), 1u);
    EXPECT_EQ(acad.appels[0], "B|AF-1234|618200|6754300|618600|6754700|Lotissement des Prés");
    acad.appels.clear();
    EXPECT_EQ(dialogue.DrawAffaires(1, 4, b), 1);
    ASSERT_EQ(acad.appels.size(), 1u);
    EXPECT_EQ(acad.appels[0], "O|AF-1236|P,CONTINUOUS,3;616950,6750150!100,0!100,100!}");
    acad.appels.clear();
    // Outside every outline but inside the box of AF-1236: nothing drawn.
    double c[4] = {617300, 6750400, 617350, 6750450};
    EXPECT_EQ(dialogue.DrawAffaires(1, 4, c), 0);
    EXPECT_TRUE(acad.appels.empty());
    // Not for the CAD host: nothing asked of it.
    dialogue.DrawAffaires(2, 7, b);
    EXPECT_TRUE(acad.appels.empty());
}

}  // namespace
