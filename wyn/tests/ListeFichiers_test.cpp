// The file list: its normalisation against a Python model over random
// lists, the walk, files found by extension, typed patterns, the listing
// checked by Python's %-format, and a list saved and loaded again through
// the project's variable dialog driven by ui::Driver.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "platform/ui/DropFiles.h"
#include "tavikgen/chantier/CModifVar.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/channels/Canaux.h"
#include "wyn/tests/Python.h"
#include "wyn/zones/DListFich.h"

namespace {

// Turns pairs of hex digits into bytes, so that one line of the oracle can carry any byte of an
// entry. "4142" gives "AB", an empty line gives an empty entry, and a lone last digit is dropped.
std::string deHex(const std::string& h)
{
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// Makes a small project file current for as long as the object lives. The destructor clears the
// project name, so that it does not stay set for the tests that follow.
struct Chantier {
    Chantier()
    {
        sys::createDirectories("C:\\CH");
        sys::replaceFile("C:\\CH\\LISTES.CHT", "$VARCHT;TITRE;Listes\r\n");
        chtdef.m_NomCht.clear();
        chtdef.Set("C:\\CH\\LISTES.CHT", 0);
    }
    ~Chantier() { chtdef.m_NomCht.clear(); }
};

}  // namespace

TEST(ListeFichiers, NormalisationMatchesAModelOfItsRulesOverRandomLists)
{
    const std::string sortie = lanceOracle("liste_fichiers_oracle.py", {"79", "400"});
    std::istringstream in(sortie);
    CStringArray entree, attendu;
    bool apres = false;
    int listes = 0;
    for (std::string l; std::getline(in, l);) {
        // The output is read as blocks: entries up to "=", the expected list up to "#", and "#"
        // runs the comparison. The entries are in hex, so neither mark can be mistaken for one of
        // them.
        if (l == "=") {
            apres = true;
        } else if (l == "#") {
            // The normalisation works in place, so it gets a copy.
            CStringArray fait = entree;
            liste_fichiers_normalise(fait);
            ASSERT_EQ(fait, attendu) << "list " << listes;
            entree.clear();
            attendu.clear();
            apres = false;
            ++listes;
        } else {
            (apres ? attendu : entree).push_back(deHex(l));
        }
    }
    // Without this count, a script that printed nothing would pass, since no comparison would have
    // run.
    EXPECT_EQ(listes, 400);
}

TEST(ListeFichiers, NormalisationEdgeCases)
{
    // The three header fields that come before the entries. The cases below give only the entries.
    const CStringArray tete = {"$L_FICH", "", "Liste Fichiers d\xE9part"};
    const struct {
        CStringArray entrees, attendu;
    } cas[] = {
        // A pending path and the same file marked under its folder: one.
        {{"X=C:\\A\\b.dwg", "D=C:\\A\\", "F=B.DWG"}, {"D=C:\\A\\", "F=B.DWG"}},
        // Unmarked and marked: the marked one alone.
        {{"D=c:\\a\\", "f=p.dxf", "F=P.DXF"}, {"D=C:\\A\\", "F=P.DXF"}},
        // The separator sorts after letters: C:\AB\ before C:\A\.
        {{"D=C:\\A\\", "F=X.DWG", "D=C:\\AB\\", "F=Y.DWG"}, {"D=C:\\AB\\", "F=Y.DWG", "D=C:\\A\\", "F=X.DWG"}},
        // Texts after "|" stay with their entries; the project folder goes.
        {{"C:\\PROJET\\", "D=C:\\A\\", "F=p.dwg|Plan du lot"}, {"D=C:\\A\\", "F=P.DWG|PLAN DU LOT"}},
        {{}, {}},
    };
    // The same header goes before the input and the expected list, so each case also checks that
    // the header comes through unchanged. The empty case checks nothing else.
    for (const auto& c : cas) {
        CStringArray l = tete;
        l.insert(l.end(), c.entrees.begin(), c.entrees.end());
        liste_fichiers_normalise(l);
        CStringArray a = tete;
        a.insert(a.end(), c.attendu.begin(), c.attendu.end());
        EXPECT_EQ(l, a) << (c.entrees.empty() ? "" : c.entrees[0]);
    }
}

TEST(ListeFichiers, WalkHandsOutFilesTheirKindAndText)
{
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    std::string chemin, texte = "avant";
    // A new list has no entry: the end at once.
    EXPECT_EQ(d.FichierSuivant(chemin, &texte), 0);
    // "F=SANS.DWG" comes before the first folder, "Z=?" has an unknown key, and "D=C:\B\" is
    // followed by another folder and so holds no file.
    d.m_Liste = {"$L_FICH", "", "", "F=SANS.DWG", "D=C:\\A\\", "F=P.DWG|le plan", "Z=?", "f=Q.DXF", "D=C:\\B\\",
                 "D=C:\\C\\", "F=R.DWG"};
    d.Rembobine();
    // The result is the key letter of the entry, 'F' or 'f', and the path is the last folder plus
    // the name. An entry without "|" must empty the text: "le plan" from P.DWG may not remain for
    // Q.DXF. Once at the end, the walk keeps giving 0.
    const struct {
        int r;
        const char* chemin;
        const char* texte;
    } attendu[] = {{'F', "SANS.DWG", ""},      {'F', "C:\\A\\P.DWG", "le plan"}, {'f', "C:\\A\\Q.DXF", ""},
                   {'F', "C:\\C\\R.DWG", ""}, {0, nullptr, nullptr},             {0, nullptr, nullptr}};
    for (const auto& a : attendu) {
        const int r = d.FichierSuivant(chemin, &texte);
        EXPECT_EQ(r, a.r);
        if (a.chemin) {
            EXPECT_EQ(chemin, a.chemin);
            EXPECT_EQ(texte, a.texte);
        }
    }
    // Four F or f entries are counted, and the argument comes on top: 4 + 2 = 6.
    EXPECT_EQ(d.MajCompte(0), 4);
    EXPECT_EQ(d.MajCompte(2), 6);
    // Added files: a folder entry when it changes.
    d.m_Liste.resize(3);
    d.AjouteFichier("C:\\x\\a.dwg");
    d.AjouteFichier("C:\\X\\B.DWG");
    const ui::WParam depot = ui::makeDrop({"C:\\Y\\c.dxf", "C:\\X\\d.dxf"}, {0, 0});
    EXPECT_EQ(d.AjouteDeposes(depot), 2);
    ui::dragFinish(depot);
    EXPECT_EQ(d.m_Liste, (CStringArray{"$L_FICH", "", "", "D=C:\\X\\", "F=A.DWG", "F=B.DWG", "D=C:\\Y\\", "F=C.DXF",
                                       "D=C:\\X\\", "F=D.DXF"}));
    // The walk above had reached its end, so it must be rewound before the new entries can be
    // read.
    d.Rembobine();
    EXPECT_EQ(d.FichierSuivant(chemin), 'F');
    EXPECT_EQ(chemin, "C:\\X\\A.DWG");
}

TEST(ListeFichiers, FilesFoundByTheFilterExtensions)
{
    ASSERT_TRUE(sys::createDirectories("C:\\TROUVE"));
    for (const char* f : {"C:\\TROUVE\\PLAN.dwg", "C:\\TROUVE\\PLAN.dxf", "C:\\TROUVE\\SEUL.dwg"})
        ASSERT_TRUE(sys::replaceFile(f, "0\r\nEOF\r\n"));
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    // The first element is the whole pattern list without its leading "*", followed by each
    // extension alone. It is this first element that ends up behind the name when nothing is
    // found, as with RIEN below.
    EXPECT_EQ(d.m_Extensions, (CStringArray{".dxf;*.dwg", ".dxf", ".dwg"}));
    const struct {
        const char* chemin;
        int r;
        const char* trouve;
    } cas[] = {
        {"C:\\TROUVE\\PLAN", 1, "C:\\TROUVE\\PLAN.dxf"},    // .dxf before .dwg
        {"C:\\TROUVE\\SEUL.X", 1, "C:\\TROUVE\\SEUL.dwg"},  // an extension replaced
        {"C:\\TROUVE\\PLAN.dwg", 1, "C:\\TROUVE\\PLAN.dwg"},
        {"C:\\TROUVE\\RIEN", 0, "C:\\TROUVE\\RIEN.dxf;*.dwg"},
    };
    // The path is both input and output: it is rewritten even when the result is 0.
    for (const auto& c : cas) {
        std::string p = c.chemin;
        EXPECT_EQ(d.TrouveFichier(p), c.r) << c.chemin;
        EXPECT_EQ(p, c.trouve) << c.chemin;
    }
    // 10 characters of folder and 251 of name make 261, more than the 260 of MAX_PATH. The size is
    // checked first, so that a change of folder name cannot quietly bring the path back under the
    // limit.
    std::string long_ = "C:\\TROUVE\\" + std::string(251, 'A');
    EXPECT_EQ(long_.size(), 261u);
    EXPECT_EQ(d.TrouveFichier(long_), 0);
    // A filter without "*." patterns gives ".DWG".
    DListFich e(nullptr, "Tout|*.*||", nullptr, nullptr);
    EXPECT_EQ(e.m_Extensions, (CStringArray{".DWG"}));
}

TEST(ListeFichiers, TypedPatternsExpandedWithTheSelectedFilter)
{
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    // Each name without an extension is multiplied by the extensions of the filter, and the result
    // is the number of patterns. "p.x; q" keeps p.x, drops the space and doubles q: 1 + 2 = 3. An
    // empty input counts as "*".
    const struct {
        const char* motif;
        int n;
        const char* resultat;
    } cas[] = {{"a,b", 4, "a.dxf;a.dwg;b.dxf;b.dwg"}, {".dwg", 1, ".dwg"}, {"", 2, "*.dxf;*.dwg"},
               {"p.x; q", 3, "p.x;q.dxf;q.dwg"}};
    for (const auto& c : cas) {
        std::string m = c.motif;
        EXPECT_EQ(d.DevelopeMasque(m), c.n) << c.motif;
        EXPECT_EQ(m, c.resultat) << c.motif;
    }
    d.m_ofn.nFilterIndex = 4;  // "tous|*.*"
    std::string m = "a";
    EXPECT_EQ(d.DevelopeMasque(m), 1);
    EXPECT_EQ(m, "a.*");
}

TEST(ListeFichiers, ListingLinesAgainstPythonFormat)
{
    const std::string copie = tavik::test::rootPath() + "/copie_liste";
    // The program started as notepad.exe is replaced by a copy into this folder, which is how the
    // test gets hold of the listing. The setting must be in place before ExporteListe runs.
    tavik::test::PlatformIni ini("[PROGRAMMES]\nnotepad.exe=/bin/cp -t " + copie + "\n");
    sys::createDirectories(sys::windowsPath(copie));
    ASSERT_TRUE(sys::createDirectories("C:\\LST"));
    ASSERT_EQ(d_wopen(1, "C:\\LST\\AVEC.DXF", "A", const_cast<char*>("PLAN DU LOT"), 0), 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // The date is set after the file is closed, since writing to it would change the date again.
    ASSERT_TRUE(sys::setFileTime("C:\\LST\\AVEC.DXF", 1650000000));
    ASSERT_TRUE(sys::replaceFile("C:\\LST\\SANS.DXF", "0\r\nEOF\r\n"));
    ASSERT_TRUE(sys::setFileTime("C:\\LST\\SANS.DXF", 1500000000));
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    // AVEC.DXF has a title of its own and SANS.DXF has none. SANS is listed without its extension,
    // yet its date must be found through the .DXF file, while ABSENT.DWG leaves date and title
    // blank.
    d.m_Liste = {"$L_FICH", "", "", "D=C:\\LST\\", "F=AVEC.DXF", "f=SANS", "F=ABSENT.DWG"};
    d.ExporteListe();
    const std::vector<std::string> faits = tavik::test::listHostDir(copie);
    ASSERT_EQ(faits.size(), 1u);
    const std::string texte = tavik::test::readHostFile(copie + "/" + faits[0]);
    // Python formats the dates in local time, so the expected text follows the time zone of the
    // machine. The columns are left-aligned and padded to 50, 11 and 80 characters.
    const std::string attendu = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, time\n"
         "d = lambda t: time.strftime('%d/%m/%Y', time.localtime(t))\n"
         "rows = [('C:\\\\LST\\\\AVEC.DXF', d(1650000000), 'PLAN DU LOT'),\n"
         "        ('C:\\\\LST\\\\SANS', d(1500000000), 'Titre du Fichier '),\n"
         "        ('C:\\\\LST\\\\ABSENT.DWG', '', '')]\n"
         "sys.stdout.write(''.join('!%-50s!%-11s!%-80s!\\r\\n' % r for r in rows))\n"},
        nullptr);
    EXPECT_EQ(texte, attendu);
    // The listing made for the run is gone.
    EXPECT_TRUE(sys::findFiles("C:\\TEMP\\LST*.txt").empty());
}

