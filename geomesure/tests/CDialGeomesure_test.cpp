// The survey main window and its pages driven as a user would: the
// chantier's files and keys, conversions, additions, drops, reload on
// activation, hints, filters, the window rectangle, the drawing command.
#include "geomesure/windows/CDialGeomesure.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/registry.h"
#include "platform/sys/screen.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr int IDC_NOM_FICHIER = 1148;  // the file dialog's name box
constexpr int IDC_DOSSIER_FICHIER = 1091;  // and its folder

// P1 and S1 carry full coordinates and P2 has none, so one table exercises both located and
// unlocated points. The three names are also already in sorted order, which is the order the
// expected name lists rely on.
const std::string kPoints = "VERSION=100\r\nSEPARATOR=;\r\nTY=FF;No=P1;_X=100;_Y=200;_Z=10\r\n"
                            "TY=II;No=P2\r\nTY=FF;No=S1;_X=150;_Y=250;_Z=12\r\n";
// Two stations and three sights: S1 sights P1 and P2, then P1 sights S1 back. Just the first sight
// has a 06 value, and the sight to P2 cannot be drawn because that point has no coordinates. The
// tests count five lines wherever this text is loaded once.
const std::string kCarnet = "VERSION=100\r\nSEPARATOR=;\r\nTY=S;02=S1;03=1.5\r\nTY=V;05=P1;06=1.60;07=100\r\n"
                            "TY=V;05=P2;07=200\r\nTY=S;02=P1\r\nTY=V;05=S1;07=300\r\n";

class Fenetre : public DossierDeTest {
protected:
    // The code table, the parameters and the export dialog are globals that outlive a test, so
    // they go back to a known state before a window is built. The saved window key is deleted as
    // well, otherwise a rectangle stored by an earlier run would decide where the next window
    // opens.
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudCodes.Reset();
        g_VAdudParams.SetDefaultValues();
        g_DialExportTopo.m_pOwner = nullptr;
        g_DialExportTopo.m_Flags = 0;
        cht = P("AFF\\AFF.CHT");
        ecrit(cht, "$VARCHT;TITRE;Levé\r\n");
        chtdef.m_NomCht = cht;
        sys::RegKey::open(sys::RegRoot::CurrentUser, "", racine);
        racine.deleteTree(CleFenetreGeomesure());
    }
    // The drawing test leaves g_pVAdudAcad pointing at an object on its own stack, which is gone
    // once the test body returns. Clearing the pointer here keeps the next window from calling
    // through it, and clearing the chantier name keeps it from carrying over.
    void TearDown() override
    {
        chtdef.m_NomCht.clear();
        g_pVAdudAcad = nullptr;
    }
    // Reads a chantier variable through a new Cchantier given just the file name, so a test
    // compares what was stored and not what a window holds. The first two entries of the answer
    // are skipped and the rest joined with "|": two stored paths a and b come back as "a|b".
    std::string cle(const char* nom)
    {
        Cchantier c;
        c.m_NomCht = cht;
        CStringArray out;
        c.Getvar("$Geomesure", nom, 40, out);
        std::string s;
        for (std::size_t i = 2; i < out.size(); ++i) s += (i > 2 ? "|" : "") + out[i];
        return s;
    }
    // A code table of the points list's columns, for tests that show them.
    void codesDesColonnes()
    {
        ecrit("C:\\TAVIK_32\\INI\\TOPO.ini", "[CODES]\r\nNo=N;60;Nom\r\nTY=T;20;Type\r\n_X=C;90;X\r\n_Y=C;80;Y\r\n");
        // The reset has to follow the write, so that a code table loaded earlier does not hide the
        // new file. For the same reason the tests call this before they create their window.
        g_VAdudCodes.Reset();
    }
    // Each name is followed by a space, the last one included, so expected strings end in a space.
    // As the names come in table order, one comparison checks both the content and the sorting.
    static std::string noms(CLinesPoints* t)
    {
        std::string s;
        for (int i = 0; i < t->GetSize(); ++i) s += std::string(t->At(static_cast<unsigned>(i))->m_Nom) + " ";
        return s;
    }
    std::string cht;
    sys::RegKey racine;
};

// Writes the chantier keys first, then lets the window read them through OpenChtFiles and write
// them back through SaveChtData. The constructor already registers the window as owner of the
// export dialog, before any file is opened.
TEST_F(Fenetre, ChantierFilesOpenAndTheirKeysRoundTrip)
{
    ecrit(P("AFF\\VADUD\\AFF.Points"), kPoints);
    ecrit(P("AFF\\VADUD\\AFF.Carnet"), kCarnet);
    g_VAdudParams.m_NbDecXYZ = 3;
    CString param;
    g_VAdudParams.ToString(param);
    // The parameter text must contain ";" for the test to mean anything: the chantier file splits
    // values on that character, so PARAM is stored as several values and has to be joined again
    // when read.
    ASSERT_NE(param.find(';'), CString::npos);
    Cchantier c;
    c.m_NomCht = cht;
    c.Setvar("$Geomesure", "FILES", (P("AFF\\VADUD\\AFF.Points") + ";" + P("AFF\\VADUD\\AFF.Carnet")).c_str());
    c.Setvar("$Geomesure", "PARAM", param.c_str());
    c.Setvar("$Geomesure", "TITLE", "Levé de la rue");
    // Puts the number of decimals back to its default, so the 3 expected after OpenChtFiles can
    // have come from the PARAM key alone.
    g_VAdudParams.SetDefaultValues();

    CDialGeomesure w;
    EXPECT_EQ(g_DialExportTopo.m_pOwner, &w);
    EXPECT_EQ(w.OpenChtFiles(6), 6);
    EXPECT_EQ(w.m_DialPoints.m_pLinesPoints->GetSize(), 3);
    EXPECT_EQ(w.m_DialCarnet.m_pLinesCarnet->GetSize(), 5);
    EXPECT_TRUE(w.m_DialPointsTh.m_FilePath.empty());  // two values: no theoretical file
    // PARAM joined again on ";", and read before the files' opening writes
    // the keys back.
    EXPECT_EQ(g_VAdudParams.m_NbDecXYZ, 3);
    EXPECT_EQ(g_VAdudParams.m_Titre, "Levé de la rue");
    EXPECT_TRUE(sys::isDirectory(P("AFF\\VADUD")));

    // Just the path is set and no theoretical file is opened: SaveChtData writes the three page
    // paths as they stand, in the order points, field book, theoretical points.
    w.m_DialPointsTh.m_FilePath = P("TH.Points");
    w.SaveChtData();
    EXPECT_EQ(cle("FILES"), P("AFF\\VADUD\\AFF.Points") + "|" + P("AFF\\VADUD\\AFF.Carnet") + "|" + P("TH.Points"));
    // The expected text is the original parameter string with ";" turned into "|", because cle()
    // joins the stored values with "|".
    EXPECT_EQ(cle("PARAM"), [&] {
        std::string s = param;
        for (char& ch : s)
            if (ch == ';') ch = '|';
        return s;
    }());
    EXPECT_EQ(cle("TITLE"), "Levé de la rue");
}

