// The DMPC dialog in the console host with the test plug-in, driven by
// ui::Driver: its saved state in the drawing (written by ezdxf, read back
// by ezdxf), the surveyor list of the settings, the commune and section
// from the cadastre sheet, SDMPCCMDE, the layer switch and saved views, the
// integration, the commands it sends and the explorer it starts.
#include <charconv>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "platform/sys/window.h"
#include "testsupport/child.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/tests/InstallationDMPC.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// The value of a "DMPC NAME value" line of (tstdialdmpc "etat").
std::string etat(const std::string& out, const std::string& nom) { return tag(out, "DMPC " + nom); }

// An empty motif is found in every text, since find then returns 0, so callers pass a real phrase.
bool contient(const std::string& texte, const std::string& motif) { return texte.find(motif) != std::string::npos; }


// TEST_F needs a class with the suite's name; this one adds nothing to InstallationDMPC, so set-up
// and helpers are the base's own.
struct DialDMPC : InstallationDMPC {};

// The saved state "DIAL_DMPC" of a drawing: the entries given.
std::string etatSauve(const std::vector<std::string>& entrees)
{
    // The result is Python source run on the drawing d. Entries "a" and "b" give x.reset([(1,
    // 'a'), (1, 'b'), ]), whose trailing comma Python accepts. An entry goes between single quotes
    // unescaped, so it must hold neither an apostrophe nor a backslash.
    std::string l = "x = d.rootdict.add_new_dict('TAVIK_32').add_xrecord('DIAL_DMPC')\nx.reset([";
    for (const std::string& e : entrees) l += "(1, '" + e + "'), ";
    return l + "])\n";
}

// The entries of "DIAL_DMPC" of a saved drawing, read by ezdxf, one a line.
const char* const kLitEtat = R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
x = d.rootdict['TAVIK_32']['DIAL_DMPC']
for t in x.tags:
    if t.code == 1: print('[' + t.value + ']')
)";

}  // namespace

// Each case opens a drawing holding a saved state, then compares the members that "etat" prints.
// With six entries even well-formed values are passed over: 5 and 500 are saved, yet PREMIER stays
// 1 and ECHELLE 0. With ten entries each item is judged alone.
TEST_F(DialDMPC, ShortStateIgnoredPartialEntryKeepsDefaults)
{
    // This local Cas hides wyntest::Cas inside the test, which is why the name and value pairs are
    // written with their namespace.
    struct Cas {
        std::vector<std::string> entrees;
        std::vector<wyntest::Cas> attendus;
    };
    // Entry 0 holds, in order, NUMEROTER, PREMIER, HELMERT, the two values of VUES, ECHELLE and
    // COEF. In the second case "x" leaves PREMIER at 1 and "abc" leaves ECHELLE at 0, while the
    // 2.5 behind them is still read.
    const std::vector<Cas> cas = {
        // Six entries: all defaults.
        {{"1,5,0,1,1,500,2", "1,2,0,100,0,2,200", "P1", "P2", "Geo", "AB"},
         {{"DMPC ECHELLE", "0"}, {"DMPC PREMIER", "1"}, {"DMPC NUMEROTER", "0"}, {"DMPC ARPENTAGE", "PARCELLAIRE_ARPENTAGE_DMPC"},
          {"DMPC SECTION", ""}, {"DMPC COEF", "1"}}},
        // Entry 0 with two bad items; entry 1 short; entries 2 to 7.
        {{"1,x,0,1,0,abc,2.5", "1,2,0", "PRJC", "PRJA", "M. Geo", "AC", "45123:ORLEANS/Loiret", "Z1", "", ""},
         {{"DMPC NUMEROTER", "1"}, {"DMPC PREMIER", "1"}, {"DMPC HELMERT", "0"}, {"DMPC VUES", "1 0"},
          {"DMPC ECHELLE", "0"}, {"DMPC COEF", "2.5"}, {"DMPC TRANSFO", "1 2 0"}, {"DMPC CADASTRE", "PRJC"},
          {"DMPC ARPENTAGE", "PRJA"}, {"DMPC GEOMETRE", "M. Geo"}, {"DMPC SECTION", "AC"},
          {"DMPC COMMUNE", "45123:ORLEANS/Loiret"}, {"DMPC ZONE", "Z1"}}},
    };
    // Numbers the drawings etat1 and etat2, so that a case does not reuse the other's file name.
    int n = 0;
    for (const Cas& c : cas) {
        const std::string d = dessin("etat" + std::to_string(++n), etatSauve(c.entrees));
        const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n",
                                                 {"-i", "Z:" + d});
        for (const wyntest::Cas& a : c.attendus) EXPECT_EQ(tag(out, a.nom), a.attendu) << a.nom << out;
        // The same text is expected in both cases, whether the saved state was taken or ignored.
        EXPECT_EQ(etat(out, "TEXTE_A"), "DMPC") << out;
    }
}

