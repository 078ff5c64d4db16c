// Linetypes made from carto lines, saved by the host and read back by
// python3-ezdxf (groups 49, 74, 75, 340, 46, 50, 44, 45).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/PolyAides.h"

namespace {

// Builds drawing linetypes from carto line texts, saves them in a DXF file and compares the groups
// a Python script reads back with the expected ones. The fixture loads the line table for one
// dialcarto; ligne then adds texts through a temporary cartolgn, and the test's own cartolgn finds
// them, so the lines outlive each cartolgn made on the same dialcarto. Messages go through the
// global print routine, swapped during the building so that they can be checked as well.
class Ltypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = new dialcarto("dialcarto");
        p->Normalise();
        cartolgn d(p);
        Wauload(&d);
    }
    void TearDown() override { delete p; }
    void ligne(const char* nom, const char* texte) { ASSERT_GT(cartolgn(p).ajoute_tligne(nom, "CARTO", texte, 1), 0); }
    dialcarto* p = nullptr;
};

// Prints go to a string while a test runs.
std::string* g_sortie = nullptr;
// A plain function carries no state, so the string that receives the messages is reached through
// g_sortie.
int capte(const char* format, ...)
{
    va_list a;
    va_start(a, format);
    char t[512];
    std::vsnprintf(t, sizeof t, format, a);
    va_end(a);
    if (g_sortie) *g_sortie += t;
    return 1;
}

TEST_F(Ltypes, BuiltFromCartoLinesAndReadBackByEzdxf)
{
    ligne("TIRET", "3,0!1,5!0,2");
    ligne("GAPD", "3,0!0,2!1,5");
    ligne("ROND", "3,0!4,2");
    ligne("LONG", "3,0!1,100000");
    ligne("TRAIT", "3,0!1,5!2,0,0!3,2,1");
    std::string treize = "3,0";
    // Thirteen alternating dashes and gaps, one more than a linetype takes. The text itself still
    // compiles; the limit shows only in construit_ltype.
    for (int i = 0; i < 13; ++i) treize += i % 2 ? "!0,1" : "!1,1";
    ligne("TREIZE", treize.c_str());
    cad::Database db;
    const char* noms[] = {"TIRET", "_TIRET", "GAPD", "ROND", "LONG", "TRAIT", "-TRAIT", "TREIZE", "AUCUNE"};
    std::string imprime;
    g_sortie = &imprime;
    const print_routine avant = _print;
    _print = capte;
    {
        cad::ObjectPtr<cad::SymbolTable> table(db.linetypeTableId(), cad::OpenMode::Write);
        cartolgn d(p);
        for (const char* n : noms) {
            cad::ObjectId id;
            cad::LinetypeTableRecord* lt = nullptr;
            if (table->getAt(sys::toUtf16(n), id) == cad::eOk) {
                ASSERT_EQ(cad::openObject(lt, id, cad::OpenMode::Write), cad::eOk);
            } else {
                lt = new cad::LinetypeTableRecord();
                lt->setName(sys::toUtf16(n));
                ASSERT_EQ(table->add(lt), cad::eOk);
            }
            d.construit_ltype(lt, &db);
            lt->close();
        }
    }
    _print = avant;
    g_sortie = nullptr;
    EXPECT_EQ(imprime, "\n***Erreur Tligne 'TREIZE' Plus de 12 éléments");
    const std::string chemin = tavik::test::rootPath() + "/ltypes.dxf";
    ASSERT_EQ(db.saveAs("Z:" + chemin, {}), cad::eOk);
    int rc = -1;
    const std::string s = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/ltype_ezdxf.py", chemin}, &rc);
    ASSERT_EQ(rc, 0) << s;
    std::map<std::string, std::string> lus;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) lus[l.substr(0, l.find(' '))] = l;
    SCOPED_TRACE(s);
    // Lengths are multiplied by the default factor 0.1: 5 and 2 become 0.5 and -0.2, whose sizes
    // add up to 0.7. A name absent from the output yields an empty string and fails the
    // comparison.
    EXPECT_EQ(lus["TIRET"], "TIRET 2 0.7 | 49 0.5 74 0 49 -0.2 74 0");
    // A leading _ turns the dash of TIRET into a gap. A pattern that begins with a gap gets a dash
    // of length 0 in front, here and in GAPD.
    EXPECT_EQ(lus["_TIRET"], "_TIRET 3 0.7 | 49 0.0 74 0 49 -0.5 74 0 49 -0.2 74 0");
    EXPECT_EQ(lus["GAPD"], "GAPD 3 0.7 | 49 0.0 74 0 49 -0.2 74 0 49 0.5 74 0");
    EXPECT_EQ(lus["ROND"], "ROND 1 0.1 | 49 -0.0001 74 4 75 133 340 ShapeLtype 46 0.1 50 0.0 44 -0.1 45 0.0");
    EXPECT_EQ(lus["LONG"], "LONG 1 3.0 | 49 10000.0 74 0");
    // A line piece: shape 130, half its length, its middle, its bearing less
    // a quarter turn; the other side mirrors it across.
    const std::string piece = " 74 4 75 130 340 ShapeLtype 46 " + wyntest::texte(0.111803398875);
    // (The drawing keeps the rotation in degrees.)
    EXPECT_EQ(lus["TRAIT"], "TRAIT 1 0.5 | 49 0.5" + piece + " 50 -63.434948822922 44 0.1 45 0.05");
    // The piece from (0, 0) to (0.2, 0.1) has a bearing of 26.565 degrees, so TRAIT is turned by
    // -63.435. Mirrored, -26.565 less 90 gives -116.565, and the middle moves from (0.1, 0.05) to
    // (0.1, -0.05).
    EXPECT_EQ(lus["-TRAIT"], "-TRAIT 1 0.5 | 49 0.5" + piece + " 50 -116.565051177078 44 0.1 45 -0.05");
    EXPECT_EQ(lus["TREIZE"].rfind("TREIZE 12 ", 0), 0u);
    // A linetype that is no carto line is left as it was.
    EXPECT_EQ(lus["AUCUNE"], "AUCUNE 0 0.0 | ");
    EXPECT_EQ(lus["AUDIT"], "AUDIT 0 0");
}

}  // namespace