TEST_F(Fenetre, AFilesKeyOfAnotherKindRunsThePagesOpenCommand)
{
    ecrit(P("AFF\\A.TableP"), kPoints);
    Cchantier c;
    c.m_NomCht = cht;
    c.Setvar("$Geomesure", "FILES", (P("AFF\\A.TableP") + ";;").c_str());
    CDialGeomesure w;
    ui::Driver d;
    // The cancel is queued before OpenChtFiles runs, because the file dialog is modal and the call
    // returns once it is closed. The cancelled dialog leaves the points table empty, yet the
    // function still answers 2.
    d.close(ui::IDCANCEL);
    EXPECT_EQ(w.OpenChtFiles(2), 2);
    bool vu = false;
    // The dialog is already closed by now, so the proof that it was shown is its title in the
    // driver's log.
    for (const std::string& l : d.log()) vu = vu || l.find("Fichier Points à Ouvrir (.Points)") != std::string::npos;
    EXPECT_TRUE(vu) << testing::PrintToString(d.log());
    EXPECT_EQ(w.m_DialPoints.m_pLinesPoints->GetSize(), 0);
}

// A file lying in the chantier's own folder is converted into its VAdud subfolder, while one from
// elsewhere gets its converted file next to it. LEVE.COD exists in both places to show that the
// folder decides, not the name.
TEST_F(Fenetre, ConversionsGoBesideTheFileOrUnderVAdudAndAskBeforeReplacing)
{
    ecrit(P("AFF\\LEVE.COD"), kPoints);
    ecrit(P("AILLEURS\\LEVE.COD"), kPoints);
    CDialPoints p;
    EXPECT_EQ(p.OpenPoints(P("AFF\\LEVE.COD").c_str(), 0), 3);
    // The subfolder is spelled VAdud in the path and VADUD in the read that follows; both reach
    // the same file, so the path is compared with MemeTexte and not with a plain equality.
    EXPECT_TRUE(CDialTable::MemeTexte(p.m_FilePath, P("AFF\\VAdud\\LEVE.Points"))) << p.m_FilePath;
    EXPECT_NE(lit(P("AFF\\VADUD\\LEVE.Points")).find("No=S1"), std::string::npos);
    EXPECT_EQ(p.OpenPoints(P("AILLEURS\\LEVE.COD").c_str(), 0), 3);
    EXPECT_EQ(p.m_FilePath, P("AILLEURS\\LEVE.Points"));

    // The target exists: No keeps the converted table without a file.
    ui::Driver d;
    // The previous conversion has just written AILLEURS\LEVE.Points, so converting the same source
    // again finds its target present. After No the three points are in memory, the page has no
    // file path, and bit 0 of the table's flags is set.
    d.answer(ui::IDNO);
    EXPECT_EQ(p.OpenPoints(P("AILLEURS\\LEVE.COD").c_str(), 0), 3);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Remplacer le Fichier :'" + P("AILLEURS\\LEVE.Points") + "' par '" +
                                     P("AILLEURS\\LEVE.COD") + "'");
    EXPECT_TRUE(p.m_FilePath.empty());
    EXPECT_EQ(p.m_pLinesPoints->m_Flags & 1, 1u);

    // The field book likewise, with its own question.
    ecrit(P("AFF\\TERRAIN.COD"), kCarnet);
    CDialCarnet c;
    EXPECT_EQ(c.OpenCarnet(P("AFF\\TERRAIN.COD").c_str(), 0), 5);
    EXPECT_TRUE(CDialTable::MemeTexte(c.m_FilePath, P("AFF\\VAdud\\TERRAIN.Carnet")));
    // A second driver starts with its own list of boxes, so the count of 1 below concerns the
    // field book's question alone and not the one answered through d.
    ui::Driver e;
    e.answer(ui::IDNO);
    c.OpenCarnet(P("AFF\\TERRAIN.COD").c_str(), 0);
    ASSERT_EQ(e.boxes().size(), 1u);
    EXPECT_NE(e.boxes()[0].text.find("par le contenu de '"), std::string::npos);
}

