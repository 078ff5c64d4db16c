// SVSUR3D through the console host with the control library's report
// object ("tavik.Html" of tavik64.ocx): the shipped template, with a
// record of its calls added, is filled in the template's hidden page; the
// calls' areas against python3-shapely (plan areas) and Heron's formula on
// the faces whose integer centroid is inside; the page's rows, the SID as
// text and the decimals asked; a template the report object does not find
// stops the command after its box.
#include <dlfcn.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/com/Classes.h"
#include "platform/com/Dispatch.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/Surfaces3D.h"

using namespace wyntest;

namespace {

const std::string kModele = "C:\\TAVIK_32\\ACCESS\\WYNARX\\SURF3D.HTM";

// Recorded in the page: each of the report's calls as it was written.
const std::string kEnregistreur =
    "<script>\nvar appels = [];\n"
    "[\"INITGEN\", \"Surf3dTete\", \"Surf3dImp\", \"Surf3dTotal\", \"Surf3dEnd\"].forEach(function (n) {\n"
    "  var f = window[n];\n"
    "  window[n] = function () {\n"
    "    appels.push(n + \"(\" + JSON.stringify([].slice.call(arguments)).slice(1, -1) + \");\");\n"
    "    return f.apply(this, arguments);\n"
    "  };\n"
    "});\n</script>\n";

class Surfaces3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plug-in stays loaded from an earlier case: its decimals forgotten.
        if (void* h = dlopen(WYN_TESTPLUGIN, RTLD_NOW | RTLD_NOLOAD)) {
            if (auto* oublie = reinterpret_cast<void (*)()>(dlsym(h, "tst_surf3d_oublie"))) oublie();
            dlclose(h);
        }
        std::string page = tavik::test::readHostFile(TAVIK_SOURCE_DIR "/samples/TAVIK_32/ACCESS/WYNARX/SURF3D.HTM");
        const std::size_t tete = page.find("</head>");
        ASSERT_NE(tete, std::string::npos);
        page.insert(tete, kEnregistreur);
        tavik::test::writeHostFile(sys::hostPath(kModele), page);
        int rc = -1;
        const std::string out = tavik::test::runProgram(
            {"/usr/bin/python3", TAVIK_SOURCE_DIR "/wyn/tests/data/surf3d_oracle.py", "genere", sys::hostPath(dxf),
             sys::hostPath(attendu)},
            &rc);
        ASSERT_EQ(rc, 0) << out;
    }
    const std::string dxf = tavik::test::rootPath() + "/surf3d.dxf";
    const std::string attendu = tavik::test::rootPath() + "/surf3d.json";
};

// A value of the report's page, read through this thread's template.
std::string dansLaPage(const std::string& expression)
{
    com::Ptr<com::Dispatch> h = com::create("tavik.Html");
    com::call(h.get(), u"SetStr", {com::Variant::text("lu"), com::Variant::text("?")});
    com::call(h.get(), u"ExeScript",
              {com::Variant::text("new ActiveXObject('tavik.Html').SetStr('lu', String(" + expression + "))"),
               com::Variant::text("jscript")});
    std::string t;
    com::toText(com::call(h.get(), u"GetStr", {com::Variant::text("lu")}), t);
    return t;
}

std::string valeur(const char* nom)
{
    com::Ptr<com::Dispatch> h = com::create("tavik.Html");
    std::string t;
    com::toText(com::call(h.get(), u"GetStr", {com::Variant::text(nom)}), t);
    return t;
}