// Loads a full state, changes three controls, accepts with OK and reads the entries back from the
// saved drawing with ezdxf rather than through the dialog.
TEST_F(DialDMPC, TenEntriesWrittenBackWithTheViewChecks)
{
    // The last three entries are empty on purpose: they must come back as three "[]" lines, so the
    // count stays ten.
    const std::string d = dessin("etat_ecrit", etatSauve({"1,7,0,1,0,500,2.5", "1,2,0,100,0,2,200", "PARCELLAIRE_VEK_et_DMPC",
                                                          "PARCELLAIRE_ARPENTAGE_DMPC", "M. Geo", "AC",
                                                          "45123:ORLEANS/Loiret", "", "", ""}));
    // The file has two names: this host path for ezdxf, and the same path behind "Z:" for the
    // console.
    const std::string sortie = tavik::test::rootPath() + "/etat_ecrit_out.dxf";
    ui::Driver p;
    // The steps are queued before the console starts, when no dialog exists yet. The two checks
    // reverse the saved values, so the fourth and fifth items of entry 0 go from 1,0 to 0,1.
    p.check(IDC_DMPC_VUE_CADASTRE, false).check(IDC_DMPC_VUE_ARPENTAGE, true).type(IDC_DMPC_SECTION, "AD").click(ui::IDOK);
    const std::string out = wyntest::console("SDMPC\n(tstdialdmpc \"pilote\")\n(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d, "-o", "Z:" + sortie});
    // Flags and the first number come back as integers, the other numbers with six decimals: 500
    // is written as 500.000000. Apart from the two checks and the section, which goes from AC to
    // AD, the values are those loaded.
    EXPECT_EQ(python(kLitEtat, sortie),
              "[1,7,0,0,1,500.000000,2.500000]\n[1,2.000000,0.000000,100.000000,0.000000,2.000000,200.000000]\n"
              "[PARCELLAIRE_VEK_et_DMPC]\n[PARCELLAIRE_ARPENTAGE_DMPC]\n[M. Geo]\n[AD]\n[45123:ORLEANS/Loiret]\n[]\n[]\n[]\n")
        << out;
}

// Fills two settings with names that overlap and have gaps, then checks the list offered by
// control 1292 and the surveyor chosen at the start.
TEST_F(DialDMPC, SurveyorsFromBothSettingsListedOnce)
{
    // Clears numbers 0 to 5 in both settings first, as a name left there would close a gap the
    // test relies on.
    for (int i = 0; i <= 5; ++i) {
        sets_ini("TAVIK", "DMPC", "L", ("NOMGEOM" + std::to_string(i)).c_str(), nullptr);
        sets_ini("DMPC00", "DMPC", "L", ("NOMGEOM" + std::to_string(i)).c_str(), nullptr);
    }
    // TAVIK: 0 and 2 (1 missing still tries 2), 3 missing ends it, 4 unread.
    sets_ini("TAVIK", "DMPC", "L", "NOMGEOM0", "A. Durand/12 rue Haute/ORLEANS");
    sets_ini("TAVIK", "DMPC", "L", "NOMGEOM2", "B. Dupont");
    // Sits behind the gap at 3: it would show up in the list if reading went on past that number.
    sets_ini("TAVIK", "DMPC", "L", "NOMGEOM4", "Jamais");
    // DMPC00: a name already listed (case aside), a new one, one too short.
    sets_ini("DMPC00", "DMPC", "L", "NOMGEOM0", "b. dupont");
    sets_ini("DMPC00", "DMPC", "L", "NOMGEOM1", "C. Martin");
    // One letter is too little for a name, so "X" must be absent from the list although its number
    // is read.
    sets_ini("DMPC00", "DMPC", "L", "NOMGEOM2", "X");
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tag \"L\" (tstdialdmpc \"liste\" 1292))\n"
                                                             "(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n");
    // TAVIK's names come first, then those of DMPC00. "b. dupont" adds nothing and the spelling
    // listed first, "B. Dupont", stays.
    EXPECT_EQ(tag(out, "L"), "\"A. Durand/12 rue Haute/ORLEANS|B. Dupont|C. Martin\"") << out;
    // Nothing was chosen, so the member takes the first name of the list, with its address parts.
    EXPECT_EQ(etat(out, "GEOMETRE"), "A. Durand/12 rue Haute/ORLEANS");
    // Removes the names again so that they do not reach tests that run later.
    for (int i = 0; i <= 5; ++i) {
        sets_ini("TAVIK", "DMPC", "L", ("NOMGEOM" + std::to_string(i)).c_str(), nullptr);
        sets_ini("DMPC00", "DMPC", "L", ("NOMGEOM" + std::to_string(i)).c_str(), nullptr);
    }
}

// Puts a text in the member "commune" and asks for it back, which shows how it is cut into code,
// name and the part after the slash, then joined.
TEST_F(DialDMPC, CommuneSplitAndRebuilt)
{
    // Five digits before the colon make a code and survive the round trip. Without a code no colon
    // is added, and the empty text stays empty, without the slash a name would get.
    const struct {
        const char* commune;
        const char* attendu;
    } cas[] = {
        {"45123:ORLEANS/Loiret", "45123:ORLEANS/Loiret"},
        // Four digits: all name (a slash follows a name).
        {"4512:ORLEANS", "4512:ORLEANS/"},
        {"ORLEANS/Loiret", "ORLEANS/Loiret"},
        {"", ""},
    };
    // One dialog goes through all the cases in a single run, so the empty text at the end also
    // shows that nothing of the commune before it remains.
    std::string script = wyntest::kTag + "SDMPC\n";
    int i = 0;
    for (const auto& c : cas)
        script += std::string("(tstdialdmpc \"membre\" \"commune\" \"") + c.commune + "\")\n(tag \"C" +
                  std::to_string(i++) + "\" (tstdialdmpc \"commune\"))\n";
    const std::string out = wyntest::console(script + "(tstdialdmpc \"supprime\")\n");
    // Starts again from 0 so that the tags C0 to C3 are read in the order they were given out.
    i = 0;
    for (const auto& c : cas) EXPECT_EQ(tag(out, "C" + std::to_string(i++)), "\"" + std::string(c.attendu) + "\"") << out;
}

