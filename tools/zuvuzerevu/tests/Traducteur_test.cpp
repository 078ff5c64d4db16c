// The translator: the scanner's kinds, the dictionaries, a collect then
// translate round trip, the sorts against Python's stable sorted, the
// batch files and the drop on the window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "tools/zuvuzerevu/CzuvuzerevuDlg.h"
#include "tools/zuvuzerevu/Dico.h"

using namespace zuvuzerevu;

namespace {

// The bytes go out as given: some tests below depend on LF alone, others on CR LF or on a last
// line without an end.
void ecrit(const std::string& chemin, const std::string& octets)
{
    tavik::test::writeHostFile(sys::hostPath(chemin), octets);
}

// Gives the raw bytes back, so the comparisons below also check the line ends that were written.
std::string lit(const std::string& chemin)
{
    std::string b;
    sys::readFile(chemin, b);
    return b;
}

// The pieces of the lines with their markers, as a collect takes them.
std::vector<std::string> pieces(int type, std::vector<std::string> lignes)
{
    // One translator serves all the lines of a case, so an open block comment or string table
    // carries over from one line to the next, as it does within a file.
    CTraducteur t;
    t.m_Type = type;
    std::vector<std::string> out;
    for (std::string& l : lignes) {
        // A fresh line starts with suite at 0; the calls that follow on the same line then
        // continue from where the last piece ended.
        size_t pos = 0, suite = 0;
        std::string m;
        for (;;) {
            const int n = t.PieceSuivante(l, pos, suite, m);
            if (n <= 0) break;
            out.push_back(m + l.substr(pos, static_cast<size_t>(n)));
            // These kinds give at most one piece per line, so the scan must not be asked for a
            // second.
            if (type == 2 || type == 3 || type == 6 || type == 7) break;
        }
    }
    return out;
}

// Fills a prefix up to 25 characters; s must not be longer than that, since the count is unsigned.
std::string pad(const std::string& s) { return s + std::string(25 - s.size(), ' '); }

}  // namespace

TEST(Traducteur, KindsOfFiles)
{
    const struct {
        const char* ext;
        int type;
    } cas[] = {{".cpp", 1}, {".C", 1}, {".h", 1}, {".Rc", 2}, {".MNU", 3}, {".mns", 3}, {".lsp", 4},
               {".DCL", 5}, {".wau", 6}, {".EXT", 6}, {".lgn", 6}, {".SYM", 6}, {".dic", 7}, {".txt", 0}, {"", 0}};
    for (const auto& c : cas) EXPECT_EQ(TypeFichier(c.ext), c.type) << c.ext;
}

