// The file-list dialog driven by ui::Driver: files added from the name
// box and by drops, marks, folders renamed and removed, cancel, the
// keyboard hook's expansion and its 90 ms rule, the folder box, the
// extension change over a selection, and the entries rebuilt from the
// two lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "platform/ui/messages.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/zones/DListFich.h"

namespace {

constexpr int kNom = DListFich::IDC_NOM;

// Makes a file that holds just the DXF end marker, along with its folder. The .DWG and .CHT names
// of the tests get the same text, since there the name and the presence of the file are what
// counts. A failed ASSERT here returns from this helper, not from the calling test.
void fichier(const std::string& chemin)
{
    // The path needs a backslash: what stands before the last one is the folder to create.
    const size_t p = chemin.find_last_of('\\');
    ASSERT_TRUE(sys::createDirectories(chemin.substr(0, p)));
    ASSERT_TRUE(sys::replaceFile(chemin, "0\r\nEOF\r\n"));
}

// Empties the global project name for the length of a test, so that names typed in the dialog are
// not completed from a project set earlier. It clears at both ends and does not put a former name
// back.
struct SansChantier {
    SansChantier() { chtdef.m_NomCht.clear(); }
    ~SansChantier() { chtdef.m_NomCht.clear(); }
};

// The open list's file items: "image name".
std::vector<std::string> fichiers(DListFich& d)
{
    // The image number tells the state of the row, as the tests below show: 0 is marked (saved as
    // F=), 1 unmarked (saved as f=), 2 missing from the disk.
    std::vector<std::string> r;
    for (int i = 0; i < d.m_ListeFich.itemCount(); ++i)
        r.push_back(std::to_string(d.m_ListeFich.itemImage(i)) + " " + d.m_ListeFich.itemText(i, 0));
    return r;
}

// Skips the three leading strings of m_Liste, so the list must hold at least three. What follows
// is a D= line for each folder, then its files as F= when marked or f= when not.
CStringArray entrees(const DListFich& d) { return CStringArray(d.m_Liste.begin() + 3, d.m_Liste.end()); }

}  // namespace

// The file is added once by its full path and once as a.dxf, which is completed from the folder
// given to the constructor. The comparison has to ignore case and work on the full path to find
// the same file twice.
TEST(ListeFichiersDialogue, SameFileAddedTwiceLeavesOneEntry)
{
    SansChantier c;
    fichier("C:\\L\\A.DXF");
    DListFich d(nullptr, nullptr, "C:\\L", nullptr);
    std::string bouton, etiquette;
    bool annuleCache = false;
    // The steps are queued here and run while DoModal has the dialog open. They capture locals by
    // reference, so those must live until DoModal returns.
    ui::Driver pilote;
    pilote
        .call([&] {
            bouton = d.itemText(ui::IDOK);
            etiquette = d.itemText(1090);
            annuleCache = !ui::Window(d.item(ui::IDCANCEL)).isVisible();
        })
        .type(kNom, "C:\\L\\A.DXF")
        .click(ui::IDOK)
        .type(kNom, "a.dxf")
        .click(ui::IDOK)
        .click(DListFich::IDC_OK);
    // IDC_OK ends the dialog with 1. ui::IDOK is the add button, which leaves it open.
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(bouton, "Ajouter");
    EXPECT_TRUE(annuleCache);
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\L\\", "F=A.DXF"}));
}

// The typed words are endings of the project's file names: with 1234.CHT open, DES finds
// 1234DES.DWG and PR1 finds 1234PR1.DXF. ABSENT matches no file and adds nothing, without holding
// back the other two.
TEST(ListeFichiersDialogue, ProjectSuffixesTypedWithACommaAddTheProjectFiles)
{
    fichier("C:\\P\\1234DES.DWG");
    fichier("C:\\P\\1234PR1.DXF");
    fichier("C:\\P\\1234.CHT");
    chtdef.m_NomCht = "C:\\P\\1234.CHT";
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    // Set before DoModal, so that a changed value afterwards comes from the button clicked.
    d.m_TypeCharge = 2;
    std::string boite;
    int focus = 0;
    ui::Driver pilote;
    pilote.type(kNom, "DES,PR1,ABSENT")
        .click(ui::IDOK)
        .call([&] {
            boite = d.itemText(kNom);
            focus = sys::getDlgCtrlID(sys::getFocus());
        })
        .click(DListFich::IDC_INTERACTIF);
    EXPECT_EQ(d.DoModal(), 1);
    // Cleared by hand, as no SansChantier guards this test; it has to wait until the dialog is
    // done with the project name.
    chtdef.m_NomCht.clear();
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\P\\", "F=1234DES.DWG", "F=1234PR1.DXF"}));
    EXPECT_EQ(boite, "");
    // A load kind: the focus on "Charger Interactif", which set kind 1.
    EXPECT_EQ(focus, DListFich::IDC_INTERACTIF);
    EXPECT_EQ(d.m_TypeCharge, 1);
}