TEST_F(DialDMPC, EdigeoSheetOfTheZoneWins)
{
    // Two sheets: the last one (read first) outside the zone; the zone's
    // sheet then takes name, code and section by its priority; its scale
    // is the only one given. A section block "04" alone after it is kept.
    const std::string d = dessin("edigeo", R"(
b = d.blocks.new('1SECTIO')
b.add_attdef('SEC', (0, 0), dxfattribs={'height': 1})
b.add_attdef('ECHELLE', (0, -2), dxfattribs={'height': 1})
d.layers.add('Z1$SECTION'); d.layers.add('AUTRE')
z = m.add_blockref('1SECTIO', (0, 0), dxfattribs={'layer': 'Z1$SECTION'})
z.add_auto_attribs({'SEC': '', 'ECHELLE': '500'})
z.set_xdata('WYN', [(1000, 'EDIGEO$NomC=ORLEANS;Dep=45;IDU_id=234000AB0012;')])
a = m.add_blockref('1SECTIO', (100, 0), dxfattribs={'layer': 'AUTRE'})
a.add_auto_attribs({'SEC': '', 'ECHELLE': ''})
a.set_xdata('WYN', [(1000, 'EDIGEO$NomC=TOURS;Dep=37;IDU_id=261000CD0007;')])
)");
    // The zone has to be set before the commune is asked for, since it decides which of the two
    // sheets counts.
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n"
                                                             "(tag \"C\" (tstdialdmpc \"commune\"))\n(tstdialdmpc \"etat\")\n"
                                                             "(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d});
    // The code joins Dep and the first three digits of IDU_id: 45 and 234 give 45234. NomC gives
    // the name, and the slash follows although nothing comes after it.
    EXPECT_EQ(tag(out, "C"), "\"45234:ORLEANS/\"") << out;
    // The SEC attribute of this sheet is empty, so AB can only come from the letters inside
    // 234000AB0012.
    EXPECT_EQ(etat(out, "SECTION"), "AB");
    EXPECT_EQ(etat(out, "ECHELLE"), "500");
    // This drawing has no EDIGEO data and no zone is set, which leaves the block's SEC attribute
    // as the source of the section.
    const std::string d2 = dessin("section04", R"(
b = d.blocks.new('1SECTIO')
b.add_attdef('SEC', (0, 0), dxfattribs={'height': 1})
m.add_blockref('1SECTIO', (0, 0)).add_auto_attribs({'SEC': '04'})
)");
    const std::string out2 = wyntest::console(wyntest::kTag + "SDMPC\n(tstdialdmpc \"commune\")\n(tstdialdmpc \"etat\")\n"
                                                              "(tstdialdmpc \"supprime\")\n",
                                              {"-i", "Z:" + d2});
    // The attribute's "04" is expected without its leading zero.
    EXPECT_EQ(etat(out2, "SECTION"), "4") << out2;
}

// A command number reaches SDMPCCMDE in two ways, typed at its prompt or stored beforehand with
// "cmde". Number 11 is used because its export prints a line that can be looked for.
TEST_F(DialDMPC, PendingCommandOrAnswerRunsTheOperation)
{
    // 0, 12 and Escape must leave the export out; 11 must run it, typed or stored.
    const struct {
        const char* lignes;
        bool export_semi;
    } cas[] = {
        {"SDMPCCMDE\n11\n", true},
        {"SDMPCCMDE\n0\n", false},
        {"SDMPCCMDE\n12\n", false},
        {"(tstdialdmpc \"cmde\" 11)\nSDMPCCMDE\n", true},
        // Escape at the prompt.
        {"SDMPCCMDE\n\x1b", false},
    };
    for (const auto& c : cas) {
        const std::string out = wyntest::console(std::string("SDMPC\n") + c.lignes +
                                                 "(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n");
        EXPECT_EQ(contient(out, "Export des point semi d'arpentage : "), c.export_semi) << c.lignes << out;
        // The first letter of the script tells the cases apart: those starting with 'S' go
        // straight to the prompt, while the one starting with '(' stores its number first and must
        // see no prompt.
        EXPECT_EQ(contient(out, "(1)Créer 1PARDMPC;(2)Calcul+Listing"), c.lignes[0] == 'S') << out;
        // The number is used up by the run, even the stored 11, so it cannot start the operation a
        // second time.
        EXPECT_EQ(etat(out, "CMDE"), "0") << out;
    }
    // Without the dialog: nothing, not even the prompt.
    const std::string out = wyntest::console("SDMPCCMDE\n");
    EXPECT_FALSE(contient(out, "(1)Créer")) << out;
}