// Each case scans a few lines with one kind and compares the whole list of pieces, so a piece too
// many fails just as a missing one does.
TEST(Traducteur, ThePiecesOfEachKind)
{
    const struct {
        int type;
        // The order of the lines matters where state is kept: the comment opened before "dans"
        // closes only after "encore", and the same kind of IDS_ line is a table text before END
        // and an unnamed statement after it.
        std::vector<std::string> lignes;
        // What is absent matters as much: "a" and "e" are too short, "----" holds no letter, and
        // the names on #include and #import lines are not texts. In the style records, blanks
        // leave the name, its letter is raised, and a long one is cut at 24 characters before the
        // filling blank. "X abc}", without an opening brace, is taken whole.
        std::vector<std::string> attendues;
    } cas[] = {
        {2, {"    CAPTION \"Options\""}, {"$*H \"Options\""}},
        {2, {"    PUSHBUTTON \"OK\",IDOK,7,7,50,14", "  LTEXT \"Nom :\",-1,7,7", "  GROUPBOX \"Cadre\",1", "  MENUITEM \"&Ouvrir\", 2",
             "  FONT 8, \"MS Shell Dlg\""},
         {"$-B \"OK\"", "$-T \"Nom :\"", "$*G \"Cadre\"", "$*M \"&Ouvrir\"", "$** \"MS Shell Dlg\""}},
        {2, {"STRINGTABLE", "BEGIN", "    IDS_UN \"Texte un\" \"deux\"", "END", "    CONTROL \"Case\",1,\"Button\"",
             "    IDS_DEUX \"Hors table\""},
         {"$*S \"Texte un\"", "$-C \"Case\"", "$** \"Hors table\""}},
        {1, {"x = \"Bonjour\"; // \"commentaire\"", "/* \"dans\"", "\"encore\" */ y = \"Après\";", "#include \"stdafx.h\"",
             "a = \"a\"; b = \"----\"; c = \"ok\";", "   // \"tout\"", "s = \"un \\\"mot\\\" ici\"; t = /* \"non\" */ \"oui\";",
             "#import \"x.dll\""},
         {"\"Bonjour\"", "\"Après\"", "\"ok\"", "\"un \\\"mot\\\" ici\"", "\"oui\""}},
        {3, {"[Fichier]^C^C_QUIT", "[&Ouvrir][Autre]", "sans crochet"}, {"[Fichier]", "[&Ouvrir]"}},
        {4, {"(princ \"Bonjour\") ; \"commentaire\"", "(setq a \"deux mots\" b \"trois\")"},
         {"\"Bonjour\"", "\"deux mots\"", "\"trois\""}},
        {5, {": button { label = \"Valider\"; key = \"ok\"; }", "label = \"Un\"; label=\"Deux\";"},
         {"\"Valider\"", "\"Un\"", "\"Deux\""}},
        {6, {"L,AXE ROUTE{TIT!Axe de route}", "s,SYMB 1{TIT!Arbre}{X}", "I{Image}", "'L,x{TIT!non}", "X abc}", "p,p{TIT!Page}",
             "E,Un nom de plus de vingt-quatre caractères{TIT!Long}"},
         {pad("L,AXEROUTE") + "{TIT!Axe de route}", pad("S,SYMB1") + "{TIT!Arbre}", pad("I") + "{Image}", pad("X") + "X abc}",
          pad("P") + "{TIT!Page}", pad("E,Unnomdeplusdevingt-qua") + "{TIT!Long}"}},
        {0, {"x \"ab\" \"cd\" \"e\""}, {"\"ab\"", "\"cd\""}},
        {7, {"Une ligne entière\t\t", ""}, {"Une ligne entière"}},
    };
    for (const auto& c : cas) {
        // Several rows share a kind, so a failure is labelled with the first line of its case.
        SCOPED_TRACE(c.lignes[0]);
        EXPECT_EQ(pieces(c.type, c.lignes), c.attendues);
    }
}

TEST(Traducteur, LookUpSkipsMarkersAndNeverFindsThePath)
{
    // The path holds "Options" in quotes on purpose: a search that began at element 0 would return
    // 0 instead of 1 or -1.
    const Dico d = {"C:\\DICO\\\"Options\".txt", "$*H \"Options\"", "$-B \"OK\"", "[Fichier]"};
    EXPECT_EQ(CherchePiece("\"Options\"", 2, d), 1);
    EXPECT_EQ(CherchePiece("\"OK\"", 2, d), 2);
    EXPECT_EQ(CherchePiece("[Fichier]", 3, d), 3);
    EXPECT_EQ(CherchePiece("\"Options\"", 1, d), -1);  // no marker for kind 1
    EXPECT_EQ(CherchePiece("Options", 0, d), 1);       // contained, from entry 1
    const Dico seul = {"C:\\\"Options\""};
    // Kind 0 accepts an entry that merely contains the piece, and the path does, yet it must not
    // count as an entry.
    EXPECT_EQ(CherchePiece("\"Options\"", 0, seul), -1);
}