TEST(ListeFichiersDialogue, MissingFileDoesNotToggleAndIsSavedUnmarked)
{
    SansChantier c;
    fichier("C:\\M\\A.DXF");
    // A file left on the disk under this name would make the row an ordinary one.
    sys::deleteFile("C:\\M\\ABSENT.DXF");
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    d.AjouteFichier("C:\\M\\A.DXF");
    d.AjouteFichier("C:\\M\\ABSENT.DXF");
    std::vector<std::string> avant, apres;
    // The clicks at x=3 land on the image and toggle the mark, while other tests click at x=40, on
    // the name, to select the row. The missing file is clicked first and must keep image 2; the
    // other goes from 0 to 1.
    ui::Driver pilote;
    pilote.call([&] { avant = fichiers(d); })
        .clickCell(DListFich::IDC_LISTE_FICH, 1, 0, 0, {3, 5})
        .clickCell(DListFich::IDC_LISTE_FICH, 0, 0, 0, {3, 5})
        .call([&] { apres = fichiers(d); })
        .click(DListFich::IDC_OK);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(avant, (std::vector<std::string>{"0 A.DXF", "2 ABSENT.DXF"}));
    EXPECT_EQ(apres, (std::vector<std::string>{"1 A.DXF", "2 ABSENT.DXF"}));
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\M\\", "f=A.DXF", "f=ABSENT.DXF"}));
}

TEST(ListeFichiersDialogue, FolderRenamedIntoAnotherMergesTheirFiles)
{
    SansChantier c;
    fichier("C:\\RA\\X.DXF");
    fichier("C:\\RB\\Y.DXF");
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    d.AjouteFichier("C:\\RA\\X.DXF");
    d.AjouteFichier("C:\\RB\\Y.DXF");
    // Sorting fixes the rows the script clicks: C:\RA is row 0 and C:\RB is row 1.
    d.TrieListe();
    CStringArray fusion;
    std::vector<std::string> vus;
    // fusion and vus are taken while the dialog is still open, before closing turns F=Y.DXF into
    // f=Y.DXF. The mark of a missing file is thus dropped at the save, not at the merge.
    ui::Driver pilote;
    pilote.clickCell(DListFich::IDC_LISTE_REP, 1, 0)
        .rightClickCell(DListFich::IDC_LISTE_REP, 1, 0)
        .menu(32795)
        .type(0, "c:\\ra")
        .key(ui::VK_RETURN)
        .call([&] {
            fusion = entrees(d);
            vus = fichiers(d);
        })
        .click(DListFich::IDC_OK);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(fusion, (CStringArray{"D=C:\\RA\\", "F=X.DXF", "F=Y.DXF"}));
    // Y.DXF is not in that folder: shown missing, saved unmarked.
    EXPECT_EQ(vus, (std::vector<std::string>{"0 X.DXF", "2 Y.DXF"}));
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\RA\\", "F=X.DXF", "f=Y.DXF"}));
}

TEST(ListeFichiersDialogue, LastFileOfAFolderRemovedTakesTheFolder)
{
    SansChantier c;
    fichier("C:\\SA\\X.DXF");
    fichier("C:\\SB\\Y.DXF");
    // Each row gives the folder whose single file is deleted and the entries expected after
    // closing. Emptying folder 0 removes its D= line, while an emptied folder at the end of the
    // list keeps it.
    const struct {
        int dossier;
        CStringArray attendu;
    } cas[] = {
        {0, {"D=C:\\SB\\", "F=Y.DXF"}},
        // The last entry of the list stays.
        {1, {"D=C:\\SA\\", "F=X.DXF", "D=C:\\SB\\"}},
    };
    // A new dialog for each case, so that the deletion of one does not carry over to the next.
    for (const auto& k : cas) {
        DListFich d(nullptr, nullptr, nullptr, nullptr);
        d.AjouteFichier("C:\\SA\\X.DXF");
        d.AjouteFichier("C:\\SB\\Y.DXF");
        d.TrieListe();
        ui::Driver pilote;
        pilote.clickCell(DListFich::IDC_LISTE_REP, k.dossier, 0)
            .clickCell(DListFich::IDC_LISTE_FICH, 0, 1 - 1, 0, {40, 5})
            .key(ui::VK_DELETE)
            .click(DListFich::IDC_OK);
        EXPECT_EQ(d.DoModal(), 1);
        EXPECT_EQ(entrees(d), k.attendu) << k.dossier;
    }
}

