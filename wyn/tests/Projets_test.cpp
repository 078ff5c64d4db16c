// Projects: numbering, replacement, current project, origins and frames,
// keyed changes and the listing of the base; the chantier runner with a
// table of its own; the project choice box.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "widgal/mfc/CComboBox.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
// The name is bound to the very string that wyntest::texte() returns, so g_sortie.clear() empties
// the capture itself and the next comparison sees just what was printed since.
std::string& g_sortie = wyntest::texte();

// Adds nothing to the shared fixture; the name groups the tests that work on the one global
// etat_base.
class Projets : public BaseDeTest {};

// Walks the chain from its head, so a comparison such as "1 7 12 " checks the order of the
// projects as well as their presence. Each number is followed by a space, the last one too.
std::string numeros()
{
    std::string s;
    for (Projet* p = etat_base.projets; p; p = p->suivant) s += std::to_string(p->numero) + " ";
    return s;
}

TEST_F(Projets, AutomaticNumbers)
{
    // The number wanted is not simply the highest plus one. With 1, 500, 501 and 503 the gap 502
    // is taken; a lone 600 gives 601, yet 1 and 600 together give 500, as does an empty base.
    const struct {
        std::vector<int> existants;
        int attendu;
    } kCas[] = {{{1, 500, 501, 503}, 502}, {{1, 2}, 500}, {{600}, 601}, {{1, 600}, 500}, {{}, 500}};
    for (const auto& c : kCas) {
        prj_reinit_base();
        std::strcpy(etat_base.projets->titre, "garde");  // not the default project
        // prj_reinit_base leaves a project 1 behind. A case that does not list it has to drop it
        // first, otherwise {600} would be the same base as {1, 600} and give 500 instead of 601.
        if (c.existants.empty() || c.existants[0] != 1) {
            Projet* un = etat_base.projets;
            prj_libere(un);
            vb_record_libere(un);
        }
        // Project 1 may already be there from the reset; creating it again would replace it, so
        // numbers already present are passed over.
        for (int n : c.existants)
            if (!prj_cherche(n)) prj_cree(n, ("P" + std::to_string(n)).c_str());
        // Number 0 with no title asks for an automatic number, and the project made becomes the
        // current one.
        Projet* p = prj_cree(0, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->numero, c.attendu) << numeros();
        EXPECT_EQ(etat_base.courant, p);
    }
}

TEST_F(Projets, ReplacementAndTheDefaultProject)
{
    EXPECT_EQ(numeros(), "1 ");
    EXPECT_STREQ(etat_base.courant->titre, PRJ_TITRE_DEFAUT);
    // The first real project replaces the default one.
    Projet* p12 = prj_cree(12, "Lotissement");
    EXPECT_EQ(numeros(), "12 ");
    // A project 1 of the user's is kept.
    prj_cree(1, "Un");
    prj_cree(7, "Sept");
    // The chain is kept in number order, not in order of creation: 7, made last, stands between 1
    // and 12.
    EXPECT_EQ(numeros(), "1 7 12 ");
    vc_init("L", "*", "*", nullptr, 0);  // in project 7, current
    Projet* sept = prj_cherche(7);
    EXPECT_EQ(etat_base.courant, sept);
    // -1: the current project's number: replaced by a new empty one.
    Projet* n7 = prj_cree(-1, "Neuf");
    // The old project 7 held the layer L; the empty item chain shows that the layers go with the
    // project replaced.
    EXPECT_EQ(n7->numero, 7);
    EXPECT_EQ(n7->premier, nullptr);
    EXPECT_EQ(etat_base.courant, n7);
    EXPECT_EQ(numeros(), "1 7 12 ");
    // A title held by another project (case ignored) takes its number.
    EXPECT_EQ(prj_cree(0, "LOTISSEMENT")->numero, 12);
    // The title match wins over the automatic number that 0 would otherwise give, so no fourth
    // project appears. The replacement takes the new spelling of the title.
    EXPECT_EQ(numeros(), "1 7 12 ");
    EXPECT_STREQ(prj_cherche(12)->titre, "LOTISSEMENT");
    (void)p12;
    EXPECT_EQ(prj_cherche_nom("lotissement"), prj_cherche(12));
    EXPECT_EQ(prj_cherche_nom("absent"), nullptr);
    EXPECT_EQ(prj_cherche(0), etat_base.courant);
    EXPECT_EQ(prj_cherche(99), nullptr);
    // Titles are cut to 80 characters.
    EXPECT_EQ(std::strlen(prj_cree(30, std::string(100, 't').c_str())->titre), 80u);
    // The title of a project being replaced may be the one given.
    Projet* p30 = prj_cherche(30);
    // The title pointer leads into the record this call replaces, so prj_cree has to copy the text
    // before the old record goes. p30 must not be used afterwards; r is the live project.
    Projet* r = prj_cree(30, p30->titre);
    EXPECT_EQ(std::strlen(r->titre), 80u);
}

