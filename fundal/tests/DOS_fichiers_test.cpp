// DOS: files, paths and rotating backups, on a temporary tree.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/fault.h"
#include "testsupport/child.h"

namespace {

using Dos = DossierDeTest;

// Each letter appends one part of the path, in the order the letters come: on C:\A\b.txt, "URNE"
// rebuilds the whole path while "EN" gives ".txtb". A file: prefix is dropped whatever its case,
// slashes become backslashes and ".." is resolved before the parts are taken.
TEST_F(Dos, PathParts)
{
    // The row for the bare "b.txt" expects the current folder in front of the name, so that folder
    // has to be known before the table runs.
    ASSERT_TRUE(sys::setCurrentDirectory(win));
    const struct {
        const char *path, *letters;
        std::string out;
    } kCas[] = {
        {"file:\\\\C:\\A\\b.txt", "NE", "b.txt"},
        {"FILE://C:/A/b.txt", "UR", "C:\\A\\"},
        {"C:/A/b.txt", "UR", "C:\\A\\"},
        {"C:\\A\\b.txt", "URNE", "C:\\A\\b.txt"},
        {"C:\\A\\b.txt", "NXE", "b.txt"},  // other letters add nothing
        {"C:\\A\\b.txt", "EN", ".txtb"},
        {"file://srv/share/x.doc", "URN", "\\\\srv\\share\\x"},
        {"C:\\A\\..\\B\\c", "URNE", "C:\\B\\c"},
        {"b.txt", "URNE", win + "\\b.txt"},
        {"C:\\A\\", "N", ""},
        {"", "N", ""},
        {"C:\\A\\b.txt", "", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.path << ' ' << c.letters);
        EXPECT_EQ(std::string(DOS::GetPName(c.path, c.letters)), c.out);
    }
    EXPECT_STREQ(DOS::GetPName(nullptr, "N"), "");
    // A path longer than the buffer is cut, never written past it.
    const std::string longue = "C:\\" + std::string(400, 'x') + ".txt";
    // Uncut, this path would be 3 + 400 + 4 = 407 characters. 259 is what a 260-byte buffer holds
    // beside its terminating NUL.
    EXPECT_EQ(std::strlen(DOS::GetPName(longue.c_str(), "URNE")), 259u);

    char d[256], r[256], n[256], e[256];
    // The name is split at its last dot, so "b.c.txt" gives "b.c" and ".txt". With a last argument
    // of 0 the path passes although this test makes no such file.
    EXPECT_EQ(DOS::Controle_chemin("C:/A/b.c.txt", d, r, n, e, 0), 0);
    EXPECT_STREQ(d, "C:");
    EXPECT_STREQ(r, "\\A\\");
    EXPECT_STREQ(n, "b.c");
    EXPECT_STREQ(e, ".txt");
    // With a last argument of 1 the file must exist: 2 reports that it is missing. Any of the four
    // output pointers may be null when the caller does not want that part.
    EXPECT_EQ(DOS::Controle_chemin(P("absent.txt").c_str(), nullptr, nullptr, n, nullptr, 1), 2);
    ecrit(P("la.txt"), "x");
    EXPECT_EQ(DOS::Controle_chemin(P("la.txt").c_str(), nullptr, nullptr, nullptr, nullptr, 1), 0);

    // The result is a sum of bits. Wildcards in a folder count 4, those in the name and the
    // extension together 3, so C:\*\?.* gives 4 + 3 = 7.
    const struct {
        const char* path;
        int result;
    } kJokers[] = {{"C:\\A\\*.d?f", 3}, {"C:\\A*\\x.txt", 4}, {"C:\\A\\x.txt", 0}, {"C:\\*\\?.*", 7}};
    for (const auto& c : kJokers) EXPECT_EQ(DOS::TestJocker(c.path), c.result) << c.path;
}

TEST_F(Dos, NamesMadeFromModels)
{
    const struct {
        const char *source, *model, *out;
    } kCas[] = {
        {"C:\\D\\PLAN.DWG", "*.BAK", "C:\\D\\PLAN.BAK"},
        {"C:\\D\\PLAN.DWG", "X??.*", "C:\\D\\XPL.DWG"},  // 'X' uses up nothing
        {"C:\\D\\PLAN.DWG", "A?????????.*", "C:\\D\\APLAN?????.DWG"},
        {"C:\\D\\PLAN.DWG", "*_OLD.*", "C:\\D\\PLAN_OLD.DWG"},
        {"C:\\D\\PLAN.DWG", "", "C:\\D\\PLAN.DWG"},
        {"", "X.Y", "X.Y"},
        {"C:\\D\\PLAN.DWG", "E:\\S\\*.*", "E:\\S\\PLAN.DWG"},
        {"C:\\D\\PLAN.DWG", "SAUVE\\*.*", "C:\\D\\SAUVE\\PLAN.DWG"},
        {"C:\\D\\PLAN.DWG", "\\S\\*", "C:\\S\\PLAN"},
        {"C:\\D\\PLAN.DWG", "*.", "C:\\D\\PLAN"},
        {"C:\\D\\PLAN.DWG", ".X", "C:\\D\\PLAN.X"},       // an empty name takes the source's
        {"C:\\D\\PLAN.DWG", "*", "C:\\D\\PLAN"},
        {"C:\\D\\PLAN.DWG", "D:X.*", "D:\\D\\X.DWG"},
        {"\\\\srv\\sh\\a.txt", "*.BAK", "\\\\srv\\sh\\a.BAK"},  // a network path stays one
        {"PLAN", "*.BAK", "PLAN.BAK"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.source << " + " << c.model);
        EXPECT_STREQ(DOS::GetNameAs(c.source, c.model), c.out);
    }
    EXPECT_STREQ(DOS::GetNameAs(nullptr, nullptr), "");
}

TEST_F(Dos, CreateDirAndDeleteDirectory)
{
    ecrit(P("A\\f.txt"), "x");
    // The second argument limits how many missing folders one call may make. 1 means made, 2 that
    // the name is already there, 0 that it could not be made, -1 that the argument is no usable
    // path.
    EXPECT_EQ(DOS::CreateDir(P("A\\B\\C").c_str(), 3), 1);
    EXPECT_TRUE(sys::isDirectory(P("A\\B\\C")));
    EXPECT_EQ(DOS::CreateDir(P("A\\B\\C").c_str(), 3), 2);
    EXPECT_EQ(DOS::CreateDir(P("A\\X\\Y\\Z").c_str(), 2), 0);  // two levels missing
    // X, Y and Z are all absent and a limit of 2 does not reach that far. The refusal must not
    // leave X behind as a half-made path.
    EXPECT_FALSE(sys::fileExists(P("A\\X")));
    // A plain file of that name also gives 2, so a caller cannot take 2 as proof that a folder is
    // there.
    EXPECT_EQ(DOS::CreateDir(P("A\\f.txt").c_str(), 1), 2);
    EXPECT_EQ(DOS::CreateDir("C", 1), -1);
    EXPECT_EQ(DOS::CreateDir(nullptr, 1), -1);
    EXPECT_EQ(DOS::CreateDir("Q:\\X", 1), 0);

    // A tree with a read-only file and a link to a folder outside it.
    ecrit(P("A\\B\\C\\g.txt"), "g");
    ecrit(P("A\\B\\h.txt"), "h");
    ::chmod((host + "/A/B/h.txt").c_str(), 0444);
    ecrit(P("Dehors\\garde.txt"), "garde");
    // Deleting must remove the link itself. If it went through the link, it would empty Dehors,
    // which the check on garde.txt would show.
    ASSERT_EQ(::symlink((host + "/Dehors").c_str(), (host + "/A/B/lien").c_str()), 0);
    EXPECT_EQ(DOS::DeleteDirectory(P("A").c_str()), 1);
    EXPECT_FALSE(sys::fileExists(P("A")));
    EXPECT_EQ(lit(P("Dehors\\garde.txt")), "garde");

    // Names beginning with '.' are left, and so is their folder.
    ecrit(P("E\\.cache"), "c");
    ecrit(P("E\\f"), "f");
    // 0 does not mean that nothing happened: f is gone although the folder stays, and what was
    // deleted is not put back.
    EXPECT_EQ(DOS::DeleteDirectory(P("E").c_str()), 0);
    EXPECT_TRUE(sys::fileExists(P("E\\.cache")));
    EXPECT_FALSE(sys::fileExists(P("E\\f")));
    EXPECT_EQ(DOS::DeleteDirectory(P("absent").c_str()), 0);
}

TEST_F(Dos, CopyRenameDeleteAndSize)
{
    ecrit(P("a.txt"), "12345");
    ecrit(P("b.txt"), "b");
    EXPECT_EQ(DOS::Taille_fichier(P("a.txt").c_str()), 5u);
    // A missing file measures 0, just as an empty one does, so the size cannot tell whether a file
    // exists.
    EXPECT_EQ(DOS::Taille_fichier(P("absent").c_str()), 0u);
    // A last argument of 0 refuses to replace an existing destination and 1 allows it. The refusal
    // has to leave b.txt as it was.
    EXPECT_EQ(DOS::Copy(P("b.txt").c_str(), P("a.txt").c_str(), 0), 0);  // destination first
    EXPECT_EQ(lit(P("b.txt")), "b");
    EXPECT_NE(DOS::Copy(P("b.txt").c_str(), P("a.txt").c_str(), 1), 0);
    EXPECT_EQ(lit(P("b.txt")), "12345");
    ecrit(P("c.txt"), "c");
    // Rename takes the source first, the reverse of Copy: after the call with 1, b.txt holds what
    // c.txt held.
    EXPECT_EQ(DOS::Rename(P("c.txt").c_str(), P("b.txt").c_str(), 0), 0);
    EXPECT_NE(DOS::Rename(P("c.txt").c_str(), P("b.txt").c_str(), 1), 0);
    EXPECT_EQ(lit(P("b.txt")), "c");
    EXPECT_NE(DOS::Delete(P("b.txt").c_str()), 0);
    EXPECT_EQ(DOS::Delete(P("b.txt").c_str()), 0);
}

TEST_F(Dos, FilesFoundAlongFolders)
{
    ecrit(P("liste\\x.def"), "x");
    ecrit(P("cht\\parent.def"), "p");
    ecrit(P("cht\\projet\\ici.def"), "i");
    char out[260];
    // The list holds a missing folder and an empty entry before the good one. Neither may end the
    // search.
    const std::string liste = "C:\\absent;;" + P("liste");
    EXPECT_EQ(DOS::Localise_fichier(out, "X.DEF", liste.c_str(), 0), out);
    // The match ignores case, and the result carries the name as the caller wrote it, X.DEF, not
    // as it was created.
    EXPECT_EQ(std::string(out), P("liste") + "\\X.DEF");
    EXPECT_EQ(DOS::Localise_fichier(out, P("liste\\x.def").c_str(), nullptr, 0), out);
    EXPECT_EQ(DOS::Localise_fichier(out, "ici.def", nullptr, 1), nullptr);  // no default chantier
    const std::string cht = P("cht\\projet\\P.CHT");
    // m_NomChtDef names a file, but the search uses its folder and then the folder above. P.CHT
    // itself is never created here.
    std::strcpy(DOS::m_NomChtDef, cht.c_str());
    EXPECT_NE(DOS::Localise_fichier(out, "ici.def", nullptr, 1), nullptr);
    EXPECT_EQ(std::string(out), P("cht\\projet") + "\\ici.def");
    const char* r = DOS::Localise_fichier(nullptr, "parent.def", "", 1);  // a buffer of the library
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r), P("cht") + "\\parent.def");
    // Without flag 1 the default chantier is ignored even while it is set.
    EXPECT_EQ(DOS::Localise_fichier(out, "ici.def", nullptr, 0), nullptr);
    // m_NomChtDef is shared by the whole process. It is emptied so that the lookups below, and
    // later tests, do not find files through it.
    DOS::m_NomChtDef[0] = 0;
    ASSERT_TRUE(sys::setCurrentDirectory(P("liste")));
    EXPECT_NE(DOS::Localise_fichier(out, "x.def", nullptr, 0), nullptr);  // the current folder
    EXPECT_EQ(DOS::Localise_fichier(out, "", nullptr, 0), nullptr);
}