TEST(ListeFichiersDialogue, CancelAnswersTwoWithTheListAsLastSaved)
{
    SansChantier c;
    fichier("C:\\K\\A.DXF");
    fichier("C:\\K\\B.DXF");
    DListFich d(nullptr, nullptr, "C:\\K", nullptr);
    d.AjouteFichier("C:\\K\\A.DXF");
    ui::Driver pilote;
    // B added (the lists saved), then A removed from the view only.
    pilote.type(kNom, "B.DXF")
        .click(ui::IDOK)
        .clickCell(DListFich::IDC_LISTE_FICH, 0, 0, 0, {40, 5})
        .key(ui::VK_DELETE)
        .close(ui::IDCANCEL);
    // Cancel gives 2, but does not take back the addition of B, which had already saved the lists.
    // A is still there because its removal had not been saved.
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\K\\", "F=A.DXF", "F=B.DXF"}));
}

// Names that match no file are replaced in the box by their candidates, each with .dxf and .dwg,
// separated by semicolons. PLAN has no extension either but finds PLAN.DXF, so it is added at
// once.
TEST(ListeFichiersDialogue, EnterInTheNameBoxExpandsAndWaitsNinetyMilliseconds)
{
    SansChantier c;
    fichier("C:\\E\\PLAN.DXF");
    DListFich d(nullptr, nullptr, "C:\\E", nullptr);
    std::string developpe;
    bool ouvertApresAjout = false;
    int focus = 0;
    ui::Driver pilote;
    pilote.type(kNom, "ABSENT,COUPE")
        .key(ui::VK_RETURN)
        .call([&] { developpe = d.itemText(kNom); })
        // An addition by Enter: the focus on "OK", whose release comes
        // within 90 ms and does nothing.
        .type(kNom, "PLAN")
        .key(ui::VK_RETURN)
        .call([&] {
            // Both tests are needed to show that the Enter which added the file did not also close
            // the dialog. The 100 ms wait that follows passes the 90 ms limit, so the next Enter
            // acts on the focused OK button and ends it.
            ouvertApresAjout = !d.ended() && ui::currentModalDialog() == &d;
            focus = sys::getDlgCtrlID(sys::getFocus());
        })
        .wait(100)
        .key(ui::VK_RETURN);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(developpe, "ABSENT.dxf;ABSENT.dwg;COUPE.dxf;COUPE.dwg");
    EXPECT_TRUE(ouvertApresAjout);
    EXPECT_EQ(focus, DListFich::IDC_OK);
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\E\\", "F=PLAN.DXF"}));
}

TEST(ListeFichiersDialogue, FolderBoxTakesAFolderAFileOrAServiceName)
{
    SansChantier c;
    fichier("C:\\F1\\A.DXF");
    fichier("C:\\F2\\SOUS\\B.DWG");
    fichier("C:\\AFF\\1234\\C.DXF");
    // Creates the INI folder with a placeholder, which the next line overwrites with the service
    // table.
    fichier("C:\\TAVIK_32\\INI\\services.ini");
    // One service line: first number, last number, root folder. 1234 lies between 1000 and 1999
    // and leads to C:\AFF\1234; 9999 lies outside and leaves the current folder alone.
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\services.ini", "1000;1999;C:\\AFF\\;x\r\n"));
    DListFich d(nullptr, nullptr, "C:\\F1", nullptr);
    std::vector<std::string> dossiers;
    std::string nom;
    ui::Driver pilote;
    // Reads the current folder after each entry. The empty text typed in the name box comes in
    // between, so that the folder box has been left by then.
    auto lu = [&] { dossiers.push_back(d.GetFolderPath()); };
    pilote.type(DListFich::IDC_DOSSIER, "C:\\F2\\SOUS")
        .type(kNom, "")
        .call(lu)
        .type(DListFich::IDC_DOSSIER, "1234")
        .type(kNom, "")
        .call(lu)
        // An unknown service: the dialog stays where it was.
        .type(DListFich::IDC_DOSSIER, "9999")
        .type(kNom, "")
        .call(lu)
        .type(DListFich::IDC_DOSSIER, "C:\\F1\\A.DXF")
        .type(kNom, "")
        .call(lu)
        .close(ui::IDCANCEL);
    EXPECT_EQ(d.DoModal(), 2);
    // C:\AFF\1234 appears twice because the refused 9999 leaves the previous folder in place. The
    // last entry names a file and gives the folder that holds it.
    EXPECT_EQ(dossiers, (std::vector<std::string>{"C:\\F2\\SOUS", "C:\\AFF\\1234", "C:\\AFF\\1234", "C:\\F1"}));
    // Removed so that a later dialog does not find this service range.
    sys::deleteFile("C:\\TAVIK_32\\INI\\services.ini");
}