TEST_F(Projets, CurrentProjectCarriesItsTolerances)
{
    // A new project takes its tolerance, NBC and CDG from the general variables as they stand at
    // its creation. CDG -1 is held in the project as 255 and must come back as -1 when the project
    // is made current.
    vb_distance_fixe(0.002);
    variables_generales.NBC = 7;
    variables_generales.CDG = -1;
    Projet* a = prj_cree(2, "A");
    EXPECT_DOUBLE_EQ(a->tolerance, 0.002);
    EXPECT_EQ(a->nbc, 7);
    EXPECT_EQ(a->cdg, 255);
    // Other values are set before B is made, so that the return to A's values below can be told
    // from variables that were never touched.
    vb_distance_fixe(0.01);
    variables_generales.NBC = -1;
    variables_generales.CDG = 1;
    Projet* b = prj_cree(3, "B");
    etat_base.drapeaux = 0;
    EXPECT_EQ(prj_rend_courant(a), a);
    EXPECT_DOUBLE_EQ(variables_generales.TOL, 0.002);
    // TOL_base is the same tolerance in base units of 1/10000 m: 0.002 m gives 20.
    EXPECT_EQ(variables_generales.TOL_base, 20);
    EXPECT_EQ(variables_generales.NBC, 7);
    EXPECT_EQ(variables_generales.CDG, -1);
    EXPECT_EQ(etat_base.drapeaux & 1, 1u);
    // A record without its live mark is refused with a null return. The mark is put back before
    // the project is freed.
    a->marque = 0;
    EXPECT_EQ(prj_rend_courant(a), nullptr);
    a->marque = MARQUE_VIVANT;
    // Freeing the current project makes the first one current.
    prj_libere(a);
    vb_record_libere(a);
    EXPECT_EQ(etat_base.courant, b);
    prj_libere(b);
    vb_record_libere(b);
    EXPECT_EQ(etat_base.courant, nullptr);
    EXPECT_EQ(prj_reinit_base()->numero, 1);
}

