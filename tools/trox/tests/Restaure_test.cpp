// RESTORE from a DIR listing of a share, and FUSION of affaire folders
// (their archives read back by Python's zipfile).
#include <algorithm>

#include "tools/trox/tests/Aides.h"

using namespace trox;
using namespace trox::test;

namespace {

// t is in whole seconds and sets both access and modification time. The path goes through hote
// because Python runs on the host and needs a host path.
void temps(const std::string& chemin, long t)
{
    python("import os,sys\nt=int(sys.argv[2])\nos.utime(sys.argv[1], (t, t))", {hote(chemin), std::to_string(t)});
}

// Nanoseconds, so that comparing two files also shows a difference below one second; stoll stops
// at the newline that print adds.
long long mtime(const std::string& chemin)
{
    return std::stoll(python("import os,sys\nprint(os.stat(sys.argv[1]).st_mtime_ns)", {hote(chemin)}));
}

// The search resumes one character after each hit, so overlapping occurrences count as well: "aa"
// is found twice in "aaa".
int compte(const std::string& texte, const std::string& morceau)
{
    int n = 0;
    for (size_t i = texte.find(morceau); i != std::string::npos; i = texte.find(morceau, i + 1)) ++n;
    return n;
}

}  // namespace

TEST(Restaure, ARestoreFromTheListingOfAShare)
{
    tavik::test::writeHostFile(tavik::test::rootPath() + "/unc/srv/share/.garde", "");
    tavik::test::runProgram({"/bin/mkdir", "-p", tavik::test::rootPath() + "/drives/d"}, nullptr);
    // All four start with the same time, 2000000, and the copies below are set above or under it.
    // d2\e.txt has no counterpart in D:\copie.
    for (const char* f : {"a.txt", "d1\\b.txt", "d1\\c.txt", "d2\\e.txt"}) {
        ecrit(std::string("\\\\srv\\share\\") + f, std::string("serveur ") + f);
        temps(std::string("\\\\srv\\share\\") + f, 2000000);
    }
    lance({"DIR", "\\\\srv\\share\\*.*", "/S", "/R", "/OUT:C:\\liste.txt"});
    // Three lines added by hand: the long UNC form, a path with leading blanks and a CRLF end, and
    // a path outside the share. The first two must be restored, the third left alone.
    sys::appendFile("C:\\liste.txt", "\\\\?\\UNC\\srv\\share\\d3\\n.txt\r\n  \t\\\\srv\\share\\d3\\m.txt\r\nC:\\autre\\x.txt\n");
    const std::string liste = lit("C:\\liste.txt");
    ASSERT_TRUE(contient(liste, "....\\\\srv\\share\\d1\\\n")) << liste;
    ASSERT_TRUE(contient(liste, "'(")) << liste;
    // The copy: newer, older, a new folder, and a file not copied.
    ecrit("D:\\copie\\a.txt", "copie a");
    // 3000000 against 2000000 on the share, so a.txt is replaced; b.txt at 1000000 is older and
    // the server's text stays.
    temps("D:\\copie\\a.txt", 3000000);
    ecrit("D:\\copie\\d1\\b.txt", "copie b");
    temps("D:\\copie\\d1\\b.txt", 1000000);
    ecrit("D:\\copie\\d1\\c.txt", "copie c");
    temps("D:\\copie\\d1\\c.txt", 3000000);
    ecrit("D:\\copie\\d3\\n.txt", "copie n");
    ecrit("D:\\copie\\d3\\m.txt", "copie m");
    // The file does exist in the copy, so its absence from the share afterwards comes from its
    // listed path, not from a missing source.
    ecrit("D:\\copie\\autre\\x.txt", "x");
    const Resultat r = lance({"RESTORE", "C:\\liste.txt", "\\\\srv\\share", "D:\\copie", "\\\\srv\\share", "/D", "/R"});
    // Four files copied: a.txt and d1\c.txt as newer, d3\n.txt and d3\m.txt as absent from the
    // share.
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(lit("\\\\srv\\share\\a.txt"), "copie a");
    EXPECT_EQ(lit("\\\\srv\\share\\d1\\b.txt"), "serveur d1\\b.txt");
    EXPECT_EQ(lit("\\\\srv\\share\\d1\\c.txt"), "copie c");
    EXPECT_EQ(lit("\\\\srv\\share\\d3\\n.txt"), "copie n");
    EXPECT_EQ(lit("\\\\srv\\share\\d3\\m.txt"), "copie m");
    EXPECT_FALSE(sys::fileExists("\\\\srv\\share\\autre"));
    // The restored file keeps the time of its copy, checked to the nanosecond.
    EXPECT_EQ(mtime("\\\\srv\\share\\d1\\c.txt"), mtime("D:\\copie\\d1\\c.txt"));
    // Each folder once, in the order met.
    EXPECT_EQ(compte(r.console, "....\\\\srv\\share\\d3\\\n"), 1) << r.console;
    EXPECT_TRUE(contient(r.console, "RESTORE \"D:\\copie\" \\\\srv\\share :4 Fichiers ; 4 Rep ; 0 Err ;Durée="));
    // The faults of the command.
    EXPECT_TRUE(contient(lance({"RESTORE", "C:\\liste.txt", "\\\\srv"}).console, "$*$ Il doit Y avoir au moins 4 parametres\n"));
    EXPECT_TRUE(contient(lance({"RESTORE", "C:\\absente.txt", "a", "b", "c"}).console,
                         "$*$ Fichier C:\\absente.txt Introuvable\n"));
}