// The name comes from the model and the place from the path. Flag 1 takes the drive from the model
// instead and flag 2 its folder, so 3 takes both. The extension argument, with or without its dot,
// serves where the model has none: X.T stays X.T.
TEST_F(Dos, PathsLikeAModel)
{
    const struct {
        const char *model, *path, *ext;
        int flags;
        const char* out;
    } kCas[] = {
        {"X.DXF", "C:\\A\\b.txt", nullptr, 0, "C:\\A\\X.DXF"},
        {"D:\\M\\X", "C:\\A\\b.txt", ".DXF", 0, "C:\\A\\X.DXF"},
        {"D:\\M\\X", "C:\\A\\b.txt", ".DXF", 1, "D:\\A\\X.DXF"},
        {"D:\\M\\X", "C:\\A\\b.txt", ".DXF", 2, "C:\\M\\X.DXF"},
        {"D:\\M\\X", "C:\\A\\b.txt", ".DXF", 3, "D:\\M\\X.DXF"},
        {"X", "C:\\A\\", "DXF", 0, "C:\\A\\X.DXF"},
        {"X.T", "C:\\A\\b.txt", ".DXF", 0, "C:\\A\\X.T"},
    };
    for (const auto& c : kCas)
        EXPECT_STREQ(DOS::Chemin_comme(c.model, c.path, c.ext, c.flags), c.out) << c.model << ' ' << c.flags;
    const std::string longue(400, 'x');
    EXPECT_EQ(std::strlen(DOS::Chemin_comme(longue.c_str(), "C:\\A\\", nullptr, 0)), 259u);
}

