// The general and drawing variables: every row set by kind and read back,
// the listings against golden files, reading by family and "*", and the
// save slots.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/fVar.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Aides.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

using wyntest::golden;
using wyntest::Sortie;
// Refers to the text that wyntest collects. The comparisons below open a Sortie first and expect
// to find just what was printed since then, so a second listing in the same test needs its own
// Sortie or a clear().
std::string& g_sortie = wyntest::texte();

// STOCK is not one of the cad:: kinds. It marks a value handed over as a raw C type: an int8_t for
// AID, which accepts it, and an int16_t for COL and SBR, which refuse it with -2.
constexpr int NIL = cad::RTNIL, COURT = cad::RTSHORT, REEL = cad::RTREAL, TEXTE = cad::RTSTR,
              NOM = cad::RTENAME, POINT3 = cad::RT3DPOINT, POINT2 = cad::RTPOINT, STOCK = -1;

// A value of a kind, kept for the call.
struct Donnee {
    int genre;
    std::vector<unsigned char> octets;
    // No bytes means a null pointer, which is how nil() calls reach the setters. Otherwise the
    // pointer belongs to this Donnee and is good only while it lives unchanged.
    const void* p() const { return octets.empty() ? nullptr : octets.data(); }
};

Donnee nil() { return {NIL, {}}; }
// Narrows to 16 bits before copying, because the setters are given a pointer to a short and not an
// int. court(0x102) keeps both bytes, and the 3D row then reads back 2, the low byte alone.
Donnee court(int v)
{
    Donnee d{COURT, std::vector<unsigned char>(2)};
    const auto s = static_cast<int16_t>(v);
    std::memcpy(d.octets.data(), &s, 2);
    return d;
}
Donnee reel(double v)
{
    Donnee d{REEL, std::vector<unsigned char>(8)};
    std::memcpy(d.octets.data(), &v, 8);
    return d;
}
// The resize adds the terminating zero and pads short texts to 16 bytes: "1" takes 16 bytes, while
// a 150-character text takes 151.
Donnee texte(const std::string& t)
{
    Donnee d{TEXTE, std::vector<unsigned char>(t.begin(), t.end())};
    d.octets.resize(std::max<size_t>(t.size() + 1, 16), 0);
    return d;
}
// Copies the value at its own size, so the width seen through the pointer is chosen by the
// template argument and not by a kind.
template <class T>
Donnee stock(T v)
{
    Donnee d{STOCK, std::vector<unsigned char>(sizeof v)};
    std::memcpy(d.octets.data(), &v, sizeof v);
    return d;
}
// An entity name is two 64-bit integers side by side, 16 bytes in all. The JSL and WAU rows use it
// with null, -1 and arbitrary pairs.
Donnee nom(int64_t a, int64_t b)
{
    Donnee d{NOM, std::vector<unsigned char>(16)};
    const int64_t n[2] = {a, b};
    std::memcpy(d.octets.data(), n, 16);
    return d;
}
// Three doubles are stored even for POINT2, so a reader that takes z stays inside the buffer.
Donnee point(double x, double y, double z, int genre = POINT3)
{
    Donnee d{genre, std::vector<unsigned char>(24)};
    const double p[3] = {x, y, z};
    std::memcpy(d.octets.data(), p, 24);
    return d;
}

