// ZIP archives against the independent readers and writers: Info-ZIP's
// unzip and Python's zipfile (Debian's /usr/bin/python3).
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "fundal/tests/DossierDeTest.h"
#include "fundal/zip/CUnzipper.h"
#include "fundal/zip/CZipper.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"

namespace {

// Runs a Python script with arguments; its output, and rc.
std::string python(const char* script, const std::vector<std::string>& args, int* rc)
{
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return tavik::test::runProgram(argv, rc);
}

// Checks an archive against the folder it was made from: every file
// entry's bytes equal the file's, its date is the file's local time (to
// the format's two seconds); prints the entries, then "OK".
const char* kVerifie = R"(
import os, sys, time, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for zi in z.infolist():
    nom = zi.filename.encode('cp437').decode('cp1252')
    print(nom)
    if zi.is_dir():
        continue
    src = os.path.join(sys.argv[2], nom)
    assert open(src, 'rb').read() == z.read(zi), nom
    t = time.localtime(os.stat(src).st_mtime)
    assert zi.date_time == (t[0], t[1], t[2], t[3], t[4], t[5] // 2 * 2), (nom, zi.date_time)
print('OK')
)";

class Zip : public DossierDeTest {
protected:
    // The host path of a name in the test's folder.
    std::string H(std::string name) const
    {
        for (char& c : name)
            if (c == '\\') c = '/';
        return host + "/" + sys::toUtf8(name);
    }
    // unzip -t's exit code (0: every entry tests good).
    int unzipT(const std::string& zip) const
    {
        int rc = -1;
        const std::string out = tavik::test::runProgram({"/usr/bin/unzip", "-t", "-qq", H(zip)}, &rc);
        if (rc != 0) ADD_FAILURE() << out;
        return rc;
    }
    // Bytes no compressor shrinks much, and text that it does.
    static std::string octets(size_t n)
    {
        std::string s(n, '\0');
        unsigned x = 12345;
        for (char& c : s) {
            x = x * 1103515245 + 12345;
            c = static_cast<char>(x >> 16);
        }
        return s;
    }
    std::vector<std::string> fichiers(const std::string& dossier) const
    {
        std::vector<std::string> out;
        for (const auto& e : sys::findFiles(dossier + "\\*")) {
            if (e.isDirectory) {
                for (const auto& f : fichiers(dossier + "\\" + e.name)) out.push_back(e.name + "\\" + f);
                out.push_back(e.name + "\\");
            } else {
                out.push_back(e.name);
            }
        }
        return out;
    }
};

TEST_F(Zip, ArchivesWeWritePassUnzipAndPython)
{
    ecrit(P("src\\a.txt"), std::string(5000, 'a') + "fin\r\n");
    ecrit(P("src\\sous\\b.bin"), octets(100000));
    ecrit(P("src\\\xE9t\xE9.txt"), "\xE9t\xE9");
    ecrit(P("src\\.cache"), "no");
    ecrit(P("src\\.git\\x"), "no");
    ASSERT_TRUE(sys::createDirectories(P("src\\sous\\vide")));
    ASSERT_TRUE(CZipper::ZipFolder(P("src").c_str(), false));
    EXPECT_EQ(unzipT("src.zip"), 0);
    int rc = -1;
    const std::string out = python(kVerifie, {H("src.zip"), host}, &rc);
    EXPECT_EQ(rc, 0) << out;
    // Items in the order the folder lists them, names without regard to case.
    EXPECT_EQ(out, sys::toUtf8("src/\nsrc/a.txt\nsrc/sous/\nsrc/sous/b.bin\nsrc/sous/vide/\n"
                               "src/\xE9t\xE9.txt\nOK\n"));

    // ZipFile: one file, named after it; the totals of an archive.
    ASSERT_TRUE(CZipper::ZipFile(P("src\\a.txt").c_str()));
    EXPECT_EQ(python(kVerifie, {H("src\\a.zip"), H("src")}, &rc), "a.txt\nOK\n");
    CZipper z(P("t.zip").c_str());
    EXPECT_TRUE(z.AddFolderToZip(P("src\\sous").c_str(), true));  // files at the top
    Z_FileInfo info;
    z.GetFileInfo(info);
    EXPECT_EQ(info.nFileCount, 1);
    EXPECT_EQ(info.nFolderCount, 2);
    EXPECT_EQ(info.dwUncompressedSize, 100000u);
    EXPECT_TRUE(z.CloseZip());
    EXPECT_EQ(python(kVerifie, {H("t.zip"), H("src\\sous")}, &rc), "sous/\nb.bin\nvide/\nOK\n");
}

TEST_F(Zip, EntryNamesAndTheRoot)
{
    ecrit(P("racine\\x.txt"), "x");
    ecrit(P("racine\\d\\y.txt"), "y");
    ecrit(P("ailleurs.txt"), "z");
    {
        // A root without its final backslash loses its last component.
        CZipper z(P("r.zip").c_str(), P("racine\\d").c_str());
        EXPECT_TRUE(z.AddFileToZip("d\\y.txt", false));
        EXPECT_TRUE(z.AddFileToZip(".\\x.txt", false));
        EXPECT_FALSE(z.AddFileToZip("..\\ailleurs.txt", false));
        EXPECT_FALSE(z.AddFileToZip("d\\..\\..\\ailleurs.txt", false));
        EXPECT_TRUE(z.AddFileToZip(P("ailleurs.txt").c_str(), true));   // ignorePath: the name alone
        EXPECT_FALSE(z.AddFileToZip(P("ailleurs.txt").c_str(), false)); // outside the root
        EXPECT_TRUE(z.AddFileToZip(P("racine\\x.txt").c_str(), "\\dans\\\\zip\\"));
        EXPECT_TRUE(z.AddFileToZip("x.txt", static_cast<const char*>(nullptr)));
        EXPECT_FALSE(z.AddFileToZip("x.txt", "C:\\zip"));
        EXPECT_FALSE(z.AddFileToZip("x.txt", "a\\..\\..\\b"));
        EXPECT_FALSE(z.AddFileToZip("absent.txt", false));
        EXPECT_FALSE(z.AddFileToZip("d", false));  // a folder is no file
        EXPECT_FALSE(z.AddFolderToZip(P("ailleurs").c_str(), false));
        // Nothing shows until the archive is closed.
        EXPECT_FALSE(sys::fileExists(P("r.zip")));
    }
    EXPECT_EQ(unzipT("r.zip"), 0);
    int rc = -1;
    const char* kNoms = "import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)";
    EXPECT_EQ(python(kNoms, {H("r.zip")}, &rc), "d/y.txt\nx.txt\nailleurs.txt\ndans/zip/x.txt\nx.txt\n");

    // Appending keeps what was there.
    {
        CZipper z(P("r.zip").c_str(), P("racine\\").c_str(), true);
        EXPECT_TRUE(z.AddFileToZip("d\\y.txt", true));
        CZipper copie = z;  // shares the archive; it closes once
        EXPECT_TRUE(copie.CloseZip());
        EXPECT_TRUE(z.CloseZip());
    }
    EXPECT_EQ(python(kNoms, {H("r.zip")}, &rc),
              "d/y.txt\nx.txt\nailleurs.txt\ndans/zip/x.txt\nx.txt\ny.txt\n");
    CZipper rate;
    EXPECT_FALSE(rate.OpenZip("Q:\\absent\\x.zip"));
    EXPECT_FALSE(rate.OpenZip(""));
    EXPECT_FALSE(rate.AddFileToZip(P("ailleurs.txt").c_str(), true));
    EXPECT_TRUE(rate.CloseZip());
}

// An archive written by Python: deflated and stored entries, a folder, a
// comment, a zip64 entry; the reference files beside it.
const char* kEcritPython = R"(
import os, sys, zipfile
dest, ref = sys.argv[1], sys.argv[2]
data = {'d/x.txt': b'x' * 3000 + b'\n', 's.bin': bytes(range(256)) * 40, 'd/sous/y.txt': b'y\n',
        'z64.txt': b'zip64\n'}
with zipfile.ZipFile(dest, 'w') as z:
    for nom, octets in data.items():
        zi = zipfile.ZipInfo(nom, date_time=(2020, 5, 17, 13, 45, 30))
        zi.compress_type = zipfile.ZIP_STORED if nom == 's.bin' else zipfile.ZIP_DEFLATED
        if nom == 'd/x.txt':
            zi.comment = b'commentaire'
        with z.open(zi, 'w', force_zip64=(nom == 'z64.txt')) as f:
            f.write(octets)
        os.makedirs(os.path.dirname(os.path.join(ref, nom)), exist_ok=True)
        open(os.path.join(ref, nom), 'wb').write(octets)
    z.writestr(zipfile.ZipInfo('vide/', date_time=(2020, 5, 17, 13, 45, 30)), b'')
    z.comment = b'global'
for zi in zipfile.ZipFile(dest).infolist():
    print(zi.filename, zi.CRC, zi.compress_size, zi.file_size, zi.compress_type)
)";