TEST_F(Fenetre, AddingOverwritesOrCompletesAndSynchronisesByIndex)
{
    ecrit(P("A.Points"), kPoints);
    ecrit(P("B.Points"), "VERSION=100\r\nSEPARATOR=;\r\nTY=CC;No=P1;_X=1;_Y=2\r\nTY=CC;No=P9;_X=9;_Y=9\r\n");
    CDialPoints p;
    ASSERT_EQ(p.OpenPoints(P("A.Points").c_str(), 0), 3);
    // 257 is 256 + 1: bit 0 asks for adding and 256 keeps points that already exist. The answer is
    // 2 in both modes, since it counts the lines of the added file and not the points inserted;
    // here P9 is the one newcomer, placed before S1.
    EXPECT_EQ(p.OpenPoints(P("B.Points").c_str(), 257), 2);  // completing: P1 kept, P9 added
    EXPECT_EQ(noms(p.m_pLinesPoints), "P1 P2 P9 S1 ");
    EXPECT_DOUBLE_EQ(p.m_pLinesPoints->Find("P1")->m_Pt.x, 100);
    EXPECT_EQ(p.OpenPoints(P("B.Points").c_str(), 1), 2);  // overwriting: P1 replaced
    EXPECT_EQ(noms(p.m_pLinesPoints), "P1 P2 P9 S1 ");
    EXPECT_DOUBLE_EQ(p.m_pLinesPoints->Find("P1")->m_Pt.x, 1);

    // The file dialog's adding: the page's own file asks first.
    ui::Driver d;
    // The actions are consumed in the order the windows appear: the name and Return belong to the
    // file dialog, the No to the question that follows. Refusing gives 0 and not an error value.
    d.type(IDC_NOM_FICHIER, P("A.Points")).key(ui::VK_RETURN).answer(ui::IDNO);
    EXPECT_EQ(p.OnAddOpenPoints(1), 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Fichiers Origine et à Traiter identiques (CONTINUER ?)");

    ecrit(P("A.Carnet"), kCarnet);
    CDialCarnet c;
    ASSERT_EQ(c.OpenCarnet(P("A.Carnet").c_str(), 0), 5);
    // A field book has no unique names to match, so mode 1 appends the five lines even though they
    // repeat the same file. Indexes are assigned again by position: the line at row 7, third of
    // the second copy, has index 7.
    EXPECT_EQ(c.OpenCarnet(P("A.Carnet").c_str(), 1), 5);  // appended, numbered by position
    ASSERT_EQ(c.m_pLinesCarnet->GetSize(), 10);
    EXPECT_EQ(c.m_pLinesCarnet->At(7)->m_Index, 7);
    // Mode 2 looks up the target line by ID. ID=2 designates row 2, the sight to P2, whose 07 goes
    // from 200 to 222; one line is treated and the table keeps its ten lines.
    ecrit(P("S.Carnet"), "VERSION=100\r\nSEPARATOR=;\r\nID=2;TY=V;05=P2;07=222\r\n");
    EXPECT_EQ(c.OpenCarnet(P("S.Carnet").c_str(), 2), 1);
    CString v;
    c.m_pLinesCarnet->At(2)->GetValue(CODE("07"), v);
    EXPECT_EQ(v, "222");
    EXPECT_EQ(c.m_pLinesCarnet->GetSize(), 10);
}

TEST_F(Fenetre, DropsWithCtrlAppendAndTheFieldBookTakesMulti)
{
    ecrit(P("A.POINTS"), kPoints);
    ecrit(P("B.xyz"), kCarnet);
    ecrit(P("X\\F.Carnet"), kCarnet);
    ecrit(P("VIDE.Points"), "AB");
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    // The field book needs a file of its own before the drop. Appending then changes F.Carnet into
    // FMulti.Carnet, so that a later save does not overwrite the single book with the merged one.
    ASSERT_EQ(w.m_DialCarnet.OpenCarnet(P("X\\F.Carnet").c_str(), 0), 5);
    ui::Driver d;
    // A.POINTS finds its page by its extension, whatever the case of the letters. B.xyz has an
    // extension that names no table, and with page 1 selected its lines go to the field book,
    // which grows from 5 to 10.
    d.select(IDC_TAB_GEOMESURE, 1).dropFiles(0, {P("A.POINTS"), P("B.xyz")}, ui::kCtrl);
    d.run(w.hwnd());
    EXPECT_EQ(w.PageCourante(), 1);
    EXPECT_EQ(w.m_DialPoints.m_pLinesPoints->GetSize(), 3);
    EXPECT_EQ(w.m_DialCarnet.m_pLinesCarnet->GetSize(), 10);  // appended
    EXPECT_EQ(w.m_DialCarnet.m_FilePath, P("X\\FMulti.Carnet"));
    ui::Driver e;
    e.dropFiles(0, {P("B.xyz")}, ui::kShift);
    e.run(w.hwnd());
    EXPECT_EQ(w.m_DialCarnet.m_FilePath, P("X\\FMulti.Carnet"));  // kept
    // An empty log means that neither a dialog nor a message came up during the Shift drop.
    EXPECT_TRUE(e.log().empty()) << testing::PrintToString(e.log());
    // A file of fewer than 5 bytes ends the drop.
    ui::Driver f;
    f.dropFiles(0, {P("VIDE.Points"), P("A.POINTS")});
    const int avant = w.m_DialPoints.m_pLinesPoints->GetSize();
    f.run(w.hwnd());
    EXPECT_EQ(w.m_DialPoints.m_pLinesPoints->GetSize(), avant);
}

TEST_F(Fenetre, ActivationReloadsAFileTouchedOnDisk)
{
    ecrit(P("A.Points"), kPoints);
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    ASSERT_EQ(w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0), 3);
    ecrit(P("A.Points"), kPoints + "TY=FF;No=P7;_X=1;_Y=1\r\n");
    // The rewrite can fall within the same clock tick as the loading, so the file's time is moved
    // 100 past the date the page recorded. Without that the change might go unnoticed.
    ASSERT_TRUE(sys::setFileTime(P("A.Points"), w.m_DialPoints.m_FileDate + 100));
    ui::Driver d;
    d.activate().answer(ui::IDYES);
    d.run(w.hwnd());
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Fichier : '" + P("A.Points") + "' Modifié\nLe Recharger ?");
    EXPECT_EQ(w.m_DialPoints.m_pLinesPoints->GetSize(), 4);
    // Reloading also records the new date, so a second activation with an untouched file stays
    // silent.
    ui::Driver e;  // not touched again: nothing asked
    e.activate();
    e.run(w.hwnd());
    EXPECT_TRUE(e.boxes().empty());
}

TEST_F(Fenetre, HintsGoToTheMainWindowsTitle)
{
    ecrit(P("A.Points"), kPoints);
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    std::vector<std::string> titres;
    ui::Driver d;
    // The title is read by a call queued right after each hover, while that hint is displayed;
    // reading after run() would give just the last one. The third hint contains the page's file
    // path, which is why a file is opened first.
    for (int id : {IDC_BAFFICHAGE, IDC_CHECK_MODIF, 1003})
        d.hover(id).call([&] { titres.push_back(w.text()); });
    d.run(w.hwnd());
    ASSERT_EQ(titres.size(), 3u);
    EXPECT_EQ(titres[0], "[VADUD-AFF]  Filtrage de la table Points et Gestion de l'affichage");
    EXPECT_EQ(titres[1], "[VADUD-AFF]  Passage en mode Modification de données; Permet l'ajout d'enregistrements");
    EXPECT_EQ(titres[2], "[VADUD-AFF]  Points : " + P("A.Points") +
                             " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau)");
    EXPECT_EQ(ui::Window(w.item(IDC_NOM_FICHIER_COURANT)).text(), P("A.Points"));
}

TEST_F(Fenetre, FilterCommandsToggleAndMarkTheMenu)
{
    ecrit(P("A.Points"), kPoints);
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    const auto coche = [&](int id) { return (w.menu()->find(id)->flags & ui::MF_CHECKED) != 0; };
    struct Cas {
        int commande;
        bool dernier, aCalculer;
        int mode;
    };
    // The rows depend on one another, as the same window runs through them. The first command
    // switches its filter on, off and on again (modes 1, 0, 1); the last one then replaces it, so
    // mode goes from 1 to 3 and the first mark disappears.
    const Cas cas[] = {{ID_FILTRE_DERNIER_CALCUL, true, false, 1},
                       {ID_FILTRE_DERNIER_CALCUL, false, false, 0},
                       {ID_FILTRE_DERNIER_CALCUL, true, false, 1},
                       {ID_FILTRE_A_CALCULER, false, true, 3}};
    for (const Cas& k : cas) {
        ui::Driver d;
        d.command(k.commande);
        d.run(w.hwnd());
        EXPECT_EQ(coche(ID_FILTRE_DERNIER_CALCUL), k.dernier);
        EXPECT_EQ(coche(ID_FILTRE_A_CALCULER), k.aCalculer);
        // The mode is checked on the field book page, while the displayed counts further down are
        // checked on the points page: one command sets the filter for both.
        EXPECT_EQ(w.m_DialCarnet.m_DefAffichage.m_FiltreIntelligent, k.mode);
    }
    // Mode 3: only the points whose letters are among "FCAI".
    EXPECT_EQ(w.m_DialPoints.m_ListPoints.m_nItems, 3);
    // The letters are written straight into the point, so nothing tells the list; UpdateDialog has
    // to be called for the filter to run again. With R outside "FCAI", P2 leaves the display and
    // the status reads 3 points, 2 shown.
    w.m_DialPoints.m_pLinesPoints->Find("P2")->m_Type[0] = 'R';
    w.m_DialPoints.m_pLinesPoints->Find("P2")->m_Type[1] = 'R';
    w.UpdateDialog(13);
    EXPECT_EQ(w.m_DialPoints.m_ListPoints.m_nItems, 2);
    EXPECT_EQ(ui::Window(w.m_DialPoints.item(IDC_STATUS)).text(), " 3 Points dont 2 Affichés ; " +
                                                                   w.m_DialPoints.m_DefAffichage.getStringFiltres());
}