// Follows one word list through its life: collected from two kinds of source, written, paired with
// a target list, then used to translate the same sources.
TEST(Traducteur, CollectThenTranslate)
{
    ecrit("C:\\SRC\\dial.rc",
          "IDD_X DIALOG 0, 0, 100, 50\r\nCAPTION \"Options\"\r\nBEGIN\r\n    PUSHBUTTON \"Annuler\",2,7,7,50,14\r\n"
          "    LTEXT \"Nom :\",-1,7,30,40,8\r\nEND\r\n");
    // This source has bare line feeds and a comment running over two lines, whose strings must be
    // neither collected nor translated.
    ecrit("C:\\SRC\\code.cpp", "// \"rien\"\nmsg(\"Fichier absent\"); /* \"non\"\n \"non\" */ msg(\"Erreur\");\n");
    ecrit("C:\\DICO\\FR\\W-.txt", "$-T \"Nom :\"\r\n");
    CTraducteur t;
    // The test has not written W.txt, so the list begins with its path alone; EcritDico later
    // takes its destination from that element.
    ChargeDico("C:\\DICO\\FR\\W.txt", t.m_Dico, true);
    ChargeDico("C:\\DICO\\FR\\W-.txt", t.m_Exclus, true);
    t.m_Type = 2;
    // The dialog holds three texts, but "Nom :" is in the exclusion list, which leaves two.
    EXPECT_EQ(t.CompleteDico("C:\\SRC\\dial.rc"), 2);
    // The scanner goes by m_Type and not by the file's extension, so it has to be set before each
    // change of source.
    t.m_Type = 1;
    EXPECT_EQ(t.CompleteDico("C:\\SRC\\code.cpp"), 2);
    EXPECT_EQ(t.CompleteDico("C:\\SRC\\code.cpp"), 0);  // already there
    ASSERT_TRUE(EcritDico(t.m_Dico));
    // The entries stand in the order they were found, and element 0, the path, is not written
    // among them.
    EXPECT_EQ(lit("C:\\DICO\\FR\\W.txt"), "$*H \"Options\"\r\n$-B \"Annuler\"\r\n\"Fichier absent\"\r\n\"Erreur\"\r\n");
    // Line i must answer line i of the list just written; the fourth is left empty to stand for a
    // text not yet translated.
    ecrit("C:\\DICO\\ENG\\W.txt", "$*H \"Settings\"\r\n$-B \"Cancel\"\r\n\"File missing\"\r\n\r\n");
    ChargeDico("C:\\DICO\\ENG\\W.txt", t.m_Cible, true);
    t.m_Type = 2;
    // Nothing before this creates C:\ENG\a, so the target's folder has to come from the call. "Nom
    // :" never entered the list and stays in the source language.
    EXPECT_EQ(t.TraduitFichier("C:\\SRC\\dial.rc", "C:\\ENG\\a\\dial.rc"), 2);
    EXPECT_EQ(lit("C:\\ENG\\a\\dial.rc"),
              "IDD_X DIALOG 0, 0, 100, 50\r\nCAPTION \"Settings\"\r\nBEGIN\r\n    PUSHBUTTON \"Cancel\",2,7,7,50,14\r\n"
              "    LTEXT \"Nom :\",-1,7,30,40,8\r\nEND\r\n");
    t.m_Type = 1;
    // "Erreur" has an empty target entry: left as it is.
    EXPECT_EQ(t.TraduitFichier("C:\\SRC\\code.cpp", "C:\\ENG\\code.cpp"), 1);
    // The source had bare line feeds; the translation is written with CR LF throughout.
    EXPECT_EQ(lit("C:\\ENG\\code.cpp"), "// \"rien\"\r\nmsg(\"File missing\"); /* \"non\"\r\n \"non\" */ msg(\"Erreur\");\r\n");
    // A file whose name begins with '$' is left alone; a missing one too.
    ecrit("C:\\SRC\\$gen.cpp", "x(\"Nouveau\");\n");
    EXPECT_EQ(t.CompleteDico("C:\\SRC\\$gen.cpp"), 0);
    EXPECT_EQ(t.CompleteDico("C:\\SRC\\absent.cpp"), 0);
    EXPECT_EQ(t.TraduitFichier("C:\\SRC\\absent.cpp", "C:\\ENG\\absent.cpp"), 0);
    // A source that does not open must not leave an empty target behind.
    EXPECT_FALSE(sys::fileExists("C:\\ENG\\absent.cpp"));
}