std::vector<std::string> appels()
{
    std::vector<std::string> r;
    const std::string t = dansLaPage("appels.join('\\n')");
    std::size_t debut = 0;
    while (debut < t.size()) {
        const std::size_t fin = t.find('\n', debut);
        r.push_back(t.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return r;
}

const std::string kMaillage = "(tstvarmod \"AID\" 1)\n(setq c (S_VCINIT \"_FACES\" \"*\" \"\"))\n"
                              "(S_AVCOPY c (ssget \"X\" '((0 . \"3DFACE\"))))\n";

}  // namespace

TEST(Surfaces3DScript, SidsAreEscaped)
{
    EXPECT_EQ(chaine_script("P2"), "\"P2\"");
    EXPECT_EQ(chaine_script("a\"b'c\\d</script>\r\n\x01<b"), "\"a\\\"b\\'c\\\\d<\\/script>\\r\\n\\x01<b\"");
}

// Two runs in one session: the decimals asked once; per run the template,
// $NDEC, INITGEN, Surf3dTete, one line per closed contour (the open one
// passed over), Surf3dTotal and Surf3dEnd; the areas against the oracle;
// the faces counted left selected.
TEST_F(Surfaces3D, ReportLinesAgainstTheOracle)
{
    const std::string out = console(kMaillage + "(tstterrain 0)\nSVSUR3D\n3\nTOUT\n\nSVSUR3D\nTOUT\n\n"
                                                "(princ (strcat \"\\nCHOISIES \" (rtos (S_VCOMPTE c 0 1) 2 0)))\n",
                                    {"-i", dxf});
    EXPECT_EQ(occurrences(out, "Nombre de décimales"), 1) << out;
    EXPECT_EQ(occurrences(out, "*** Calcul de surface3d sur MAILLAGE ***"), 2) << out;
    EXPECT_EQ(out.find("Modele d'impression"), std::string::npos) << out;
    EXPECT_EQ(valeur("$MODELE"), kModele);
    EXPECT_EQ(valeur("$NDEC"), "3");
    // The page of the second run.
    const std::vector<std::string> lignes = appels();
    ASSERT_EQ(lignes.size(), 6u) << dansLaPage("appels.join('|')");
    EXPECT_EQ(lignes[0], "INITGEN();");
    EXPECT_EQ(lignes[1], "Surf3dTete();");
    EXPECT_EQ(lignes[4], "Surf3dTotal();");
    EXPECT_EQ(lignes[5], "Surf3dEnd();");
    std::string texte;
    for (const std::string& l : lignes) texte += l + "\n";
    const std::string fichier = tavik::test::rootPath() + "/lignes.txt";
    tavik::test::writeHostFile(fichier, texte);
    int rc = -1;
    const std::string verdict = tavik::test::runProgram(
        {"/usr/bin/python3", TAVIK_SOURCE_DIR "/wyn/tests/data/surf3d_oracle.py", "compare", sys::hostPath(attendu),
         sys::hostPath(fichier)},
        &rc);
    EXPECT_EQ(verdict, "OK\n") << texte;
    EXPECT_EQ(out.find("CHOISIES 0"), std::string::npos) << out;

    // The page's rows: one per contour, the SID as text, the decimals asked.
    EXPECT_EQ(dansLaPage("document.querySelectorAll('tr.contour').length"), "2");
    EXPECT_EQ(dansLaPage("document.querySelector('tr.contour td').textContent"), "A\"b\\c</script>");
    const std::string aire = dansLaPage("document.querySelectorAll('tr.contour')[1].cells[2].textContent");
    EXPECT_EQ(aire.size() - aire.find('.') - 1, 3u) << aire;
    EXPECT_EQ(dansLaPage("document.getElementById('etat').textContent"), "Calcul terminé");

    // Arcs refused (the draping answers -1): the message, no line; a
    // project without "_FACES": the box and no prompt for contours. The
    // decimals are not asked again in the run.
    std::string suite = console(kMaillage + "(tstterrain -1)\nSVSUR3D\nTOUT\n\n", {"-i", dxf});
    EXPECT_EQ(occurrences(suite, "Ne traite pas polyligne Avec ARCS"), 2) << suite;
    const std::vector<std::string> sansLignes = {"INITGEN();", "Surf3dTete();", "Surf3dTotal();", "Surf3dEnd();"};
    EXPECT_EQ(appels(), sansLignes);
    // A template the report object cannot find: its box, nothing run.
    ASSERT_NE(sets_ini("TAVIK", "WYNARX", "L", "MODELSURF3D", "C:\\MODELES\\ABSENT.HTM"), 0);
    suite = console(kMaillage + "SVSUR3D\nTOUT\n\n", {"-i", dxf});
    sets_ini("TAVIK", "WYNARX", "L", "MODELSURF3D", "");
    EXPECT_NE(suite.find("Le Modele d'impression 'C:\\MODELES\\ABSENT.HTM' est introuvable"), std::string::npos)
        << suite;
    EXPECT_EQ(appels(), sansLignes);
    suite = console("SVSUR3D\n", {"-i", dxf});
    EXPECT_NE(suite.find("Wyn : Projet courant Non Maillé; pas de faces"), std::string::npos) << suite;
    EXPECT_EQ(suite.find("Contour a Traiter"), std::string::npos) << suite;
    EXPECT_EQ(appels(), sansLignes);
    // The thread's template and its page go with the test.
    com::Ptr<com::Dispatch> h = com::create("tavik.Html");
    com::call(h.get(), u"CloseModele", {com::Variant(16)});
}