namespace {

// The layers of a saved drawing, "name:on|off" by name.
const char* const kCalques = R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for l in sorted(d.layers, key=lambda l: l.dxf.name):
    if l.dxf.name not in ('0', 'Defpoints'): print('%s:%s' % (l.dxf.name, 'on' if l.is_on() else 'off'))
)";

// Names with "$" in front, names with the zone's prefix and plain names, some on and some off, so
// that a switch shows in either direction. Z1$DIVE and Y start off.
const char* const kDessinCalques = R"(
for n, on in (('$A', True), ('$B', True), ('Z1$PARC', True), ('Z1$DIVE', False), ('X', True), ('Y', False)):
    l = d.layers.add(n)
    if not on: l.off()
)";

}  // namespace

TEST_F(DialDMPC, DollarUncheckedTurnsOffOnlyTheDollarLayers)
{
    const std::string d = dessin("dollar", kDessinCalques);
    const std::string sortie = tavik::test::rootPath() + "/dollar_out.dxf";
    ui::Driver p;
    // Checking first makes the second step a real change, whatever state the box opens in.
    p.check(IDC_DMPC_DOLLAR, true).check(IDC_DMPC_DOLLAR, false);
    const std::string out = wyntest::console("SDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n(tstdialdmpc \"pilote\")\n"
                                             "(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d, "-o", "Z:" + sortie});
    // Only a leading "$" counts: Z1$PARC has one inside its name and stays on. Y and Z1$DIVE were
    // off from the start.
    EXPECT_EQ(python(kCalques, sortie), "$A:off\n$B:off\nX:on\nY:off\nZ1$DIVE:off\nZ1$PARC:on\n") << out;
}

TEST_F(DialDMPC, SidesOfTheZoneAndTheirSavedViews)
{
    // The cadastre side: the zone's layers on (its $DIVE apart), the
    // others off, "$" by "$*" (unchecked: off); its view restored. The
    // survey side: the zone's layers off but $DIVE.
    const std::string d = dessin("cotes", kDessinCalques + std::string("m.add_line((0, 0), (1000, 1000))\n"));
    // Both runs start from the same drawing and save under different names, so the second does not
    // inherit the layers of the first.
    const std::string s1 = tavik::test::rootPath() + "/cotes_cadastre.dxf", s2 = tavik::test::rootPath() + "/cotes_arp.dxf";
    // Saves the view at 100,200 for side 0, then zooms away to 700,800. A centre of 100,200 found
    // later can therefore only come from restoring that view.
    const std::string vues = "SDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n(tstdialdmpc \"membre\" \"vue_cadastre\" 1)\n"
                             "(command \"_ZOOM\" \"_C\" \"100,200\" 50)\n(tstdialdmpc \"vue\" 0)\n"
                             "(command \"_ZOOM\" \"_C\" \"700,800\" 50)\n";
    const std::string out = wyntest::console(wyntest::kTag + vues +
                                                 "(tstdialdmpc \"bascule\" 5)\n(tag \"CTR\" (getvar \"VIEWCTR\"))\n"
                                                 "(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d, "-o", "Z:" + s1});
    // X goes off although it was on, and Z1$DIVE comes on although it was off, so both directions
    // of the switch are seen.
    EXPECT_EQ(python(kCalques, s1), "$A:off\n$B:off\nX:off\nY:off\nZ1$DIVE:on\nZ1$PARC:on\n") << out;
    EXPECT_EQ(tag(out, "CTR"), "(100.0 200.0 0.0)") << out;
    // The view is also looked up by name in the saved file: it is stored as V_CADASTRE, with the
    // zoom's centre and height.
    EXPECT_EQ(python("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\nv = d.views.get('V_CADASTRE')\n"
                     "print('%.1f %.1f %.1f' % (v.dxf.center[0], v.dxf.center[1], v.dxf.height))\n",
                     s1),
              "100.0 200.0 50.0\n");
    // The push-like check: the cadastre side (its view), then the survey
    // side (no view of its own).
    ui::Driver p;
    // The first click restores the cadastre view. The second changes the layers alone, so the
    // centre remains 100,200 on the survey side.
    p.click(IDC_DMPC_BASCULE).click(IDC_DMPC_BASCULE);
    const std::string out2 = wyntest::console(wyntest::kTag + vues + "(tstdialdmpc \"pilote\")\n"
                                                  "(tag \"CTR\" (getvar \"VIEWCTR\"))\n(tstdialdmpc \"supprime\")\n",
                                              {"-i", "Z:" + d, "-o", "Z:" + s2});
    // The reverse of the first run for the zone and the plain layers: Z1$PARC goes off and Y, off
    // at the start, comes on. The "$" layers stay off on both sides.
    EXPECT_EQ(python(kCalques, s2), "$A:off\n$B:off\nX:on\nY:on\nZ1$DIVE:on\nZ1$PARC:off\n") << out2;
    EXPECT_EQ(tag(out2, "CTR"), "(100.0 200.0 0.0)") << out2;
}

TEST_F(DialDMPC, IntegrationCountsTheVectors)
{
    // Three separate lines lie on Z1$PARC and two identical ones on LOT: five lines, but four
    // different ones.
    const std::string d = dessin("integre", R"(
for i in range(3): m.add_line((i * 10, 0), (i * 10 + 5, 5), dxfattribs={'layer': 'Z1$PARC'})
m.add_line((0, 50), (5, 55), dxfattribs={'layer': 'LOT'})
m.add_line((0, 50), (5, 55), dxfattribs={'layer': 'LOT'})
)");
    const struct {
        int bouton;
        const char* membre;
        const char* projet;
        const char* compte;
    } cas[] = {
        {IDC_DMPC_INTEGRE_CADASTRE, "cadastre", "PARCELLAIRE_VEK_et_DMPC", "3"},
        // Five lines, one a duplicate.
        {IDC_DMPC_INTEGRE_ARPENTAGE, "arpentage", "PARCELLAIRE_ARPENTAGE_DMPC", "4"},
    };
    for (const auto& c : cas) {
        // A new driver for each case keeps its steps and boxes apart from those of the other
        // button.
        ui::Driver p;
        // The data choice has to come before the button; choice 0 is what gives the source "A"
        // checked below.
        p.select(IDC_DMPC_DONNEES, 0).click(c.bouton);
        const std::string out = wyntest::console(
            wyntest::kTag + "SDMPC\n(tstdialdmpc \"membre\" \"" + c.membre + "\" \"" + c.projet +
                "\")\n(tstdialdmpc \"pilote\")\n(tag \"E\" (tstdialdmpc \"controle\" 1193))\n(tstdialdmpc \"etat\")\n"
                "(tstdialdmpc \"supprime\")\n",
            {"-i", "Z:" + d});
        // No message box is expected, so one that appeared fails the test and shows its text.
        for (const auto& b : p.boxes()) ADD_FAILURE() << "box " << b.text;
        EXPECT_EQ(etat(out, "VECTEURS"), c.compte) << out;
        EXPECT_EQ(etat(out, "SOURCE"), "A") << out;
        EXPECT_TRUE(contient(out, std::string("\n ") + c.compte + " Vecteurs Intégrés \n")) << out;
        EXPECT_EQ(tag(out, "E"), std::string("\"Base Contenant ") + c.compte + " Vecteurs intégrés\"") << out;
    }
}

TEST_F(DialDMPC, ButtonsAndMenusSendTheirCommands)
{
    // A menu() step answers the menu opened by the click before it, so the two must stay paired
    // and in order.
    ui::Driver p;
    p.click(IDC_DMPC_ON)
        .click(IDC_DMPC_CALCULS).menu(7)
        .click(IDC_DMPC_CALCULS).menu(0)
        .click(IDC_DMPC_FONCTIONS).menu(1)
        .click(IDC_DMPC_FONCTIONS).menu(7)
        .click(IDC_DMPC_SAISIE).menu(3)
        .click(IDC_DMPC_SAISIE).menu(4);
    // "enregistre" comes before "pilote" so that the commands sent show up in the output as ENVOI
    // lines.
    const std::string out = wyntest::console("SDMPC\n(tstdialdmpc \"enregistre\")\n(tstdialdmpc \"pilote\")\n"
                                             "(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n");
    std::vector<std::string> envois;
    // The mark "\nENVOI " is seven characters long, so the command starts at q + 7 and runs to the
    // next line end. The search resumes at q + 1, which keeps that line end available as the start
    // of the following mark.
    for (size_t q = out.find("\nENVOI "); q != std::string::npos; q = out.find("\nENVOI ", q + 1))
        envois.push_back(out.substr(q + 7, out.find('\n', q + 1) - q - 7));
    // Seven actions give six commands, so one of the menu answers sends nothing. SDMPCCMDE appears
    // twice with the same text; what it is to do lies in the stored number, checked next.
    EXPECT_EQ(envois, (std::vector<std::string>{"^C^Cploff7", "^C^CSDMPCCMDE", "^C^CSEDIGEO",
                                                "^C^C(COMMAND \"._viewports\") _2 _V",
                                                "*^C^C(exi_typ \"SSFIX\" -3) 6 0 LPARDMPC DL2", "^C^CSDMPCCMDE"}))
        << out;
    // The last command stored is the input menu's centroid creation.
    EXPECT_EQ(etat(out, "CMDE"), "1") << out;
    // Stops the test here if the count is wrong, because the next line reads the first menu.
    ASSERT_EQ(p.menus().size(), 6u);
    EXPECT_TRUE(contient(p.menus()[0].items, "257 Bloquer/Débloquer la Fenêtre Courante")) << p.menus()[0].items;
}

TEST_F(DialDMPC, ExplorerGetsTheFolderAsItsOneArgument)
{
    const std::string args = tavik::test::rootPath() + "/explorer.txt";
    // The Python line gets this path as its first argument and writes the rest as a list, so a
    // folder split at its space would show as two items.
    tavik::test::PlatformIni ini("[PROGRAMMES]\nexplorer.exe=/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'w')"
                                 ".write(repr(sys.argv[2:]))\" " +
                                 args + "\n");
    // The space and the apostrophe in the name are there to test the quoting of the argument.
    ASSERT_TRUE(sys::createDirectories("C:\\P Q\\L'A"));
    ASSERT_TRUE(sys::replaceFile("C:\\P Q\\L'A\\CC.CHT", "$VARCHT;TITRE;Essai\r\n"));
    ui::Driver p;
    p.click(IDC_DMPC_CALCULS).menu(259);
    // The backslashes are doubled twice, once for C++ and once for LISP, which reads C:\P
    // Q\L'A\CC.CHT.
    const std::string out = wyntest::console("(S_CHTDEF \"C:\\\\P Q\\\\L'A\\\\CC.CHT\")\nSDMPC\n(tstdialdmpc \"pilote\")\n(tstdialdmpc \"supprime\")\n");
    // Not waited for: its file within ten seconds.
    std::string recu;
    // Reads the file before each wait and leaves as soon as it has text; after the last try recu
    // is still empty and the comparison fails.
    for (int i = 0; i < 100 && (recu = tavik::test::readHostFile(args)).empty(); ++i) usleep(100000);
    // Python puts the text in double quotes because it contains an apostrophe. The folder is DMPC
    // beside the project file, given as a host path.
    EXPECT_EQ(recu, "[\"" + tavik::test::rootPath() + "/drives/c/P Q/L'A/DMPC\"]") << out;
}

TEST_F(DialDMPC, CurrentViewportUnlockedThenScaledFromTheMenu)
{
    // A sheet made from the sample template by the dialog: its viewport
    // locked at 1/500.
    const std::string dossier = sys::hostPath("C:\\TAVIK_32\\ENTETES\\TEMPLATES");
    // The folder must exist before the template is copied into it.
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\ENTETES\\TEMPLATES"));
    tavik::test::writeHostFile(dossier + "/CART_DMPC.dwg",
                               tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                         "/samples/TAVIK_32/ENTETES/TEMPLATES/CART_DMPC.dwg"));
    // The three layers play no part in making the sheet; they are there for the freezing checked
    // at the end.
    const std::string d = dessin("feuille", "m.add_line((1000, 2000), (1100, 2100))\n"
                                            "for n in ('Z1$PARC', 'Z1$DIVE', 'X'): d.layers.add(n)\n");
    // Output of the first run and input of the second, which needs a sheet with a locked viewport.
    const std::string feuille = tavik::test::rootPath() + "/feuille_a3.dxf";
    // The default presentation, number 5 of SDMPCCMDE.
    const std::string out0 = wyntest::console(
        "SDMPC\n(tstdialdmpc \"membre\" \"commune\" \"45123:ORLEANS/Loiret\")\n(tstdialdmpc \"membre\" \"geometre\" \"A/B/C\")\n"
        "(tstdialdmpc \"membre\" \"echelle\" 500)\n(tstdialdmpc \"membre\" \"section\" \"AB\")\n"
        "(tstdialdmpc \"membre\" \"cadastre\" \"PARCELLAIRE_VEK_et_DMPC\")\nSDMPCCMDE\n5\n(tstdialdmpc \"supprime\")\n",
        {"-i", "Z:" + d, "-o", "Z:" + feuille});
    // Paper height over model height is the viewport's scale, here 1000 / 500 = 2. The viewport
    // with id 1 is the sheet's own and is left out.
    EXPECT_EQ(python("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\nl = d.layouts.get('DMPC_A3')\n"
                     "print(' '.join('%.4f' % (v.dxf.height / v.dxf.view_height) for v in l.query('VIEWPORT') if v.dxf.id != 1))\n",
                     feuille),
              "2.0000\n")
        << out0;
    const std::string sortie = tavik::test::rootPath() + "/feuille_menu.dxf";
    ui::Driver p;
    // Item 257 both locks and unlocks, so the viewport has to arrive locked for this click to open
    // it. 20 is typed because it is below the limit of 50: taken as it is, it would give 50.0000
    // instead of 20.0000.
    p.click(IDC_DMPC_CALCULS).menu(257).click(IDC_DMPC_CALCULS).menu(258).type(1005, "20").click(ui::IDOK);
    const std::string out = wyntest::console(
        wyntest::kTag + "SDMPC\n(tstdialdmpc \"membre\" \"commune\" \"45123:ORLEANS/Loiret\")\n(tstdialdmpc \"membre\" \"echelle\" 500)\n"
        "(tag \"P\" (tstdialdmpc \"liste\" 1294))\n(tag \"C\" (tstdialdmpc \"controle\" 1294))\n"
        "(tstdialdmpc \"pilote\")\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n(tstdialdmpc \"bascule\" 7)\n"
        "(tstdialdmpc \"supprime\")\n",
        {"-i", "Z:" + feuille, "-o", "Z:" + sortie});
    // The template's layouts offered, the first chosen.
    EXPECT_EQ(tag(out, "P"), "\"DMPC_A3\"") << out;
    EXPECT_EQ(tag(out, "C"), "\"DMPC_A3\"") << out;
    // The message names the layout and confirms that 257 unlocked the viewport rather than locking
    // it.
    EXPECT_TRUE(contient(out, "Fenetre :DMPC_A3 Débloquée \n")) << out;
    // 1000 / max(50, 20), unlocked; the edition scale follows.
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
l = d.layouts.get('DMPC_A3')
for v in l.query('VIEWPORT'):
    if v.dxf.id != 1: print('vp %.4f %d %s' % (v.dxf.height / v.dxf.view_height, 1 if v.dxf.flags & 16384 else 0,
                                                ','.join(sorted(v.frozen_layers))))
for r in l.query('INSERT'):
    for a in r.attribs:
        if a.dxf.tag in ('ECHORIGINE', 'ECHEDITION'): print(a.dxf.tag, a.dxf.text)
)",
                                  sortie);
    // Then the cadastre side in the viewport: every layer frozen there but
    // the zone's ("0" aside), its $DIVE too.
    EXPECT_EQ(lu, "vp 20.0000 0 CARTOUCHE,Defpoints,FENETRES,VIEWPORTS,X,Z1$DIVE\nECHORIGINE 1/500\nECHEDITION 1/50\n") << out;
}