// What varread_traite gives for a name, as text ("-" when nothing).
std::string lu(const char* n)
{
    // Aligned for doubles and far larger than the longest text expected below, the 99 characters
    // of DIR.
    alignas(8) char b[1000];
    // Mask 255 opens the read to the families together, so rows of either engine are read back the
    // same way. The returned type code decides how the bytes in b are decoded.
    const int t = varread_traite(n, b, nullptr, 255);
    char r[200];
    switch (t) {
    case cad::RTSHORT: {
        int16_t v;
        std::memcpy(&v, b, 2);
        snprintf_c(r, sizeof r, "%d", v);
        break;
    }
    case cad::RTLONG: {
        int32_t v;
        std::memcpy(&v, b, 4);
        snprintf_c(r, sizeof r, "%d", v);
        break;
    }
    case cad::RTREAL: {
        double v;
        std::memcpy(&v, b, 8);
        // Ten significant digits print 0.002 as "0.002" and hide binary noise, yet still show a
        // real difference in the stored double.
        snprintf_c(r, sizeof r, "%.10g", v);
        break;
    }
    // The quotes keep an empty text, '', apart from "-", which stands for no value.
    case cad::RTSTR: return std::string("'") + b + "'";
    case cad::RT3DPOINT:
    case cad::RTPOINT: {
        double p[3];
        std::memcpy(p, b, 24);
        snprintf_c(r, sizeof r, "%g,%g,%g", p[0], p[1], p[2]);
        break;
    }
    // Also reached by -5001, the answer for a name that is unknown or outside the mask, as for an
    // empty JSL or WAU.
    default: return "-";
    }
    return r;
}

class Variables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A NOM set in the shell is removed, so the test that reads the variable NOM can expect an
        // empty text on any machine.
        unsetenv("NOM");
        // The variables are globals that the tests change, so they go back to their initial values
        // before each test. Rows with a refused first value count on this: COL must still be 7 and
        // HMO still 16.
        variables_generales = VariablesGenerales{};
        variables_dessin = VariablesDessin{};
        prj_reinit_base();
    }
};