TEST_F(Fenetre, WindowRectangleIsSixteenBinaryBytesAndAnOutOfRangeOneIsIgnored)
{
    {
        // The inner scope destroys the first window before the key is read and a second window is
        // opened, so the position can come from the registry alone.
        CDialGeomesure w;
        ASSERT_TRUE(w.createModeless());
        w.move(ui::Rect{120, 130, 720, 630});
        w.OnClose();
    }
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, CleFenetreGeomesure(), k), sys::kErrorSuccess);
    std::uint32_t type = 0;
    std::string octets;
    ASSERT_EQ(k.queryValue("WindowRect", type, octets), sys::kErrorSuccess);
    EXPECT_EQ(type, sys::kRegBinary);
    ASSERT_EQ(octets.size(), 16u);
    std::int32_t v[4];
    // The registry value arrives as raw characters, with no guarantee of alignment for 32-bit
    // integers, hence the copy into an array. The order is left, top, right, bottom, four bytes
    // each, which makes the sixteen.
    std::memcpy(v, octets.data(), 16);
    EXPECT_EQ(v[0], 120);
    EXPECT_EQ(v[1], 130);
    {
        CDialGeomesure w;
        ASSERT_TRUE(w.createModeless());
        EXPECT_EQ(w.screenRect().left, 120);
        EXPECT_EQ(w.screenRect().top, 130);
    }
    // The same bytes stored as a double word are read back too; a
    // rectangle off the screen is not applied.
    const ui::Rect ecran = sys::virtualScreen();
    // The left edge lies 10 pixels inside the right border, so just a sliver would be visible. On
    // a screen ending at 1024 it would be 1014, while the check below asks for less than 984:
    // applying this rectangle would fail it.
    const std::int32_t hors[4] = {ecran.right - 10, 100, ecran.right + 500, 400};
    k.setValue("WindowRect", sys::kRegDword, std::string_view(reinterpret_cast<const char*>(hors), 16));
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    EXPECT_LT(w.screenRect().left, ecran.right - 40);
}

// Records each drawing call as a line of text, so that a test can compare the calls and their
// order in one go. Coordinates are cut to whole numbers, which loses nothing with the data used
// here, and both methods answer 1.
class FauxAcad : public VAdudAcad {
public:
    int DrawPt(double* p, std::string name, void*, double) override
    {
        appels.push_back("pt " + name + " " + std::to_string(static_cast<int>(p[0])));
        return 1;
    }
    int DrawVisee(double* a, double* b, int kind) override
    {
        appels.push_back("visee " + std::to_string(static_cast<int>(a[0])) + ">" +
                         std::to_string(static_cast<int>(b[0])) + " " + std::to_string(kind));
        return 1;
    }
    std::vector<std::string> appels;
};

TEST_F(Fenetre, DrawingGoesThroughTheCallbackOnlyWhenOneIsInstalled)
{
    ecrit(P("A.Points"), kPoints);
    ecrit(P("A.Carnet"), kCarnet);
    CDialGeomesure w;
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    w.m_DialCarnet.OpenCarnet(P("A.Carnet").c_str(), 0);
    w.OnFuncDessinAutoCAD();  // no callback: nothing, no crash
    FauxAcad acad;
    // The object must outlive the drawing command, as the global just keeps its address; TearDown
    // removes that address.
    g_pVAdudAcad = &acad;
    w.OnFuncDessinAutoCAD();
    // P2 has no coordinates; S1 -> P1 (P1 is a station: kind 1); P1 -> S1.
    EXPECT_EQ(testing::PrintToString(acad.appels),
              testing::PrintToString(std::vector<std::string>{"pt P1 100", "pt S1 150", "visee 150>100 1",
                                                              "visee 100>150 1"}));
}

// Fields 10, 11 and 12 hold a fixed point's reference coordinates. P1 has drifted to 100.5 against
// a reference of 100, and the reset brings it back to 100. P2 is a computed point: it loses its
// coordinates and its letters become II. The station's field 13 is emptied too.
TEST_F(Fenetre, ResettingTheComputationAnsweredNoChangesNothingAndYesKeepsFixedPoints)
{
    ecrit(P("A.Points"), "VERSION=100\r\nSEPARATOR=;\r\nTY=FF;No=P1;_X=100.5;_Y=200;_Z=10;10=100;11=200;12=10\r\n"
                         "TY=CA;No=P2;_X=5;_Y=6;_Z=7\r\n");
    ecrit(P("A.Carnet"), "VERSION=100\r\nSEPARATOR=;\r\nTY=S;02=P1;13=12.5\r\n");
    CDialGeomesure w;
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    w.m_DialCarnet.OpenCarnet(P("A.Carnet").c_str(), 0);
    ui::Driver d;
    d.answer(ui::IDNO);
    w.ReinitCalcul();
    EXPECT_DOUBLE_EQ(w.m_DialPoints.m_pLinesPoints->Find("P2")->m_Pt.x, 5);
    ui::Driver e;
    e.answer(ui::IDYES);
    w.ReinitCalcul();
    CLinePoint* p1 = w.m_DialPoints.m_pLinesPoints->Find("P1");
    CLinePoint* p2 = w.m_DialPoints.m_pLinesPoints->Find("P2");
    EXPECT_DOUBLE_EQ(p1->m_Pt.x, 100);
    EXPECT_EQ(p2->m_Pt.x, _RVIDE);
    EXPECT_EQ(p2->m_Pt.z, _RVIDE);
    EXPECT_STREQ(p2->m_Type, "II");
    CString v;
    w.m_DialCarnet.m_pLinesCarnet->At(0)->GetValue(CODE("13"), v);
    EXPECT_EQ(v, "");
}