TEST_F(Zip, ArchivesPythonWritesUnzipWithUs)
{
    int rc = -1;
    const std::string infos = python(kEcritPython, {H("py.zip"), H("ref")}, &rc);
    ASSERT_EQ(rc, 0) << infos;
    CUnzipper u(P("py.zip").c_str());
    ASSERT_EQ(u.GetFileCount(), 5);
    std::string lu;
    UZ_FileInfo fi;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(u.GetFileInfo(i, fi));
        if (fi.bFolder) continue;
        std::string nom = fi.szFileName;
        for (char& c : nom)
            if (c == '\\') c = '/';
        lu += nom + " " + std::to_string(fi.dwCRC) + " " + std::to_string(fi.dwCompressedSize) + " " +
              std::to_string(fi.dwUncompressedSize) + " " + std::to_string(fi.dwCompressionMethod) + "\n";
    }
    EXPECT_EQ(lu, infos.substr(0, infos.rfind("vide/")));
    ASSERT_TRUE(u.GetFileInfo(0, fi));
    EXPECT_STREQ(fi.szFileName, "d\\x.txt");  // shown with backslashes
    EXPECT_STREQ(fi.szComment, "commentaire");

    ASSERT_TRUE(u.UnzipTo(P("out").c_str()));
    for (const char* nom : {"d\\x.txt", "s.bin", "d\\sous\\y.txt", "z64.txt"})
        EXPECT_EQ(lit(P("out\\") + nom), lit(P("ref\\") + nom)) << nom;
    EXPECT_TRUE(sys::isDirectory(P("out\\vide")));
    // The entry's date, in local time, is the file's last-write time.
    std::tm t{};
    t.tm_year = 120, t.tm_mon = 4, t.tm_mday = 17, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 30;
    t.tm_isdst = -1;
    sys::FileInfo info;
    ASSERT_TRUE(sys::fileInfo(P("out\\s.bin"), info));
    EXPECT_EQ(info.modified, std::mktime(&t));

    // Walking by extension and by name.
    EXPECT_TRUE(u.GotoFirstFile("TXT"));
    u.GetFileInfo(fi);
    EXPECT_STREQ(fi.szFileName, "d\\x.txt");
    EXPECT_TRUE(u.GotoNextFile(".txt"));
    u.GetFileInfo(fi);
    EXPECT_STREQ(fi.szFileName, "d\\sous\\y.txt");
    EXPECT_TRUE(u.GotoNextFile("txt"));
    EXPECT_FALSE(u.GotoNextFile("txt"));
    EXPECT_TRUE(u.GotoFile("D/X.TXT"));
    EXPECT_FALSE(u.GotoFile("y.txt", false));
    EXPECT_TRUE(u.GotoFile("y.txt", true));
    u.GetFileInfo(fi);
    EXPECT_STREQ(fi.szFileName, "d\\sous\\y.txt");
    EXPECT_TRUE(u.UnzipFile(P("plat").c_str(), true));  // straight into the folder
    EXPECT_EQ(lit(P("plat\\y.txt")), "y\n");
    EXPECT_FALSE(u.GotoFile(5));
    EXPECT_FALSE(u.GotoFile(-1));

    // Into memory: at most the buffer's size.
    ASSERT_TRUE(u.GotoFile("s.bin"));
    char tampon[100];
    int taille = sizeof tampon;
    EXPECT_TRUE(u.UnzipToStr(tampon, taille));
    EXPECT_EQ(taille, 100);
    EXPECT_EQ(std::string(tampon, 100), lit(P("ref\\s.bin")).substr(0, 100));
    ASSERT_TRUE(u.GotoFile("vide\\"));
    taille = sizeof tampon;
    EXPECT_FALSE(u.UnzipToStr(tampon, taille));
    EXPECT_EQ(taille, 0);

    // The output folder is the archive's, or one set (not a file).
    EXPECT_FALSE(u.SetOutputFolder(P("py.zip").c_str()));
    EXPECT_TRUE(u.SetOutputFolder(P("sortie\\profonde").c_str()));
    EXPECT_TRUE(u.Unzip(false));
    EXPECT_EQ(lit(P("sortie\\profonde\\d\\sous\\y.txt")), "y\n");
    EXPECT_TRUE(u.CloseZip());
    EXPECT_EQ(u.GetFileCount(), 0);
    EXPECT_TRUE(CUnzipper::Unzip(P("py.zip").c_str(), P("statique").c_str(), true));
    EXPECT_EQ(lit(P("statique\\z64.txt")), "zip64\n");
}