TEST_F(Dos, LogLines)
{
    EXPECT_EQ(DOS::AppendFile("a.b", "x", 0), -1);
    EXPECT_EQ(DOS::AppendFile(nullptr, "x", 0), -1);
    // A name without an extension gets .log, while x.txt further down keeps its own.
    EXPECT_EQ(DOS::AppendFile(P("journal").c_str(), "un", 0), 0);
    EXPECT_EQ(DOS::AppendFile(P("journal").c_str(), "deux", 0), 0);
    EXPECT_EQ(lit(P("journal.log")), "un\ndeux\n");
    EXPECT_EQ(DOS::AppendFile(P("x.txt").c_str(), "t", 0), 0);
    EXPECT_EQ(lit(P("x.txt")), "t\n");
    // The result is 0 although no line was written, so 0 alone does not prove that the line is in
    // the log.
    EXPECT_EQ(DOS::AppendFile(P("absent\\y").c_str(), "t", 0), 0);  // its folder is missing
    EXPECT_FALSE(sys::fileExists(P("absent\\y.log")));

    ASSERT_GT(sets_ini("VB", "FACTURATION", "L", "LIEU", "Rennes"), 0);
    // Flags 3 join 1, which makes the missing folders, and 2, which puts date, place and computer
    // name before the text. With that prefix, success is 1 instead of 0.
    EXPECT_EQ(DOS::AppendFile(P("neuf\\sous\\suivi").c_str(), "texte", 3), 1);
    const std::string ligne = lit(P("neuf\\sous\\suivi.log"));
    const std::regex attendu("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;Rennes;" +
                             sys::computerName() + ";texte\n");
    EXPECT_TRUE(std::regex_match(ligne, attendu)) << ligne;
}

