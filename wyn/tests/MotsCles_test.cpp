// The keywords of chantier files run by cht_interprete on chantier files:
// projects, applications, layers, general variables, copies of layers
// between projects, nested runs.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/MotsCles.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

namespace {

using namespace wyntest;
std::string& g_sortie = wyntest::texte();

// Each test writes its chantier files, runs one with lance and then checks three things: the code
// returned by cht_interprete, the error lines found in sortie, and the global base (etat_base, the
// layers, the general variables).
class MotsCles : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // These variables and the project base are globals that outlive a test, so they are put
        // back to their initial state here. The base is emptied again in TearDown so that no
        // project is left for the tests that follow.
        variables_generales = VariablesGenerales{};
        variables_dessin = VariablesDessin{};
        prj_reinit_base();
    }
    void TearDown() override { prj_reinit_base(); }

    // Runs the file of that name written with those lines.
    int lance(const std::string& nom, const std::string& lignes)
    {
        ecrit(P(nom), lignes);
        Sortie s;
        const int r = cht_interprete(P(nom).c_str());
        // Copied while s is still in scope, so that the assertions read the text of this run. A
        // second lance in the same test replaces it.
        sortie = g_sortie;
        return r;
    }
    // The error lines printed, as "L<n>" of each.
    std::vector<std::string> erreurs() const
    {
        std::vector<std::string> r;
        // The offset 7 steps over "** ERR " and lands on the L; the piece then runs to the next
        // space, so "** ERR L6 ..." gives "L6". Lines printed by nested runs are found too, in the
        // order of printing.
        for (size_t i = 0; (i = sortie.find("** ERR L", i)) != std::string::npos; ++i)
            r.push_back(sortie.substr(i + 7, sortie.find(' ', i + 7) - i - 7));
        return r;
    }
    std::string sortie;
};

// The letter selects the kind of object looked up, 'R' for an application and 'Q' for a layer, and
// the cast must agree with it. The result is null when the name is absent.
Application* appli(const char* nom) { return reinterpret_cast<Application*>(vc_cherche(nom, 'R')); }

TEST_F(MotsCles, TableAndLookup)
{
    EXPECT_EQ(cht_table, cht_motcles);
    // The sort returns the number of keywords, and after it each index is the alphabetical place
    // of the word. The lookup ignores case but wants the whole word: "prjinit" is found at 4,
    // while its beginning "PRJINI" gives -1.
    EXPECT_EQ(cht_motcle_trie(), 12);
    const char* tries[] = {"CHTIVAR", "CHTLOAD", "PRJ",    "PRJDEL", "PRJINIT", "VADEL",
                           "VAINIT",  "VAR",     "VARMOD", "VCCOPY", "VCDEL",   "VCINIT"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(cht_motcle_cherche(tries[i], cht_table), i) << tries[i];
    EXPECT_EQ(cht_motcle_cherche("prjinit", cht_table), 4);
    EXPECT_EQ(cht_motcle_cherche("PRJINI", cht_table), -1);
    EXPECT_EQ(cht_motcles[10].mode, 4);
    EXPECT_EQ(cht_motcles[11].mode, 4);
}

TEST_F(MotsCles, ProjectsApplicationsLayersAndVariables)
{
    const int r = lance("A.CHT",
                        "PRJINIT;12;Essai\r\n"
                        "VAR;X;1\r\n"
                        "CHTIVAR;AUTRE.CHT\r\n"
                        "PRJ;0;\r\n"
                        "VAINIT;APP;BAT*;52,53;IC;Titre A\r\n"
                        "VAINIT;APP2;X*;*;\r\n"
                        "VAINIT;APP3;Y*;*;;Titre 3;TIRET;PLANX\r\n"
                        "VCINIT;BATI;*;8,62\r\n"
                        "VCINIT;SEUL\r\n"
                        "VCDEL;ABSENT\r\n"
                        "VARMOD;TOL,0.001;col,3;NBC\r\n"
                        "VADEL;APP2\r\n"
                        "VADEL\r\n");
    EXPECT_EQ(r, -3) << sortie;
    EXPECT_EQ(erreurs(), (std::vector<std::string>{"L6", "L9", "L13"})) << sortie;
    Projet* p = etat_base.courant;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->numero, 12);
    Application* a = appli("APP");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->masque, 12u);
    EXPECT_STREQ(a->titre, "Titre A");
    EXPECT_STREQ(a->ltype, "");
    EXPECT_STREQ(a->calque, "");
    EXPECT_EQ(p->integration, a);
    EXPECT_EQ(p->courant, a);
    // Without options it takes neither item, the project having both.
    Application* a3 = appli("APP3");
    ASSERT_NE(a3, nullptr);
    EXPECT_STREQ(a3->titre, "Titre 3");
    EXPECT_STREQ(a3->ltype, "TIRET");
    EXPECT_STREQ(a3->calque, "PLANX");
    EXPECT_EQ(p->integration, a);
    EXPECT_EQ(appli("APP2"), nullptr);
    auto* bati = reinterpret_cast<Couche*>(vc_cherche("BATI", 'Q'));
    ASSERT_NE(bati, nullptr);
    EXPECT_EQ(bati->attributs[0][0], 8);
    EXPECT_EQ(bati->attributs[1][0], 62);
    EXPECT_EQ(bati->attributs[2][0], -10);
    EXPECT_EQ(variables_generales.TOL, 0.001);
    // The base counts in units of 0.0001 m, so a tolerance of 0.001 becomes 10 units. The lower
    // case "col" of the same line reaches COL.
    EXPECT_EQ(variables_generales.TOL_base, 10);
    EXPECT_EQ(variables_generales.COL, 3);
}

