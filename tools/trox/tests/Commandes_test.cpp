// The command processor: the dispatcher, the variables and their
// expansion, SET, ECHO, PATH, ZIP, the OUT file and the usage; Python's
// datetime and zipfile and unzip -t are the references.
#include <string>

#include "platform/sys/env.h"
#include "platform/sys/registry.h"
#include "tools/trox/tests/Aides.h"

using namespace trox;
using namespace trox::test;

namespace {

// Returns the raw bytes of one registry root's file under the test root; the argument is a file
// name such as "HKEY_LOCAL_MACHINE.reg". Comparing two readings shows any write to that root,
// whichever key it touched.
std::string registre(const char* racine)
{
    return tavik::test::readHostFile(tavik::test::rootPath() + "/registry/" + racine);
}

}  // namespace

TEST(Commandes, LowerCaseWordsAndEchoOfVariables)
{
    EXPECT_EQ(lance({"set", "a", "12"}).code, 0);
    // B is not set and expands to nothing, so the first parameter becomes "12-". The unclosed
    // "$(X" is dropped from the "$(" on, leaving "abc". ECHO puts a space after each parameter,
    // the last one included, hence "12- abc " before the line end.
    const Resultat r = lance({"echo", "$(A)-$(B)", "abc$(X"});
    EXPECT_EQ(r.console, "12- abc \n");
    // The value is a registry string with its terminator, under the name in
    // capitals.
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "EnvironmentTROX", k), 0);
    std::uint32_t type = 0;
    std::string data;
    ASSERT_EQ(k.queryValue("A", type, data), 0);
    EXPECT_EQ(type, sys::kRegSz);
    // The length 3 is given by hand because a plain literal would stop at the terminator, and the
    // stored value must contain it.
    EXPECT_EQ(data, std::string("12\0", 3));
    // ECHO without parameters lists them.
    EXPECT_EQ(lance({"ECHO"}).console, "1:A = 12\n");
}

TEST(Commandes, SetWithoutValueStoresNothing)
{
    lance({"SET", "VIDE"});
    sys::RegKey k;
    // The key is created and not just opened: if SET stored nothing the key may not exist yet, and
    // a failed open would hide the check on the value.
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser, "EnvironmentTROX", k), 0);
    std::uint32_t type = 0;
    std::string data;
    EXPECT_NE(k.queryValue("VIDE", type, data), 0);
    // SET alone is no SET: an unknown command.
    EXPECT_TRUE(contient(lance({"SET"}).console, "$*$* Commande:SET Inconnue\n"));
}

TEST(Commandes, SetDateWithAnOffsetGivesYesterday)
{
    // The day of the month of yesterday, by Python's calendar. It is asked before and after the
    // commands, and either answer is accepted, so a run that passes midnight does not fail.
    const auto hier = [] {
        return std::stoi(python("import datetime\nprint((datetime.date.today()-datetime.timedelta(days=1)).day)"));
    };
    const int avant = hier();
    // The offset is a sign, then two digits each for years, months and days: "-00/00/01" goes back
    // one day. The empty console shows that these nine characters pass the check of the form.
    EXPECT_TRUE(lance({"SET", "DATEJ", "%d", "-00/00/01"}).console.empty());
    const int jour = std::stoi(lance({"ECHO", "$(DATEJ)"}).console);
    // An offset of another length: its error, and it is still applied.
    const Resultat r = lance({"SET", "DATEK", "%d", "-0/00/01"});
    EXPECT_TRUE(contient(r.console, "$*$* Différence de Temp de la forme [+/-]AA/MM/JJ\n")) << r.console;
    const int jourK = std::stoi(lance({"ECHO", "$(DATEK)"}).console);
    const int apres = hier();
    EXPECT_TRUE(jour == avant || jour == apres) << jour;
    EXPECT_TRUE(jourK == avant || jourK == apres) << jourK;
    // The default format.
    lance({"SET", "DATEX"});
    const std::string d = lance({"ECHO", "$(DATEX)"}).console;
    // The four backslashes here reach Python as two, which its literal turns into the one that
    // stands between the parts of the date.
    const std::string attendu = python("import datetime\nprint(datetime.datetime.now().strftime('%Y\\\\%m\\\\%Y-%m-%d_%Hh'))");
    // Only 13 characters are compared, for example "2001\02\2001-": year, month, year and the
    // dash. The day and the hour are left out because the clock moves between the two calls.
    EXPECT_EQ(d.substr(0, 13), attendu.substr(0, 13));
}