// A log folder is made once; removed meanwhile, it is made again for the
// next line, which is not lost.
TEST_F(Dos, LogLinesFolderRemovedBetweenLines)
{
    EXPECT_EQ(DOS::AppendFile(P("journaux\\a\\suivi").c_str(), "un", 1), 0);
    EXPECT_EQ(DOS::AppendFile(P("journaux\\a\\suivi").c_str(), "deux", 1), 0);
    EXPECT_EQ(lit(P("journaux\\a\\suivi.log")), "un\ndeux\n");
    ASSERT_TRUE(DOS::DeleteDirectory(P("journaux").c_str()));
    // The old log went with its folder, so the new file holds "trois" alone.
    EXPECT_EQ(DOS::AppendFile(P("journaux\\a\\suivi").c_str(), "trois", 1), 0);
    EXPECT_EQ(lit(P("journaux\\a\\suivi.log")), "trois\n");
    // Without flag 1 a missing folder is still not made.
    ASSERT_TRUE(DOS::DeleteDirectory(P("journaux").c_str()));
    EXPECT_EQ(DOS::AppendFile(P("journaux\\a\\suivi").c_str(), "quatre", 0), 0);
    EXPECT_FALSE(sys::fileExists(P("journaux\\a\\suivi.log")));
}

// A write that fails lowers the result by one: -1 without the prefix, 0
// with it; a log that cannot be opened gives 0. The log keeps whole lines.
TEST_F(Dos, LogLinesWhoseWriteFails)
{
    // The two flag values give the same number opposite meanings: 0 is success without the prefix
    // but failure with it.
    for (const int flags : {0, 2}) {
        SCOPED_TRACE(flags);
        ecrit(P("echec.log"), "avant\n");
        sys::fault::failCall(1 << 30, 0);  // counts the calls, fails none
        ASSERT_EQ(DOS::AppendFile(P("echec.log").c_str(), "texte", flags), flags ? 1 : 0);
        // The write is taken to be the last call counted. Measuring it on a run that succeeds
        // avoids fixing a number that depends on how many calls an append makes.
        const int appels = sys::fault::calls();
        sys::fault::clear();
        const struct {
            int call, resultat;
        } kCas[] = {{1, 0}, {appels, flags ? 0 : -1}};  // the opening, then the write
        for (const auto& c : kCas) {
            // The file is restored before the failure is armed, so that this helper's own calls
            // are neither counted nor made to fail.
            ecrit(P("echec.log"), "avant\n");
            sys::fault::failCall(c.call, ENOSPC);
            EXPECT_EQ(DOS::AppendFile(P("echec.log").c_str(), "texte", flags), c.resultat) << c.call;
            EXPECT_TRUE(sys::fault::clear());
            EXPECT_EQ(lit(P("echec.log")), "avant\n");
        }
    }
}