TEST(ListeFichiers, SavedAsAProjectVariableAndLoadedAgain)
{
    // Must outlive both dialogs, which save to and load from the current project.
    Chantier c;
    DListFich d(nullptr, nullptr, nullptr, nullptr);
    // The folder contains ";", which also separates the fields of a project file line, so the
    // round trip shows that such a name is not split.
    d.m_Liste = {"$L_FICH", "", "Liste Fichiers d\xE9part", "D=C:\\A;B\\", "F=P.DWG", "f=Q.DXF|note"};
    {
        // The steps are prepared before the dialog opens, because OnDialVarCht returns only once
        // it is closed. Each dialog has its own driver, which ends with the block.
        ui::Driver pilote;
        pilote.type(IDC_MV_NOM, "MALISTE").click(IDC_MV_SAUVE).close(ui::IDOK);
        d.OnDialVarCht();
    }
    std::string cht;
    ASSERT_TRUE(sys::readFile("C:\\CH\\LISTES.CHT", cht));
    EXPECT_NE(cht.find("$L_FICH;MALISTE;"), std::string::npos) << cht;
    // A second, new list, so that what it holds afterwards can only come from the project.
    DListFich e(nullptr, nullptr, nullptr, nullptr);
    {
        ui::Driver pilote;
        // The filter leaves MALISTE in the list, and row 0 selects it.
        pilote.type(IDC_MV_FILTRE, "MAL*").select(IDC_MV_LISTE, 0).close(ui::IDOK);
        e.OnDialVarCht();
    }
    // The second field, empty when saved, now holds the variable's name; the other fields are as
    // they were.
    EXPECT_EQ(e.m_Liste, (CStringArray{"$L_FICH", "MALISTE", "Liste Fichiers d\xE9part", "D=C:\\A;B\\", "F=P.DWG",
                                       "f=Q.DXF|note"}));
}
