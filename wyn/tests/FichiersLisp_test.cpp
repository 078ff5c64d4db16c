// The LISP file functions through the console host with the test plug-in:
// a table of LISP lines over every row and its edge cases, the folder
// listing against Python's os.scandir, a program started with and without
// waiting, and wrong arguments reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/attributes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"

namespace {

using wyntest::tag;

// The AID variable is set ahead of the script's own lines, so the calls of these tests run with it
// at 1.
std::string console(const std::string& script)
{
    return wyntest::console(wyntest::kTag + "(tstvarmod \"AID\" 1)\n" + script);
}

// The ASSERT needs a function returning void, and its failure leaves only this helper: the calling
// test goes on, marked as failed. The one-byte default content is what the check of B.TXT later
// expects.
void fichier(const char* chemin, const char* texte = "x") { ASSERT_TRUE(sys::replaceFile(chemin, texte)); }

}  // namespace

// The rows run in order in one console and share the files, so each depends on those before it.
// A.TXT becomes A2.TXT, which then replaces B.TXT; C.TXT is deleted; D.TXT is copied over B.TXT;
// the backup row leaves B.TXT.BAK. That is why the later listing of *.TXT holds just B.TXT and
// D.TXT. A row added or moved can change the results expected further down.
TEST(FichiersLisp, EveryRowAndItsEdgeCases)
{
    ASSERT_TRUE(sys::createDirectories("C:\\F\\SOUS"));
    for (const char* f : {"C:\\F\\A.TXT", "C:\\F\\B.TXT", "C:\\F\\C.TXT", "C:\\F\\D.TXT", "C:\\F\\.CACHE", "C:\\F\\L.TXT"})
        fichier(f);
    // The read-only and archive bits give the 33 (1 + 32) expected from S_GETATT. They also keep
    // L.TXT out of a listing unless the mode has 256: 257.9 is cut to 257 and shows it, 4 alone
    // neither shows nor clears it, and 260 (256 + 4) lists it and then clears the read-only bit,
    // leaving 32.
    ASSERT_TRUE(sys::setFileAttributes("C:\\F\\L.TXT", sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_ARCHIVE));
    const struct {
        const char* lisp;
        // The value as LISP prints it, so strings keep their quotes and doubled backslashes.
        const char* attendu;
    } cas[] = {
        // Renames: onto an existing file only with the flag.
        {"(S_REN \"C:\\\\F\\\\A.TXT\" \"C:\\\\F\\\\A2.TXT\")", "1"},
        {"(S_RENAME \"C:\\\\F\\\\A2.TXT\" \"C:\\\\F\\\\B.TXT\")", "nil"},
        {"(S_REN \"C:\\\\F\\\\A2.TXT\" \"C:\\\\F\\\\B.TXT\" 1)", "1"},
        {"(S_REN \"C:\\\\F\\\\ABSENT\" \"C:\\\\F\\\\X\" 1)", "nil"},
        {"(S_REN \"C:\\\\F\\\\*.TXT\" \"C:\\\\F\\\\Y.TXT\")", "nil"},
        // Deletions.
        {"(S_DEL \"C:\\\\F\\\\C.TXT\")", "1"},
        {"(S_ERASE \"C:\\\\F\\\\C.TXT\")", "nil"},
        // Copies replace their target.
        {"(S_COPY \"C:\\\\F\\\\D.TXT\" \"C:\\\\F\\\\B.TXT\" 1)", "1"},
        {"(S_COPY \"C:\\\\F\\\\ABSENT\" \"C:\\\\F\\\\E.TXT\" 1)", "nil"},
        {"(S_COPY \"C:\\\\F\\\\ABSENT\" \".\\\\E.TXT\" 1)", "nil"},
        // Paths.
        {"(S_EXISTE \"C:\\\\F\\\\B.TXT\")", "T"},
        {"(S_EXISTE \"C:\\\\F\\\\*.TXT\")", "T"},
        {"(S_EXISTE \"C:\\\\F\\\\*.XYZ\")", "T"},  // its folder exists
        {"(S_EXISTE \"C:\\\\F\\\\MANQUE.TXT\")", "T"},
        {"(S_EXISTE \"C:\\\\F\\\\NON\\\\X.TXT\")", "nil"},
        {"(S_EXISTE \"C:\\\\F\\\\NEUF\\\\X.TXT\" 1)", "T"},
        {"(S_EXISTE \"C:\\\\F\\\\NEUF\\\\\")", "T"},
        {"(S_EXISTE \"C:\\\\F\\\\UN\\\\DEUX\\\\X.TXT\" 1)", "nil"},  // one level only
        {"(S_EXISTE \"\\\\\")", "T"},
        // Attributes: 32 a file, 16 a folder, 1 read-only, 2 hidden.
        {"(S_GETATT \"C:\\\\F\\\\B.TXT\")", "32"},
        {"(S_GETATT \"C:\\\\F\\\\SOUS\")", "16"},
        {"(S_GETATT \"C:\\\\F\\\\L.TXT\")", "33"},
        {"(S_GETATT \"C:\\\\F\\\\.CACHE\")", "34"},
        {"(S_GETATT \"C:\\\\F\\\\ABSENT\")", "-1"},
        {"(S_GETATT \"C:\\\\F\\\\ABSENT\" 1)", "nil"},
        {"(S_GETATT \"C:\\\\F\\\\SOUS\" 1)", "16"},
        // Backups.
        {"(S_ARCHIVE \"C:\\\\F\\\\B.TXT\" 2 \"B\" 0.0)", "T"},
        {"(S_ARCHIVE \"C:\\\\F\\\\ABSENT\")", "T"},
        // The folder listing: nothing matches.
        {"(S_DIR \"C:\\\\F\\\\*.XYZ\")", "nil"},
        {"(S_DIR \"C:\\\\F\\\\*.TXT\")", "(\"B.TXT\" \"D.TXT\")"},
        {"(S_DIR \"C:\\\\F\\\\*.TXT\" 257.9)", "(\"C:\\\\F\\\\B.TXT\" \"C:\\\\F\\\\D.TXT\" \"C:\\\\F\\\\L.TXT\")"},
        {"(S_DIR \"C:\\\\F\\\\*.TXT\" 4)", "(\"B.TXT\" \"D.TXT\")"},
        {"(S_GETATT \"C:\\\\F\\\\L.TXT\")", "33"},  // not listed, not cleared
        {"(S_DIR \"C:\\\\F\\\\L.TXT\" 260)", "(\"L.TXT\")"},
        {"(S_GETATT \"C:\\\\F\\\\L.TXT\")", "32"},  // listed read-only and cleared
        {"(S_DIR \"C:\\\\F\\\\B.*\" 2)", "(\"B.TXT\" \"B.TXT.BAK\")"},
    };
    std::string script;
    int i = 0;
    for (const auto& c : cas) script += "(tag \"R" + std::to_string(i++) + "\" " + c.lisp + ")\n";
    const std::string out = console(script);
    // Counting starts again so that each row meets the tag it was given when the script was built.
    i = 0;
    for (const auto& c : cas) EXPECT_EQ(tag(out, "R" + std::to_string(i++)), c.attendu) << c.lisp << out;
    // The messages the flags ask for.
    for (const char* m : {"\n        1 fichier(s) renomm\xE9(s)", "\nNom de fichier d\xE9ja existant ou fichier introuvable\n",
                          "        1 fichier(s) copi\xE9(s)",
                          "\n*****Probl\xE8me de copie de  C:\\F\\ABSENT >> C:\\F\\E.TXT 0 fichier(s) copi\xE9(s)\n",
                          "\nChemin introuvable", "Attribut(s) = 16 \nAttribut... = 16 >> Directory\n",
                          " octets  le "})
        EXPECT_NE(out.find(m), std::string::npos) << m << out;
    // NEUF did not exist at the start; the S_EXISTE row with a last argument of 1 made it, which
    // is also why the row after that one finds it.
    EXPECT_TRUE(sys::isDirectory("C:\\F\\NEUF"));
    EXPECT_FALSE(sys::fileExists("C:\\F\\UN"));
    EXPECT_TRUE(sys::fileExists("C:\\F\\B.TXT.BAK"));
    std::string b;
    // B.TXT was replaced twice and then backed up. The sources held the default "x", so the backup
    // must have left the original in place with that single byte.
    ASSERT_TRUE(sys::readFile("C:\\F\\B.TXT", b));
    EXPECT_EQ(b, "x");
}