TEST_F(Dos, CodePageOfAFile)
{
    // The length 7 is given because the text holds a NUL, at which a plain C string would stop
    // after five bytes.
    ecrit(P("w.txt"), std::string("\xE9t\xE9 \xE0\0\xE8", 7));
    // Testing reverses the direction: is there anything to convert to DOS?
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), -1, 1), 1);
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), -1, 0), 0);
    // With a second argument of 1, a file that already looks like the target encoding is refused
    // with -2. It is left unchanged, which the next conversion confirms by still finding its four
    // accented letters.
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), 1, 0), -2);  // taken as converted before
    // A second argument of 0 converts, and the result counts the characters changed: two é, one à
    // and one è make 4.
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), 0, 1), 4);
    EXPECT_EQ(lit(P("w.txt")), std::string("\x82t\x82 \x85\0\x8A", 7));  // past the NUL too
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), 1, 1), -2);
    EXPECT_EQ(DOS::win(P("w.txt").c_str(), 0, 0), 4);
    EXPECT_EQ(lit(P("w.txt")), std::string("\xE9t\xE9 \xE0\0\xE8", 7));
    ecrit(P("ascii.txt"), "abc");
    EXPECT_EQ(DOS::win(P("ascii.txt").c_str(), 0, 1), 0);
    EXPECT_EQ(DOS::win(P("absent.txt").c_str(), 0, 1), -1);
    ::chmod((host + "/ascii.txt").c_str(), 0444);
    // Root can write to a read-only file, so the check would not hold there. For other users even
    // a mere test, with -1, fails on a file they may not write.
    if (::geteuid() != 0) {
        EXPECT_EQ(DOS::win(P("ascii.txt").c_str(), -1, 1), -1);
    }
}