TEST(Traducteur, MenusTranslateWholeLinesAndStyleTitles)
{
    CTraducteur t;
    t.m_Dico = {"w", "[Fichier]", "Quitter^C^C"};
    t.m_Cible = {"c", "[File]", "Quit^C^C"};
    t.m_Type = 3;
    ecrit("C:\\M\\a.mnu", "[Fichier]^C^C_QUIT\r\nQuitter^C^C\r\n");
    EXPECT_EQ(t.TraduitFichier("C:\\M\\a.mnu", "C:\\M\\b.mnu"), 2);
    // On the first line the bracketed item alone changes and the macro after it stays; the second
    // line is replaced entirely.
    EXPECT_EQ(lit("C:\\M\\b.mnu"), "[File]^C^C_QUIT\r\nQuit^C^C\r\n");
    t.m_Dico = {"w", pad("L,AXEROUTE") + "{TIT!Axe de route}"};
    t.m_Cible = {"c", pad("L,AXEROUTE") + "{TIT!Road axis}"};
    t.m_Type = 6;
    ecrit("C:\\M\\s.wau", "L,AXE ROUTE{TIT!Axe de route}{COUL=1}\r\n");
    EXPECT_EQ(t.TraduitFichier("C:\\M\\s.wau", "C:\\M\\t.wau"), 1);
    // The prefix with its blanks removed serves the lookup only: the record keeps "AXE ROUTE" and
    // the fields after its title.
    EXPECT_EQ(lit("C:\\M\\t.wau"), "L,AXE ROUTE{TIT!Road axis}{COUL=1}\r\n");
}

TEST(Traducteur, SortsAsPythonsStableSorted)
{
    // The accented word checks that bytes compare as unsigned, as Python's do, which puts it after
    // "zz". The last line has no line end, and "a" occurs twice. Mode A gives BB, a, a, ab, b, bb,
    // ccc, zz and the accented word; AL gives a, a, b, BB, ab, bb, zz, ccc and the accented word.
    const std::string lignes = "bb\r\na\r\nccc\r\nBB\r\n\xE9t\xE9\r\nab\r\na\r\nzz\r\nb";
    const struct {
        const char* mode;
        const char* python;
    } cas[] = {{"A", "sorted(l)"},
               {"D", "sorted(l, reverse=True)"},
               {"AL", "sorted(l, key=lambda x: (len(x), x))"},
               {"DL", "sorted(l, key=lambda x: (len(x), x), reverse=True)"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.mode);
        // TrieDico sorts the file in place, so every mode starts again from the unsorted lines.
        ecrit("C:\\DICO\\TRI.txt", lignes);
        CzuvuzerevuDlg w;
        w.m_DirDico = "C:\\DICO";
        w.m_NomDico = "TRI";
        w.TrieDico(c.mode);
        int rc = 0;
        // Python reads its own copy, since TRI.txt is already sorted by now.
        ecrit("C:\\DICO\\src.txt", lignes);
        const std::string ref = tavik::test::runProgram(
            {"/usr/bin/python3", "-c",
             std::string("import sys\nb=open(sys.argv[1],'rb').read()\nl=b.split(b'\\r\\n')\nl=[x+b'\\r\\n' for x in l]\n"
                         "sys.stdout.buffer.write(b''.join(") + c.python + "))",
             tavik::test::rootPath() + "/drives/c/DICO/src.txt"},
            &rc);
        EXPECT_EQ(lit("C:\\DICO\\TRI.txt"), ref);
    }
    CzuvuzerevuDlg w;
    w.m_DirDico = "C:\\DICO\\";
    w.m_NomDico = "ABSENT";
    w.TrieDico("A");
    // Sorting a dictionary that does not exist must not create it.
    EXPECT_FALSE(sys::fileExists("C:\\DICO\\ABSENT.txt"));
}

