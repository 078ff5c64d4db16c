// SVSUR3D through the console host with a recording "tavik.Html" of
// platform/com: the template opened, $NDEC and the script lines, their
// areas against python3-shapely (plan areas) and Heron's formula on the
// faces whose integer centroid is inside; the shipped template, loaded in
// a web::Page and given the recorded lines, shows one row per contour; a
// template the report object does not find stops the command after its box.
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/com/Classes.h"
#include "platform/com/Dispatch.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/Surfaces3D.h"

using namespace wyntest;

namespace {

// The report object's side: every call in order, the named values kept.
std::vector<std::string> journal;
std::map<std::string, std::string> valeurs;

class HtmlFaux : public com::Object {
public:
    HtmlFaux() : Object(u"Html")
    {
        // A template named ABSENT is not found: no page, an empty answer.
        method(u"OpenModele", 1, 1, 0, [](Call& c) {
            journal.push_back("OpenModele " + c.text(0));
            const bool absent = c.text(0).find("ABSENT") != std::string::npos;
            valeurs["$MODELE"] = absent ? "" : c.text(0);
            return com::Variant::text(absent ? "" : c.text(0));
        });
        method(u"GetStr", 2, 1, 0, [](Call& c) { return com::Variant::text(valeurs[c.text(0)]); });
        method(u"LoadHtml", 3, 2, 0, [](Call& c) {
            journal.push_back("LoadHtml " + c.text(0));
            return com::Variant(1);
        });
        method(u"SetStr", 4, 2, 0, [](Call& c) {
            journal.push_back("SetStr " + c.text(0) + "=" + c.text(1));
            valeurs[c.text(0)] = c.text(1);
            return com::Variant(1);
        });
        method(u"ExeScript", 5, 2, 0, [](Call& c) {
            journal.push_back(c.text(0));
            if (c.text(1) != "jscript") journal.push_back("langage " + c.text(1));
            return com::Variant(1);
        });
        method(u"IExplore", 6, 1, 0, [](Call& c) {
            journal.push_back("IExplore " + c.text(0));
            return com::Variant(1);
        });
    }
};

class Surfaces3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        valeurs.clear();
        // The plug-in stays loaded from an earlier case: its decimals forgotten.
        if (void* h = dlopen(WYN_TESTPLUGIN, RTLD_NOW | RTLD_NOLOAD)) {
            if (auto* oublie = reinterpret_cast<void (*)()>(dlsym(h, "tst_surf3d_oublie"))) oublie();
            dlclose(h);
        }
        ASSERT_EQ(com::registerClass({"{0A1B2C3D-0000-4000-8000-00000000C441}", "tavik.Html.1", "tavik.Html",
                                      "Html Class", "Apartment", "",
                                      [] { return com::Ptr<com::Dispatch>::adopt(new HtmlFaux); }}),
                  com::S_OK);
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

const std::string kMaillage = "(tstvarmod \"AID\" 1)\n(setq c (S_VCINIT \"_FACES\" \"*\" \"\"))\n"
                              "(S_AVCOPY c (ssget \"X\" '((0 . \"3DFACE\"))))\n";

std::vector<std::string> scripts()
{
    std::vector<std::string> r;
    for (const std::string& l : journal)
        if (l.find('(') != std::string::npos) r.push_back(l);
    return r;
}

}  // namespace

TEST(Surfaces3DScript, SidsAreEscaped)
{
    EXPECT_EQ(chaine_script("P2"), "\"P2\"");
    EXPECT_EQ(chaine_script("a\"b'c\\d</script>\r\n\x01<b"), "\"a\\\"b\\'c\\\\d<\\/script>\\r\\n\\x01<b\"");
}