// Each file service on a named pipe given as a file, one result a line.
TAVIK_CHILD(servicesSurUnTube)
{
    const char* tube = args.at(0).c_str();
    std::printf("win %d %d\n", DOS::win(tube, -1, 1), DOS::win(tube, 0, 1));
    // The pipe's name ends in .txt, so no .log is added and the pipe itself is what gets opened.
    std::printf("AppendFile %d\n", DOS::AppendFile(tube, "ligne", 0));
    return 0;
}

// A named pipe gives each service its usual failure at once: in a child,
// so that a service that waits on it cannot hang the test.
TEST_F(Dos, ANamedPipeIsRefusedNeverWaitedOn)
{
    // A blocking open of a named pipe waits until another process opens the other end, and nobody
    // does here.
    ASSERT_EQ(::mkfifo((host + "/tube.txt").c_str(), 0600), 0);
    int rc = -1;
    const std::string out = tavik::test::runChild("servicesSurUnTube", {P("tube.txt")}, &rc, 20000);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "win -1 -1\nAppendFile 0\n");
}

// Comparing a whole folder at once shows stray files as well as missing ones, and the map's sorted
// keys make the order of enumeration irrelevant. Subfolders are skipped, so Sauve does not appear
// in the listing of its parent.
class Archive : public DossierDeTest {
protected:
    // The names in the folder and their contents.
    std::map<std::string, std::string> contenu(const std::string& dossier) const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : sys::findFiles(dossier + "\\*"))
            if (!e.isDirectory) out[e.name] = lit(dossier + "\\" + e.name);
        return out;
    }
    using Contenu = std::map<std::string, std::string>;
};

// The number replaces the third character of the extension. The count includes the file itself: 3
// keeps .DW1 and .DW2, so v1 moves to .DW2 and v2 is dropped. With flags 0 the file is moved and
// the result is empty; flag 1 copies it and returns the backup's path.
TEST_F(Archive, RotatesTheNumberedExtensions)
{
    ecrit(P("PLAN.DWG"), "v0");
    ecrit(P("PLAN.DW1"), "v1");
    ecrit(P("PLAN.DW2"), "v2");
    EXPECT_STREQ(DOS::Archive(P("PLAN.DWG").c_str(), 0, 3, 0, 0), "");
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DW1", "v0"}, {"PLAN.DW2", "v1"}}));

    ecrit(P("PLAN.DWG"), "w0");
    std::string copie = DOS::Archive(P("plan.dwg").c_str(), 'A', 3, 1, 0);
    EXPECT_TRUE(sys::equalsNoCase(copie, P("PLAN.DW1"))) << copie;
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DWG", "w0"}, {"PLAN.DW1", "w0"}, {"PLAN.DW2", "v0"}}));

    // Two-letter extensions are padded; counts past 9 give the characters after it.
    ecrit(P("NOTE.TX"), "n");
    DOS::Archive(P("NOTE.TX").c_str(), 0, 12, 1, 0);
    EXPECT_EQ(lit(P("NOTE.TX1")), "n");
    // These nine calls make ten with the one before. The tenth slot is the character '0' + 10,
    // which is ':', and ';' would need an eleventh call.
    for (int i = 0; i < 9; ++i) DOS::Archive(P("NOTE.TX").c_str(), 0, 12, 1, 0);
    EXPECT_EQ(lit(P("NOTE.TX:")), "n");  // the tenth backup
    EXPECT_EQ(lit(P("NOTE.TX;")), "(absent)");
}

TEST_F(Archive, OneSlot)
{
    ecrit(P("A.DWG"), "a");
    ecrit(P("A.DW1"), "old");
    EXPECT_STREQ(DOS::Archive(P("A.DWG").c_str(), 0, 1, 0, 0), "");
    EXPECT_EQ(contenu(win), (Contenu{{"A.DW1", "old"}}));  // the file goes, no copy is kept

    ecrit(P("B.DWG"), "b");
    ecrit(P("B.DW1"), "old");
    // With flag 1 a count of 1 still keeps one backup, and it replaces the old B.DW1.
    EXPECT_FALSE(std::string(DOS::Archive(P("B.DWG").c_str(), 0, 1, 1, 0)).empty());
    EXPECT_EQ(lit(P("B.DWG")), "b");  // flag 1: the file stays
    EXPECT_EQ(lit(P("B.DW1")), "b");
}

