// Emptying a drawing file: entities and zone layers erased (or the zone
// layers kept), the file read back by python3-ezdxf; the current drawing
// emptied in place; SOPENDWG's openings of the chantier's drawing, from its
// header or kept, in the console host with a driver answering its boxes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Wyn.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/host/DessinProjet.h"
#include "wyn/host/Services.h"

namespace {

// A drawing of n lines on layer "0" and two zone layers, one used.
std::string dessin(const char* nom, int n, bool garder_zones)
{
    // The name is appended with no separator, so the folder text put in local must already end
    // with one.
    char local[261] = "";
    tavik_32(local, nullptr);
    const std::string chemin = std::string(local) + nom;
    auto db = std::make_unique<cad::Database>(true, true);
    // In the first two names the "$" follows other characters, in the third it comes first. The
    // tests tell a zone layer from an ordinary one by that position.
    for (const char16_t* c : {u"ZONE$BAT", u"Z$VIDE", u"$DEBUT"}) {
        // The table is opened anew on each turn and released when t goes out of scope, before the
        // next turn opens it for writing again.
        cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Write);
        auto* r = new cad::LayerTableRecord;
        r->setName(c);
        cad::ObjectId id;
        t->add(id, r);
        // Once added, the record belongs to the table, so it is closed here and not deleted.
        r->close();
    }
    cad::ObjectPtr<cad::BlockTableRecord> b(db->modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        auto* l = new cad::Line({0, double(i), 0}, {1, double(i), 0});
        cad::ObjectId id;
        b->appendEntity(id, l);
        l->close();
    }
    // Closed by hand because the pointer would otherwise hold the model space open for writing
    // until the function returns, past the save below.
    b->close();
    // VAR_ZONES is written in this case alone. Without it the same two zone layers are expected to
    // be erased.
    if (garder_zones)
        Dicwvar("VAR_ZONES", std::vector<std::string>{"A", "x", "B", "x", "1"}, db.get());  // fifth value "1"
    // Written in both cases, so that the reading back can show this entry gone even from a drawing
    // that keeps its zone layers.
    Dicwvar("ACADZONES", "Z1", "ZONE", db.get());
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(a_dwg_sauve_version(db.get(), chemin.c_str(), 0), cad::eOk);
    return chemin;
}

// A drawing of n circles at a path.
void cercles(const std::string& chemin, int n)
{
    // Declared before the model space pointer, so the database is destroyed after it.
    auto db = std::make_unique<cad::Database>(true, true);
    cad::ObjectPtr<cad::BlockTableRecord> b(db->modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        auto* c = new cad::Circle({double(i), 0, 0}, {0, 0, 1}, 1);
        cad::ObjectId id;
        b->appendEntity(id, c);
        c->close();
    }
    b->close();
    // A failure here leaves this helper but not its caller, which goes on to its next step.
    ASSERT_EQ(a_dwg_sauve_version(db.get(), chemin.c_str(), 0), cad::eOk);
}

// Gives the entity count, a space, then the sorted layer names with a bar on both sides of each.
// An empty drawing starts with "0 ", which a count of 10 ("10") cannot match, so callers compare
// two characters. The bars let a search match whole names.
std::string ezdxf(const std::string& chemin)
{
    const std::string script =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(len(d.modelspace()), '|' + '|'.join(sorted(l.dxf.name for l in d.layers)) + '|')\n";
    // Starts at a failing value, so a run that sets no exit code does not pass for a success.
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/python3", "-c", script, sys::hostPath(chemin)}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

}  // namespace