TEST(ListeFichiersDialogue, ChangeTypeOverTwoSelectedFiles)
{
    SansChantier c;
    fichier("C:\\T\\A.DXF");
    fichier("C:\\T\\B.DXF");
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    d.AjouteFichier("C:\\T\\A.DXF");
    // What follows the bar is a text kept with the file name. AjouteFichier brings it to upper
    // case, hence TEXTE in the expected entry.
    d.AjouteFichier("C:\\T\\B.DXF|texte");
    std::string titre;
    ui::Driver pilote;
    // Ctrl on the second click adds to the selection, and the right click on a selected row must
    // not reduce it to that row. The close step answers the extension box; the click after it ends
    // the list dialog.
    pilote.clickCell(DListFich::IDC_LISTE_FICH, 0, 0, 0, {40, 5})
        .clickCell(DListFich::IDC_LISTE_FICH, 1, 0, ui::kCtrl, {40, 5})
        .rightClickCell(DListFich::IDC_LISTE_FICH, 1, 0)
        .menu(32791)
        .call([&] { titre = ui::currentModalDialog()->text(); })
        .select(1018, ".dwg")
        .close(ui::IDOK)
        .click(DListFich::IDC_OK);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(titre, "Nouvelle Extention pour ce(s) Fichier(s)");
    // The names change in the list; the files on disk keep theirs.
    EXPECT_EQ(entrees(d), (CStringArray{"D=C:\\T\\", "F=A.dwg", "F=B.dwg|TEXTE"}));
    EXPECT_TRUE(sys::fileExists("C:\\T\\A.DXF"));
}

// The entries rebuilt from the lists: folders gone from the folder list
// leave with their files, other folders keep theirs, the current folder
// takes the file list's items, strings of no folder go, and an empty
// folder goes unless it ends the list.
TEST(ListeFichiersDialogue, EntriesRebuiltFromTheLists)
{
    SansChantier c;
    for (const char* f : {"C:\\GA\\A.DXF", "C:\\GB\\B.DXF", "C:\\GC\\C.DXF"}) fichier(f);
    const struct {
        CStringArray liste;
        std::string courant;
        int retire;  // the folder item removed (-1: none)
        int retireFichier;  // the file item removed (-1: none)
        CStringArray attendu;
    } cas[] = {
        {{"C:\\P\\"}, "", -1, -1, {}},
        {{"D=C:\\GA\\", "F=A.DXF", "D=C:\\GB\\", "F=B.DXF"}, "C:\\GA\\", 1, -1, {"D=C:\\GA\\", "F=A.DXF"}},
        {{"D=C:\\GA\\", "F=A.DXF", "D=C:\\GB\\", "f=B.DXF"}, "C:\\GA\\", -1, 0, {"D=C:\\GB\\", "f=B.DXF"}},
        {{"D=C:\\GA\\", "F=A.DXF", "D=C:\\GB\\", "F=B.DXF", "D=C:\\GC\\"}, "C:\\GB\\", -1, 0,
         {"D=C:\\GA\\", "F=A.DXF", "D=C:\\GC\\"}},
        {{"D=C:\\GA\\", "F=A.DXF", "Z=?", "D=C:\\GC\\", "F=C.DXF|t"}, "C:\\GC\\", -1, -1,
         {"D=C:\\GA\\", "F=A.DXF", "D=C:\\GC\\", "F=C.DXF|t"}},
    };
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    std::vector<CStringArray> faits;
    ui::Driver pilote;
    // One dialog serves the cases in turn. k refers to an element of cas, which outlives DoModal,
    // so the queued steps can still read it.
    for (const auto& k : cas)
        pilote.call([&] {
            // Drops the entries of the previous case but keeps the three leading strings, which
            // entrees skips.
            d.m_Liste.resize(3);
            d.m_Liste.insert(d.m_Liste.end(), k.liste.begin(), k.liste.end());
            d.m_RepCourant = k.courant;
            // false fills the two views from m_Liste, true rebuilds m_Liste from the views. The
            // current folder must be set before, since the file view shows that folder's files and
            // the rebuild takes them from there.
            d.EchangeListes(false);
            if (k.retire >= 0) d.m_ListeRep.deleteItem(k.retire);
            if (k.retireFichier >= 0) d.m_ListeFich.deleteItem(k.retireFichier);
            d.EchangeListes(true);
            faits.push_back(entrees(d));
        });
    pilote.close(ui::IDCANCEL);
    d.DoModal();
    // Must hold before the loop indexes cas with the positions of faits.
    ASSERT_EQ(faits.size(), std::size(cas));
    for (size_t i = 0; i < faits.size(); ++i) EXPECT_EQ(faits[i], cas[i].attendu) << i;
}