TEST_F(Projets, OriginsFramesAndReinitialisation)
{
    Projet* p = etat_base.courant;
    std::strcpy(p->titre, "P");  // kept when other projects come
    Couche* c = vc_init("L", "*", "*", nullptr, 0);
    Couche* d = vc_init("DX", "*", "*", nullptr, 0);
    Application* a = va_init("A", -1, "L*");
    const double pt[3] = {51200, 678900, 123.4};
    int32_t ipt[3];
    prj_pt_vers_base(ipt, pt, p);
    // Converting a point has left the project with an origin. Base coordinates are 32-bit counts
    // of 1/10000 m, and 678900 m would be 6789000000 units, past that range, so they have to be
    // relative to one.
    EXPECT_EQ(p->mode_origine, 1u);
    point(c, ipt[0], ipt[1], ipt[2]);
    point(d, 1, 1, 1);
    // An application given: DX left alone, the origin kept.
    EXPECT_EQ(prj_vc_reinit(p, a, nullptr), 2);
    // The application's mask L* covers the layer L, which is emptied, but not DX, which keeps its
    // point. As one layer still holds data, the origin cannot be released.
    EXPECT_EQ(vc_non_vide(c, 0), 0);
    EXPECT_EQ(vc_non_vide(d, 0), 1);
    EXPECT_EQ(p->mode_origine, 1u);
    // Letters delete; every layer empty: the origin is released.
    EXPECT_EQ(prj_vc_reinit(p, nullptr, "D"), 2);
    EXPECT_EQ(vc_cherche("DX", 'Q', nullptr), nullptr);
    EXPECT_EQ(p->mode_origine, 0u);
    // The origin moved: layers emptied.
    point(c, 5, 5, 5);
    const double o[3] = {1000, 2000, 0};
    prj_origine_fixe(p, o);
    // Layer coordinates are counted from the project's origin, so points kept across a move would
    // stand for other places. Setting an equal origin again, below, moves nothing and keeps them.
    EXPECT_EQ(vc_non_vide(c, 0), 0);
    point(c, 5, 5, 5);
    prj_origine_fixe(p, o);  // the same origin: kept
    EXPECT_EQ(vc_non_vide(c, 0), 1);
    // Same origin between projects.
    Projet* q = prj_cree(2, "Q");
    // q has no origin yet, so it cannot share p's. A null project also answers 0.
    EXPECT_EQ(prj_meme_origine(p, q), 0);
    prj_origine_fixe(q, o);
    EXPECT_EQ(prj_meme_origine(p, q), 1);
    EXPECT_EQ(prj_meme_origine(p, p), 1);
    EXPECT_EQ(prj_meme_origine(p, nullptr), 0);
    // Mode 1: the view centre rounded to 1000 m, z 0.
    cad::ViewState v = cad::currentView();
    v.center = {512499.6, 6701500.4, 12};
    cad::setCurrentView(v);
    double centre[3];
    ASSERT_EQ(getvar_point(u"VIEWCTR", centre), 5100);
    EXPECT_EQ(prj_origine_auto(p, 1), 1);
    CPoint3d op;
    std::memcpy(&op, &p->origine, sizeof op);
    // 512499.6 lies just under the half and goes down to 512000; 6701500.4 lies just over it and
    // goes up to 6702000.
    EXPECT_EQ(op.x, 512000);
    EXPECT_EQ(op.y, 6702000);
    EXPECT_EQ(op.z, 0);
    EXPECT_EQ(vc_non_vide(c, 0), 0);
    // Mode 2 in the world system, or any other mode: no origin.
    point(c, 1, 1, 1);
    EXPECT_EQ(prj_origine_auto(p, 2), 0);
    EXPECT_EQ(p->mode_origine, 0u);
    EXPECT_EQ(vc_non_vide(c, 0), 0);
    // Mode 2 with a user system: its frame, the origin to 4 decimals.
    cad::setUcs({100.123456, 200.987654, 3}, {0, 1, 0}, {-1, 0, 0});
    // The previous call emptied the layer, so a point is put in again to make the emptying by the
    // new frame visible.
    point(c, 1, 1, 1);
    EXPECT_EQ(prj_origine_auto(p, 2), 2);
    EXPECT_EQ(p->mode_origine, 3u);
    EXPECT_EQ(vc_non_vide(c, 0), 0);  // a new frame empties the layers
    const double rel[3] = {10, 0, 0};
    double monde[3];
    int32_t b[3];
    prj_pt_vers_base(b, rel, p);
    prj_base_vers_pt(monde, b, p);
    // To the base and back again: the result may differ by the rounding to a base unit, hence the
    // tolerance of 1e-4.
    EXPECT_NEAR(monde[0], 10, 1e-4);
    const int32_t un[3] = {10000, 0, 0};
    prj_base_vers_pt(monde, un, p);
    // 10000 units are 1 m along the user system's X axis, which is the world's Y. So x stays at
    // the rounded origin 100.1235, and y is 200.9877 + 1 = 201.9877.
    EXPECT_NEAR(monde[0], 100.1235, 1e-9);
    EXPECT_NEAR(monde[1], 201.9877, 1e-9);
    // Creating q made it the current project; p has to be current again before ORG is read.
    prj_rend_courant(p);
    alignas(8) char lu[1000];
    EXPECT_EQ(varread_traite("ORG", lu, nullptr, 255), cad::RTSTR);
    EXPECT_STREQ(lu, "Selon SCU");
    // The coordinate system is global to the host, so the world system is put back for the tests
    // that follow.
    cad::setUcs({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
}

TEST_F(Projets, KeyedChangesAndListing)
{
    Projet* p = prj_cree(5, "Cinq");
    Couche* c1 = vc_init("C1", "*", "*", nullptr, 0);
    Couche* c2 = vc_init("C2", "A$*", "52", "8,40", 0);
    Application* a = va_init("APP", -1, "C*");
    ent_handle h1, h2, ha;
    eh_pose(h1, c1);
    eh_pose(h2, c2);
    eh_pose(ha, a);
    const double tol = 0.003;
    const int16_t douze = 12;
    // The integration application is set first because the TOL change further down is expected to
    // reach it as well.
    EXPECT_EQ(prj_modifie(p, "PAI", cad::RTENAME, ha, 0), 1);
    EXPECT_EQ(p->integration, a);
    EXPECT_EQ(prj_modifie(p, "pac", cad::RTENAME, h2, 0), 1);
    EXPECT_EQ(prj_modifie(p, "PAM", cad::RTSTR, h1, 0), 1);  // the same 16 bytes in a text
    EXPECT_EQ(prj_modifie(p, "TOL", cad::RTREAL, &tol, 0), 1);
    EXPECT_DOUBLE_EQ(a->tolerance, 0.003);  // the integration application too
    // With a last argument of 1 the change stops at the project and the application's nbc stays
    // -1; TOL, sent with 0, went through to it.
    EXPECT_EQ(prj_modifie(p, "NBC", cad::RTSHORT, &douze, 1), 1);
    EXPECT_EQ(a->nbc, -1);  // project only
    EXPECT_EQ(prj_modifie(p, "CDG", cad::RTSTR, "-1", 0), 1);
    EXPECT_EQ(p->cdg, 255);
    // AIRE, PEXT and TITRE are accepted for the keys listed below as AIR, PEX and TIT. Case does
    // not matter either, as "pac" shows.
    EXPECT_EQ(prj_modifie(p, "AIRE", cad::RTSTR, "1250.5", 0), 1);
    EXPECT_EQ(prj_modifie(p, "PEXT", cad::RTSTR, "Commune de Tavik", 0), 1);
    EXPECT_EQ(prj_modifie(p, "TITRE", cad::RTSTR, "Nouveau titre", 0), 1);
    // Refusals leave the project as it was.
    EXPECT_EQ(prj_modifie(p, "XYZ", cad::RTSTR, "1", 0), 0);
    // The value's type has to suit the key: a short is refused for the real TOL and for the text
    // TITRE.
    EXPECT_EQ(prj_modifie(p, "TOL", cad::RTSHORT, &douze, 0), 0);
    EXPECT_EQ(prj_modifie(p, "TITRE", cad::RTSHORT, &douze, 0), 0);
    Projet* autre = prj_cree(6, "Autre");
    Couche* ailleurs = vc_init("X", "*", "*", nullptr, 0, autre);
    ent_handle hx;
    eh_pose(hx, ailleurs);
    EXPECT_EQ(prj_modifie(p, "PAC", cad::RTENAME, hx, 0), 0);  // another project's layer
    // A handle built by hand that matches no record of the base: it has to be refused, with the
    // current layer still c2.
    ent_handle faux = {static_cast<int64_t>('Q') << 8, 0x7FFFFFF};
    EXPECT_EQ(prj_modifie(p, "PAC", cad::RTENAME, faux, 0), 0);
    EXPECT_EQ(p->courant, c2);
    // PA1: the chain begins at the item, those before it follow.
    EXPECT_EQ(prj_modifie(p, "PA1", cad::RTENAME, h2, 0), 1);
    std::string chaine;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) chaine += std::string(i->nom) + " ";
    // The chain is turned, not sorted: C1, C2, APP becomes C2, APP, C1, and no item is lost.
    EXPECT_EQ(chaine, "C2 APP C1 ");
    Sortie s;
    EXPECT_EQ(prj_modifie(p, "?", 0, nullptr, 0), 1);
    EXPECT_EQ(g_sortie,
              "\nAIR| aire.................................. 1250.500000 m"
              "\nCDG| contour tourne à...................... gauche"
              "\nNBC| nombre de vecteurs par contour........ 12"
              "\nPA1| première couche ou application........ C2"
              "\nPAC| couche ou application courante........ C2"
              "\nPAI| couche ou application d'intégration... APP"
              "\nPAM| couche ou application de maillage..... C1"
              "\nPEX| divers................................ Commune de Tavik"
              "\nTIT| titre................................. Nouveau titre"
              "\nTOL| tolérance............................. 0.003000 m"
              "\n======================== Informations  (lecture seule) ========================"
              "\nnpr| numéro du projet...................... 5 ");
    // The listing of the base.
    prj_rend_courant(p);
    g_sortie.clear();
    // 0 lists every project and the result counts layers and applications: three in project 5 and
    // one in project 6. Below, 6 lists that project alone and -1 the current one.
    EXPECT_EQ(prj_liste(0, 1), 4);
    // The listing prints the second half of each record's handle, which changes from run to run,
    // so the expected text is built from the live records.
    const auto n = [](const void* r) {
        ent_handle h;
        eh_pose(h, r);
        return std::to_string(h[1]);
    };
    EXPECT_EQ(g_sortie, "\n2 projets utilisés"
                        "\n***** projet n°  5, adresse de départ " + n(c2) + "   >>>>> projet courant <<<<<Nouveau titre"
                        "\n    couche \"C2\" [" + n(c2) + "], A$*, 4, 8(33),40(8),."
                        "\nI   appli. \"APP\" [" + n(a) + "], ~$*,~#*,~_*,C*"
                        "\n    >>> C2        C1        "
                        "\n    couche \"C1\" [" + n(c1) + "], *, -1, ."
                        "\n>> Projet suivant n° 6"
                        "\n***** projet n°  6, adresse de départ " + n(ailleurs) + "Autre"
                        "\n    couche \"X\" [" + n(ailleurs) + "], *, -1, ."
                        "\n");
    g_sortie.clear();
    EXPECT_EQ(prj_liste(6, 0), 1);
    g_sortie.clear();
    EXPECT_EQ(prj_liste(-1, 0), 3);
    EXPECT_EQ(g_sortie.find("projet n°  6"), std::string::npos);
    while (etat_base.projets) {
        // The head is held in a local because etat_base.projets moves on as the project is freed;
        // the loop ends when the chain is empty.
        Projet* x = etat_base.projets;
        prj_libere(x);
        vb_record_libere(x);
    }
    g_sortie.clear();
    EXPECT_EQ(prj_liste(0, 0), 0);
    EXPECT_EQ(g_sortie, "\n0 projets utilisés\nLa base est vide...  \n");
}

TEST_F(Projets, ChoiceBox)
{
    CComboBox combo;
    // The typed text has to survive the filling, whereas the old entry "ancien" has to go.
    combo.SetWindowText("saisie");
    combo.AddString("ancien");
    EXPECT_EQ(prj_combo_remplit(&combo), 1);
    prj_cree(2, "Deux");
    prj_cree(3, "Trois");
    std::strcpy(prj_cherche(2)->titre, "Deux");
    prj_cree(4, "Quatre");
    prj_rend_courant(prj_cherche(3));
    EXPECT_EQ(prj_combo_remplit(&combo), 3);
    // One entry more than the count returned: the three projects follow a first line that names
    // the current one.
    ASSERT_EQ(combo.GetCount(), 4);
    std::string t;
    combo.GetLBText(0, t);
    EXPECT_EQ(t, "**Courant**=Trois");
    combo.GetLBText(3, t);
    EXPECT_EQ(t, "Quatre");
    combo.GetWindowText(t);
    EXPECT_EQ(t, "saisie");
    while (etat_base.projets) {
        Projet* x = etat_base.projets;
        prj_libere(x);
        vb_record_libere(x);
    }
    EXPECT_EQ(prj_combo_remplit(&combo), 0);
    EXPECT_EQ(combo.GetCount(), 0);
}

// --- The runner, with a table of its own.

std::vector<std::string> appels;

// Writes the field count and each field in brackets, so that empty fields and kept blanks show in
// the comparison. Returning 1 reports success.
int note(int n, char** champs)
{
    std::string s = std::to_string(n) + ":";
    for (int i = 0; i < n; ++i) s += std::string("[") + champs[i] + "]";
    appels.push_back(s);
    return 1;
}

// Leaves a trace before returning 0, which tells a line that ran and failed from one whose keyword
// was not found.
int refuse(int, char**)
{
    appels.push_back("refus");
    return 0;
}

// A nested run with errors is an error of its line.
int charge(int n, char** champs)
{
    // A negative result, which counts error lines, becomes 0, so the calling line fails in turn.
    // An absent file gives 0 as well and also fails its line.
    const int r = n > 0 ? cht_interprete(champs[0]) : 0;
    return r > 0 ? r : 0;
}

int jette(int, char**)
{
    throw std::runtime_error("jette");
}

// DECL has the same function as PRJ but the number 4, and its line is expected to be passed over
// without a call, an error or a count. The row with an empty name ends the table.
const ChtMotCle kTable[] = {
    {"PRJ", note, 2, "un"},      {"NON", refuse, 2, "deux"},  {"DECL", note, 4, "trois"},
    {"(PRJ", note, 2, "quatre"}, {"CHTLOAD", charge, 2, ""}, {"JETTE", jette, 2, ""},
    {"", nullptr, 0, ""},
};

// Runs each test on a fresh base, an empty call list and the table above. cht_table is global, so
// the former one is saved before the change and put back at the end.
class Runner : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        prj_reinit_base();
        appels.clear();
        avant = cht_table;
        cht_table = kTable;
    }
    void TearDown() override { cht_table = avant; }
    const ChtMotCle* avant = nullptr;
};