TEST(DessinProjet, EntitiesAndZoneLayersErasedUnlessTheDrawingKeepsThem)
{
    // The result tells the cases apart: 1 for a file emptied on disk, 0 for one that cannot be
    // read and, in the next test, 2 for the drawing that is current.
    const std::string a = dessin("vide_a.dwg", 5, false);
    EXPECT_EQ(dessin_vide_cree(a.c_str()), 1);
    // "$DEBUT" holds its "$" first: not a zone layer.
    std::string r = ezdxf(a);
    EXPECT_EQ(r.substr(0, 2), "0 ") << r;
    EXPECT_NE(r.find("|$DEBUT|"), std::string::npos) << r;
    EXPECT_EQ(r.find("ZONE$BAT"), std::string::npos) << r;
    EXPECT_EQ(r.find("Z$VIDE"), std::string::npos) << r;
    const std::string b = dessin("vide_b.dwg", 3, true);
    EXPECT_EQ(dessin_vide_cree(b.c_str()), 1);
    r = ezdxf(b);
    EXPECT_EQ(r.substr(0, 2), "0 ") << r;
    // "$" sorts before "O", so Z$VIDE comes just before ZONE$BAT and one search proves both are
    // present.
    EXPECT_NE(r.find("|Z$VIDE|ZONE$BAT|"), std::string::npos) << r;
    // Built with false, unlike the drawings made above, since its contents come from the file read
    // next.
    auto relu = std::make_unique<cad::Database>(false, true);
    ASSERT_EQ(db_lit_dwg(relu.get(), b.c_str(), 3, 0), 0);
    EXPECT_EQ(Dicrvar("ACADZONES", "Z1", relu.get()), "");
    std::vector<std::string> zones;
    // The five values written by the helper are still there: the setting that protects the zone
    // layers outlives the emptying, while ACADZONES does not.
    EXPECT_EQ(DicrvarTab("VAR_ZONES", zones, relu.get()), 5);
    // A file that cannot be read.
    EXPECT_EQ(dessin_vide_cree((a + "x").c_str()), 0);
}

namespace {

struct Sauvegardes : cad::EditorReactor {
    int n = 0;
    void saveComplete(cad::Database*, const char16_t*) override { ++n; }
};

}  // namespace

TEST(DessinProjet, TheCurrentDrawingIsSavedFirstOnlyAboveFourEntities)
{
    cad::createHostWindows();
    // One count on each side of the limit of four entities.
    for (const int n : {3, 5}) {
        SCOPED_TRACE(n);
        const std::string chemin = dessin(n == 3 ? "courant3.dwg" : "courant5.dwg", n, false);
        ASSERT_NE(cad::openDocument(chemin), nullptr);
        // Registered after the drawing is built and opened, so the count covers the saves made by
        // the emptying alone.
        Sauvegardes s;
        cad::addEditorReactor(&s);
        EXPECT_EQ(dessin_vide_cree(chemin.c_str()), 2);
        // The reactor lives on the stack of this turn and must be taken off the editor before it
        // is destroyed.
        cad::removeEditorReactor(&s);
        // Saved before (above four) and after the erasing.
        EXPECT_EQ(s.n, n == 3 ? 1 : 2);
        const std::string r = ezdxf(chemin);
        EXPECT_EQ(r.substr(0, 2), "0 ") << r;
    }
    cad::shutdownHost();
}