// --- Frames.

namespace {

// Drawings with unset extents and limits, with extents, and a DXF.
const char* const kCadres = R"(
import sys, os, ezdxf
d = sys.argv[1]
os.makedirs(d, exist_ok=True)
def dessin(nom, ligne, extents, bin=True):
    doc = ezdxf.new('R2000')
    m = doc.modelspace()
    m.reset_limits((10, 20), (110, 70))
    if ligne:
        m.add_line(*ligne)
    if extents:
        m.reset_extents(*extents)
    doc.saveas(os.path.join(d, nom), fmt='bin' if bin else 'asc')
dessin('LIM.DWG', ((1, 2, 3), (4, 5, 6)), None)
dessin('EXT.DWG', ((5, 5, 2), (45, 25, 2)), ((5, 5, 2), (45, 25, 2)))
dessin('HAUT.DXF', ((-3, 1, 0), (7, 301, 0)), ((-3, 1, 0), (7, 301, 0)), False)
dessin('ETROIT.DWG', ((0, 0, 0), (0.005, 9, 0)), ((0, 0, 0), (0.005, 9, 0)))
)";

// Each frame against the rules computed here from the source extents.
const char* const kVerifie = R"(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
etendues = {'C:\\FR\\LIM.DWG': ((10, 20, 0), (100, 50)), 'C:\\FR\\EXT.DWG': ((5, 5, 2), (40, 20)),
            'C:\\FR\\HAUT.DXF': ((-3, 1, 0), (10, 300))}
for ins in doc.modelspace().query('INSERT[layer=="$MEP_SELECT_ZONE"]'):
    a = list(ins.attribs)
    p = a[0].dxf.text
    (x, y, z), (l, h) = etendues[p]
    w = min(l, 2 * h)
    q = w / 10 / 4
    debut = (x + q * math.cos(math.pi / 4), y + q * math.sin(math.pi / 4))
    fin = (x + w + q * math.cos(3 * math.pi / 4), y + q * math.sin(3 * math.pi / 4))
    hauteur = math.dist(debut, fin) / len(p) * 1.618
    ok = (ins.dxf.name == 'CARRE' and len(a) == 1 and a[0].dxf.tag == 'NOM' and a[0].dxf.style.upper() == 'STANDARD'
          and math.isclose(ins.dxf.insert.x, x) and math.isclose(ins.dxf.insert.y, y)
          and math.isclose(ins.dxf.insert.z, z) and math.isclose(ins.dxf.xscale, l)
          and math.isclose(ins.dxf.yscale, h) and a[0].dxf.halign == 5 and a[0].dxf.valign == 0
          and math.isclose(a[0].dxf.insert.x, debut[0]) and math.isclose(a[0].dxf.insert.y, debut[1])
          and math.isclose(a[0].dxf.align_point.x, fin[0]) and math.isclose(a[0].dxf.align_point.y, fin[1])
          and math.isclose(a[0].dxf.height, hauteur) and a[0].dxf.color == ins.dxf.color)
    print(p, ins.dxf.color, ok)
    if not ok:
        print(ins.dxf.insert, ins.dxf.xscale, ins.dxf.yscale, a[0].dxf.insert, a[0].dxf.align_point, a[0].dxf.height,
              a[0].dxf.halign, a[0].dxf.valign, a[0].dxf.tag, a[0].dxf.style, debut, fin, hauteur, a[0].dxf.color)