TEST_F(Runner, LinesSkippedSplitAndCounted)
{
    ecrit(P("A.CHT"),
          "PRJ;12;Titre 'commentaire\r\n"
          "#PRJ;1\r\n"
          "$PRJ;2\r\n"
          "'PRJ;3\r\n"
          "P#RJ;4\r\n"
          "P\r\n"
          "\r\n"
          "prj;a;b;;c\r\n"
          "DECL;x\r\n"
          "PRJ ; espaces ; 'tout\r\n"
          "PRJ;suite +\r\n"
          "  et fin\r\n");
    Sortie s;
    // Counts the lines run: the two plain PRJ lines, the one with spaces and the joined one.
    // Marked lines, the single letter, the blank line and DECL add nothing.
    EXPECT_EQ(cht_interprete(P("A.CHT").c_str()), 4);
    // Blanks next to a semicolon are dropped, while the one before the comment in "Titre " stays.
    // A final + joins the next line without its leading blanks.
    EXPECT_EQ(appels, (std::vector<std::string>{"2:[12][Titre ]", "4:[a][b][][c]", "2:[espaces][]",
                                                "1:[suite et fin]"}));
    EXPECT_EQ(g_sortie, "");
    EXPECT_EQ(etat_base.drapeaux & 2, 0u);
    EXPECT_EQ(cht_interprete(P("ABSENT").c_str()), 0);
    // The result is the rank in alphabetical order, not the position in the table: "(PRJ" comes
    // first with 0, then CHTLOAD with 1.
    EXPECT_EQ(cht_motcle_cherche("chtload", kTable), 1);
    EXPECT_EQ(cht_motcle_cherche("(prj", kTable), 0);
    // An empty word must not match the closing row. An overlong word and the mere beginning of a
    // keyword are not found either.
    EXPECT_EQ(cht_motcle_cherche("", kTable), -1);
    EXPECT_EQ(cht_motcle_cherche(std::string(256, 'P').c_str(), kTable), -1);
    EXPECT_EQ(cht_motcle_cherche("PR", kTable), -1);
}