TEST(Commandes, PathEditsAsTheyWouldBeMade)
{
    // One edit of a PATH: the process's value, the machine's value, the folder, and whether it is
    // added or removed. An added folder goes in after the fourth entry, or at the end of a shorter
    // list: with A to F, N lands between D and E. The process's value counts too: C:\V is found
    // there, in another case, though the machine's value lacks it, and nothing changes.
    struct Cas {
        const char* processus;
        const char* machine;
        const char* rep;
        bool ajout;
        const char* attendu;  // null: nothing changes
    } cas[] = {
        {"", "A;B;C;D", "N", true, "A;B;C;D;N"},        // four entries: the fifth
        {"", "A;B;C;D;E;F", "N", true, "A;B;C;D;N;E;F"},
        {"", "A;B", "N", true, "A;B;N"},
        {"C:\\U;C:\\V", "A;B", "c:\\v", true, nullptr},  // in the process PATH
        {"", "A;C:\\X\\;B", "C:\\x", true, nullptr},     // one trailing separator more
        {"", "A;X;B", "X", false, "A;B"},                // removed with its ';'
        {"", "A;B", "X", false, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.rep);
        bool change = false, trouve = false;
        const WStr n = CalculePath(fromSys(c.processus), fromSys(c.machine), fromSys(c.rep), c.ajout, change, trouve);
        // A null expected value stands for "no change", so the returned text is compared only in
        // the rows where an edit is due.
        EXPECT_EQ(change, c.attendu != nullptr);
        if (c.attendu) {
            EXPECT_EQ(toSys(n), c.attendu);
        }
    }
}

TEST(Commandes, PathNeverWritesTheMachinePath)
{
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::LocalMachine,
                                  "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", k), 0);
    ASSERT_EQ(k.setValue("PATH", sys::kRegExpandSz, std::string("A;B\0", 4)), 0);
    // Taken after the value is set, so that a later difference could only come from the command.
    const std::string avant = registre("HKEY_LOCAL_MACHINE.reg");
    const auto ancien = sys::getEnv("PATH");
    // C:\BIN is put in the process's PATH alone, so "/+c:\bin" is found there although the
    // machine's value does not hold it.
    sys::setEnv("PATH", "C:\\OUTILS;C:\\BIN");
    const Resultat r = lance({"PATH", "/+C:\\NEUF", "/+c:\\bin", "/-B", "/-ABSENT"});
    // Put back before the checks, since a failing ASSERT leaves the function at once and the
    // changed PATH would stay for the tests that follow. Null is passed when there was no PATH
    // before.
    sys::setEnv("PATH", ancien ? ancien->c_str() : nullptr);
    // The new text is built from the machine's "A;B", not from the process's PATH; with two
    // entries the folder goes to the end.
    EXPECT_TRUE(contient(r.console, "il deviendrait 'A;B;C:\\NEUF'")) << r.console;
    EXPECT_TRUE(contient(r.console, "PATH + : C:\\NEUF Non Traité\n"));
    EXPECT_TRUE(contient(r.console, "PATH + : c:\\bin\n"));  // already there
    // Each edit starts again from the stored "A;B", so C:\NEUF is not in this result. B is the
    // last entry and has no ';' of its own to go with it, so the one before it stays.
    EXPECT_TRUE(contient(r.console, "il deviendrait 'A;'"));
    EXPECT_TRUE(contient(r.console, "PATH - : B Non Traité\n"));
    EXPECT_TRUE(contient(r.console, "PATH - : ABSENT Non Traité\n"));
    EXPECT_EQ(registre("HKEY_LOCAL_MACHINE.reg"), avant);
    std::uint32_t type = 0;
    std::string data;
    ASSERT_EQ(k.queryValue("PATH", type, data), 0);
    EXPECT_EQ(data, std::string("A;B\0", 4));
}

TEST(Commandes, UnknownCommandAndArgumentFaultsGiveTheUsage)
{
    Resultat r = lance({"NIMPORTE"});
    EXPECT_TRUE(contient(r.console, "$*$* Commande:NIMPORTE Inconnue\n"));
    EXPECT_TRUE(contient(r.console, "Liste des Commandes:\n"));
    EXPECT_TRUE(contient(r.console, "PATH /+F:\\TAVIK_32\\DLL /-%System32%\\toto\\nOptions :\n"));
    EXPECT_TRUE(contient(r.console, "    Valeure défaut : \"%Y\\%m\\%Y-%m-%d_%Hh\".\n"));
    EXPECT_TRUE(contient(lance({"?"}).console, "Commandes Trox de la forme"));
    EXPECT_EQ(lance({}).code, 0);
    // Over 10 parameters, an argument over 1000 characters after expansion.
    std::vector<std::string> onze{"ECHO"};
    // Eleven parameters, p0 to p10, one more than the ten allowed.
    for (int i = 0; i < 11; ++i) onze.push_back("p" + std::to_string(i));
    r = lance(onze);
    EXPECT_TRUE(contient(r.console, "$*$* Trop de paramètres\n"));
    // ECHO would have printed its parameters in a row; their absence shows that the command did
    // not run.
    EXPECT_FALSE(contient(r.console, "p0 p1"));
    // 99 characters is the longest value that still fits in a variable; the case of 100 is below.
    lance({"SET", "L", std::string(99, 'x')});
    // Before expansion the argument has 950 + 4 = 954 characters, under the limit; with the 99 of
    // L in place of "$(L)" it has 1049. The length must therefore be checked after the variables
    // are replaced.
    r = lance({"ECHO", std::string(950, 'y') + "$(L)"});
    EXPECT_TRUE(contient(r.console, "$*$* Argument trop long:"));
    EXPECT_TRUE(contient(r.console, "Liste des Commandes:"));
    // A value of 100 characters is longer than a variable holds.
    lance({"SET", "M", std::string(100, 'x')});
    // The value that does not fit is dropped whole, not cut: M then expands to nothing, like a
    // variable that was never set.
    EXPECT_EQ(lance({"ECHO", "<$(M)>"}).console, "<> \n");
}