namespace {

constexpr const char* kCht = "C:\\AFF\\PROJ.CHT";
constexpr const char* kTravail = "C:\\TRAVAIL\\";
// The working folder followed by the base name of the chantier file: PROJ.CHT gives PROJ.dwg.
constexpr const char* kDessin = "C:\\TRAVAIL\\PROJ.dwg";

// The console host, a chantier whose header names are given (its header
// drawings in its folder: ENTETE two circles, AUTRE three), the working
// folder.
struct Ouverture : ::testing::Test {
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        ASSERT_TRUE(sys::createDirectories("C:\\AFF"));
        ASSERT_TRUE(sys::createDirectories(kTravail));
        ASSERT_TRUE(sys::createDirectories(std::string(pvg->DirLocal) + "ini"));
        ASSERT_TRUE(sys::replaceFile(std::string(pvg->DirLocal) + "ini\\services.ini", "[SERVICES]\r\n"));
        // A drawing left by an earlier test would be opened as the chantier's own, and the header
        // would not be used.
        sys::deleteFile(kDessin);
        cercles("C:\\AFF\\ENTETE.dwg", 2);
        cercles("C:\\AFF\\AUTRE.dwg", 3);
        chantier("ENTETE");
        ancien_travail = dossier_travail;
        // Allocated with malloc because TearDown hands the pointer to free. The previous pointer
        // is set aside first and put back afterwards.
        dossier_travail = static_cast<char*>(std::malloc(std::strlen(kTravail) + 1));
        std::strcpy(dossier_travail, kTravail);
        // Set to 0 so that the value 1 read after the command can come from the command.
        cad::setVarInt(u"SDI", 0);
    }
    void TearDown() override
    {
        std::free(dossier_travail);
        dossier_travail = ancien_travail;
        // chtdef outlives the fixture, so its chantier name is cleared for the tests that follow.
        chtdef.m_NomCht.clear();
        cad::shutdownHost();
    }
    // Rewrites the chantier file and loads it again, replacing what SetUp loaded. The header names
    // are the last field of the TABLES_DEF record, separated by commas when there are several.
    static void chantier(const std::string& entetes)
    {
        ASSERT_TRUE(sys::replaceFile(kCht, "$VARCHT;TITRE;Essai\r\n$GESULME;PROJECTION;L-93 :\r\n"
                                           "$FUNDAL;FICHIERS;C:\\AFF\\REM\r\n$VARCHT;TABLES_DEF;S.WAU;L.LGN;Y.LGN;" +
                                               entetes + "\r\n"));
        ASSERT_NE(chtdef.Set(kCht, 0), 0);
    }
    // SOPENDWG answered with the text given.
    static void commande(const char16_t* reponse)
    {
        // The answer is queued before the call, since the command reads it while it runs.
        cad::pushText(reponse);
        SOPENDWG();
    }
    static std::string courant() { return cad::curDocument() ? cad::curDocument()->fileName() : ""; }
    static std::string fichrem()
    {
        cad::ResBuf* v = nullptr;
        std::string t;
        if (cad::getSym(u"FICHREM$", &v) == cad::RTNORM && v && v->restype == cad::RTSTR)
            t = sys::fromUtf16(v->resval.rstring);
        // Released whatever its type. A variable that is unset or not a string gives an empty
        // text.
        cad::relRb(v);
        return t;
    }
    // The header record's date moved: by ten hours, or by a year more at
    // each call.
    static void date_deplacee(bool jour)
    {
        std::string r = Dicrvar("autocad", "entete");
        // The record is a path, ";" and 19 characters of date and time, so more than 20 characters
        // means the path is not empty and the index used below stays inside the text.
        ASSERT_GT(r.size(), 20u) << r;
        const size_t pv = r.find(';');
        std::string& d = r;
        // Counted from the character after ";" in "dd/mm/yyyy hh:mm:ss", 9 is the last digit of
        // the year and 11 the tens of the hour. A year ending in 4 then ends in 5, and 9 wraps to
        // 0; an hour of 08 becomes 18.
        const size_t i = pv + 1 + (jour ? 9 : 11);
        d[i] = jour ? static_cast<char>('0' + (d[i] - '0' + 1) % 10) : d[i] == '1' ? '2' : '1';
        Dicwvar("autocad", "entete", r.c_str());
        // Lines drawn since: the drawing holds more than the header.
        cad::ObjectPtr<cad::BlockTableRecord> b(cad::workingDatabase()->modelSpaceId(), cad::OpenMode::Write);
        for (int k = 0; k < 6; ++k) {
            auto* l = new cad::Line({0, double(k), 0}, {1, double(k), 0});
            cad::ObjectId id;
            b->appendEntity(id, l);
            l->close();
        }
        b->close();
        // Saved to disk with the altered record, so the next opening finds the moved date in the
        // file.
        ASSERT_EQ(a_dwg_sauve_version(cad::workingDatabase(), kDessin, 0), cad::eOk);
    }
    char* ancien_travail = nullptr;
};

}  // namespace

TEST_F(Ouverture, AChantierWithoutDrawingStartsFromItsHeader)
{
    ui::Driver d;
    commande(u"\n");
    EXPECT_TRUE(d.boxes().empty()) << d.boxes().front().text;
    int sdi = 0;
    cad::getVarInt(u"SDI", sdi);
    EXPECT_EQ(sdi, 1);
    EXPECT_TRUE(sys::equalsNoCase(courant(), kDessin)) << courant();
    EXPECT_EQ(cad::documents().size(), 1u);
    const std::string r = ezdxf(kDessin);
    EXPECT_EQ(r.substr(0, 2), "2 ") << r;
    const std::string enregistrement = Dicrvar("autocad", "entete");
    EXPECT_TRUE(sys::equalsNoCase(enregistrement.substr(0, enregistrement.find(';')), "C:\\AFF\\ENTETE.dwg"))
        << enregistrement;
    // The 20 characters are ";", ten for the date, a space and eight for the time.
    EXPECT_EQ(enregistrement.size(), enregistrement.find(';') + 20) << enregistrement;  // ";dd/mm/yyyy hh:mm:ss"
    EXPECT_EQ(fichrem(), "C:\\AFF\\REM");
    EXPECT_EQ(isInArxFunction, 0);
}