TEST_F(DialDMPC, PrintPlanLeavesOnlyParcelAndNumberLayers)
{
    // PARC is the counterpart of Z1$PARC: without a "$" in front, the word does not keep a layer
    // on. Z1$NUMPT__7 shows that more text may follow NUM, and B$NUM that the prefix need not be
    // the zone's.
    const std::string d = dessin("docarp", "for n in ('A', 'Z1$PARC', 'Z1$NUMPT__7', 'PARC', 'B$NUM'): d.layers.add(n)\n");
    const std::string sortie = tavik::test::rootPath() + "/docarp_out.dxf";
    ui::Driver p;
    p.click(IDC_DMPC_CALCULS).menu(260);
    wyntest::console("SDMPC\n(tstdialdmpc \"pilote\")\n(tstdialdmpc \"supprime\")\n", {"-i", "Z:" + d, "-o", "Z:" + sortie});
    EXPECT_EQ(python(kCalques, sortie), "A:off\nB$NUM:on\nPARC:off\nZ1$NUMPT__7:on\nZ1$PARC:on\n");
}

namespace {

// Global because the help hook is a plain function pointer and cannot carry a test's local state.
std::vector<std::string> g_aides;
// Stands in for the help call and notes "file|data" for each call, with an empty part where a
// pointer is null.
int aideEssai(const char* fichier, unsigned, const char* donnees)
{
    std::string f = fichier ? fichier : "";
    // Keeps what follows the last backslash: C:\AIDE\VEK.CHM gives VEK.CHM. Without a backslash,
    // npos + 1 is 0 and the whole name stays.
    f = f.substr(f.find_last_of('\\') + 1);
    g_aides.push_back(f + "|" + (donnees ? donnees : ""));
    return 1;
}

}  // namespace