TEST_F(MotsCles, EmptyOptionsAndProjectChoice)
{
    // Without an error the result is the number of lines run, 7. The first application created
    // with empty options takes the free integration role, and B, created after it, does not
    // displace it.
    EXPECT_EQ(lance("B.CHT",
                    "PRJINIT;3;Neuf\r\n"
                    "VAINIT;A;*;*;;T\r\n"
                    "VAINIT;B;*;*;;T\r\n"
                    "VAINIT;A;*;*;C;T\r\n"
                    "PRJINIT;4;Autre\r\n"
                    "PRJ;0;\r\n"
                    "PRJ;3\r\n"),
              7)
        << sortie;
    Projet* p = etat_base.courant;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->numero, 3);
    // An existing application is kept as it is; options still apply.
    EXPECT_EQ(p->integration, appli("A"));
    EXPECT_EQ(p->courant, appli("A"));
    EXPECT_NE(appli("B"), nullptr);
    EXPECT_EQ(lance("C.CHT",
                    "PRJ;0;Autre\r\n"
                    "PRJ;9\r\n"
                    "PRJ;1;Inconnu\r\n"
                    "PRJDEL;0;Neuf\r\n"
                    "PRJ;0;Neuf\r\n"
                    "PRJINIT\r\n"
                    "PRJDEL\r\n"),
              -5)
        << sortie;
    EXPECT_EQ(erreurs(), (std::vector<std::string>{"L2", "L3", "L5", "L6", "L7"})) << sortie;
    EXPECT_EQ(prj_cherche_nom("Neuf"), nullptr);
    ASSERT_NE(etat_base.courant, nullptr);
}

TEST_F(MotsCles, LayerCopiedBetweenProjectsReCoded)
{
    Projet* s = prj_cree(1, "SOURCE");
    const double o1[3] = {0, 0, 0};
    prj_origine_fixe(s, o1);
    Couche* l = vc_init("L", "*", "*", "8", 0, s);
    ligne(l, 20000000, 0, 0, 20000010, 5, 0);
    Projet* c = prj_cree(2, "CIBLE");
    const double o2[3] = {1000, 0, 0};
    prj_origine_fixe(c, o2);
    ASSERT_EQ(etat_base.courant, c);
    EXPECT_EQ(lance("D.CHT",
                    "VCCOPY;SOURCE;L\r\n"
                    "VCCOPY;SOURCE;ABSENT\r\n"
                    "VCCOPY;INCONNU;L\r\n"
                    "VCCOPY;CIBLE;L\r\n"
                    "VCCOPY;SOURCE\r\n"),
              -4)
        << sortie;
    EXPECT_EQ(erreurs(), (std::vector<std::string>{"L2", "L3", "L4", "L5"})) << sortie;
    auto* t = reinterpret_cast<Couche*>(vc_cherche("L", 'Q', c));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t, l);
    // The same world position: 10^7 units lower against the origin 1000 m.
    EXPECT_EQ(visites(t), (std::vector<std::string>{"52:10000000,0,0 10000010,5,0"}));
    EXPECT_EQ(visites(l), (std::vector<std::string>{"52:20000000,0,0 20000010,5,0"}));
    EXPECT_EQ(t->attributs[0][0], 8);
}

TEST_F(MotsCles, NestedRuns)
{
    // B loads A again (refused: A is being run), A loads itself under
    // another name (refused), a missing file and an empty one.
    ecrit(P("B.CHT"), "PRJINIT;5;B\r\nCHTLOAD;" + P("A") + "\r\n");
    ecrit(P("VIDE.CHT"), "");
    const int r = lance("A.CHT", "PRJINIT;1;A\r\n"
                                 "CHTLOAD;" + P("B") + "\r\n"
                                 "CHTLOAD;" + P("ABSENT") + "\r\n"
                                 "CHTLOAD;" + P("a.cht") + "\r\n"
                                 "CHTLOAD;" + P("VIDE") + "\r\n"
                                 "CHTLOAD\r\n"
                                 "PRJINIT;2;FIN\r\n");
    EXPECT_EQ(r, -4) << sortie;
    // L2 appears twice: B prints it for its own second line, then A for the line that loaded B,
    // since a failed nested run fails the line that started it. The result counts the lines of A
    // alone: 2, 3, 4 and 6. Loading the empty file is no error.
    EXPECT_EQ(erreurs(), (std::vector<std::string>{"L2", "L2", "L3", "L4", "L6"})) << sortie;
    size_t refus = 0;
    for (size_t i = 0; (i = sortie.find("déjà en cours d'exécution", i)) != std::string::npos; ++i) ++refus;
    EXPECT_EQ(refus, 2u) << sortie;
    // The lines around the errors ran.
    EXPECT_NE(prj_cherche(1), nullptr);
    EXPECT_NE(prj_cherche(5), nullptr);
    EXPECT_NE(prj_cherche(2), nullptr);
    EXPECT_EQ(etat_base.drapeaux & 2, 0u);
    // Once the run is over the file runs again.
    EXPECT_EQ(lance("B.CHT", "PRJINIT;5;B\r\nCHTLOAD;" + P("VIDE") + "\r\n"), 2) << sortie;
}

}  // namespace
