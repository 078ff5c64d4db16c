// SRIMP in the console host with the control library's report object
// ("tavik.Html" of tavik64.ocx, pages in headless Chromium): a print model
// whose functions write one line per call to an output file through the
// object, read back once the job has ended (the plug-in's unload waits
// for it).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/tests/RemembAides.h"

using namespace rembtest;

namespace {

const char* const kSortie = "C:\\SORTIE\\formes.txt";

// The models "ETEST" (farmers) and "CTEST" (accounts) in the template folder.
void modeles()
{
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES87\\"), 0);
    ASSERT_TRUE(sys::createDirectories("C:\\MODELES87"));
    ASSERT_TRUE(sys::createDirectories("C:\\SORTIE"));
    const std::string page =
        "<html><head><script>\n"
        "var h = new ActiveXObject('tavik.Html');\n"
        "function INITGEN() { h.OpenW('C:\\\\SORTIE\\\\formes.txt', ''); h.Write('INITGEN ' + h.GetDouble('$Page1') + ' '"
        " + h.GetStr('$DETAILPNOV') + ' ' + h.GetDouble('Personne') + '\\n'); }\n"
        "function IMPEXPLOITANT(n) { h.Write('EXPLOITANT ' + n + '\\n'); }\n"
        "function IMPFOLIO(f) { h.Write('FOLIO [' + f + ']\\n'); }\n"
        "function CLOSGEN() { h.Write('CLOSGEN\\n'); }\n"
        "</script></head><body></body></html>";
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES87\\ETEST.htm", page));
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES87\\CTEST.htm", page));
}

std::string sortie()
{
    const std::string h = sys::hostPath(kSortie);
    return sys::fileExists(kSortie) ? tavik::test::readHostFile(h) : "(aucune)";
}

}  // namespace

TEST(RemembImprime, OneFormPerFarmerOrAccountInKeyOrder)
{
    modeles();
    const Base b;
    const std::string dxf = dessin({
        bloc("1PARCA", 10, 10, {{"PAR", "1ZA&1"}, {"EXP", "12 DURAND"}, {"FOL", "42"}}),
        bloc("1PARCA", 20, 10, {{"PAR", "1ZA&2"}, {"EXP", "12"}, {"FOL", "00042"}}),
        bloc("1PARCN", 30, 10, {{"PAR", "1ZA&3"}, {"EXP", "7 MARTIN"}, {"FOL", "100"}}),
        bloc("1PARCA", 40, 10, {{"PAR", "1ZA&4"}, {"EXP", "0"}, {"FOL", "O'BRIEN1"}}),
        bloc("1PARCA", 50, 10, {{"PAR", "1ZA&5"}, {"EXP", "130 PETIT"}}),
        bloc("1S215", 60, 10, {{"CLAS", "2A"}, {"EXP", "99"}, {"FOL", "99999"}}),  // a class: no form
    });
    const struct {
        const char* modele;
        const char* attendu;
    } kCas[] = {
        // Farmers sorted as their "%6d" texts: 7, 12, 130.
        {"etest", "INITGEN 1 True -1\nEXPLOITANT 7\nEXPLOITANT 12\nEXPLOITANT 130\nCLOSGEN\n"},
        // Accounts once each, the quote kept.
        {"Ctest", "INITGEN 1 True -1\nFOLIO [00042]\nFOLIO [00100]\nFOLIO [O'BRIEN1]\nCLOSGEN\n"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.modele);
        std::remove(sys::hostPath(kSortie).c_str());
        // The drawing erased right after: the job has its own keys.
        const std::string out =
            console(b, std::string("SRIMP\n") + c.modele + "\n_ALL\n\n_ERASE\n_ALL\n\n", dxf);
        EXPECT_EQ(sortie(), c.attendu) << out;
    }
}