TEST(Restaure, FusionArchivesPlotFoldersAndMergesTheAffaires)
{
    const std::string aff = "C:\\AFF\\";
    // Three names share the number 123 and end in 001 to 003, giving PLT123\001.ZIP and so on; X1
    // has no such parts and gives PLTX1.ZIP.
    for (const char* n : {"AFF_123_001", "AFF_123_002", "AFF_123_003", "X1"}) {
        const std::string d = aff + n + "\\";
        ecrit(d + "VOLF\\TAVIK_32\\PLT\\p1.plt", std::string("plot 1 ") + n);
        ecrit(d + "VOLF\\TAVIK_32\\PLT\\sous\\p2.plt", std::string(3000, 'p'));
        ecrit(d + "notes\\" + n + ".txt", n);
    }
    // Sizes 4, 4 and 6 with times 1000, 2000 and 500: 002 is the newest and wins, 001 is older but
    // of equal size and disappears, 003 is kept at the source.
    ecrit(aff + "AFF_123_001\\plan.dwg", "AAAA");
    ecrit(aff + "AFF_123_002\\plan.dwg", "BBBB");
    ecrit(aff + "AFF_123_003\\plan.dwg", "CCCCCC");
    temps(aff + "AFF_123_001\\plan.dwg", 1000);
    temps(aff + "AFF_123_002\\plan.dwg", 2000);
    temps(aff + "AFF_123_003\\plan.dwg", 500);
    ecrit(aff + "racine.txt", "r");
    // The third affaire's archive is there already, and is no archive.
    ecrit("C:\\DEST\\PLT123\\003.ZIP", "pas une archive");
    const Resultat r = lance({"FUSION", "C:\\AFF\\*", "C:\\DEST\\"});
    EXPECT_EQ(r.code, 1);
    // testzip returns None when the checksums of the members are right; the line then shows the
    // sorted member names and the text of one plot.
    const std::string lecture =
        "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nprint(z.testzip(), sorted(i.filename for i in z.infolist()), "
        "z.read('PLT/p1.plt').decode())";
    EXPECT_EQ(python(lecture, {hote("C:\\DEST\\PLT123\\001.ZIP")}),
              "None ['PLT/', 'PLT/p1.plt', 'PLT/sous/', 'PLT/sous/p2.plt'] plot 1 AFF_123_001\n");
    EXPECT_EQ(python(lecture, {hote("C:\\DEST\\PLT123\\002.ZIP")}),
              "None ['PLT/', 'PLT/p1.plt', 'PLT/sous/', 'PLT/sous/p2.plt'] plot 1 AFF_123_002\n");
    EXPECT_EQ(python(lecture, {hote("C:\\DEST\\PLTX1.ZIP")}),
              "None ['PLT/', 'PLT/p1.plt', 'PLT/sous/', 'PLT/sous/p2.plt'] plot 1 X1\n");
    // The corrupt archive: the plot folder renamed, and merged as it is.
    EXPECT_TRUE(contient(r.console, "'$*$ Probleme Compression PLT en ZIP 'C:\\AFF\\AFF_123_003\\VOLF\\TAVIK_32\\PLT\\*.*' "
                                    "vers 'C:\\DEST\\PLT123\\003.ZIP';On Renomme le répertoire\n"))
        << r.console;
    EXPECT_EQ(lit("C:\\DEST\\VOLF\\TAVIK_32\\PLT-AFF_123_003\\p1.plt"), "plot 1 AFF_123_003");
    EXPECT_FALSE(sys::fileExists("C:\\DEST\\VOLF\\TAVIK_32\\PLT\\p1.plt"));
    // Files merged: the newest plan, the others' notes; the older plan of
    // another size stays in its folder, which stays.
    EXPECT_EQ(lit("C:\\DEST\\plan.dwg"), "BBBB");
    EXPECT_EQ(lit("C:\\DEST\\racine.txt"), "r");
    for (const char* n : {"AFF_123_001", "AFF_123_002", "AFF_123_003", "X1"})
        EXPECT_EQ(lit(std::string("C:\\DEST\\notes\\") + n + ".txt"), n);
    // Folders emptied by the move are gone; 003 still stands because its plan.dwg was not moved.
    EXPECT_FALSE(sys::fileExists("C:\\AFF\\AFF_123_001"));
    EXPECT_FALSE(sys::fileExists("C:\\AFF\\AFF_123_002"));
    EXPECT_FALSE(sys::fileExists("C:\\AFF\\X1"));
    EXPECT_EQ(lit("C:\\AFF\\AFF_123_003\\plan.dwg"), "CCCCCC");
    EXPECT_TRUE(contient(r.console, "'$*$XMOVE Source conservée (destination différente) File=C:\\AFF\\AFF_123_003\\plan.dwg\n"));
    EXPECT_TRUE(contient(r.console, " FUSION \"C:\\AFF\\\" C:\\DEST\\ :")) << r.console;
    EXPECT_TRUE(contient(lance({"FUSION", "C:\\AFF\\*"}).console, "$*$* Manque des paramètres\n"));
}