const char* kEcritSimple = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for nom in sys.argv[2:]:
        zi = zipfile.ZipInfo(nom)
        zi.compress_type = zipfile.ZIP_DEFLATED
        zi.comment = b'c-' + nom.encode()
        zi.extra = b'\xca\xfe\x04\x00abcd'
        z.writestr(zi, ('contenu de ' + nom + '\n') * 50)
    z.comment = b'global'
)";

const char* kListe = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for zi in z.infolist():
    print(zi.filename, zi.comment.decode(), zi.extra.hex())
print(z.comment.decode(), z.testzip())
)";

TEST_F(Zip, RemovingEntries)
{
    int rc = -1;
    python(kEcritSimple, {H("a.zip"), "un.txt", "d/deux.txt", "trois.txt"}, &rc);
    ASSERT_EQ(rc, 0);
    const std::string avant = lit(P("a.zip"));

    // Flagging: only with the archive open for writing.
    {
        CUnzipper u(P("a.zip").c_str());
        EXPECT_EQ(u.RemoveFile("deux.txt", true), 0);
    }
    EXPECT_EQ(lit(P("a.zip")), avant);
    {
        CUnzipper u;
        ASSERT_TRUE(u.OpenZip(P("a.zip").c_str(), true));
        EXPECT_EQ(u.RemoveFile("deux.txt", false), 0);
        EXPECT_EQ(u.RemoveFile("deux.txt", true), 1);
        UZ_FileInfo fi;
        ASSERT_TRUE(u.GetFileInfo(1, fi));
        EXPECT_STREQ(fi.szFileName, "~\\deux.txt");
        EXPECT_EQ(u.GetFileCount(), 3);
    }
    const char* kNoms = "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).namelist())";
    EXPECT_EQ(python(kNoms, {H("a.zip")}, &rc), "['un.txt', '~/deux.txt', 'trois.txt']\n");
    ecrit(P("a.zip"), avant);

    // For good: the others keep their bytes, comments and extra fields.
    EXPECT_EQ(DeleteFileFromZIP(P("a.zip").data(), "D\\DEUX.TXT"), 0);
    EXPECT_FALSE(sys::fileExists(P("a.zip.tmp")));
    EXPECT_EQ(unzipT("a.zip"), 0);
    EXPECT_EQ(python(kListe, {H("a.zip")}, &rc),
              "un.txt c-un.txt cafe040061626364\ntrois.txt c-trois.txt cafe040061626364\nglobal None\n");
    const std::string apres = lit(P("a.zip"));
    EXPECT_EQ(DeleteFileFromZIP(P("a.zip").data(), "absent.txt"), -1);
    EXPECT_EQ(lit(P("a.zip")), apres);
    EXPECT_FALSE(sys::fileExists(P("a.zip.tmp")));
    EXPECT_EQ(DeleteFileFromZIP(P("a.zip").data(), "un.txt"), 0);
    EXPECT_EQ(DeleteFileFromZIP(P("a.zip").data(), "trois.txt"), 0);  // the last: no archive
    EXPECT_FALSE(sys::fileExists(P("a.zip")));
    EXPECT_FALSE(sys::fileExists(P("a.zip.tmp")));
    EXPECT_EQ(DeleteFileFromZIP(P("a.zip").data(), "x"), -1);

    // At most five flagged in one call.
    python(kEcritSimple, {H("dup.zip"), "d.txt", "d.txt", "d.txt", "d.txt", "d.txt", "d.txt"}, &rc);
    CUnzipper u;
    ASSERT_TRUE(u.OpenZip(P("dup.zip").c_str(), true));
    EXPECT_EQ(u.RemoveFile("D.TXT"), 5);
    EXPECT_EQ(u.RemoveFile("D.TXT"), 1);
}

