// Entities moved and copied into zones in the console host with the test
// plug-in; the drawings it leaves read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// A line on each of the layers, in model space.
std::string lignes(const std::vector<std::string>& calques)
{
    std::string s;
    for (const std::string& c : calques)
        s += "(entmake '((0 . \"LINE\") (8 . \"" + c + "\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))\n";
    return s;
}

std::string console(const std::string& script, const std::string& dxf)
{
    return wyntest::console(wyntest::kTag + "(S_CHTDEF \"C:\\\\P\\\\1234.CHT\")\n" + script, {"-o", dxf});
}

// The layers of the lines, sorted, one blank-separated text.
std::string calques(const std::string& dxf)
{
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(' '.join(sorted(e.dxf.layer for e in d.modelspace().query('LINE'))), end='')\n",
        sys::windowsPath(dxf));
}

std::string sortie(const char* nom) { return tavik::test::rootPath() + "/" + nom; }

}  // namespace

TEST(ActionsZones, SelectedEntitiesMovedOrCopiedIntoTheTargetZone)
{
    struct Cas {
        int code;
        const char* cible;
        const char* traitees;
        const char* attendu;
    } cas[] = {
        // A$MUR and MUR take B's prefix; "$" layers and B's own stay.
        {102, "B", "2", "$X B$MUR B$MUR B$MUR"},
        {103, "B", "2", "$X A$MUR B$MUR B$MUR B$MUR MUR"},
        // Nothing moves into an empty zone name.
        {102, "", "0", "$X A$MUR B$MUR MUR"},
    };
    for (const Cas& c : cas) {
        const std::string dxf = sortie(("action" + std::to_string(c.code) + c.cible + ".dxf").c_str());
        const std::string out = console(lignes({"A$MUR", "MUR", "$X", "B$MUR"}) + "(tag \"R\" (tstgz \"action\" " +
                                            std::to_string(c.code) + " \"" + c.cible + "\"))\n_Crossing\n-1,-1\n2,2\n\n",
                                        dxf);
        SCOPED_TRACE(std::to_string(c.code) + c.cible);
        EXPECT_EQ(tag(out, "R"), "1") << out;
        EXPECT_NE(out.find(std::string(c.traitees) + " Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
        EXPECT_EQ(calques(dxf), c.attendu) << out;
    }
}

TEST(ActionsZones, ACancelledSelectionTreatsNothing)
{
    const std::string dxf = sortie("annule.dxf");
    const std::string out =
        console(lignes({"A$MUR"}) + "(tag \"R\" (tstgz \"action\" 102 \"B\"))\n\n", dxf);
    EXPECT_EQ(tag(out, "R"), "1") << out;
    EXPECT_NE(out.find("0 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    EXPECT_EQ(calques(dxf), "A$MUR");
}

TEST(ActionsZones, WholeZonesMovedTheListKept)
{
    const std::string dxf = sortie("reaffecte.dxf");
    const std::string out = console(lignes({"A$MUR", "a$TOIT", "MUR", "C$MUR"}) +
                                        "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n"
                                        "(tstgz \"ajoute\" \"C\" \"C:\\\\P\\\\1234C.DWG\" \"t\")\n"
                                        "(tag \"R\" (tstgz \"reaffecte\" \"B\" \"A\"))\n",
                                    dxf);
    // Both of A's entities moved (its prefix without regard to case); the
    // two rows still listed.
    EXPECT_EQ(tag(out, "R"), "(\"2\" \"2\")") << out;
    EXPECT_EQ(calques(dxf), "B$MUR B$TOIT C$MUR MUR") << out;
    // Into the base drawing: the prefix dropped.
    const std::string base = sortie("reaffecte_base.dxf");
    const std::string out2 = console(lignes({"A$MUR", "MUR"}) +
                                         "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n"
                                         "(tag \"R\" (tstgz \"reaffecte\" \"\" \"A\"))\n",
                                     base);
    EXPECT_EQ(tag(out2, "R"), "(\"1\" \"1\")") << out2;
    EXPECT_EQ(calques(base), "MUR MUR") << out2;
}

TEST(ActionsZones, ThePickedEntitysZoneBecomesCurrent)
{
    const std::string dxf = sortie("courante.dxf");
    // The base drawing's line is picked first: no zone, the pick asked again.
    const std::string out =
        console("(entmake '((0 . \"LINE\") (8 . \"MUR\") (10 10.0 0.0 0.0) (11 11.0 1.0 0.0)))\n" + lignes({"A$MUR"}) +
                    "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n(tstgz \"fixe\" \"\")\n"
                    "(tag \"R\" (tstgz \"action\" 100))\n10.5,0.5\n0.5,0.5\n(tag \"P\" (tstgz \"nomcalque\"))\n"
                    "(tag \"C\" (tstgz \"action\" 100))\n\n",
                dxf);
    EXPECT_EQ(tag(out, "R"), "1") << out;
    EXPECT_EQ(tag(out, "P"), "\"A$\"") << out;
    // A cancelled pick stops.
    EXPECT_EQ(tag(out, "C"), "0") << out;
}

TEST(ActionsZones, SzentMovesIntoTheZoneChosenInTheListAndOffersItNextTime)
{
    const std::string dxf = sortie("szent.dxf");
    std::vector<std::string> lignesListe;
    std::string titre, offerte;
    ui::Driver pilote;
    pilote
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            titre = d->text();
            ui::ComboBox c(d->item(1018));
            for (int i = 0; i < c.count(); ++i) lignesListe.push_back(c.lbText(i));
        })
        .select(1018, 0)
        .close(ui::IDOK)
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            offerte = d->itemText(1018);
        })
        .close(ui::IDCANCEL);
    const std::string out = console(lignes({"A$MUR", "MUR"}) +
                                        "(tstgz \"ajoute\" \"C\" \"C:\\\\P\\\\1234C.DWG\" \"t\")\n"
                                        "(tstgz \"ajoute\" \"B\" \"C:\\\\P\\\\1234B.DWG\" \"t\")\n"
                                        "SZENT\n_Crossing\n-1,-1\n2,2\n\nSZENT\n",
                                    dxf);
    EXPECT_EQ(titre, "Zone de r\xE9" "affectation de ce(s) Zone(s)");
    EXPECT_EQ(lignesListe, (std::vector<std::string>{"B\xA0         : C:\\P\\1234B.DWG",
                                                     "C\xA0         : C:\\P\\1234C.DWG"}));
    EXPECT_EQ(offerte, "B\xA0         : C:\\P\\1234B.DWG");
    EXPECT_NE(out.find("\nEntit\xE9s \xE0 mettre dans la zone 'B'"), std::string::npos) << out;
    EXPECT_NE(out.find("2 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    EXPECT_EQ(calques(dxf), "B$MUR B$MUR") << out;
}