TEST_F(Ouverture, AnHourOnlyChangeKeepsTheDrawingAndADayStartsAgainWhenAsked)
{
    {
        ui::Driver d;
        commande(u"\n");
    }
    // A clock change: no question, the emptied drawing saved at once.
    date_deplacee(false);
    {
        ui::Driver d;
        commande(u"\n");
        EXPECT_TRUE(d.boxes().empty()) << d.boxes().front().text;
        // The file held the header's two circles and six added lines, so a count of 0 shows it was
        // emptied and not copied again from the header.
        const std::string r = ezdxf(kDessin);
        EXPECT_EQ(r.substr(0, 2), "0 ") << r;
        EXPECT_TRUE(sys::equalsNoCase(courant(), kDessin)) << courant();
    }
    // Another day: asked; No keeps the emptied drawing, Yes starts again
    // from the header.
    for (const int reponse : {ui::IDNO, ui::IDYES}) {
        // Moved again on each turn, because the opening before it may have settled the previous
        // difference.
        date_deplacee(true);
        ui::Driver d;
        d.answer(reponse);
        commande(u"\n");
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_NE(d.boxes()[0].text.find("est Changée"), std::string::npos) << d.boxes()[0].text;
        EXPECT_NE(d.boxes()[0].text.find("ENTETE.dwg du "), std::string::npos) << d.boxes()[0].text;
        const std::string r = ezdxf(kDessin);
        // Yes gives the two circles of ENTETE in place of the six lines; No leaves nothing.
        EXPECT_EQ(r.substr(0, 2), reponse == ui::IDYES ? "2 " : "0 ") << r;
    }
}

TEST_F(Ouverture, SeveralHeadersAreChosenAndAMissingOneIsSaid)
{
    chantier("ENTETE,AUTRE");
    {
        ui::Driver d;
        d.select(1005, "AUTRE").close(ui::IDOK);
        commande(u"\n");
        ASSERT_FALSE(d.log().empty());
        EXPECT_NE(d.log().front().find("Nom d'entete --.DWG désirée"), std::string::npos) << d.log().front();
        const std::string r = ezdxf(kDessin);
        // Three circles identify AUTRE, as ENTETE has two.
        EXPECT_EQ(r.substr(0, 2), "3 ") << r;
    }
    // Another drawing current, the chantier's gone.
    dessin_ouvre(nullptr);
    // With the drawing still there the command could open it without looking for the missing
    // header.
    sys::deleteFile(kDessin);
    chantier("ABSENT");
    ui::Driver d;
    commande(u"\n");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Le fichier Entete : ABSENT  n'existe pas ");
}

TEST_F(Ouverture, AHeaderThatCannotBeCopiedOverTheDrawingGoesToAFileOfItsOwn)
{
    // The chantier's drawing path is a folder: the copy fails.
    ASSERT_TRUE(sys::createDirectories(kDessin));
    ui::Driver d;
    commande(u"\n");
    const std::string c = courant();
    // The 13 characters compared are the folder and "provi". The next check requires something
    // more in the name than that plain one.
    EXPECT_TRUE(sys::equalsNoCase(c.substr(0, 13), "C:\\temp\\provi")) << c;
    EXPECT_NE(c, "C:\\temp\\provi.dwg");
    EXPECT_EQ(ezdxf(c).substr(0, 2), "2 ");
    // SetUp clears this path as a file, so a folder left here would make the copy fail in later
    // tests.
    sys::removeDirectory(kDessin);
}

TEST_F(Ouverture, RestoreCancelledOnlyResetsTheFilesVariable)
{
    const std::string avant = courant();
    ui::Driver d;
    d.close(ui::IDCANCEL);
    commande(u"R\n");
    EXPECT_EQ(courant(), avant);
    EXPECT_EQ(cad::documents().size(), 1u);
    // The variable is set from the chantier even though the dialog was cancelled and no drawing
    // was opened.
    EXPECT_EQ(fichrem(), "C:\\AFF\\REM");
    EXPECT_FALSE(sys::fileExists(kDessin));
}

TEST_F(Ouverture, UpdateInTheChantiersOwnDrawingGoesToTheReloadQuestion)
{
    {
        ui::Driver d;
        // This first opening makes the chantier's drawing current, which is the situation the
        // update below needs.
        commande(u"\n");
    }
    ui::Driver d;
    // The chantier chosen in the dialog is the one already loaded, and the No is kept for the
    // question that follows.
    d.type(1148, kCht).close(ui::IDOK).answer(ui::IDNO);
    commande(u"m\n");
    // Fatal when empty, because back() on an empty list is undefined.
    ASSERT_FALSE(d.boxes().empty()) << d.log().size();
    EXPECT_EQ(d.boxes().back().text, "Réinitialiser les Couches et les Projets d'intégration");
    // Not emptied: the header's circles are still there.
    EXPECT_EQ(ezdxf(kDessin).substr(0, 2), "2 ");
    EXPECT_TRUE(sys::equalsNoCase(courant(), kDessin));
}