TEST_F(Archive, SauveFolderAndSpecialFiles)
{
    ecrit(P("PLAN.DWG"), "dwg");
    ecrit(P("PLAN.BAK"), "bak");
    ecrit(P("Sauve\\PLAN$1.DWG"), "s1");
    ecrit(P("Sauve\\PLAN$2.DWG"), "s2");
    // Flag 4 puts the backups in Sauve as NAME$n, and flag 8 takes the .BAK as the source.
    // PLAN.BAK therefore becomes PLAN$1.DWG, s1 moves to $2, s2 is dropped and the drawing stays
    // in place.
    EXPECT_STREQ(DOS::Archive(P("PLAN.DWG").c_str(), 0, 3, 4 | 8, 0), "");
    EXPECT_EQ(contenu(P("Sauve")), (Contenu{{"PLAN$1.DWG", "bak"}, {"PLAN$2.DWG", "s1"}}));
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DWG", "dwg"}}));

    // No .BAK: nothing, unless flag 32 takes the file itself.
    EXPECT_STREQ(DOS::Archive(P("PLAN.DWG").c_str(), 0, 3, 4 | 8, 0), "");
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DWG", "dwg"}}));
    EXPECT_STREQ(DOS::Archive(P("PLAN.DWG").c_str(), 0, 3, 4 | 8 | 32, 0), "");
    EXPECT_EQ(contenu(P("Sauve")), (Contenu{{"PLAN$1.DWG", "dwg"}, {"PLAN$2.DWG", "bak"}}));

    // .sv$ files keep their backups beside them.
    ecrit(P("M.sv$"), "sv");
    // The path given supplies the name and extension of the backup, while flag 16 takes the
    // contents from M.sv$, which is gone afterwards.
    DOS::Archive(P("M.DXF").c_str(), 0, 2, 4 | 16, 0);
    EXPECT_EQ(lit(P("M$1.DXF")), "sv");
    EXPECT_FALSE(sys::fileExists(P("M.sv$")));

    // Without folder nor extension: <local folder>travail\NAME.DXF.
    ecrit("C:\\TAVIK_32\\travail\\LOCAL.DXF", "l");
    DOS::Archive("local", 0, 2, 4, 0);
    EXPECT_EQ(lit("C:\\TAVIK_32\\travail\\Sauve\\LOCAL$1.DXF"), "l");
}

TEST_F(Archive, KindBEveryFileOfTheFolderAndFilesInUse)
{
    ecrit(P("PLAN.DWG"), "p");
    ecrit(P("PLAN.DWG.BAK"), "old");
    // Kind 'b' adds .BAK to the full name and keeps a single backup whatever the count: the 3 here
    // makes no numbered files. It copies even with flags 0.
    const std::string bak = DOS::Archive(P("PLAN.DWG").c_str(), 'b', 3, 0, 0);
    EXPECT_TRUE(sys::equalsNoCase(bak, P("PLAN.DWG.BAK"))) << bak;
    // A copy: the file stays whole under its name until its writer
    // replaces it.
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DWG", "p"}, {"PLAN.DWG.BAK", "p"}}));

    ecrit(P("A.DWG"), "a");
    ecrit(P("B.DWG"), "b");
    ecrit(P("B.DW1"), "b1");
    ecrit(P("C.TXT"), "c");
    // Flag 2 widens the call to the files sharing A.DWG's extension. B rotates its own B.DW1 to
    // B.DW2, while C.TXT and PLAN.DWG.BAK are left out.
    DOS::Archive(P("A.DWG").c_str(), 0, 3, 2, 0);
    EXPECT_EQ(contenu(win), (Contenu{{"PLAN.DWG.BAK", "p"}, {"PLAN.DW1", "p"}, {"A.DW1", "a"}, {"B.DW1", "b"},
                                     {"B.DW2", "b1"}, {"C.TXT", "c"}}));

    // A file another holds locked is left alone.
    ecrit(P("L.DWG"), "l");
    sys::File tenu;
    ASSERT_TRUE(tenu.open(P("L.DWG"), sys::File::Read | sys::File::Write));
    ASSERT_TRUE(tenu.lock(true, false));
    int rc = -1;
    // The attempt is made from another process while this one holds the lock, as two programs
    // sharing a drawing would do.
    const std::string out = tavik::test::runChild("archiveEnUsage", {P("L.DWG")}, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(lit(P("L.DWG")), "l");
    tenu.close();
    // The same call succeeds once the lock is released. Its result is empty here too, as for a
    // refused file, so the files on disk must tell the two apart.
    EXPECT_STREQ(DOS::Archive(P("L.DWG").c_str(), 0, 3, 0, 1), "");
    EXPECT_EQ(lit(P("L.DW1")), "l");
    EXPECT_STREQ(DOS::Archive(P("ABSENT.DWG").c_str(), 0, 3, 1, 0), "");
    EXPECT_STREQ(DOS::Archive(nullptr, 0, 3, 1, 0), "");
}

}  // namespace