b = doc.blocks.get('CARRE')
print('CARRE', [(round(v[0], 6), round(v[1], 6)) for v in b.query('LWPOLYLINE')[0].get_points('xy')],
      b.query('LWPOLYLINE')[0].closed)
)";

}  // namespace

TEST(ListeFichiersCadres, FramesFromExtentsOrLimitsWithTheirColoursAndLabels)
{
    python(kCadres, "C:\\FR");
    cad::newDocument();
    // A global mode, put back to 0 at the end so that the next test does not run with it.
    mode_acad = 1;
    // The colour of the last frame, passed by reference: DessineCadre moves it on when it draws a
    // frame. It is 3 after three frames because the narrow, absent and .TXT files leave it
    // unchanged.
    short couleur = 0;
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\LIM.DWG", couleur), 1);
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\EXT.DWG", couleur), 1);
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\HAUT.DXF", couleur), 1);
    // A DWG read but too narrow: 1, no frame; other files: 0.
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\ETROIT.DWG", couleur), 1);
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\ABSENT.DXF", couleur), 0);
    EXPECT_EQ(DListFich::DessineCadre("C:\\FR\\LIM.TXT", couleur), 0);
    EXPECT_EQ(couleur, 3);
    // Sixteen frames: 1 to 15, then 1.
    std::vector<int> couleurs;
    for (int i = 0; i < 13; ++i) {
        DListFich::DessineCadre("C:\\FR\\EXT.DWG", couleur);
        couleurs.push_back(couleur);
    }
    EXPECT_EQ(couleurs, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}));
    ASSERT_EQ(cad::curDocument()->database()->saveAs("C:\\FR\\OUT.DXF"), cad::eOk);
    // The script computes each label again from the source extents. EXT.DWG is 40 wide and 20
    // high, so w = min(40, 2 x 20) = 40 and q = 40/10/4 = 1. The text runs from x 5.707 to 44.293,
    // and its height is 38.586 / 13 characters x 1.618, about 4.80.
    const std::string sortie = python(kVerifie, "C:\\FR\\OUT.DXF");
    // One line for each frame, in the order of drawing. The CARRE block is a unit square, so the
    // scales of an insert are directly the width and height of its frame.
    std::string attendu = "C:\\FR\\LIM.DWG 1 True\nC:\\FR\\EXT.DWG 2 True\nC:\\FR\\HAUT.DXF 3 True\n";
    for (int c : couleurs) attendu += "C:\\FR\\EXT.DWG " + std::to_string(c) + " True\n";
    attendu += "CARRE [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)] True\n";
    EXPECT_EQ(sortie, attendu);
    mode_acad = 0;
    cad::closeDocument(cad::curDocument());
}

namespace {

// Two drawings side by side, and the user's drawing: a frame left by an
// earlier run and a line on the frame layer.
const char* const kDeux = R"(
import sys, os, ezdxf
d = sys.argv[1]
os.makedirs(d, exist_ok=True)
for nom, x in (('A.DXF', 0), ('B.DXF', 100)):
    doc = ezdxf.new('R2000')
    m = doc.modelspace()
    m.add_line((x, x), (x + 10, x + 10))
    m.reset_extents((x, x, 0), (x + 10, x + 10, 0))
    doc.saveas(os.path.join(d, nom))
doc = ezdxf.new('R2000')
b = doc.blocks.new('CARRE')
b.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
m = doc.modelspace()
m.add_blockref('CARRE', (500, 500), dxfattribs={'layer': '$MEP_SELECT_ZONE'})
m.add_line((500, 0), (510, 0), dxfattribs={'layer': '$MEP_SELECT_ZONE'})
doc.saveas(os.path.join(d, 'UTIL.DXF'))
)";

// Prints the number of inserts, then of lines, left on the frame layer.
const char* const kReste = R"(
import sys, ezdxf
m = ezdxf.readfile(sys.argv[1]).modelspace()
print(len(m.query('INSERT[layer=="$MEP_SELECT_ZONE"]')), len(m.query('LINE[layer=="$MEP_SELECT_ZONE"]')))
)";

}  // namespace