TEST_F(Fenetre, MissingTargetHeightsTakeTheLastSightsOne)
{
    ecrit(P("A.Carnet"), "VERSION=100\r\nSEPARATOR=;\r\nTY=S;02=S1\r\nTY=V;05=A\r\nTY=V;05=B;06=1.60\r\n"
                         "TY=S;02=S2\r\nTY=V;05=C\r\nTY=V;05=D;06=2\r\nTY=V;05=E\r\n");
    CDialCarnet c;
    ASSERT_EQ(c.OpenCarnet(P("A.Carnet").c_str(), 0), 7);
    c.m_pLinesCarnet->At(5)->m_Flags |= 1;  // a devalidated sight is neither filled nor used
    EXPECT_EQ(c.OnMajHmires(), 2);
    // One entry per line of the file. A stays empty because no height precedes it. C takes 1.60
    // from B, across the change of station. D keeps its 2 but is devalidated, so E takes 1.60 as
    // well. That makes two lines filled, the count returned.
    const char* attendu[] = {"", "", "1.60", "", "1.60", "2", "1.60"};
    for (int i = 0; i < 7; ++i) {
        CString v;
        c.m_pLinesCarnet->At(static_cast<unsigned>(i))->GetValue(CODE("06"), v);
        EXPECT_EQ(v, attendu[i]) << i;
    }
}

TEST_F(Fenetre, EscapeIsIgnoredAndTheSystemMenuShowsTheAboutBox)
{
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    ASSERT_NE(w.systemMenuIfAny(), nullptr);
    EXPECT_NE(w.systemMenuIfAny()->dump().find("16 "), std::string::npos) << w.systemMenuIfAny()->dump();
    std::string version;
    ui::Driver d;
    // The version can be read just while the about box is open, so the call is queued between its
    // opening and its closing. It tests for a modal dialog first, so a box that never appeared
    // gives a failed comparison and not a crash.
    d.key(ui::VK_ESCAPE).systemCommand(IDM_ABOUTBOX).call([&] {
        version = ui::currentModalDialog() ? ui::currentModalDialog()->itemText(IDC_VERSION) : "";
    }).close(ui::IDOK);
    d.run(w.hwnd());
    // Escape was sent first; the window still existing here shows that it did not close it.
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(version, "Version 1.014");
}

TEST_F(Fenetre, ACancelledTextImportAnswersMinusOneAndAnImportAnswersItsCount)
{
    ecrit(P("A.Points"), kPoints);
    ecrit(P("I.TXT"), "P5;1.5;2.5;3\r\nP6;4;5;6\r\n");
    CDialPoints p;
    ASSERT_EQ(p.OpenPoints(P("A.Points").c_str(), 0), 3);
    ui::Driver d;
    d.close(ui::IDCANCEL);
    // -1 sets a cancelled import apart from a count, which may be 0, and the table keeps its three
    // points.
    EXPECT_EQ(p.OpenPoints(P("I.TXT").c_str(), 0), -1);
    EXPECT_EQ(p.m_pLinesPoints->GetSize(), 3);
    // With the column order given and m_Flags at 1, the second import goes through with no dialog
    // answer queued. Mode 1 merges the two lines into the table, in name order.
    g_DialExportTopo.m_ImportPoint = "No,_X,_Y,_Z";
    g_DialExportTopo.m_Flags = 1;
    EXPECT_EQ(p.OpenPoints(P("I.TXT").c_str(), 1), 2);
    EXPECT_EQ(noms(p.m_pLinesPoints), "P1 P2 P5 P6 S1 ");
}

TEST_F(Fenetre, TheShownTableSavedWithoutExtensionIsATablePAndTheFileStays)
{
    ecrit(P("A.Points"), kPoints);
    // The page is a child dialog, so it needs a parent window; a bare host stands in for the main
    // window. It is declared before the page and therefore destroyed after it.
    ui::Dialog hote(ui::dialogTemplate(1, "Hôte", 420, 240, ui::kModalDialogStyle, {}));
    ASSERT_TRUE(hote.createModeless());
    CDialPoints p;
    ASSERT_TRUE(p.createModeless(hote.hwnd()));
    ASSERT_EQ(p.OpenPoints(P("A.Points").c_str(), 0), 3);
    ui::Driver d;
    d.type(IDC_NOM_FICHIER, P("VUE")).key(ui::VK_RETURN);
    p.OnSaveTableAs();
    // "(absent)" is what lit() gives for a file that does not exist, so this checks that the
    // extension was added to the typed name. The page goes on with A.Points: saving the view does
    // not change its file.
    EXPECT_NE(lit(P("VUE.TableP")), "(absent)");
    EXPECT_EQ(p.m_FilePath, P("A.Points"));
}

}  // namespace

namespace {

TEST_F(Fenetre, ImportExportButtonsWorkOnTheOwnersPages)
{
    const std::string path = sys::getEnv("PATH").value_or("");
    // PATH is shared by the whole process, so it is saved above and restored once the script has
    // run. When it was not set, it comes back as an empty value.
    sys::setEnv("PATH", "/nonexistent");  // no editor: the opening is only asked for
    ecrit(P("A.Points"), kPoints);
    ecrit(P("I.TXT"), "Q1;1;2;3\r\n");
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    ui::Driver d;
    // Each button opens a file dialog on top of the import/export dialog, and the two actions
    // after the click are meant for that one. The title is changed while the dialog is still open,
    // so finding it in the chantier file proves that the keys are written at OK.
    d.command(ID_IMPORT_EXPORT)
        .type(IDC_EXPORT_POINT, "%No(6)%_X(-10.2)")
        .type(IDC_IMPORT_POINT, "No,_X,_Y,_Z")
        .click(IDC_BEXPORT_POINTS)
        .type(IDC_NOM_FICHIER, P("E.TXT"))
        .key(ui::VK_RETURN)
        .click(IDC_BIMPORT_POINTS)
        .type(IDC_NOM_FICHIER, P("I.TXT"))
        .key(ui::VK_RETURN)
        .call([] { g_VAdudParams.m_Titre = "Titre X"; })
        .close(ui::IDOK);
    d.run(w.hwnd());
    sys::setEnv("PATH", path.c_str());
    EXPECT_EQ(g_DialExportTopo.m_pOwner, &w);
    const std::string e = lit(P("E.TXT"));
    // The name is padded on the right to 6 characters and X is aligned to the right in 10 with two
    // decimals. "P1" gets 4 spaces, "100.00" is preceded by 4 more, hence the 8 spaces between
    // them.
    EXPECT_NE(e.find("P1        100.00"), std::string::npos) << e;
    EXPECT_NE(w.m_DialPoints.m_pLinesPoints->Find("Q1"), nullptr);
    EXPECT_EQ(cle("TITLE"), "Titre X");  // OK wrote the chantier keys
}

// The file dialogs of the buttons propose the page's file without its
// extension, or, for a page without a file, the chantier's VADUD folder
// and name; nothing is added to it.
TEST_F(Fenetre, TheButtonsProposeThePagesFileOrTheChantiersVadudName)
{
    ecrit(P("A.Points"), kPoints);
    ASSERT_TRUE(sys::createDirectories(P("AFF\\VADUD")));  // as the chantier's files are opened
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0);
    ASSERT_NE(w.m_DialCarnet.m_pLinesCarnet, nullptr);
    ASSERT_TRUE(w.m_DialCarnet.m_FilePath.empty());
    std::vector<std::string> proposes;
    // The dialog shows the folder above the name.
    auto lit = [&] {
        // The innermost modal dialog is the file dialog, not the import/export one beneath it. Its
        // boxes must be read before the cancel that follows in the script.
        const ui::Dialog* f = ui::currentModalDialog();
        proposes.push_back(f->itemText(IDC_DOSSIER_FICHIER) + "\\" + f->itemText(IDC_NOM_FICHIER));
    };
    ui::Driver d;
    d.command(ID_IMPORT_EXPORT)
        .click(IDC_BEXPORT_POINTS).call(lit).close(ui::IDCANCEL)
        .click(IDC_BIMPORT_POINTS).call(lit).close(ui::IDCANCEL)
        .click(IDC_BEXPORT_CARNET).call(lit).close(ui::IDCANCEL)
        .close(ui::IDCANCEL);
    d.run(w.hwnd());
    ASSERT_EQ(proposes.size(), 3u);
    // A.Points is proposed as plain A, for export and import alike. The field book page has a
    // table but no file, so its button falls back on the chantier's folder and name.
    EXPECT_EQ(proposes[0], P("A"));
    EXPECT_EQ(proposes[1], P("A"));
    EXPECT_EQ(proposes[2], P("AFF\\VADUD\\AFF"));
}

}  // namespace