// Two runs in one session: the decimals asked once; per run the template,
// $NDEC, INITGEN, Surf3dTete, one line per closed contour (the open one
// passed over), Surf3dTotal, Surf3dEnd and the browser; the areas against
// the oracle; the faces counted left selected.
TEST_F(Surfaces3D, ReportLinesAgainstTheOracle)
{
    const std::string out = console(kMaillage + "(tstterrain 0)\nSVSUR3D\n3\nTOUT\n\nSVSUR3D\nTOUT\n\n"
                                                "(princ (strcat \"\\nCHOISIES \" (rtos (S_VCOMPTE c 0 1) 2 0)))\n",
                                    {"-i", dxf});
    EXPECT_EQ(occurrences(out, "Nombre de décimales"), 1) << out;
    EXPECT_EQ(occurrences(out, "*** Calcul de surface3d sur MAILLAGE ***"), 2) << out;
    const std::string modele = "C:\\TAVIK_32\\ACCESS\\WYNARX\\SURF3D.HTM";
    ASSERT_GE(journal.size(), 10u) << out;
    const std::vector<std::string> debut(journal.begin(), journal.begin() + 5);
    EXPECT_EQ(debut, (std::vector<std::string>{"OpenModele " + modele, "LoadHtml " + modele, "SetStr $NDEC=3",
                                                "INITGEN();", "Surf3dTete();"}));
    const std::vector<std::string> lignes = scripts();
    ASSERT_EQ(lignes.size(), 12u);
    EXPECT_EQ(lignes[4], "Surf3dTotal();");
    EXPECT_EQ(lignes[5], "Surf3dEnd();");
    EXPECT_EQ(journal[9], "IExplore " + modele);
    EXPECT_EQ(std::vector<std::string>(lignes.begin(), lignes.begin() + 6),
              std::vector<std::string>(lignes.begin() + 6, lignes.end()));
    std::string texte;
    for (size_t k = 0; k < 6; ++k) texte += lignes[k] + "\n";
    const std::string fichier = tavik::test::rootPath() + "/lignes.txt";
    tavik::test::writeHostFile(fichier, texte);
    int rc = -1;
    const std::string verdict = tavik::test::runProgram(
        {"/usr/bin/python3", TAVIK_SOURCE_DIR "/wyn/tests/data/surf3d_oracle.py", "compare", sys::hostPath(attendu),
         sys::hostPath(fichier)},
        &rc);
    EXPECT_EQ(verdict, "OK\n") << texte;
    EXPECT_EQ(lignes[2].rfind("Surf3dImp(\"A\\\"b\\\\c<\\/script>\",3,", 0), 0u) << lignes[2];
    EXPECT_EQ(out.find("CHOISIES 0"), std::string::npos) << out;

    // The shipped template given the lines: one row per contour, the SID
    // as text.
    std::string page = tavik::test::readHostFile(TAVIK_SOURCE_DIR "/samples/TAVIK_32/ACCESS/WYNARX/SURF3D.HTM");
    ASSERT_NE(page.find("$NDEC"), std::string::npos);
    for (size_t k = page.find("$NDEC"); k != std::string::npos; k = page.find("$NDEC", k))
        page.replace(k, 5, valeurs["$NDEC"]);
    web::Page p;
    ASSERT_TRUE(p.alive());
    ASSERT_EQ(p.loadText(page), com::S_OK);
    for (size_t k = 0; k < 6; ++k) ASSERT_EQ(p.runScript(lignes[k]), com::S_OK) << lignes[k] << p.lastError().text;
    com::Variant v;
    ASSERT_EQ(p.runScript("document.querySelectorAll('tr.contour').length", &v), com::S_OK);
    std::int32_t n = 0;
    com::toInt32(v, n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(p.runScript("document.querySelector('tr.contour td').textContent", &v), com::S_OK);
    std::string sid;
    com::toText(v, sid);
    EXPECT_EQ(sid, "A\"b\\c</script>");
    ASSERT_EQ(p.runScript("document.querySelectorAll('tr.contour')[1].cells[2].textContent", &v), com::S_OK);
    std::string aire;
    com::toText(v, aire);
    EXPECT_EQ(aire.size() - aire.find('.') - 1, 3u) << aire;

    // Arcs refused (the draping answers -1): the message, no line; a
    // project without "_FACES": the box and no prompt for contours. The
    // decimals are not asked again in the run.
    journal.clear();
    std::string suite = console(kMaillage + "(tstterrain -1)\nSVSUR3D\nTOUT\n\n", {"-i", dxf});
    EXPECT_EQ(occurrences(suite, "Ne traite pas polyligne Avec ARCS"), 2) << suite;
    EXPECT_EQ(scripts(), (std::vector<std::string>{"INITGEN();", "Surf3dTete();", "Surf3dTotal();", "Surf3dEnd();"}));
    // A template the report object cannot find: its box, nothing run.
    journal.clear();
    ASSERT_NE(sets_ini("TAVIK", "WYNARX", "L", "MODELSURF3D", "C:\\MODELES\\ABSENT.HTM"), 0);
    suite = console(kMaillage + "SVSUR3D\nTOUT\n\n", {"-i", dxf});
    sets_ini("TAVIK", "WYNARX", "L", "MODELSURF3D", "");
    EXPECT_NE(suite.find("Le Modele d'impression 'C:\\MODELES\\ABSENT.HTM' est introuvable"), std::string::npos)
        << suite;
    EXPECT_EQ(journal, std::vector<std::string>{"OpenModele C:\\MODELES\\ABSENT.HTM"});
    journal.clear();
    suite = console("SVSUR3D\n", {"-i", dxf});
    EXPECT_NE(suite.find("Wyn : Projet courant Non Maillé; pas de faces"), std::string::npos) << suite;
    EXPECT_EQ(suite.find("Contour a Traiter"), std::string::npos) << suite;
    EXPECT_TRUE(journal.empty());
}