TEST(RemembImprime, ClassesOnlyGiveAnEmptyRunAndAnUnknownModelNothing)
{
    modeles();
    const Base b;
    const std::string dxf = dessin({bloc("1S215", 60, 10, {{"CLAS", "2A"}, {"EXP", "99"}})});
    std::remove(sys::hostPath(kSortie).c_str());
    console(b, "SRIMP\nETEST\n_ALL\n\n", dxf);
    EXPECT_EQ(sortie(), "INITGEN 1 True -1\nCLOSGEN\n");
    std::remove(sys::hostPath(kSortie).c_str());
    const std::string out = console(b, "SRIMP\nEINCONNU\n_ALL\n\n", dxf);
    EXPECT_NE(out.find("Le Modele d'impression 'EINCONNU' est introuvable"), std::string::npos) << out;
    EXPECT_EQ(sortie(), "(aucune)");
}

TEST(RemembImprime, WithoutADatabaseNothingIsAsked)
{
    modeles();
    chtdef.m_Fichiers.clear();
    const std::string dxf = dessin({bloc("1PARCA", 10, 10, {{"PAR", "1ZA&1"}, {"EXP", "12"}})});
    std::remove(sys::hostPath(kSortie).c_str());
    const std::string out = wyntest::console(wyntest::kTag + "SRIMP\nETEST\n(tag \"SUITE\" 1)\n", {"-i", dxf});
    EXPECT_NE(out.find("Vous devez avoir une base de donnée remembrement en ligne"), std::string::npos) << out;
    EXPECT_EQ(wyntest::tag(out, "SUITE"), "1");
    EXPECT_EQ(sortie(), "(aucune)");
}

TEST(RemembImprime, ASecondRunIsRefusedWhileAJobPrints)
{
    modeles();
    // A model whose first function waits (bounded) until the model GO87
    // appears in the folder: the script makes it once the second SRIMP has
    // been refused, so the first job is still running then.
    ASSERT_TRUE(sys::replaceFile(
        "C:\\MODELES87\\EATTENTE.htm",
        "<html><head><script>\n"
        "var h = new ActiveXObject('tavik.Html');\n"
        "function INITGEN() { var i = 0; while (i < 600 && String(h.GetModeles('GO87', '')).indexOf('GO87') < 0) {"
        " h.WaitMsg(1); ++i; }\n"
        " h.OpenW('C:\\\\SORTIE\\\\formes.txt', ''); h.Write('INITGEN ' + (i < 600 ? 'GO' : 'BORNE') + '\\n'); }\n"
        "function IMPEXPLOITANT(n) { h.Write('EXPLOITANT ' + n + '\\n'); }\n"
        "function IMPFOLIO(f) { h.Write('FOLIO [' + f + ']\\n'); }\n"
        "function CLOSGEN() { h.Write('CLOSGEN\\n'); }\n"
        "</script></head><body></body></html>"));
    std::remove(sys::hostPath("C:\\MODELES87\\GO87.htm").c_str());
    const Base b;
    const std::string dxf = dessin({bloc("1PARCA", 10, 10, {{"PAR", "1ZA&1"}, {"EXP", "12 DURAND"}})});
    std::remove(sys::hostPath(kSortie).c_str());
    const std::string out = console(b,
                                    "SRIMP\nEATTENTE\n_ALL\n\nSRIMP\n(tag \"APRES\" 1)\n"
                                    "(close (open \"C:\\\\MODELES87\\\\GO87.htm\" \"w\"))\n",
                                    dxf);
    EXPECT_EQ(wyntest::occurrences(out, "Impression en cours : attendez la fin"), 1) << out;
    // The refused run asked nothing: the next line is the script's.
    EXPECT_EQ(wyntest::tag(out, "APRES"), "1") << out;
    EXPECT_EQ(sortie(), "INITGEN GO\nEXPLOITANT 12\nCLOSGEN\n") << out;
    std::remove(sys::hostPath("C:\\MODELES87\\GO87.htm").c_str());
}