TEST_F(DialDMPC, HelpOfTheSurveyorFieldElseTheDialogsTopic)
{
    // The content does not matter, since the hook opens nothing; the file only has to be present
    // in the folder that DirHlp names.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/AIDE/vek.chm", "x");
    sets_ini("TAVIK", "General", "L", "DirHlp", "C:\\AIDE\\");
    // The hook is shared by the whole process, so the former one is kept and put back once the
    // console has ended.
    auto* avant = g_HtmlHelp;
    g_HtmlHelp = aideEssai;
    // The list outlives a test, so it is emptied before counting.
    g_aides.clear();
    ui::Driver p;
    // The empty type() steps bring each field into play before F1 without entering a text.
    p.type(IDC_DMPC_GEOMETRE, "").key(ui::VK_F1).type(IDC_DMPC_COMMUNE, "").key(ui::VK_F1).click(IDC_DMPC_AIDE);
    wyntest::console("SDMPC\n(tstdialdmpc \"pilote\")\n(tstdialdmpc \"supprime\")\n");
    g_HtmlHelp = avant;
    sets_ini("TAVIK", "General", "L", "DirHlp", nullptr);
    // The pop-up, then the topic twice (F1 elsewhere, "AIDE"): each the
    // index of the product's help and its keyword.
    ASSERT_EQ(g_aides.size(), 5u);
    // One call for the surveyor's pop-up, which has no file, and two for each of the other two
    // requests: 1 + 2 * 2 = 5.
    EXPECT_EQ(g_aides[0], "|Mettez le nom du géomètre habilité à signer ces DMPC\nUne lites peut être mise en "
                          "'TAVIK.DEF/[DMPC]/NOMGEOM1=Nom/Adr1/Adr2..\r\n");
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(g_aides[i], "VEK.CHM|DIAL_DMPC") << i;
}