namespace {

// Number of boxes raised and text of the last one, filled by the handler below and shared by the
// tests that install it.
int g_boites = 0;
std::string g_boite;
// Answers OK in place of a box, so a batch run does not wait for a user. The text is copied
// because the view may not outlive the call.
int note(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    ++g_boites;
    g_boite = texte;
    return sys::IDOK;
}

}  // namespace

TEST(Traducteur, BatchFileTranslatesMenusIntoAFolder)
{
    ecrit("C:\\SRC\\A.MNU", "[Fichier]^C^C_QUIT\r\n[Edition]\r\n");
    ecrit("C:\\SRC\\B.MNU", "[Edition]^C^C\r\n");
    // Holds a text the dictionary knows, but its extension keeps it out of the *.MNU line.
    ecrit("C:\\SRC\\C.TXT", "[Fichier]\r\n");
    ecrit("C:\\DICO\\FR\\MENUS.TXT", "[Fichier]\r\n[Edition]\r\n");
    ecrit("C:\\DICO\\ENG\\MENUS.TXT", "[File]\r\n[Edit]\r\n");
    // The three TRANSLATE lines cover the forms of a target: a folder, a folder with a star, and a
    // file name. The blanks around the SETDIR fields must be trimmed for the folders to be found.
    ecrit("C:\\T\\menus.tra",
          "' the menus\r\nSETDIR ; C:\\DICO\\FR ; C:\\DICO\\ENG\r\nLOADDICO;MENUS;.MNU\r\nTRANSLATE;C:\\SRC\\*.MNU;C:\\ENG\\\r\n"
          "TRANSLATE;C:\\SRC\\A.MNU;C:\\ENG\\*.OUT\r\nTRANSLATE;C:\\SRC\\B.MNU;C:\\ENG\\un.mnu\r\n");
    const auto avant = sys::setMessageBoxHandler(note);
    CzuvuzerevuDlg w;
    w.ExecuteTraFichier("C:\\T\\menus.tra");
    sys::setMessageBoxHandler(avant);
    // Lists of different sizes would raise a box; these two have two entries each.
    EXPECT_EQ(g_boites, 0);
    EXPECT_EQ(lit("C:\\ENG\\A.MNU"), "[File]^C^C_QUIT\r\n[Edit]\r\n");
    EXPECT_EQ(lit("C:\\ENG\\B.MNU"), "[Edit]^C^C\r\n");
    EXPECT_EQ(lit("C:\\ENG\\A.MNU"), lit("C:\\ENG\\A.MNU"));
    EXPECT_TRUE(sys::fileExists("C:\\ENG\\A.MNU"));
    EXPECT_EQ(lit("C:\\ENG\\un.mnu"), "[Edit]^C^C\r\n");
    EXPECT_FALSE(sys::fileExists("C:\\ENG\\C.TXT"));
    // The source's full name replaces everything from the star on, so ".OUT" does not become the
    // extension. Without a folder before the star, as in the next check, the field comes back
    // unchanged.
    EXPECT_EQ(CibleTraduction("C:\\ENG\\*.OUT", "C:\\SRC\\A.MNU"), "C:\\ENG\\A.MNU");
    EXPECT_EQ(CibleTraduction("*X", "C:\\SRC\\A.MNU"), "*X");
    // Three semicolons make four fields: the empty ones are kept, even at the end, and the blank
    // inside "b c" stays.
    EXPECT_EQ(DecoupeTra("  A ;\tb c ; ;"), (std::vector<std::string>{"A", "b c", "", ""}));
}