// Of the six entries made here four are expected: the two whose names start with a dot are left
// out on both sides. Mode 4097 includes the bit 1 that gives full paths, and the folder is
// expected with a leading "*".
TEST(FichiersLisp, FolderListingAgainstPythonScandir)
{
    ASSERT_TRUE(sys::createDirectories("C:\\LISTE\\DOSSIER A"));
    ASSERT_TRUE(sys::createDirectories("C:\\LISTE\\.CACHE"));
    for (const char* f : {"C:\\LISTE\\un.dwg", "C:\\LISTE\\Deux.DXF", "C:\\LISTE\\\xE9t\xE9.txt", "C:\\LISTE\\.cache.txt"})
        fichier(f);
    const std::string out = console("(tag \"D\" (S_DIR \"C:\\\\LISTE\\\\*.*\" 4097))\n");
    // Python reads the same folder through its host path. Its prefix has doubled backslashes
    // because the names are compared as LISP prints them, escapes included.
    const std::string py = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import os, sys\n"
         "noms = sorted(('*' if e.is_dir() else '') + 'C:\\\\\\\\LISTE\\\\\\\\' + e.name\n"
         "              for e in os.scandir(sys.argv[1]) if not e.name.startswith('.'))\n"
         "print(' '.join(noms))\n",
         tavik::test::rootPath() + "/drives/c/LISTE"},
        nullptr);
    // The listing's strings, in the list box's order, sorted again.
    std::string d = tag(out, "D");
    std::vector<std::string> noms;
    // p stands on an opening quote; the inner find gives the closing one and the outer find the
    // next opening one. In ("A" "B") p goes from 1 to 5, then the search ends.
    for (size_t p = d.find('"'); p != std::string::npos; p = d.find('"', d.find('"', p + 1) + 1))
        noms.push_back(d.substr(p + 1, d.find('"', p + 1) - p - 1));
    // Compared as UTF-8 because its byte order is the code point order of Python's sorted: the "*"
    // of the folder comes first, then Deux, un and the accented name.
    std::sort(noms.begin(), noms.end(), [](const std::string& a, const std::string& b) {
        return sys::toUtf8(a) < sys::toUtf8(b);
    });
    std::string joints;
    for (const std::string& n : noms) joints += (joints.empty() ? "" : " ") + sys::toUtf8(n);
    EXPECT_EQ(joints + "\n", py) << out;
    // One name contains a blank, the separator of the joined text, so the number of names is
    // checked apart.
    EXPECT_EQ(noms.size(), 4u);
}

