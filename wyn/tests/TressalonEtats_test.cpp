// The parcel-state documents of the client-firm dialog through the control
// library's report object ("tavik.Html" of tavik64.ocx, pages in headless
// Chromium): a template whose script functions write what they are given
// into a file, the consolidation fixture read by the report object's own
// connection, the template name kept between uses, the two messages.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/RemembAides.h"

using rembtest::json;
using rembtest::nombre;

namespace {

const char* const kSortie = "C:\\SORTIE88\\etat.txt";

void modeles()
{
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES88\\"), 0);
    ASSERT_TRUE(sys::createDirectories("C:\\MODELES88"));
    ASSERT_TRUE(sys::createDirectories("C:\\SORTIE88"));
    auto page = [](const std::string& nom) {
        return "<html><head><script>\n"
               "var h = new ActiveXObject('tavik.Html');\n"
               "function INITGEN() { h.OpenW('C:\\\\SORTIE88\\\\etat.txt', ''); h.Write('" + nom +
               " INITGEN ' + h.GetDouble('$Page1') + ' ' + h.GetStr('$DETAILPANC') + ' ' + h.GetStr('$ZevEPARC') + "
               "'\\n'); }\n"
               "function IMPPAPPORT(n) { h.Write('IMPPAPPORT ' + n + '\\n'); }\n"
               "function CLOSGEN() { h.Write('CLOSGEN\\n'); }\n"
               "</script></head><body></body></html>";
    };
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES88\\CC_EtatParcellaireDeProprietes.htm", page("CC")));
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES88\\ETAT DEUX.htm", page("DEUX")));
}

std::string sortie()
{
    const std::string h = sys::hostPath(kSortie);
    const std::string t = sys::fileExists(kSortie) ? tavik::test::readHostFile(h) : "(aucune)";
    std::remove(h.c_str());
    return t;
}

std::string bloc(const std::string& nom, double x, double y, const std::vector<rembtest::Attr>& a)
{
    std::string t;
    double py = y + 3;
    for (const rembtest::Attr& v : a) {
        py -= 2.5;
        t += (t.empty() ? "" : ", ") +
             ("[" + json(v.tag) + ", " + json(v.texte) + ", " + nombre(x + 3) + ", " + nombre(py) + "]");
    }
    return "{\"bloc\": " + json(nom) + ", \"x\": " + nombre(x) + ", \"y\": " + nombre(y) + ", \"attributs\": [" + t +
           "]}";
}

std::string dessin(const std::vector<std::string>& entites)
{
    static int serie = 0;
    const std::string racine = tavik::test::rootPath() + "/tres_etat" + std::to_string(++serie);
    std::string j = "[";
    for (const std::string& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e;
    tavik::test::writeHostFile(racine + ".json", j + "]");
    lanceOracle("tressalon_marques_dessin.py", {racine + ".json", racine + ".dxf"});
    return "Z:" + racine + ".dxf";
}

}  // namespace

TEST(TressalonEtats, SelectedCentroidsWithDivisionsAndARowArePrintedInOrder)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    const rembtest::Base b({
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (5, 12, 'AB', '0045')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (8, 12, 'AB', '0007')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')",
    });
    const std::string dxf = dessin({
        bloc("1TERTRES", 10, 10, {{"PAR", "12AB&45"}, {"NPAR", "2"}, {"R1", "E"}}),
        bloc("1TERTRES", 30, 10, {{"PAR", "12AB&7"}, {"NPAR", "1"}, {"R1", "E"}}),
        bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}}),          // no division
        bloc("1TERTRES", 70, 10, {{"PAR", "12AB&99"}, {"NPAR", "4"}, {"R1", "R"}}),  // no row
    });
    // Enter keeps the template; a new name is used and becomes the default.
    const std::string out = rembtest::console(b,
                                              "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n\n"
                                              "(tsttresb \"ETATSEL\")\nETAT DEUX\n"
                                              "(tsttresb \"ETATSEL\")\n\n",
                                              dxf);
    EXPECT_NE(out.find("Nom du Document <CC_EtatParcellaireDeProprietes.htm> : "), std::string::npos) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Nom du Document <ETAT DEUX> : "), 1) << out;
    // The last run wrote last: the second template's functions.
    EXPECT_EQ(sortie(), "DEUX INITGEN 1 True ZevEtatParc\nIMPPAPPORT 8\nIMPPAPPORT 5\nCLOSGEN\n") << out;
}

TEST(TressalonEtats, NoDivisionGivesTheFrameOnlyAndUnknownTemplatesAndMissingDatabasesAreSaid)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')"});
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    std::string out = rembtest::console(b, "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n\n", dxf);
    EXPECT_EQ(sortie(), "CC INITGEN 1 True ZevEtatParc\nCLOSGEN\n") << out;
    out = rembtest::console(b, "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\nINCONNU\n", dxf);
    EXPECT_NE(out.find("Le Modele d'impression 'INCONNU' est introuvable"), std::string::npos) << out;
    EXPECT_EQ(sortie(), "(aucune)");
}

TEST(TressalonEtats, WithoutADatabaseNothingIsAsked)
{
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    const std::string out = wyntest::console("(tsttresb \"ETATSEL\")\n(tsttresb \"ETAT\")\n", {"-i", dxf});
    EXPECT_EQ(out.find("Nom du Document"), std::string::npos) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Vous devez avoir une base de donnée remembrement en ligne"), 2) << out;
}

// The parcel-state page: the plot and terrier selection page shown modal
// with the database open, the default template, the options and the
// state table (with the series suffix) given to it; its OK ends the call.
// Twice in one session: the template the page chose is kept for the next
// time.
TEST(TressalonEtats, TheSelectionPageIsShownWithTheTemplateAndTheStateTable)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    ASSERT_TRUE(sys::replaceFile(
        "C:\\MODELES88\\_SelectionLotsTerriers.htm",
        "<html><body>\n<button id=\"ButtonOK\">OK</button>\n<script>\n"
        "var h = new ActiveXObject('tavik.Html');\n"
        "h.OpenW('C:\\\\SORTIE88\\\\etat.txt', '');\n"
        "h.Write('PAGE ' + h.GetStr('$MODELE') + '|' + h.GetStr('$Unique') + '|' + h.GetStr('$TriC') + '|' + "
        "h.GetStr('$ZevEPARC') + '|' + (h.GetStr('$DATABASE') != '' ? 'base' : 'sans') + '\\n');\n"
        "h.CloseW();\n"
        "h.SetStr('$MODELE', 'CHOISI.htm');\n"
        "setTimeout(function () { document.getElementById('ButtonOK').click(); }, 100);\n"
        "</script></body></html>"));
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')"});
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    std::string out = rembtest::console(b, "(tsttresb \"ETAT\" \"texte_b\" \"2\")\n(tag \"FIN\" 1)\n", dxf);
    EXPECT_EQ(sortie(), "PAGE CF_Etat_Propriétaire.htm|0|N|ZevEtatParc2|base\n") << out;
    EXPECT_EQ(wyntest::tag(out, "FIN"), "1") << out;
    out = rembtest::console(b, "(tsttresb \"ETAT\")\n(tsttresb \"ETAT\")\n(tag \"FIN\" 1)\n", dxf);
    EXPECT_EQ(sortie(), "PAGE CHOISI.htm|0|N|ZevEtatParc|base\n") << out;
}