const char* kMechant = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('ok.txt', 'ok')
    z.writestr(zipfile.ZipInfo(sys.argv[2]), 'mechant')
)";

TEST_F(Zip, ExtractionNeverLeavesTheTargetFolder)
{
    for (const char* nom : {"../evil.txt", "/abs.txt", "C:/drive.txt", "a/../../evil.txt",
                            "..\\evil.txt", "a\\..\\..\\evil.txt", "a/b:flux"}) {
        SCOPED_TRACE(nom);
        int rc = -1;
        python(kMechant, {H("m.zip"), nom}, &rc);
        ASSERT_EQ(rc, 0);
        CUnzipper u(P("m.zip").c_str());
        EXPECT_FALSE(u.UnzipTo(P("cible\\dedans").c_str()));
        EXPECT_FALSE(sys::fileExists(P("cible")));  // nothing at all was written
        ASSERT_TRUE(u.GotoFile(1));
        EXPECT_FALSE(u.UnzipFile(P("cible\\dedans").c_str(), false));
        EXPECT_FALSE(sys::fileExists(P("cible\\evil.txt")));
        EXPECT_FALSE(sys::fileExists(P("evil.txt")));
        EXPECT_FALSE(sys::fileExists("C:\\abs.txt"));
        EXPECT_FALSE(sys::fileExists("C:\\drive.txt"));
        EXPECT_TRUE(sys::findFiles(P("cible\\dedans\\*")).empty());
        sys::removeDirectory(P("cible\\dedans"));
        sys::removeDirectory(P("cible"));
    }
    // With ignorePath only the file name is used: it stays inside.
    int rc = -1;
    python(kMechant, {H("m.zip"), "../evil.txt"}, &rc);
    EXPECT_TRUE(CUnzipper::Unzip(P("m.zip").c_str(), P("plat").c_str(), true));
    EXPECT_EQ(lit(P("plat\\evil.txt")), "mechant");
}