// The command creates its own dialog, so the test reaches it through the driver. The frames button
// leaves the dialog, the selection takes the input of the case, and the dialog then opens again
// with the marks changed.
TEST(ListeFichiersCadres, PickedFramesMarkTheirFilesAndEveryFrameGoes)
{
    python(kDeux, "C:\\FS");
    const struct {
        const char* choix;  // the selection's input
        CStringArray attendu;
    } cas[] = {
        {"W\n-1,-1\n12,12\n\n", {"D=C:\\FS\\", "F=A.DXF", "f=B.DXF"}},
        // Nothing picked: every file unmarked by the list's frames.
        {"\n", {"D=C:\\FS\\", "f=A.DXF", "f=B.DXF"}},
    };
    for (const auto& k : cas) {
        CStringArray vu;
        // Stays at ? if the dialog does not come back, which a comparison with 0 then reports.
        std::string mode = "?";
        ui::Driver pilote;
        pilote.dropFiles(0, {"C:\\FS\\A.DXF", "C:\\FS\\B.DXF"})
            .click(DListFich::IDC_CADRES_LISTE)
            // The dialog again once the frames were picked.
            .call([&] {
                auto* d = dynamic_cast<DListFich*>(ui::currentModalDialog());
                if (!d) return;
                vu = entrees(*d);
                mode = std::to_string(d->m_Mode);
            })
            .close(ui::IDCANCEL);
        const std::string sortie = tavik::test::rootPath() + "/cadres.dxf";
        // The result goes to another file, so both cases start from the same UTIL.DXF with its old
        // frame.
        const std::string out = wyntest::console(std::string("STIFFCAD\n") + k.choix,
                                                 {"-i", sys::hostPath("C:\\FS\\UTIL.DXF"), "-o", sortie});
        EXPECT_EQ(vu, k.attendu) << out;
        EXPECT_EQ(mode, "0");
        // Every frame erased, this run's and the earlier one; the line stays.
        EXPECT_EQ(python(kReste, sys::windowsPath(sortie)), "0 1\n") << out;
    }
}

// "Editer Titre" over two selected drawings: both get the new title,
// written into their files.
TEST(ListeFichiersDialogue, EditTitleOverTwoSelectedFiles)
{
    SansChantier c;
    python("import sys, os, ezdxf\n"
           "os.makedirs(sys.argv[1], exist_ok=True)\n"
           "for n in ('A.DWG', 'B.DWG'):\n"
           "    d = ezdxf.new('R2000')\n"
           "    d.modelspace().add_line((0, 0), (1, 1))\n"
           "    d.saveas(os.path.join(sys.argv[1], n), fmt='bin')\n",
           "C:\\TI");
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    d.AjouteFichier("C:\\TI\\A.DWG");
    d.AjouteFichier("C:\\TI\\B.DWG");
    std::string titre, texte;
    ui::Driver pilote;
    // The box's first text is read before the new title is typed, since the box is gone once
    // DoModal returns. The close step ends the title box, the last click the list dialog.
    pilote.clickCell(DListFich::IDC_LISTE_FICH, 0, 0, 0, {40, 5})
        .clickCell(DListFich::IDC_LISTE_FICH, 1, 0, ui::kCtrl, {40, 5})
        .rightClickCell(DListFich::IDC_LISTE_FICH, 1, 0)
        .menu(32789)
        .call([&] {
            titre = ui::currentModalDialog()->text();
            texte = ui::currentModalDialog()->itemText(1017);
        })
        .type(1017, "NOUVEAU TITRE")
        .close(ui::IDOK)
        .click(DListFich::IDC_OK);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(titre, "Nouveau(x) Titre(s) pour ce(s) Fichier(s)");
    EXPECT_EQ(texte, "Titre du Fichier ");
    // The title is checked twice: through GetTitre, and as plain bytes in the file after ezdxf has
    // read it, so that writing it has not broken the drawing.
    for (const char* f : {"C:\\TI\\A.DWG", "C:\\TI\\B.DWG"}) {
        EXPECT_EQ(DListFich::GetTitre(f), "NOUVEAU TITRE") << f;
        // In the file itself, which ezdxf still reads.
        EXPECT_EQ(python("import sys, ezdxf\n"
                         "ezdxf.readfile(sys.argv[1])\n"
                         "print(b'NOUVEAU TITRE' in open(sys.argv[1], 'rb').read(), end='')\n",
                         f),
                  "True")
            << f;
    }
}