TEST(Commandes, OutFileTakesEverythingButTheUsageInEightBits)
{
    ecrit("C:\\D\\Côté.txt", "x");
    // The program itself is started here, because lance replaces the console by a function, while
    // this test is about what reaches the real standard output and what goes to the file.
    const std::string trox = TROX_BINARY;
    int rc = -1;
    std::string console = programme({trox, "DIR", "C:\\D\\*.*", "/OUT:C:\\O\\S\\liste.txt"}, &rc);
    EXPECT_EQ(console, "");
    // The test makes no folder C:\O\S: the command creates the folders of its output file. The
    // text is kept in l to be compared with the ".BAK" below.
    const std::string l = lit("C:\\O\\S\\liste.txt");
    EXPECT_TRUE(contient(l, "C:\\D\\C\xF4t\xE9.txt\n")) << l;  // one byte a character
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\xE9e" would be read as one number.
    EXPECT_TRUE(contient(l, "Dur\xE9" "e=")) << l;
    // A fault of the command: the usage on the console, the error line in
    // the file.
    console = programme({trox, "BIDULE", "/OUT:C:\\O\\S\\deux.txt"}, &rc);
    EXPECT_TRUE(contient(console, "Liste des Commandes:"));
    EXPECT_FALSE(contient(console, "Inconnue"));
    EXPECT_TRUE(contient(lit("C:\\O\\S\\deux.txt"), "$*$* Commande:BIDULE Inconnue\n"));
    // "/OUT:-" keeps the former file as ".BAK".
    programme({trox, "DIR", "C:\\D\\*.*", "/OUT:-C:\\O\\S\\liste.txt"}, &rc);
    EXPECT_EQ(lit("C:\\O\\S\\liste.txt.BAK"), l);
    // The console, without OUT, gets UTF-8.
    console = programme({trox, "DIR", "C:\\D\\*.*"}, &rc);
    EXPECT_TRUE(contient(console, sys::toUtf8("C:\\D\\Côté.txt\n"))) << console;
}

TEST(Commandes, ZipIsReadByZipfileAndUnzip)
{
    ecrit("C:\\SRC\\a.txt", "alpha\n");
    ecrit("C:\\SRC\\sous\\b.bin", std::string(5000, '\x07'));
    // The code is 1 although the folder holds two files, so for ZIP it is not a count of files.
    EXPECT_EQ(lance({"ZIP", "C:\\Z\\Y\\x.zip", "C:\\SRC"}).code, 1);
    const std::string zip = hote("C:\\Z\\Y\\x.zip");
    // testzip gives None when every checksum agrees. The names start with the folder's own name,
    // use '/', and each folder has an entry ending in '/'. The 5000 equal bytes are read back to
    // check the contents as well.
    const std::string noms = python("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nprint(z.testzip())\n"
                                    "print(sorted(i.filename for i in z.infolist()))\nprint(z.read('SRC/sous/b.bin')==b'\\x07'*5000)",
                                    {zip});
    EXPECT_EQ(noms, "None\n['SRC/', 'SRC/a.txt', 'SRC/sous/', 'SRC/sous/b.bin']\nTrue\n");
    int rc = -1;
    programme({"/usr/bin/unzip", "-t", zip}, &rc);
    EXPECT_EQ(rc, 0);
    // Fewer than two parameters.
    const Resultat r = lance({"ZIP", "C:\\Z\\y.zip"});
    EXPECT_TRUE(contient(r.console, "$*$ Il doit Y avoir au moins 3 parametres\n"));
    EXPECT_EQ(r.code, 0);
}

TEST(Commandes, ExeOpensTheDocumentOrSaysWhy)
{
    const auto ancien = sys::getEnv("PATH");
    // With this PATH no program of the host can be found by its name, so the test starts no real
    // viewer. What EXE was asked to open is read from the trace file under the test root.
    sys::setEnv("PATH", "/nonexistent");
    ecrit("C:\\DOC\\note.txt", "n");
    lance({"EXE", "C:\\DOC\\note.txt"});
    const Resultat r = lance({"EXE", "C:\\DOC\\absent.txt"});
    sys::setEnv("PATH", ancien ? ancien->c_str() : nullptr);
    EXPECT_TRUE(contient(tavik::test::readHostFile(tavik::test::rootPath() + "/trace/documents.log"), "C:\\DOC\\note.txt"));
    // 2 is the system's error code for a file that is not found.
    EXPECT_TRUE(contient(r.console, "$*$ EXE C:\\DOC\\absent.txt : Erreur 2\n")) << r.console;
}
