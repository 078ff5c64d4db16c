// The directory walker on generated trees: DIR against find, the options
// of the walk, the exclusions and the delete patterns.
#include <algorithm>

#include "tools/trox/tests/Aides.h"

using namespace trox;
using namespace trox::test;

namespace {

// A tree of folders and files of several extensions and cases.
void arbre()
{
    // Eight files match "*.mdb" in any case. The others are near misses: a longer extension
    // (e.mdbx), other extensions, and a folder whose own name matches (vide.mdb) but which holds
    // only a text file.
    const char* fichiers[] = {"C:\\DATA\\a.mdb",          "C:\\DATA\\B.MDB",        "C:\\DATA\\c.txt",
                              "C:\\DATA\\x\\d.Mdb",       "C:\\DATA\\x\\e.mdbx",    "C:\\DATA\\x\\y\\f.mdb",
                              "C:\\DATA\\x\\y\\g.doc",    "C:\\DATA\\z\\h.MDB",     "C:\\DATA\\vide.mdb\\i.txt",
                              "C:\\DATA\\z\\w\\v\\u.mdb", "C:\\DATA\\sauve\\k.mdb", "C:\\DATA\\archive\\l.mdb"};
    for (const char* f : fichiers) ecrit(f, f);
    // A folder without any file, which git or find by file name would not show but the walk still
    // enters.
    sys::createDirectories("C:\\DATA\\x\\vide");
}

// Sorts a copy, for comparisons where the order does not matter: find gives names in the order of
// the disk, the walk in its own.
std::vector<std::string> trie(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(Parcours, DirOfAPatternWithSubfoldersListsWhatFindLists)
{
    arbre();
    const Resultat r = lance({"DIR", "C:\\DATA\\*.MDB", "/S"});
    const std::string racine = hote("C:\\DATA");
    std::vector<std::string> attendus;
    // -iname ignores case as the walk does, and "-type f" leaves out the folder vide.mdb. The
    // host's root is cut off and replaced by C:\DATA, and the names are turned from UTF-8 into the
    // encoding of the tests.
    for (const std::string& l : lignes(programme({"/usr/bin/find", racine, "-iname", "*.mdb", "-type", "f"})))
        attendus.push_back("C:\\DATA" + sys::fromUtf8(l.substr(racine.size())));
    for (std::string& a : attendus) std::replace(a.begin(), a.end(), '/', '\\');
    EXPECT_EQ(trie(listees(r.console)), trie(attendus));
    // Keeps the comparison from passing on two empty lists, should find fail or the tree be
    // missing.
    EXPECT_EQ(attendus.size(), 8u);
    // The report: files, folders (the root not counted), errors.
    EXPECT_TRUE(contient(r.console, " DIR \"C:\\DATA\\\" :8 Fichiers ; 6 Rep ; 0 Err ;Durée=")) << r.console;
    // The code is the number of files. The six folders of the report are those under the root that
    // hold a match: x, x\y, z, z\w\v, sauve and archive; vide.mdb, z\w and x\vide are not counted.
    EXPECT_EQ(r.code, 8);
}

TEST(Parcours, DirListsAccentedNamesInCaseInsensitiveOrder)
{
    // Accents first, in the middle, last; a folder of them too.
    for (const char* f : {"C:\\ACC\\\xC9t\xE9.txt", "C:\\ACC\\r\xE9seau.dat", "C:\\ACC\\caf\xE9",
                          "C:\\ACC\\Zz.txt", "C:\\ACC\\\xE9" "cole\\b\xE2timent.doc", "C:\\ACC\\abc"})
        ecrit(f, "x");
    const Resultat r = lance({"DIR", "C:\\ACC\\*.*", "/S"});
    // Case is ignored but accents are not folded: "É" sorts after "Z" and not beside "E". The
    // files of a folder come before those of its subfolders, so "école" is last.
    const std::vector<std::string> attendus = {"C:\\ACC\\abc", "C:\\ACC\\caf\xE9", "C:\\ACC\\r\xE9seau.dat",
                                               "C:\\ACC\\Zz.txt", "C:\\ACC\\\xC9t\xE9.txt",
                                               "C:\\ACC\\\xE9" "cole\\b\xE2timent.doc"};
    // Compared unsorted, because the order itself is under test here; the comparison with find
    // further down sorts both sides.
    EXPECT_EQ(listees(r.console), attendus) << r.console;
    // The same names as find gives, from their UTF-8 form on disk.
    const std::string racine = hote("C:\\ACC");
    std::vector<std::string> trouves;
    for (const std::string& l : lignes(programme({"/usr/bin/find", racine, "-type", "f"}))) {
        std::string w = "C:\\ACC" + sys::fromUtf8(l.substr(racine.size()));
        std::replace(w.begin(), w.end(), '/', '\\');
        trouves.push_back(w);
    }
    EXPECT_EQ(trie(listees(r.console)), trie(trouves));
}

TEST(Parcours, AFolderNamedWithoutSeparatorIsAPattern)
{
    arbre();
    ecrit("C:\\LOG", "journal");
    // Without a final separator the last part is a pattern looked for in C:\. The folder DATA fits
    // it, but only files are listed, so the result is empty.
    Resultat r = lance({"DIR", "C:\\DATA"});
    EXPECT_TRUE(listees(r.console).empty()) << r.console;
    EXPECT_TRUE(contient(r.console, " DIR \"C:\\\" :0 Fichiers"));
    r = lance({"DIR", "C:\\LOG"});
    EXPECT_EQ(listees(r.console), std::vector<std::string>{"C:\\LOG"});
    // Every file of the folder, and with /R each folder before its first.
    r = lance({"DIR", "C:\\DATA\\x\\*.*", "/S", "/R"});
    // The "...." line comes only with a folder's first listed file, so the empty x\vide has none.
    EXPECT_EQ(listees(r.console),
              (std::vector<std::string>{"....C:\\DATA\\x\\", "C:\\DATA\\x\\d.Mdb", "C:\\DATA\\x\\e.mdbx",
                                        "....C:\\DATA\\x\\y\\", "C:\\DATA\\x\\y\\f.mdb", "C:\\DATA\\x\\y\\g.doc"}));
}

TEST(Parcours, ExclusionsByListFileAndSystem)
{
    arbre();
    // These two system folders hold files that match the pattern, yet no option names them: the
    // walk leaves them out by itself.
    ecrit("C:\\RECYCLER\\jete.mdb", "j");
    ecrit("C:\\System Volume Information\\s.mdb", "s");
    // The list has spaces around its entries, Windows line ends and blank lines. Entries must be
    // trimmed and blank ones ignored, since an empty text is part of every path. "\SAUVE\" takes
    // out k.mdb whatever the case, and "w\v" takes out u.mdb.
    ecrit("C:\\exclus.txt", "  \\SAUVE\\\r\n\r\n   \r\nw\\v  \r\n");
    Resultat r = lance({"DIR", "C:\\*.mdb", "/S", "/EX:ARCHIVE;zz,.DOC", "/EXCLUDE:C:\\exclus.txt"});
    const std::vector<std::string> l = listees(r.console);
    EXPECT_EQ(trie(l), trie({"C:\\DATA\\a.mdb", "C:\\DATA\\B.MDB", "C:\\DATA\\x\\d.Mdb", "C:\\DATA\\x\\y\\f.mdb",
                             "C:\\DATA\\z\\h.MDB"}));
    // An exclusion file that is not there stops the command.
    r = lance({"DIR", "C:\\*.mdb", "/S", "/EXCLUDE:C:\\absent.txt"});
    EXPECT_TRUE(contient(r.console, "$*$ Fichier C:\\absent.txt Introuvable\n"));
    // The usage lines do not begin with "'", so listees takes them for listed files; the next
    // check makes sure that none of them is a real one.
    EXPECT_TRUE(listees(r.console).size() > 10);  // the usage, no file
    EXPECT_FALSE(contient(r.console, "C:\\DATA\\a.mdb"));
}

TEST(Parcours, DeletePatterns)
{
    // Three files go: X.BAK and z.bak, case being ignored, and ~A.TMP. BAK has no dot, X.BAKUP
    // goes on after the pattern's end, and "ab" fits no name, so these and Y.TXT stay.
    for (const char* f : {"X.BAK", "X.BAKUP", "BAK", "~A.TMP", "Y.TXT", "z.bak"}) ecrit(std::string("C:\\D\\") + f, f);
    const Resultat r = lance({"DIR", "C:\\D\\*.*", "/DEL:*.BAK,~*.*,ab"});
    // All six are listed, the deleted ones included.
    EXPECT_EQ(listees(r.console).size(), 6u);
    std::vector<std::string> restent;
    for (const std::string& n : tavik::test::listHostDir(hote("C:\\D"))) restent.push_back(n);
    EXPECT_EQ(trie(restent), trie({"BAK", "X.BAKUP", "Y.TXT"}));
}

TEST(Parcours, EmptyExclusionListFailsTheArgumentCheck)
{
    arbre();
    // Items of a single letter end like an empty list, while the two-letter "zz" is accepted in
    // the exclusion test above.
    for (const char* ex : {"/EX:", "/EX:A,B"}) {
        const Resultat r = lance({"DIR", "C:\\DATA\\*.*", ex});
        EXPECT_TRUE(contient(r.console, std::string("$*$* Tag:") + ex + " Inconnu\n")) << r.console;
        EXPECT_FALSE(contient(r.console, "C:\\DATA\\a.mdb"));
        EXPECT_TRUE(contient(r.console, ":0 Fichiers ; 0 Rep ; 1 Err"));
    }
    Resultat r = lance({"DIR", "C:\\DATA\\*.*", "/Q"});
    EXPECT_TRUE(contient(r.console, "$*$* Tag:/Q Inconnu\n"));
    r = lance({"DIR"});
    EXPECT_TRUE(contient(r.console, "$*$* Manque des paramètres\n"));
}

TEST(Parcours, UnreadableFolderIsIncomplete)
{
    arbre();
    const Resultat r = lance({"DIR", "C:\\ABSENT\\*.*", "/S"});
    EXPECT_TRUE(contient(r.console, "'$*$FindNextFile INCOMPLETE DIR. C:\\ABSENT\\\n")) << r.console;
    EXPECT_TRUE(contient(r.console, "$*$ DIR \"C:\\ABSENT\\\" : Liste de Répertoires/Fichiers INCOMPLETE\n"));
    // A walk that could not read its folder returns -1, which a caller can tell from the 0 of a
    // folder without matches.
    EXPECT_EQ(r.code, -1);
}

TEST(Parcours, LongPathsTakeTheLongForm)
{
    // Each turn adds 19 characters to the first 4, so the loop stops after nine, at 175. That is
    // long enough for the listing to show the path with its "\\?\" prefix, which /NU then takes
    // away.
    std::string rep = "C:\\L";
    while (rep.size() < 160) rep += "\\dossier_assez_long";
    ecrit(rep + "\\f.txt", "f");
    const Resultat r = lance({"DIR", "C:\\L\\*.*", "/S"});
    EXPECT_TRUE(contient(r.console, "\\\\?\\" + rep + "\\f.txt\n")) << r.console;
    const Resultat nu = lance({"DIR", "C:\\L\\*.*", "/S", "/NU"});
    EXPECT_TRUE(contient(nu.console, rep + "\\f.txt\n"));
    EXPECT_FALSE(contient(nu.console, "\\\\?\\"));
    // Set by hand, because the calls below go straight to the functions, without a command line
    // whose options would set the state.
    etat().longAuto = true;
    // A network path cannot just be put after the prefix: its two leading backslashes give way to
    // "UNC\", and taking the prefix off must bring them back. A drive path only gains or loses the
    // four characters.
    EXPECT_EQ(AjoutePrefixeLong(u"\\\\srv\\share\\a", 3), u"\\\\?\\UNC\\srv\\share\\a");
    EXPECT_EQ(RetirePrefixeLong(u"\\\\?\\UNC\\srv\\share\\a", 100), u"\\\\srv\\share\\a");
    EXPECT_EQ(RetirePrefixeLong(u"\\\\?\\C:\\a", 100), u"C:\\a");
}

TEST(Parcours, ArchiveOnlyAndClearArchive)
{
    ecrit("C:\\A\\un.txt", "1");
    ecrit("C:\\A\\deux.txt", "2");
    // Files just written carry the archive mark, so /M lists both, and it clears the mark as it
    // goes.
    EXPECT_EQ(listees(lance({"DIR", "C:\\A\\*.*", "/M"}).console).size(), 2u);
    // Cleared: the next /A lists none, until a file is written again.
    EXPECT_TRUE(listees(lance({"DIR", "C:\\A\\*.*", "/A"}).console).empty());
    ecrit("C:\\A\\deux.txt", "22");
    // Only the file written again is back in the list; un.txt, untouched since /M, stays out.
    EXPECT_EQ(listees(lance({"DIR", "C:\\A\\*.*", "/A"}).console), std::vector<std::string>{"C:\\A\\deux.txt"});
}