TEST(FichiersLisp, CurrentFolderProgramsAndWrongArguments)
{
    // Kept so that the folder can be put back right after the console run, before the checks.
    const std::string avant = sys::currentDirectory();
    ASSERT_TRUE(sys::setCurrentDirectory("C:\\"));
    // rien.exe stands for a short sleep, long enough to tell waiting from not waiting; inconnu.exe
    // has no entry and so cannot start.
    tavik::test::PlatformIni ini("[PROGRAMMES]\nrien.exe=/bin/sleep 0.2\n");
    // The literal is cut after \xE9 because the "c" that follows is a hexadecimal digit and would
    // be taken into the escape. This text is what S_SH gives back when it has waited, as S1
    // expects.
    std::strcpy(pvg->AccesTexte, "texte d'\xE9" "change");
    const std::string out = console(
        "(tag \"C\" (S_REPCOUR))\n(tag \"C1\" (S_REPCOUR 1))\n"
        "(tag \"S0\" (S_SH 0 \"rien.exe\"))\n(tag \"S1\" (S_SH 1 \"rien.exe\"))\n(tag \"S2\" (S_SH \"rien.exe\"))\n"
        "(tag \"S3\" (S_SH 1 \"inconnu.exe\"))\n(tag \"S4\" (S_SH 1))\n"
        "(tag \"E1\" (S_DEL 5))\n(tag \"E2\" (S_REN \"C:\\\\A\" 3))\n(tag \"E3\" (S_DIR 7))\n");
    sys::setCurrentDirectory(avant);
    EXPECT_EQ(tag(out, "C"), "\"C:\\\\\"") << out;  // a single final backslash
    EXPECT_EQ(tag(out, "C1"), "\"C:\\\\\"") << out;
    EXPECT_EQ(tag(out, "S0"), "nil") << out;
    EXPECT_EQ(tag(out, "S1"), "\"texte d'\xE9" "change\"") << out;
    EXPECT_EQ(tag(out, "S2"), "nil") << out;  // no wait
    EXPECT_EQ(tag(out, "S3"), "nil") << out;  // not started
    EXPECT_EQ(tag(out, "S4"), "nil") << out;
    EXPECT_EQ(tag(out, "E1"), "nil") << out;
    EXPECT_NE(out.find("Erreur ADS sur 1er param\xE8tre de la fonction \"S_DEL\""), std::string::npos) << out;
    EXPECT_NE(out.find("Erreur ADS sur 2\xE8me param\xE8tre de la fonction \"S_REN\""), std::string::npos) << out;
    // The pattern is optional: an integer first is the mode.
    EXPECT_NE(tag(out, "E3"), "?") << out;
}