TAVIK_CHILD(archiveEnUsage)
{
    // In use: nothing is moved and the result is empty.
    const char* r = DOS::Archive(args[0].c_str(), 0, 3, 0, 1);
    // An empty result also follows a successful move, so the exit code is 0 only if the file is
    // still there as well.
    return *r == 0 && sys::fileExists(args[0]) ? 0 : 1;
}

namespace {

TEST_F(Dos, BrowserPathsAndShortcuts)
{
    EXPECT_STREQ(DOS::GetIeLocal("C:\\x\\y"), "C:\\x\\y");
    ASSERT_GT(sets_ini("TAVIK", "GENERAL", "L", "CFOR_IE", "\\\\SRV\\C"), 0);
    // The setting replaces the drive and its colon, here for C:, and further down for D: and E: as
    // well. F: comes back unchanged.
    EXPECT_STREQ(DOS::GetIeLocal("c:\\x\\y"), "\\\\SRV\\C\\x\\y");
    EXPECT_STREQ(DOS::GetIeLocal("F:\\x"), "F:\\x");
    ASSERT_GT(sets_ini("TAVIK", "GENERAL", "L", "CFOR_IE", "\\\\SRV\\"), 0);
    // A setting that ends with a backslash must not give two of them before x.
    EXPECT_STREQ(DOS::GetIeLocal("E:\\x"), "\\\\SRV\\x");
    ASSERT_GT(sets_ini("TAVIK", "GENERAL", "L", "CFOR_IE", "*"), 0);
    // "*" stands for this computer's own share named C, and D:\x is mapped to it too.
    EXPECT_EQ(std::string(DOS::GetIeLocal("D:\\x")), "\\\\" + sys::computerName() + "\\C\\x");

    // '|' separates the program from its arguments. The text is a writable array, so the check
    // after the call can show that the split left it intact.
    char cible[] = "C:\\Prog\\outil.exe|/a \"b c\"";
    EXPECT_EQ(DOS::CreateLink(cible, P("Outil.lnk").c_str(), "L'outil"), 0);
    EXPECT_STREQ(cible, "C:\\Prog\\outil.exe|/a \"b c\"");  // the caller's text is left alone
    // The shortcut is stored in UTF-8 and is converted to the program's own encoding before the
    // searches.
    const std::string lien = sys::fromUtf8(lit(P("Outil.lnk")));
    EXPECT_NE(lien.find("Comment=L'outil\n"), std::string::npos) << lien;
    // The closing quote after outil.exe shows that the program is quoted on its own, with its
    // arguments following outside the quotes.
    EXPECT_NE(lien.find("outil.exe\" /a \"b c\"\n"), std::string::npos) << lien;
    EXPECT_LT(DOS::CreateLink("", P("x.lnk").c_str(), nullptr), 0);
}

}  // namespace