#include "geomesure/tests/ReseauDeTest.h"

namespace {

// A number written with a dot, whatever the locale.
double nombre(const CString& t)
{
    double v = 0;
    // from_chars ignores the locale and leaves v untouched when the text does not begin with a
    // number, so an empty cell reads as 0. A check against 0 therefore needs a separate look at
    // the text if emptiness matters.
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

TEST_F(Fenetre, ResidualColumnsOfABookFromKnownCoordinates)
{
    ReseauDeTest r;
    r.point("S", 1000, 2000, 100, "FF");
    r.point("P1", 1100, 2050, 102, "FF");
    r.point("P2", 950, 2150, 98, "FF");
    r.station("S", 1.55, 37.5, ";13=37.5");
    r.visee("P1", 1.3);
    r.visee("P2", 1.3, 7, false, "", 0, 0, 0.5);  // half a metre too long
    CLinesCarnet& c = r.carnet;
    CString v;
    EXPECT_EQ(c.At(1)->GetValue(CODE("eD"), v), 1);  // no chain to a points table: empty
    EXPECT_EQ(v, "");
    c.m_fnLinesPoints = [&] { return &r.pts; };
    // Six decimals, so that the rounding of the displayed text stays within the 1e-6 allowed
    // below.
    g_VAdudParams.m_NbDecAngle = 6;
    g_VAdudParams.m_NbDecDist = 6;
    for (int code : {CODE("eH"), CODE("eD"), CODE("eV")}) {
        ASSERT_EQ(c.At(1)->GetValue(code, v), 1) << __CodeStr(code);
        EXPECT_NEAR(nombre(v), 0, 1e-6) << __CodeStr(code) << " " << v;
    }
    c.At(1)->GetValue(CODE("_D"), v);
    EXPECT_NEAR(nombre(v), std::hypot(100, 50), 1e-6);
    c.At(1)->GetValue(CODE("_X"), v);
    EXPECT_EQ(v, "1100.0000");
    // The perturbed distance shows its residual, beyond tolerance.
    EXPECT_EQ(c.At(2)->GetValue(CODE("eD"), v), 5);
    EXPECT_NEAR(std::fabs(nombre(v)), 0.5, 0.01) << v;
    c.At(2)->GetValue(CODE("ob"), v);
    EXPECT_FALSE(v.empty());
    // The station line has no residual columns.
    EXPECT_EQ(c.At(0)->GetValue(CODE("eD"), v), 1);
    EXPECT_EQ(v, "");
}


// Editing the points list's cells: renames keep the name order and refuse
// a namesake, type letters set or free the RMS, a fixed point's
// coordinate fills its reference value.
TEST_F(Fenetre, CellEditRenamesInOrderRefusesNamesakesAndAppliesTheTypeRules)
{
    codesDesColonnes();
    ecrit(P("A.Points"), kPoints);
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    CDialPoints& page = w.m_DialPoints;
    ASSERT_EQ(page.OpenPoints(P("A.Points").c_str(), 0), 3);
    CLinesPoints* t = page.m_pLinesPoints;
    VAdudListCtrl& l = page.m_ListPoints;
    // Finds a column by its first field code, since the positions depend on the code table. A
    // column may have no codes, hence the test of the pointer, and -1 says that the column is not
    // there.
    const auto colonne = [&](const char* code) {
        for (int c = 0; c < l.columnCount(); ++c)
            if (const int* k = l.ColumnCodes(c); k && *k == __Code(code)) return c;
        return -1;
    };
    // A row holds the address of its point as item data. The row is looked up again before each
    // edit, because a rename can move the point to another place in the list.
    const auto rang = [&](const CLinePoint* p) {
        for (int i = 0; i < l.m_nItems; ++i)
            if (reinterpret_cast<const CLinePoint*>(l.GetItemData(i)) == p) return i;
        return -1;
    };
    const int no = colonne("No"), ty = colonne("TY"), x = colonne("_X");
    ASSERT_GE(no, 0);
    ASSERT_GE(ty, 0);
    ASSERT_GE(x, 0);
    CLinePoint* p2 = t->Find("P2");

    // Out of cell-edit mode no rule applies.
    l.SetValue(rang(p2), ty, "FI");
    EXPECT_EQ(p2->m_Emq.x, _RVIDE);
    l.SetValue(rang(p2), ty, "II");

    ui::Driver marche;
    marche.check(IDC_CHECK_MODIF, true);
    marche.run(page.hwnd());
    ASSERT_TRUE(page.EditionCellules());

    struct Cas {
        const char* nom;
        bool refuse;
        const char* ordre;
    };
    // The cases follow one another on the same point. The two refusals leave P2 as it was; then it
    // becomes A2 and finally Z9. P001 is refused because the natural order compares 001 and 1 as
    // numbers, which makes it the same name as P1.
    const Cas cas[] = {
        {"S1", true, "P1 P2 S1 "},   // another point's name
        {"P001", true, "P1 P2 S1 "}, // the same name by the natural order
        {"A2", false, "A2 P1 S1 "},  // moves to its place
        {"Z9", false, "P1 S1 Z9 "},
    };
    for (const Cas& k : cas) {
        ui::Driver d;
        d.answer(ui::IDOK);
        l.SetValue(rang(p2), no, k.nom);
        EXPECT_EQ(noms(t), k.ordre) << k.nom;
        ASSERT_EQ(d.boxes().size(), k.refuse ? 1u : 0u) << k.nom;
        if (k.refuse) {
            EXPECT_EQ(d.boxes()[0].text, "Ce point Existe déja ; choisir un Autre NOM");
        }
        // The list keeps its rows: the change is its own.
        EXPECT_EQ(l.m_Compteur, t->m_Compteur);
        EXPECT_EQ(l.m_nItems, 3);
        EXPECT_GE(rang(p2), 0);
    }

    // A devalidated namesake is replaced, and leaves the list with it.
    t->Find("S1")->m_Flags |= 1;
    // p2 is called Z9 at this stage. Taking the name of a devalidated point asks nothing: the old
    // S1 is removed and p2 itself remains, so the pointer stays valid and the table goes from
    // three points to two.
    l.SetValue(rang(p2), no, "S1");
    EXPECT_EQ(noms(t), "P1 S1 ");
    EXPECT_EQ(t->Find("S1"), p2);
    EXPECT_EQ(l.m_nItems, 2);
    for (int i = 0; i < l.m_nItems; ++i) EXPECT_NE(l.GetItemData(i), 0u);

    // Type letters: 'F' holds exactly, 'f' gives an RMS of 0 its weight back.
    CLinePoint* p1 = t->Find("P1");
    l.SetValue(rang(p1), ty, "CC");
    // The RMS is emptied first, so that the zeros checked next can come from the type rule alone.
    p1->m_Emq.setVide();
    l.SetValue(rang(p1), ty, "FF");
    EXPECT_EQ(p1->m_Emq.x, 0);
    EXPECT_EQ(p1->m_Emq.y, 0);
    EXPECT_EQ(p1->m_Emq.z, 0);
    // The first letter governs x and y, the second z: "fF" frees the plane and keeps the height
    // fixed. The lower case is an instruction, not a value, and the stored type ends up as FF.
    l.SetValue(rang(p1), ty, "fF");
    EXPECT_EQ(p1->m_Emq.x, _RVIDE);
    EXPECT_EQ(p1->m_Emq.y, _RVIDE);
    EXPECT_EQ(p1->m_Emq.z, 0);
    // A weighted RMS is not touched by 'f'.
    l.SetValue(rang(p1), ty, "CC");
    p1->m_Emq.x = 0.01;
    // Here x holds 0.01, a real weight and not the 0 that F sets, so 'f' leaves it alone.
    l.SetValue(rang(p1), ty, "fF");
    EXPECT_EQ(p1->m_Emq.x, 0.01);
    EXPECT_STREQ(p1->m_Type, "FF");

    // A fixed point's coordinate fills its absent reference, not a set one.
    CString v;
    // P1 was loaded without field 10, so the first entry fills it with 123.45. The second entry
    // finds it set: the coordinate moves to 130 and the reference stays, which is how a shift of
    // the point remains measurable.
    l.SetValue(rang(p1), x, "123.45");
    p1->GetValue(CODE("10"), v);
    EXPECT_EQ(v, "123.4500");
    l.SetValue(rang(p1), x, "130");
    p1->GetValue(CODE("10"), v);
    EXPECT_EQ(v, "123.4500");
    EXPECT_EQ(p1->m_Pt.x, 130);
}


// The points list as painted: every row in the fixed-pitch font, the cells
// of a fixed point that moved beyond tolerance in rose, the others white.
TEST_F(Fenetre, PointsListPictureUsesTheFixedFontAndShowsMovedPointsInRose)
{
    codesDesColonnes();
    // P1 stands at X = 100 against a reference of 105, a gap of 5, while S1 matches its own
    // reference exactly. One picture thus contains a moved row and an unmoved one.
    ecrit(P("A.Points"), "VERSION=100\r\nSEPARATOR=;\r\nTY=FF;No=P1;_X=100;_Y=200;_Z=10;10=105;11=200\r\n"
                         "TY=FF;No=S1;_X=150;_Y=250;_Z=12;10=150;11=250\r\n");
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    ASSERT_EQ(w.m_DialPoints.OpenPoints(P("A.Points").c_str(), 0), 2);
    const ui::Canvas image = ui::snapshot(w.m_DialPoints.m_ListPoints.hwnd());
    const auto rangee = [&](const char* nom) {
        for (const ui::Canvas::Op& o : image.ops())
            if (o.kind == ui::Canvas::Kind::Text && o.text == nom) return o.rect.top;
        return -1000;
    };
    const int p1 = rangee("P1"), s1 = rangee("S1");
    ASSERT_NE(p1, -1000) << image.text();
    ASSERT_NE(s1, -1000);
    int textes = 0;
    std::vector<ui::Color> couleursP1, couleursS1;
    // The higher of the two names marks where the rows begin, so header texts above it are not
    // held to the font rule.
    const int lignes = std::min(p1, s1);  // the rows, below the header
    for (const ui::Canvas::Op& o : image.ops()) {
        if (o.kind == ui::Canvas::Kind::Text && o.rect.top >= lignes) {
            ++textes;
            EXPECT_EQ(o.font, "Courier") << o.text;
        }
        if (o.kind != ui::Canvas::Kind::Rectangle || !o.filled) continue;
        // A filled rectangle counts for a row when its height spans the top of that row's name.
        // This ties the cell backgrounds to a point without knowing row heights or column widths.
        if (o.rect.top <= p1 && p1 < o.rect.bottom) couleursP1.push_back(o.fill);
        if (o.rect.top <= s1 && s1 < o.rect.bottom) couleursS1.push_back(o.fill);
    }
    // Makes sure that the font check in the loop really met cells beyond the two names.
    EXPECT_GT(textes, 4);
    const ui::Color rose = ui::rgb(250, 180, 180), blanc = ui::rgb(255, 255, 255);
    EXPECT_NE(std::find(couleursP1.begin(), couleursP1.end(), rose), couleursP1.end()) << image.text();
    EXPECT_EQ(std::find(couleursS1.begin(), couleursS1.end(), rose), couleursS1.end());
    EXPECT_NE(std::find(couleursS1.begin(), couleursS1.end(), blanc), couleursS1.end());
    // The window's text picture names the page's list and its rows.
    const std::string arbre = ui::dump(w.hwnd());
    EXPECT_NE(arbre.find("CPointsListCtrl"), std::string::npos);
    EXPECT_NE(arbre.find(" 2 Points dont 2 Affichés"), std::string::npos) << arbre;
}


// One GSI-8 word: index, information, unit, sign, data padded with zeros.
std::string motGsi(const char* index, char unite, char signe, const std::string& data)
{
    // For index 11, unit 0, sign + and data "S1" the word is "11...0+000000S1 ". The data must not
    // exceed 8 characters: the subtraction is unsigned and would wrap round to a huge padding
    // length.
    return std::string(index) + "..." + unite + signe + std::string(8 - data.size(), '0') + data + " ";
}

// Leica GSI and Psion ".L" files opened by the pages: converted under
// "VAdud\" of the chantier's folder or beside the file, units converted;
// a file the reader refuses changes nothing and writes nothing.
TEST_F(Fenetre, GsiAndOplFilesConvertThroughThePagesAndARefusedOneWritesNothing)
{
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());

    // A field book from GSI beside its file, angles in degrees to grads
    // (first: the points page has no file yet, so no name question).
    ecrit(P("AILLEURS\\T.GSI"), motGsi("11", '0', '+', "S1") + motGsi("21", '3', '+', "9000000") + "\r" +
                                    motGsi("11", '0', '+', "P1") + motGsi("21", '3', '+', "18000000") + "\r");
    CDialCarnet& c = w.m_DialCarnet;
    EXPECT_EQ(c.OpenCarnet(P("AILLEURS\\T.GSI").c_str(), 0), 2);
    EXPECT_EQ(c.m_FilePath, P("AILLEURS\\T.Carnet"));
    ASSERT_EQ(c.m_pLinesCarnet->GetSize(), 2);
    CString v;
    c.m_pLinesCarnet->At(1)->GetValue(CODE("07"), v);
    EXPECT_EQ(v, "200.00000");

    // Points from GSI of the chantier's folder, under "VAdud\".
    ecrit(P("AFF\\LEVE.GSI"), motGsi("11", '0', '+', "P1") + motGsi("81", '0', '+', "1000") +
                                  motGsi("82", '1', '+', "10000") + "\r\n" + motGsi("11", '0', '+', "P2") +
                                  motGsi("81", '0', '+', "2000") + "\n");
    CDialPoints& p = w.m_DialPoints;
    EXPECT_EQ(p.OpenPoints(P("AFF\\LEVE.GSI").c_str(), 0), 2);
    EXPECT_TRUE(CDialTable::MemeTexte(p.m_FilePath, P("AFF\\VAdud\\LEVE.Points"))) << p.m_FilePath;
    EXPECT_DOUBLE_EQ(p.m_pLinesPoints->Find("P1")->m_Pt.x, 1.0);
    EXPECT_NEAR(p.m_pLinesPoints->Find("P1")->m_Pt.y, 3.048, 1e-9);  // feet
    CLinesPoints relu;
    // Reading the written file again shows that it holds converted metres, not just the table in
    // memory.
    ASSERT_EQ(relu.LoadFromFile(P("AFF\\VAdud\\LEVE.Points").c_str(), 3), 2);
    EXPECT_DOUBLE_EQ(relu.Find("P2")->m_Pt.x, 2.0);

    // A Psion database (".L") of the chantier's folder.
    {
        CLinesPoints t;
        t.Add("TY=FF;No=B1;_X=10;_Y=20;_Z=3", 1);
        t.Add("TY=FF;No=B2;_X=11;_Y=21;_Z=4", 1);
        // The program's own writer produces the database under the extension .T; its bytes are
        // then copied to a .L file, and the check on the leading text confirms the format before
        // the page opens it.
        ASSERT_EQ(t.SaveToFile(P("PDA.T").c_str(), 0), 2);
    }
    ecrit(P("AFF\\PDA.L"), lit(P("PDA.T")));
    ASSERT_EQ(lit(P("AFF\\PDA.L")).rfind("OPLDatabaseFile", 0), 0u);
    EXPECT_EQ(p.OpenPoints(P("AFF\\PDA.L").c_str(), 0), 2);
    EXPECT_TRUE(CDialTable::MemeTexte(p.m_FilePath, P("AFF\\VAdud\\PDA.Points"))) << p.m_FilePath;
    EXPECT_EQ(noms(p.m_pLinesPoints), "B1 B2 ");
    EXPECT_DOUBLE_EQ(p.m_pLinesPoints->Find("B2")->m_Pt.z, 4.0);

    // Minutes of 61: refused with a message; the page keeps its table and
    // file, and no ".Points" appears for the refused file.
    ecrit(P("AFF\\FAUX.GSI"), motGsi("11", '0', '+', "X1") + motGsi("21", '4', '+', "10061000") + "\r\n");
    ui::Driver d;
    d.answer(ui::IDOK);
    EXPECT_EQ(p.OpenPoints(P("AFF\\FAUX.GSI").c_str(), 0), 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(d.boxes()[0].text.find("minutes de 60 ou plus"), std::string::npos) << d.boxes()[0].text;
    EXPECT_EQ(noms(p.m_pLinesPoints), "B1 B2 ");
    EXPECT_TRUE(CDialTable::MemeTexte(p.m_FilePath, P("AFF\\VAdud\\PDA.Points")));
    EXPECT_FALSE(sys::fileExists(P("AFF\\VAdud\\FAUX.Points")));
}

// Icon 159 is the window's big and small icon; minimised, the window shows
// it centred in its client area.
TEST_F(Fenetre, TheWindowCarriesIcon159AndShowsItCentredWhenMinimised)
{
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    const ui::Icon icone = w.m_hIcon;
    ASSERT_NE(icone, 0u);
    EXPECT_EQ(w.icon(true), icone);
    EXPECT_EQ(w.icon(false), icone);
    EXPECT_EQ(static_cast<ui::Icon>(w.send(ui::WM_QUERYDRAGICON)), icone);
    const std::string png = ui::iconImage(icone);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A PNG has an 8-byte signature, then 4 bytes of length and 4 of chunk type, so the width
    // starts at byte 16 and the height follows, both with the high byte first: hexadecimal 20 is
    // 32. The explicit length 8 is needed because the text contains zero bytes.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x20\0\0\0\x20", 8));  // 32 x 32

    // Redraws before collecting, so the result reflects the present state of the window and not
    // the picture of the previous one.
    const auto images = [&] {
        w.redraw();
        std::vector<ui::Canvas::Op> r;
        for (const ui::Canvas::Op& o : w.canvas().ops())
            if (o.kind == ui::Canvas::Kind::Image) r.push_back(o);
        return r;
    };
    EXPECT_TRUE(images().empty());
    sys::showWindow(w.hwnd(), sys::SW_MINIMIZE);
    const std::vector<ui::Canvas::Op> vues = images();
    ASSERT_EQ(vues.size(), 1u);
    const ui::Rect rc = w.clientRect();
    // Subtracting 31 and not 32 rounds an odd margin up: a client width of 100 gives 34, a width
    // of 101 gives 35.
    EXPECT_EQ(vues[0].rect.left, (rc.right - rc.left - 31) / 2);
    EXPECT_EQ(vues[0].rect.top, (rc.bottom - rc.top - 31) / 2);
    EXPECT_EQ(vues[0].rect.right - vues[0].rect.left, 32);
    EXPECT_EQ(vues[0].text, png);
    sys::showWindow(w.hwnd(), sys::SW_RESTORE);
    EXPECT_TRUE(images().empty());
}

}  // namespace