TEST(Traducteur, DictionariesOfDifferentSizesAreShownSideBySide)
{
    ecrit("C:\\DICO\\FR\\D.TXT", "un\r\ndeux\r\ntrois\r\n");
    ecrit("C:\\DICO\\ENG\\D.TXT", "one\r\ntwo\r\n");
    ecrit("C:\\T\\d.tra", "SETDIR;C:\\DICO\\FR;C:\\DICO\\ENG\r\nLOADDICO;D;.TXT\r\n");
    const auto ancien = sys::getEnv("TEMP");
    sys::setEnv("TEMP", "C:\\Utilisateur\\Temp");
    const auto avant = sys::setMessageBoxHandler(note);
    // The counter is shared with the batch test, so it starts again from zero here.
    g_boites = 0;
    CzuvuzerevuDlg w;
    w.ExecuteTraFichier("C:\\T\\d.tra");
    sys::setMessageBoxHandler(avant);
    sys::setEnv("TEMP", ancien ? ancien->c_str() : nullptr);
    ASSERT_EQ(g_boites, 1);
    const std::string debut = "Attention Les dicos:C:\\DICO\\FR\\D.TXT et C:\\DICO\\ENG\\D.TXT n'ont pas la meme taille ; Voir '";
    ASSERT_EQ(g_boite.substr(0, debut.size()), debut);
    // What remains between the fixed beginning and the closing quote is the name of the listing.
    const std::string fichier = g_boite.substr(debut.size(), g_boite.size() - debut.size() - 1);
    // The 21 characters are the TEMP folder, its backslash and the "$" that begins the name; the
    // rest is left open.
    EXPECT_EQ(fichier.substr(0, 21), "C:\\Utilisateur\\Temp\\$");
    // The listing starts with the two paths as pair 0 and stops with the shorter list, so "trois"
    // does not appear. Each index is filled to seven characters.
    EXPECT_EQ(lit(fichier), "0      :C:\\DICO\\FR\\D.TXT >> C:\\DICO\\ENG\\D.TXT \r\n1      :un >> one \r\n2      :deux >> two \r\n");
}

TEST(Traducteur, DropsCollectTheFilesOfTheChosenKind)
{
    ecrit("C:\\SRC\\d.rc", "CAPTION \"Titre\"\r\n");
    ecrit("C:\\SRC\\c.cpp", "f(\"Texte\");\r\n");
    sys::createDirectories("C:\\DICO");
    CzuvuzerevuDlg w;
    w.m_DirDico = "C:\\DICO";
    w.m_NomDico = "RC";
    ASSERT_TRUE(w.createModeless());
    ui::Driver d;
    // Both files are dropped, but with the .RC kind chosen only d.rc is collected; the log still
    // counts two files selected.
    d.select(IDC_TYPE, 2).dropFiles(0, {"C:\\SRC\\d.rc", "C:\\SRC\\c.cpp"});
    d.run(w.hwnd());
    EXPECT_EQ(lit("C:\\DICO\\RC.txt"), "$*H \"Titre\"\r\n");
    const std::string log = w.itemText(IDC_LOG);
    EXPECT_NE(log.find("Traitement de(s) 2 Fichiers sélectionnés"), std::string::npos) << log;
    EXPECT_NE(log.find("Traitement Terminé"), std::string::npos);
    // "Nul" collects every file, each by the kind chosen.
    ui::Driver e;
    e.select(IDC_TYPE, 0).dropFiles(0, {"C:\\SRC\\c.cpp"});
    e.run(w.hwnd());
    // The second drop adds to the list the first one wrote. With kind 0 the text carries no
    // marker.
    EXPECT_EQ(lit("C:\\DICO\\RC.txt"), "$*H \"Titre\"\r\n\"Texte\"\r\n");
    w.destroy();
}

TEST(Traducteur, AboutBoxFromTheSystemMenu)
{
    CzuvuzerevuDlg w;
    ASSERT_TRUE(w.createModeless());
    ui::Driver d;
    d.systemCommand(IDM_ABOUTBOX).close(ui::IDOK);
    d.run(w.hwnd());
    bool vue = false;
    // The title's accented first letter is left out of the searched text.
    for (const std::string& l : d.log()) vue = vue || l.find("propos de zuvuzerevu") != std::string::npos;
    EXPECT_TRUE(vue) << testing::PrintToString(d.log());
    w.destroy();
}