TEST_F(DialDMPC, HoveredControlRememberedRegionRemovedOnSize)
{
    // The queued steps fill these by reference while the console runs, so they must outlive that
    // call.
    std::vector<ui::Rect> avant, apres;
    ui::Driver p;
    p.hover(IDC_DMPC_CALCULS)
        .call([&] {
            // The window is looked up inside the step, as it does not exist yet when the steps are
            // queued.
            const ui::Hwnd w = sys::findWindow("", "Création Modification Edition DMPC");
            // In a lambda ASSERT_TRUE leaves the lambda alone; the test itself goes on and would
            // fail further down on the size of avant.
            ASSERT_TRUE(w);
            ui::setWindowRgn(w, {ui::Rect{0, 0, 50, 50}});
            avant = ui::getWindowRgn(w);
        })
        .resize(700, 500)
        .call([&] { apres = ui::getWindowRgn(sys::findWindow("", "Création Modification Edition DMPC")); });
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tstdialdmpc \"pilote\")\n"
                                                             "(tag \"S\" (tstdialdmpc \"survol\"))\n(tstdialdmpc \"supprime\")\n");
    EXPECT_EQ(tag(out, "S"), std::to_string(IDC_DMPC_CALCULS)) << out;
    // Shows that the region was really set, without which the empty one after the resize would
    // prove nothing.
    EXPECT_EQ(avant.size(), 1u);
    EXPECT_TRUE(apres.empty());
}

