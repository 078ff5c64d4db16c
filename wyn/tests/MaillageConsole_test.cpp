// The mesh, height and intersection rows through cadconsole with the
// plug-in loaded: S_VCMAILLE's step messages and elapsed times in order
// with AID on and none with it off, S_VCMLISTE's listing, S_ZFACE,
// S_VCPOSE, S_POLYPOSE and the S_PRJINT rows on a meshed plane.
#include <charconv>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "wyn/tests/ConsoleAides.h"

namespace {

using namespace wyntest;

// A 5 x 5 grid of points on the plane z = 100 + x / 10 + y / 20 (metres),
// its lowest corner at (1000, 2000), integrated into layer c.
std::string grille() { return grille_plan(100); }

const std::string kTemps = "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d";

TEST(MaillageConsole, StepMessagesAndTimesInOrder)
{
    const std::string script = kTag + "(tstvarmod \"AID\" 1)\n" + grille() +
                               "(setq f (S_VCMAILLE c \"forme\" 1000000.0 0 2 1 50 0.0))\n(tag \"F\" (not (null f)))\n"
                               "(tstvarmod \"AID\" 0)\n(princ \"\\n#SANS#\")\n"
                               "(setq f (S_VCMAILLE c \"FORME\" 1000000.0 -1 0 1 50 0.0))\n(princ \"#FIN#\")\n"
                               "(tag \"L\" (S_VCMLISTE))\n";
    const std::string out = console(script);
    EXPECT_EQ(tag(out, "F"), "T") << out;
    const std::regex ordre(
        "\nTraite la couche d'origine\\.\\.\\."
        "\nPost-traitement de la Lpolyligne\\.\\.\\. {19}" + kTemps +
        "\nTri croisé\\.\\.\\. {41}" + kTemps +
        "\nSommets sur lignes\\.\\.\\."
        "\n  Améliore les faces \\(forme\\)\\.\\.\\. {23}" + kTemps +
        "fin du maillage\\+poly effacee surf = 1600\\.000000 == 1600\\.000000 \n"
        "\nTraite les faces verticales\\.\\.\\. {24}" + kTemps +
        "\nTemps total {43}" + kTemps);
    EXPECT_TRUE(std::regex_search(out, ordre)) << out;
    // AID off: nothing but the answer.
    const size_t a = out.find("#SANS#"), b = out.find("#FIN#");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    const std::string sans = out.substr(a, b - a);
    for (const char* m : {"Traite", "Post-traitement", "Sommets", "Améliore", "fin du maillage", "Temps total"})
        EXPECT_EQ(sans.find(m), std::string::npos) << m << sans;
    EXPECT_NE(out.find("\nFORME            Forme des faces\n"
                       "LPENTE           Rapport pente/forme entre faces, avec coeff de pente\n"
                       "\n2 fonctions listées...   "),
              std::string::npos)
        << out;
    EXPECT_EQ(tag(out, "L"), "2");
}

// Heights on the meshed plane: a vertex, an inside point, a point outside
// (nil); the one point of a layer off the plane given its height.
TEST(MaillageConsole, HeightsAndDrapingOnThePlane)
{
    const std::string script =
        kTag + grille() + "(setq f (S_VCMAILLE c \"FORME\" 1000000.0 0 0 1 50 0.0))\n"
                          "(tag \"V\" (S_ZFACE f '(1010.0 2020.0)))\n"
                          "(tag \"I\" (S_ZFACE f '(1013.0 2027.0)))\n"
                          "(tag \"D\" (S_ZFACE f '(990.0 2027.0)))\n"
                          "(setq p (S_VCINIT \"AUTRES\" \"*\" \"*\"))\n"
                          "(entmake '((0 . \"POINT\") (10 1031.0 2007.0 0.0)))\n"
                          "(S_AVCOPY p (ssget \"X\"))\n"
                          "(tag \"P\" (S_VCPOSE p f))\n";
    const std::string out = console(script);
    EXPECT_EQ(tag(out, "V"), "102.0") << out;
    EXPECT_EQ(tag(out, "I"), "102.65") << out;
    EXPECT_EQ(tag(out, "D"), "nil") << out;
    EXPECT_EQ(tag(out, "P"), "1") << out;
}

}  // namespace

namespace {

// A face linked to its 3DFACE (attribute 804): splitting it by an inserted
// point makes one entity for each new face, on the old one's layer, and
// erases the old entity.
TEST(MaillageConsole, LinkedFacesRebuiltInTheDrawing)
{
    const std::string script =
        kTag + "(setq f (S_VCINIT \"T3D\" \"*\" \"804,40\"))\n"
               "(entmake '((0 . \"3DFACE\") (8 . \"TERRAIN\") (10 0.0 0.0 10.0) (11 0.0 10.0 10.0) (12 10.0 0.0 10.0) "
               "(13 10.0 0.0 10.0)))\n"
               "(S_AVCOPY f (ssget \"X\"))\n"
               "(tag \"N\" (sslength (ssget \"X\" '((0 . \"3DFACE\")))))\n"
               "(tag \"Z\" (S_ZFACE f '(2.0 3.0) 1))\n"
               "(tag \"M\" (sslength (ssget \"X\" '((0 . \"3DFACE\") (8 . \"TERRAIN\")))))\n";
    const std::string out = console(script);
    EXPECT_EQ(tag(out, "N"), "1") << out;
    EXPECT_EQ(tag(out, "Z"), "10.0") << out;
    EXPECT_EQ(tag(out, "M"), "3") << out;
}

}  // namespace