// Symbolic links already in the target folder never take an entry out of
// it: a link in place of a folder makes that entry fail, a link in place
// of a file is replaced by the file; what the links point at stays as it was.
TEST_F(Zip, ExtractionNeverFollowsALinkInTheTarget)
{
    ASSERT_TRUE(sys::createDirectories(P("dehors")));
    ecrit(P("dehors\\garde.txt"), "garde");
    ASSERT_TRUE(sys::createDirectories(P("cible\\vrai")));
    ASSERT_EQ(::symlink((host + "/dehors").c_str(), H("cible\\lien").c_str()), 0);
    ASSERT_EQ(::symlink((host + "/dehors/garde.txt").c_str(), H("cible\\f.txt").c_str()), 0);
    const struct {
        const char* nom;
        bool extrait;
        const char* fichier;  // where the entry lands when it is extracted
    } kCas[] = {
        {"lien/evil.txt", false, nullptr},
        {"LIEN/sous/evil.txt", false, nullptr},  // the link's name in another case
        {"lien/", false, nullptr},
        {"vrai/lien/evil.txt", true, "cible\\vrai\\lien\\evil.txt"},  // a real folder made there
        {"f.txt", true, "cible\\f.txt"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.nom);
        int rc = -1;
        python(kMechant, {H("m.zip"), c.nom}, &rc);
        ASSERT_EQ(rc, 0);
        {
            CUnzipper u(P("m.zip").c_str());
            ASSERT_TRUE(u.GotoFile(1));
            EXPECT_EQ(u.UnzipFile(P("cible").c_str(), false), c.extrait);
        }
        EXPECT_EQ(CUnzipper::Unzip(P("m.zip").c_str(), P("cible").c_str(), false), c.extrait);
        if (c.fichier) {
            EXPECT_EQ(lit(P(c.fichier)), "mechant");
        }
        EXPECT_EQ(fichiers(P("dehors")), std::vector<std::string>{"garde.txt"});
        EXPECT_EQ(lit(P("dehors\\garde.txt")), "garde");
    }
    struct stat st;
    ASSERT_EQ(::lstat(H("cible\\f.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(::lstat(H("cible\\lien").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Zip, TruncatedAndCorruptArchives)
{
    ecrit(P("src\\gros.bin"), octets(200000));
    ecrit(P("src\\petit.txt"), std::string(3000, 'p'));
    ASSERT_TRUE(CZipper::ZipFolder(P("src").c_str(), false));
    const std::string bon = lit(P("src.zip"));

    // Cut in half: the end of the archive is missing.
    ecrit(P("coupe.zip"), bon.substr(0, bon.size() / 2));
    CUnzipper u;
    EXPECT_FALSE(u.OpenZip(P("coupe.zip").c_str()));
    EXPECT_FALSE(CUnzipper::Unzip(P("coupe.zip").c_str(), P("cible").c_str(), false));
    EXPECT_FALSE(sys::fileExists(P("cible")));
    EXPECT_EQ(DeleteFileFromZIP(P("coupe.zip").data(), "src\\petit.txt"), -1);
    EXPECT_EQ(lit(P("coupe.zip")), bon.substr(0, bon.size() / 2));
    EXPECT_FALSE(sys::fileExists(P("coupe.zip.tmp")));
    ecrit(P("rien.zip"), "ceci n'est pas une archive");
    EXPECT_FALSE(u.OpenZip(P("rien.zip").c_str()));
    EXPECT_FALSE(u.OpenZip(P("absent.zip").c_str()));

    // Damaged compressed data: the entry is refused and leaves no file.
    std::string abime = bon;
    const size_t milieu = abime.find("gros.bin") + 8 + 50000;
    for (size_t i = milieu; i < milieu + 64; ++i) abime[i] = static_cast<char>(~abime[i]);
    ecrit(P("abime.zip"), abime);
    ASSERT_TRUE(u.OpenZip(P("abime.zip").c_str()));
    ASSERT_TRUE(u.GotoFile("src\\gros.bin"));
    EXPECT_FALSE(u.UnzipFile(P("cible").c_str(), true));
    EXPECT_EQ(fichiers(P("cible")), std::vector<std::string>{});
    EXPECT_FALSE(u.UnzipTo(P("cible").c_str()));
    for (const std::string& f : fichiers(P("cible"))) EXPECT_EQ(f.back(), '\\') << f;
    char tampon[300000];
    int taille = sizeof tampon;
    EXPECT_FALSE(u.UnzipToStr(tampon, taille));
    EXPECT_EQ(DeleteFileFromZIP(P("abime.zip").data(), "src\\petit.txt"), 0);  // copied as stored
    EXPECT_TRUE(u.CloseZip());

    // A stored entry whose bytes changed: its CRC does not match.
    int rc = -1;
    python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').writestr('s.txt', 'A' * 100)",
           {H("s.zip")}, &rc);
    std::string s = lit(P("s.zip"));
    s[s.find("AAAA")] = 'B';
    ecrit(P("s.zip"), s);
    ASSERT_TRUE(u.OpenZip(P("s.zip").c_str()));
    EXPECT_FALSE(u.UnzipTo(P("crc").c_str()));
    EXPECT_FALSE(sys::fileExists(P("crc\\s.txt")));
    EXPECT_EQ(fichiers(P("crc")), std::vector<std::string>{});
    taille = 100;
    EXPECT_FALSE(u.UnzipToStr(tampon, taille));
}

}  // namespace