TEST_F(DialDMPC, UnloadDeletesTheDialog)
{
    // The module stays mapped: loaded again, its pointer is clear.
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tag \"A\" (tstdialdmpc \"etat\"))\n"
                                                             "(arxunload \"Z:" WYN_TESTPLUGIN "\")\n"
                                                             "(arxload \"Z:" WYN_TESTPLUGIN "\")\n"
                                                             "(tag \"B\" (tstdialdmpc \"etat\"))\n");
    EXPECT_EQ(tag(out, "A"), "T") << out;
    // "etat" returns T when there is a dialog and nil when there is none.
    EXPECT_EQ(tag(out, "B"), "nil") << out;
}

TEST_F(DialDMPC, DropDownsListTheZonesAndTheProjects)
{
    ui::Driver p;
    // F4 opens a drop-down, the pick, F4 closes it with the pick.
    for (int id : {IDC_DMPC_ZONE, IDC_DMPC_PRJ_ARPENTAGE})
        p.type(id, "").key(ui::VK_F4).select(id, 0).key(ui::VK_F4);
    // The zone is entered before SDMPC so that the drop-down has an entry to pick.
    const std::string out = wyntest::console(
        wyntest::kTag + "(tstgz \"entree\" \"C:\\\\Z1.DWG\" \"Z1\" \"11I0000011\" \"Feuille 1\")\nSDMPC\n(tstdialdmpc \"pilote\")\n"
                        "(tag \"L\" (tstdialdmpc \"liste\" 1297))\n(tag \"P\" (tstdialdmpc \"liste\" 1180))\n"
                        "(tag \"Z\" (tstdialdmpc \"zone\"))\n(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n");
    EXPECT_EQ(tag(out, "L"), "\"Z1$ C:\\\\Z1.DWG\"") << out;
    // The first item is the current project behind a prefix, and the projects follow. Picking item
    // 0 stores the text with its prefix, as the last check shows.
    EXPECT_EQ(tag(out, "P"), "\"**Courant**=PARCELLAIRE_VEK_et_DMPC|PARCELLAIRE_VEK_et_DMPC|PARCELLAIRE_ARPENTAGE_DMPC\"") << out;
    // The list shows the zone with its file, but the member receives the bare name.
    EXPECT_EQ(tag(out, "Z"), "\"Z1\"") << out;
    // The end of the choice reads the controls.
    EXPECT_EQ(tag(out, "DMPC ARPENTAGE"), "**Courant**=PARCELLAIRE_VEK_et_DMPC") << out;
}

TEST_F(DialDMPC, SavedZoneWithHelmertOpensTheCalibrationOnItsSheet)
{
    // The third item of entry 0 switches HELMERT on and the eighth entry names the zone Z1; the
    // test needs both.
    const std::string d = dessin("helmert", etatSauve({"0,1,1,0,0,500,1", "0,1,0,0,0,1,0", "PARCELLAIRE_VEK_et_DMPC",
                                                       "PARCELLAIRE_ARPENTAGE_DMPC", "Geo", "AB", "45123:ORLEANS", "Z1",
                                                       "", ""}));
    // The sheet Z1 is entered before SDMPC, so that the saved zone finds it when the dialog opens.
    const std::string out = wyntest::console(
        wyntest::kTag + "(tstgz \"entree\" \"C:\\\\Z1.DWG\" \"Z1\" \"11I0000011\" \"t\")\nSDMPC\n"
                        "(tag \"V\" (tstcal \"visible\"))\n(tag \"C\" (tstcal \"courante\"))\n(tstdialdmpc \"supprime\")\n",
        {"-i", "Z:" + d});
    EXPECT_EQ(tag(out, "V"), "T") << out;
    EXPECT_EQ(tag(out, "C"), "\"Z1\"") << out;
}

TEST_F(DialDMPC, StarOnGoesThroughTheCommandFeeder)
{
    // The macro in the feeder's queue, taken and typed (two cancels first)
    // by its thread: this host has no "ploff7", the user's set-up does.
    ui::Driver p;
    // The same button as in the test of the sent commands, but without "enregistre", so the macro
    // takes its real way.
    p.click(IDC_DMPC_ON);
    const std::string out = wyntest::console("(tstdialdmpc \"fil\")\nSDMPC\n(tstdialdmpc \"pilote\")\n"
                                             "(tstdialdmpc \"fil\" 2)\n(tstdialdmpc \"fil\" -1)\n(tstdialdmpc \"supprime\")\n");
    // Each ^C of the macro has become the character 3. The escape \x03 ends before the "p", which
    // is not a hexadecimal digit.
    EXPECT_TRUE(contient(out, "\nFIL 0 \x03\x03ploff7")) << out;
    EXPECT_TRUE(contient(out, "\nFIL 1 \x03\x03ploff7\r")) << out;
    // The complaint about an unknown command proves that the text reached the command line.
    EXPECT_TRUE(contient(out, "commande inconnue \"ploff7\"")) << out;
}