TEST_F(Runner, ErrorsAndTheirLines)
{
    const std::string long80 = "PRJ" + std::string(80, 'x');
    ecrit(P("E.CHT"), "PRJ;1\r\nINCONNU;1\r\nNON;2\r\n(PRJ;12\r\n" + long80 + "\r\nPRJ;3\r\n");
    Sortie s;
    // One error line is enough to turn the result into minus the number of errors, though the
    // other three lines ran.
    EXPECT_EQ(cht_interprete(P("E.CHT").c_str()), -3);
    // The error lines name the file as it was found.
    const size_t debut = g_sortie.find("** ERR L2 chantier ");
    ASSERT_NE(debut, std::string::npos) << g_sortie;
    // "** ERR L2 chantier " is 19 characters long; the file name runs from there to " : ".
    const std::string f = g_sortie.substr(debut + 19, g_sortie.find(" : ", debut) - debut - 19);
    // Lines are numbered from 1 in the file, and the text quoted is cut to 67 characters: the last
    // one shown has 83.
    EXPECT_EQ(g_sortie, "\n** ERR L2 chantier " + f + " : 'INCONNU;1'\n"
                        "** ERR L3 chantier " + f + " : 'NON;2'\n"
                        "** ERR L5 chantier " + f + " : '" + long80.substr(0, 67) + "'\n");
    EXPECT_EQ(appels, (std::vector<std::string>{"1:[1]", "refus", "1:[12]", "1:[3]"}));
}