TEST_F(Variables, EveryRowSetByKindAndReadBack)
{
    // Both are longer than the fields they are written to. DIR keeps 99 characters, "options " and
    // 91 x, while STY and ZON keep 29.
    const std::string long150(150, 'X'), zone40(40, 'z');
    // Four bytes take the terminator along. The ZON row with "*" reads this current zone back as
    // Z1$.
    std::memcpy(vfVar.ZoneCourante, "Z1$", 4);
    // The rows run in order on the same globals, so many depend on the ones above: AFF goes to 1
    // and then back to 0, and ALI still reads 3.25 after a short is refused. Moving or inserting a
    // row can change later expectations.
    const struct {
        char moteur;  // G varmod_traite, D dvar_traite
        const char* nom;
        // The kind and the bytes travel together, so the loop can pass both to either engine
        // without knowing the type.
        Donnee valeur;
        // 1 means accepted, even where the stored value differs from the one given: NBR takes 0
        // and reads 32767, CDG takes 0 and reads 1. The G rows refuse with -2 and the D rows with
        // -1 or 0. An unknown name gives 0 in both.
        int resultat;
        // Can differ from the name that was set, as TOLERANCE is read back as TOL. An empty string
        // skips the read.
        const char* lecture;  // the name read back
        // Written in the format of lu(): texts in single quotes, points as three numbers with
        // commas, "-" for nothing.
        std::string attendu;
    } kCas[] = {
        {'G', "3D", nil(), 1, "3D", "1"},
        {'G', "3D", court(0x102), 1, "3D", "2"},
        {'G', "3D", texte("0"), 1, "3D", "0"},
        {'G', "AFF", nil(), 1, "AFF", "1"},
        {'G', "AFF", nil(), 1, "AFF", "0"},  // nil toggles
        {'G', "AFI", texte("1"), 1, "AFI", "1"},
        {'G', "AID", nil(), 1, "AID", "0"},
        {'G', "AID", stock<int8_t>(2), 1, "AID", "2"},
        {'G', "ALI", reel(12.5), 1, "ALI", "12.5"},
        {'G', "ALI", texte("3.25"), 1, "ALI", "3.25"},
        {'G', "ALI", court(3), -2, "ALI", "3.25"},
        {'G', "CDG", court(0), 1, "CDG", "1"},
        {'G', "CDG", court(-1), 1, "CDG", "-1"},
        {'G', "CDG", nil(), 1, "CDG", "1"},
        {'G', "CEX", court(2), 1, "CEX", "0"},
        {'G', "CEX", texte("1"), 1, "CEX", "1"},
        {'G', "COL", nil(), -2, "COL", "7"},
        {'G', "COL", stock<int16_t>(3), -2, "COL", "7"},
        {'G', "COL", texte("3"), 1, "COL", "3"},
        {'G', "CPL", court(1), 1, "CPL", "1"},
        {'G', "CSS", texte("5"), 1, "CSS", "1"},
        {'G', "CTR", nil(), 1, "CTR", "0"},
        {'G', "CTR", court(1), 1, "CTR", "1"},
        {'G', "DIR", texte("OpTions " + long150), 1, "DIR", "'options " + std::string(91, 'x') + "'"},
        {'G', "DIR", court(1), -2, "", ""},
        {'G', "ECF", court(5), 1, "ECF", "5"},
        {'G', "FLM", reel(0.05), 1, "FLM", "0.05"},
        {'G', "HCH", court(1), 1, "HCH", "1"},
        {'G', "HFC", court(-3), 1, "HFC", "-3"},
        {'G', "HFC", nil(), 1, "HFC", "0"},
        {'G', "HNC", texte("1"), 1, "HNC", "1"},
        {'G', "ITG", court(3), 1, "ITG", "3"},
        {'G', "JSL", court(0), 1, "JSL", "-"},
        {'G', "JSL", nom(0, -1), 1, "JSL", "-"},
        {'G', "JSL", nom(5, 6), -2, "JSL", "-"},  // no set being walked
        {'G', "LIM", court(0), 1, "LIM", "0"},
        {'G', "MRQ", nil(), 1, "MRQ", "1"},
        {'G', "NBC", nil(), -2, "NBC", "-1"},
        {'G', "NBC", court(12), 1, "NBC", "12"},
        {'G', "NBR", court(0), 1, "NBR", "32767"},
        {'G', "NBR", texte("40"), 1, "NBR", "40"},
        {'G', "PLN", court(1), -2, "PLN", "''"},
        {'G', "PLN", texte("z1$bati"), 1, "PLN", "'Z1$BATI'"},
        {'G', "SBR", court(1), 1, "SBR", "0"},  // no drawing target
        {'G', "SBR", nil(), -2, "SBR", "0"},
        {'G', "SBR", stock<int16_t>(1), -2, "SBR", "0"},
        {'G', "STY", texte("romans" + long150), 1, "STY", "'ROMANS" + std::string(23, 'X') + "'"},
        {'G', "TC3", texte("013"), 1, "TC3", "'013'"},
        {'G', "TC4", court(0), 1, "TC4", "''"},
        {'G', "TEF", nil(), 1, "TEF", "1"},
        {'G', "TLI", texte("tireté"), 1, "TLI", "'TIRETE'"},
        {'G', "TOLERANCE", reel(0.002), 1, "TOL", "0.002"},
        {'G', "TOL", texte("0.0005"), 1, "TOL", "0.0005"},
        {'G', "TPC", reel(2048.7), 1, "TPC", "2048"},
        {'G', "TPC", texte("99.9"), 1, "TPC", "99"},
        {'G', "TRA", texte("101"), 1, "", ""},
        {'G', "VCO", court(0), 1, "VCO", "0"},
        {'G', "VSL", court(-1), 1, "VSL", "-1"},
        {'G', "WAU", nom(0, 0), 1, "WAU", "-"},
        {'G', "WAU", court(1), -2, "WAU", "-"},
        {'G', "WSP", texte("aba"), -2, "WSP", "'{!}'"},
        {'G', "WSP", texte("<|>"), 1, "WSP", "'<|>'"},
        {'G', "WSP", texte(""), 1, "WSP", "'{!}'"},
        {'G', "XDS", texte("#x"), 1, "XDS", "'#'"},
        {'G', "XDS", texte(""), -2, "XDS", "'#'"},
        {'G', "XDT", nil(), 1, "XDT", "0"},
        {'G', "XDT", court(1), 1, "XDT", "0"},  // only a restore gives it back
        {'G', "ZON", texte("*"), 1, "ZON", "'Z1$'"},
        {'G', "ZON", texte(zone40), 1, "ZON", "'" + std::string(29, 'Z') + "'"},
        {'G', "XYZ", court(1), 0, "", ""},
        {'G', "T", court(1), 0, "", ""},
        {'D', "ABP", nil(), 1, "ABP", "1"},
        {'D', "ABP", nil(), 1, "ABP", "0"},
        {'D', "AFF", court(1), 1, "AFF", "1"},
        {'D', "BID", texte("70"), 1, "BID", "70"},
        {'D', "BID", nil(), 1, "BID", "50"},
        {'D', "BIF", nil(), 1, "BIF", "4000"},
        {'D', "CDD", point(4, 5, 6), 1, "CDD", "4,5,6"},
        {'D', "CDD", nil(), -1, "CDD", "4,5,6"},
        {'D', "COL", nil(), -1, "COL", "3"},
        {'D', "COL", court(12), 1, "COL", "12"},
        {'D', "DXF", point(3.9, 2.2, 0, POINT2), 1, "DXF", "3,2,0"},
        {'D', "DXF", court(1), 0, "DXF", "3,2,0"},  // a wrong argument
        {'D', "EPS", nil(), 1, "EPS", "1"},
        {'D', "HCC", reel(1), -1, "HCC", "-2"},
        {'D', "HCC", court(-3), 1, "HCC", "-3"},
        {'D', "HCH", court(2), 1, "HCH", "0"},
        {'D', "HCL", court(300), 1, "HCL", "7"},
        {'D', "HCL", court(-2), 1, "HCL", "1011"},  // COL 12 taken, stepped back to 12
        {'D', "HCP", court(1), 1, "HCP", "1"},
        {'D', "HC+", court(1), 1, "HC+", "1"},
        {'D', "HDS", nil(), 1, "HDS", "1"},
        {'D', "HIN", reel(25), 1, "HIN", "25"},
        {'D', "HI+", texte("10"), 1, "HI+", "10"},
        {'D', "HEC", court(-3), 1, "HEC", "-3"},
        {'D', "HIN", nil(), 1, "HIN", "50"},
        {'D', "HEC", court(1), 1, "HEC", "0.8"},
        {'D', "HIN", reel(25), 1, "HIN", "100"},  // zeroed while HEC fills
        {'D', "HI+", reel(25), 1, "HI+", "0"},
        {'D', "HMO", court(1), 0, "HMO", "16"},
        {'D', "HMO", court(2), 1, "HMO", "2"},
        {'D', "HMO", court(256), 1, "HMO", "256"},
        {'D', "HMO", court(257), 0, "HMO", "256"},
        {'D', "LIM", texte("1"), 1, "LIM", "1"},
        {'D', "LPP", court(40), 1, "LPP", "0"},
        {'D', "SBR", court(1), 1, "SBR", "0"},
        {'D', "SBR", nil(), 0, "SBR", "0"},
        {'D', "SGA", nil(), 0, "SGA", "0"},
        {'D', "SGA", reel(0.25), 1, "SGA", "0.25"},
        {'D', "TEF", court(0), 1, "TEF", "0"},
        {'D', "TEF", nil(), 1, "TEF", "1"},
        {'D', "XYZ", court(1), 0, "", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(std::string(1, c.moteur) + " " + c.nom);
        // Several names, such as COL, AFF and SBR, are accepted by both engines with different
        // answers to the same value. Nil for COL gives -2 here and -1 there, so the letter has to
        // pick the call.
        const int r = c.moteur == 'G' ? varmod_traite(c.nom, c.valeur.genre, c.valeur.p())
                                      : dvar_traite(c.nom, c.valeur.genre, c.valeur.p());
        EXPECT_EQ(r, c.resultat);
        if (*c.lecture) {
            EXPECT_EQ(lu(c.lecture), c.attendu);
        }
    }
    // TRA cannot be read through varread_traite, so its fields are checked directly. The row's
    // text "101" is taken as binary digits: 4 + 0 + 1 = 5.
    EXPECT_EQ(variables_generales.TRA, 5);
    EXPECT_EQ(variables_generales.TRA_entier, 5);
    EXPECT_EQ(varmod_traite("TRA", TEXTE, "abc"), 1);  // accepted, nothing changes
    EXPECT_EQ(variables_generales.TRA, 5);
    // Left by the D rows: COL was set to 12, and HCL -2 then used that colour and put it back.
    EXPECT_EQ(variables_generales.COL, 12);
    // The row HEC -3 had switched to metres. The later HEC 1 switches back and leaves the 0.8
    // checked next.
    EXPECT_EQ(variables_dessin.HEC_metres, 0);
    EXPECT_DOUBLE_EQ(variables_dessin.HEC, 0.8);
    // TOLERANCE set TOL and its companion.
    varmod_traite("TOLERANCE", REEL, reel(0.002).p());
    // The table left TOL at 0.0005, hence the second call. The companion counts base units of
    // 0.0001 m, so 0.002 m gives 20.
    EXPECT_EQ(variables_generales.TOL_base, 20);
}

// HCL -2 takes its value from the current colour as 1000 + COL - 1, so 7 gives 1006 and 16 gives
// 1015. Colour 0 wraps round to 255 and gives 1255.
TEST_F(Variables, HatchColourStepsTheCurrentColour)
{
    const struct {
        // colApres is the current colour after the call: 7 and 1 stay as they are, while 0 and 16
        // both end at 1.
        int col, hcl, colApres;
    } kCas[] = {{7, 1006, 7}, {0, 1255, 1}, {1, 1000, 1}, {16, 1015, 1}};
    for (const auto& c : kCas) {
        // Written straight to the field, so the case starts from the exact colour, including 0,
        // whatever the previous case left.
        variables_generales.COL = static_cast<int16_t>(c.col);
        const int16_t moins2 = -2;
        EXPECT_EQ(dvar_traite("HCL", COURT, &moins2), 1);
        EXPECT_EQ(variables_dessin.HCL, c.hcl) << c.col;
        EXPECT_EQ(variables_generales.COL, c.colApres) << c.col;
    }
}

TEST_F(Variables, HatchSpacingInMetresAndFill)
{
    // A negative short is a spacing in metres, so -3 means 3 m. The value 1 asks for a solid fill.
    const int16_t moins3 = -3, un = 1;
    ASSERT_EQ(dvar_traite("HEC", COURT, &moins3), 1);
    EXPECT_DOUBLE_EQ(variables_dessin.HEC, 3);
    EXPECT_EQ(variables_dessin.HEC_metres, 1);
    {
        Sortie s;
        // A name followed by "?" prints that variable's line and sets nothing, which is why the
        // value can be null.
        dvar_traite("HEC?", NIL, nullptr);
        EXPECT_EQ(g_sortie, "\n\nHEC| écartement des hachures............... 3.000000 mètres");
    }
    ASSERT_EQ(dvar_traite("HEC", COURT, &un), 1);
    // A fill has no lines to space out, so choosing it also clears HIN.
    EXPECT_EQ(variables_dessin.HIN, 0);
    Sortie s;
    // The lower-case name finds the same variable, and the line is still headed HEC.
    dvar_traite("hec?", NIL, nullptr);
    EXPECT_EQ(g_sortie, "\n\nHEC| écartement des hachures............... 0 pixel (remplissage)");
}

// The listings, byte for byte.
TEST_F(Variables, ListingsAgainstGoldenFiles)
{
    // Keeps the "?" listing after its Sortie has closed, for the comparison with "*" below.
    std::string tout;
    {
        Sortie s;
        EXPECT_EQ(varmod_traite("?", NIL, nullptr), 1);
        tout = g_sortie;
    }
    golden("variables_generales.txt", tout);
    {
        Sortie s;
        varmod_traite("*", NIL, nullptr);
        EXPECT_EQ(g_sortie, tout);  // "*" lists as "?" does
    }
    {
        Sortie s;
        // A letter before the "?" narrows the listing to a group of names, and its case does not
        // matter.
        varmod_traite("c?", NIL, nullptr);
        golden("variables_c.txt", g_sortie);
    }
    {
        Sortie s;
        EXPECT_EQ(dvar_traite("?", NIL, nullptr), 1);
        golden("variables_dessin.txt", g_sortie);
    }
    Sortie s;
    dvar_traite("H?", NIL, nullptr);
    golden("variables_dessin_h.txt", g_sortie);
    size_t lignes = 0;
    // Starting again at i + 1 counts each line start once. The ten expected are the H names of the
    // drawing family: HC+, HCC, HCH, HCL, HCP, HDS, HEC, HI+, HIN and HMO.
    for (size_t i = g_sortie.find("\nH"); i != std::string::npos; i = g_sortie.find("\nH", i + 1)) ++lignes;
    EXPECT_EQ(lignes, 10u);
}

// Lines that depend on the state: set values, the origin, the BASIC state.
TEST_F(Variables, ListingLinesFollowTheValues)
{
    const int16_t trois = 3, six = 6;
    varmod_traite("ECF", COURT, &trois);
    varmod_traite("HFC", COURT, &trois);
    varmod_traite("ITG", COURT, &trois);
    varmod_traite("NBR", COURT, &six);
    // TC3 is kept as text, so the leading zero must still be there in the listing.
    varmod_traite("TC3", TEXTE, "013");
    varmod_traite("CEX", TEXTE, "1");
    const double o[3] = {512000, 6702000, 0};
    // Gives the current project an origin, without which the org line could not show coordinates.
    prj_origine_fixe(etat_base.courant, o);
    Sortie s;
    for (const char* n : {"ECF?", "HFC?", "ITG?", "NBR?", "TC3?", "CEX?", "org?", "B2C?", "nvc?"})
        varmod_traite(n, NIL, nullptr);
    // The headings come from the variable tables and not from the typed name: B2C? prints b2c. The
    // origin is printed with six significant digits, so 6702000 becomes 6.702e+06.
    EXPECT_EQ(g_sortie,
              "\n\nECF| mode d'éclatement des faces........... 3 côtés, lignes"
              "\n\nHFC| hachurage des faces................... actif (2 face(s) incluse(s))"
              "\n\nITG| intégration des vecteurs.............. active (3), arcs -> lignes"
              "\n\nNBR| nombre de recherches de contour/point. 6"
              "\n\nTC3| tefs forts intégrés................... 013"
              "\n\nCEX| tolérance de recherche de contour..... 0.000100 m, puis 0.000500 m"
              "\n\norg| origine Projet Courant  (512000 m, 6.702e+06 m, 0 m)"
              "\n\nb2c| état du basic......................... inactif"
              "\n\nnvc| nombre de couches dans la base........ la base est vide...");
}

TEST_F(Variables, ReadingByFamilyAndEveryName)
{
    alignas(8) char b[1000];
    // The last argument is a mask of families: 1 general, 2 drawing, 4 the group that holds ECH,
    // ECP, NVC and ORG. A known name outside the mask gives the same -5001 as an unknown one.
    EXPECT_EQ(varread_traite("TOL", b, nullptr, 2), -5001);   // a general variable
    EXPECT_EQ(varread_traite("HEC", b, nullptr, 1), -5001);   // a drawing variable
    // varmod_traite accepts HCH too, but reading finds it under the drawing family and not the
    // general one.
    EXPECT_EQ(varread_traite("HCH", b, nullptr, 1), -5001);
    EXPECT_EQ(varread_traite("HCH", b, nullptr, 2), cad::RTSHORT);
    EXPECT_EQ(varread_traite("COL", b, nullptr, 2), cad::RTSHORT);
    EXPECT_EQ(varread_traite("ECH", b, nullptr, 4), cad::RTREAL);
    // ECH answers to mask 1 as well as mask 4, so a name can belong to more than one family.
    EXPECT_EQ(varread_traite("ECH", b, nullptr, 1), cad::RTREAL);
    EXPECT_EQ(varread_traite("tra", b, nullptr, 255), -5001);
    EXPECT_EQ(varread_traite("*", b, nullptr, 255), -5001);  // no list pointer: unknown
    EXPECT_EQ(lu("NOM"), "''");
    EXPECT_EQ(lu("ORG"), "'non initialisé'");  // the default project has no origin yet
    const double o[3] = {1000, 2000, 3};
    // Once the origin is set, ORG changes kind from a text to a point. A caller has to look at the
    // returned type before using the buffer.
    prj_origine_fixe(etat_base.courant, o);
    EXPECT_EQ(lu("org"), "1000,2000,3");
    // Mode 3 takes the origin from a frame, so ORG turns back into a text although the coordinates
    // are still stored.
    etat_base.courant->mode_origine = 3;
    EXPECT_EQ(lu("ORG"), "'Selon SCU'");
    // With no current project ORG must still answer with a text. The pointer stays null for the
    // listings below, where ORG therefore still appears.
    etat_base.courant = nullptr;
    EXPECT_EQ(lu("ORG"), "'non initialisé'");
    // Every name of each family as pairs, in byte order.
    for (const unsigned masque : {1u, 2u, 4u, 255u}) {
        // Null at the start of each pass, because varread_traite creates the list and this test
        // frees it at the end of the pass.
        liste_codee* l = nullptr;
        // "*" returns -5001 even when it succeeds. The filled list is the sign of success, not the
        // code.
        EXPECT_EQ(varread_traite("*", b, &l, masque), -5001);
        ASSERT_NE(l, nullptr);
        std::string noms;
        int paires = 0;
        // Each pair opens with an RTLB node and its name is the node right after it, so the values
        // and closing nodes are passed over.
        for (cad::ResBuf* r = liste_tete(l); r; r = r->rbnext)
            if (r->restype == cad::RTLB) {
                ++paires;
                noms += etroit(r->rbnext->resval.rstring) + " ";
            }
        // Shows the names found if a check below fails. Mask 1 has no list of its own to compare
        // with, so for it the test requires a list and the return code.
        SCOPED_TRACE(noms);
        if (masque == 4) {
            EXPECT_EQ(noms, "ECH ECP NVC ORG ");  // empty texts add no pair
        }
        if (masque == 2) {
            EXPECT_EQ(noms, "ABP AFF BID BIF CDD COL DXF EPS HC+ HCC HCH HCL HCP HDS HEC HI+ HIN HMO LIM LPP "
                            "PIX SBR SGA TEF ");
        }
        // Names accepted by both engines, such as AFF, COL and HCH, come once. In byte order the
        // digit of 3D sorts before the letters, and HC+ before HCC.
        if (masque == 255) {
            // Empty texts (CHT, DIR, NOM, PLN ...) add no pair; no set, no WAU.
            EXPECT_EQ(noms, "3D ABP AFF AFI AID ALI BID BIF CDD CDG CEX COL CPL CSS CTR DXF ECF ECH ECP EPS FLM "
                            "HC+ HCC HCH HCL HCP HDS HEC HFC HI+ HIN HMO HNC ITG LIM LPP MRQ NBC NBR NVC ORG PIX "
                            "SBR SGA TC3 TC4 TEF TOL TPC VCO VSL WSP XDS XDT ");
            EXPECT_EQ(paires, 54);
        }
        liste_free(l);
    }
}

TEST_F(Variables, SaveSlots)
{
    const int16_t un = 1, neuf = 9;
    Sortie s;
    beep_reinit();  // the refusals below beep; earlier cases may have spent the count
    // The first save into an empty slot prints nothing. The second one, further down, finds the
    // slot taken and says it is overwriting.
    ASSERT_EQ(var_sauve(0), 1);
    EXPECT_EQ(g_sortie, "");
    vb_distance_fixe(0.01);
    varmod_traite("3D", COURT, &un);
    // Seventy characters are more than PLN holds: 63 come back after the restore, in capitals. TLI
    // and STY keep 29 of their 40.
    varmod_traite("PLN", TEXTE, std::string(70, 'p').c_str());
    varmod_traite("TLI", TEXTE, std::string(40, 't').c_str());
    varmod_traite("STY", TEXTE, std::string(40, 's').c_str());
    varmod_traite("XDT", NIL, nullptr);
    dvar_traite("HMO", COURT, &neuf);
    ASSERT_EQ(var_sauve(0), 1);
    EXPECT_EQ(g_sortie, "\nEcrasement sauvegarde précédente...  ");
    // Changes after the save, of saved and unsaved variables.
    vb_distance_fixe(0.0007);
    varmod_traite("PLN", TEXTE, "AUTRE");
    varmod_traite("COL", COURT, &neuf);
    varmod_traite("DIR", TEXTE, "abc");
    dvar_traite("HMO", NIL, nullptr);
    // Spoils the companion on purpose. The restore must bring it back in step with TOL, and 0.01 m
    // gives 100 units.
    variables_generales.TOL_base = 0;
    ASSERT_EQ(var_restaure(0), 1);
    EXPECT_DOUBLE_EQ(variables_generales.TOL, 0.01);
    EXPECT_EQ(variables_generales.TOL_base, 100);
    EXPECT_EQ(std::string(variables_generales.PLN), std::string(63, 'P'));
    EXPECT_EQ(std::string(variables_generales.TLI), std::string(29, 'T'));
    EXPECT_EQ(std::string(variables_generales.STY), std::string(29, 'S'));
    EXPECT_EQ(variables_generales.XDT, 0);
    EXPECT_EQ(variables_generales.V3D, 1);
    EXPECT_EQ(variables_dessin.HMO, 9);
    EXPECT_EQ(variables_generales.COL, 9);       // not saved
    EXPECT_STREQ(variables_generales.DIR, "abc");  // not saved
    g_sortie.clear();
    // A restore uses up its save, so a second one from the same slot has nothing left and returns
    // 0.
    EXPECT_EQ(var_restaure(0), 0);
    EXPECT_EQ(g_sortie, "\nPas de sauvegarde précédente...  ");
    g_sortie.clear();
    EXPECT_EQ(var_restaure(1), 0);
    // Slot 1 fails without a word, whereas slots 0 and 2 print the message. The return value is
    // the one sign common to the three.
    EXPECT_EQ(g_sortie, "");
    EXPECT_EQ(var_restaure(2), 0);
    EXPECT_EQ(g_sortie, "\nPas de sauvegarde précédente...  ");
    // Slots run from 0 to 2, so 3 and -1 are refused.
    EXPECT_EQ(var_sauve(3), 0);
    EXPECT_EQ(var_sauve(-1), 0);
    EXPECT_EQ(var_restaure(3), 0);
    // A restored 0.0005 m gives the companion 5; XDT comes back.
    variables_generales.XDT = 1;
    vb_distance_fixe(0.0005);
    var_sauve(1);
    // Differs from the saved 1, so the last check can pass only if the restore really wrote XDT.
    variables_generales.XDT = 0;
    vb_distance_fixe(0.3);
    EXPECT_EQ(var_restaure(1), 1);
    EXPECT_EQ(variables_generales.TOL_base, 5);
    EXPECT_EQ(variables_generales.XDT, 1);
}

}  // namespace