TEST_F(Runner, NestedRunsAndTheirDepth)
{
    ecrit(P("B.CHT"), "PRJ;b\r\n");
    // Both loads name their file without an extension; B is still found as B.CHT.
    ecrit(P("A.CHT"), "PRJ;a\r\nCHTLOAD;" + P("B") + "\r\nCHTLOAD;" + P("ABSENT") + "\r\nPRJ;fin\r\n");
    Sortie s;
    EXPECT_EQ(cht_interprete(P("A.CHT").c_str()), -1);  // the absent file is an error of its line
    EXPECT_EQ(appels, (std::vector<std::string>{"1:[a]", "1:[b]", "1:[fin]"}));
    // A file that loads itself is refused at once.
    ecrit(P("SOI.CHT"), "PRJ;x\r\nCHTLOAD;" + P("SOI") + "\r\n");
    appels.clear();
    g_sortie.clear();
    EXPECT_EQ(cht_interprete(P("SOI.CHT").c_str()), -1);
    // One call only: the inner load is refused before its first line runs.
    EXPECT_EQ(appels.size(), 1u);
    EXPECT_NE(g_sortie.find("déjà en cours d'exécution"), std::string::npos);
    // A run left by an exception is no longer on the stack: the file runs
    // again.
    ecrit(P("J.CHT"), "PRJ;j\r\nJETTE\r\n");
    EXPECT_THROW(cht_interprete(P("J.CHT").c_str()), std::runtime_error);
    ecrit(P("J.CHT"), "PRJ;j\r\n");
    EXPECT_EQ(cht_interprete(P("J.CHT").c_str()), 1);
    // Seventeen files loading one another stop at the depth limit: the
    // sixteenth file's load is an error of its line.
    for (int i = 1; i <= 17; ++i)
        ecrit(P("N" + std::to_string(i) + ".CHT"),
              "PRJ;" + std::to_string(i) + "\r\n" + (i < 17 ? "CHTLOAD;" + P("N" + std::to_string(i + 1)) + "\r\n" : ""));
    appels.clear();
    g_sortie.clear();
    // N16 has one line in error and so returns -1, which charge turns into a failed line of N15,
    // and so on up to N1. Each run thus reports a single error.
    EXPECT_EQ(cht_interprete(P("N1.CHT").c_str()), -1);
    // The PRJ line of files 1 to 16 ran; N17 was not started.
    EXPECT_EQ(appels.size(), 16u);
    EXPECT_NE(g_sortie.find("plus de 16 chantiers imbriqués"), std::string::npos);
    // Bit 2 of the flags has to be clear again once the outermost run ends, even after errors.
    EXPECT_EQ(etat_base.drapeaux & 2, 0u);
}

}  // namespace
