#include "platform/sys/paths.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/child.h"

namespace {

using tavik::test::rootPath;

class Paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = rootPath();
        char real[4096];
        ASSERT_TRUE(::realpath(root.c_str(), real));
        root = real;
        mk("/drives/c/TAVIK_32/DLL");
        // The drive and the serial ports another test of the process made.
        std::error_code ignore;
        for (const char* d : {"/drives/d", "/dev"}) std::filesystem::remove_all(root + d, ignore);
    }
    void mk(const std::string& rel)
    {
        for (size_t i = 1; i <= rel.size(); ++i)
            if (i == rel.size() || rel[i] == '/') ::mkdir((root + rel.substr(0, i)).c_str(), 0755);
    }
    std::string root;
};

TEST_F(Paths, MapsEveryFormOfWindowsPath)
{
    mk("/drives/c/R\xC3\xA9pertoire");  // "Répertoire" on disk, in UTF-8
    mk("/drives/c/pr\xC3\xA9" "fixe");
    mk("/drives/c/Dossier long");
    const struct {
        const char* path;
        const char* host;  // "@" stands for the root; empty for refused
    } kCases[] = {
        {"C:\\TAVIK_32\\DLL", "@/drives/c/TAVIK_32/DLL"},
        {"c:/tavik_32/dll", "@/drives/c/TAVIK_32/DLL"},
        {"C:\\TAVIK_32\\Nouveau\\x.txt", "@/drives/c/TAVIK_32/Nouveau/x.txt"},
        {"C:\\tavik_32\\NOUVEAU\\X.TXT", "@/drives/c/TAVIK_32/NOUVEAU/X.TXT"},
        {"C:\\a\\..\\TAVIK_32\\.\\DLL\\", "@/drives/c/TAVIK_32/DLL"},
        {"C:\\..\\..\\TAVIK_32", "@/drives/c/TAVIK_32"},
        {"C:\\TAVIK_32\\x.txt. . ", "@/drives/c/TAVIK_32/x.txt"},
        {"C:\\TAVIK_32.\\DLL", "@/drives/c/TAVIK_32/DLL"},
        {"C:\\RÉPERTOIRE\\f", "@/drives/c/R\xC3\xA9pertoire/f"},
        {"C:\\Été", "@/drives/c/\xC3\x89t\xC3\xA9"},
        // Names that share an ASCII start, or differ only past it.
        {"C:\\PRÉFIXE", "@/drives/c/pr\xC3\xA9" "fixe"},
        {"C:\\PRÉ", "@/drives/c/PR\xC3\x89"},
        {"C:\\DOSSIER", "@/drives/c/DOSSIER"},
        {"C:\\dossier LONG", "@/drives/c/Dossier long"},
        {"C:\\dossier LONGS", "@/drives/c/dossier LONGS"},
        {"C:", "@/drives/c"},
        {"C:\\", "@/drives/c"},
        {"C:TAVIK_32", "@/drives/c/TAVIK_32"},
        {"D:\\x", ""},
        {"Z:\\tmp", "/tmp"},
        {"z:\\", "/"},
        {"\\\\srv\\share\\p\\f", "@/unc/srv/share/p/f"},
        {"//srv/share", "@/unc/srv/share"},
        {"\\\\srv", ""},
        {"\\\\?\\C:\\TAVIK_32", "@/drives/c/TAVIK_32"},
        {"\\\\?\\UNC\\srv\\share\\f", "@/unc/srv/share/f"},
        {"\\\\.\\COM3", "/dev/ttyS2"},
        {"\\\\.\\com12", "/dev/ttyS11"},
        {"COM1", "/dev/ttyS0"},
        {"COM1:", "/dev/ttyS0"},
        {"\\\\.\\PhysicalDrive0", ""},
        {"\\\\.\\COM0", ""},
        {"", ""},
    };
    for (const auto& c : kCases) {
        std::string expected = c.host;
        if (!expected.empty() && expected[0] == '@') expected = root + expected.substr(1);
        EXPECT_EQ(sys::hostPath(c.path), expected) << c.path;
    }
    EXPECT_EQ(sys::hostPath(std::string_view("C:\\a\0b", 6)), "");
}

TEST_F(Paths, OwnSerialPortsAndDriveLinksOverride)
{
    mk("/dev");
    tavik::test::writeHostFile(root + "/dev/com3", "");
    EXPECT_EQ(sys::hostPath("\\\\.\\COM3"), root + "/dev/com3");
    mk("/elsewhere/data");
    ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/drives/d").c_str()), 0);
    EXPECT_EQ(sys::hostPath("D:\\DATA\\f.txt"), root + "/drives/d/data/f.txt");
}

TEST_F(Paths, RelativePathsFollowTheCurrentFolder)
{
    ASSERT_TRUE(sys::setCurrentDirectory("c:\\tavik_32"));
    EXPECT_EQ(sys::currentDirectory(), "C:\\tavik_32");
    EXPECT_EQ(sys::hostPath("DLL"), root + "/drives/c/TAVIK_32/DLL");
    EXPECT_EQ(sys::hostPath("..\\x"), root + "/drives/c/x");
    EXPECT_EQ(sys::hostPath("\\x"), root + "/drives/c/x");
    EXPECT_EQ(sys::fullPath("DLL\\..\\f.txt"), "C:\\tavik_32\\f.txt");
    EXPECT_FALSE(sys::setCurrentDirectory("C:\\absent"));
    EXPECT_EQ(sys::currentDirectory(), "C:\\tavik_32");
    ASSERT_TRUE(sys::setCurrentDirectory("C:\\"));
    EXPECT_EQ(sys::currentDirectory(), "C:\\");
    EXPECT_EQ(sys::fullPath("a"), "C:\\a");
}

TEST_F(Paths, AnAmbiguousNameTakesTheSmallestAndIsTraced)
{
    mk("/drives/c/abc");
    mk("/drives/c/ABC");
    mk("/drives/c/Abc");
    EXPECT_EQ(sys::hostPath("C:\\aBc"), root + "/drives/c/ABC");
    const std::string trace = tavik::test::readHostFile(root + "/trace/sys.log");
    EXPECT_NE(trace.find("matches 3 names"), std::string::npos) << trace;
}

TEST_F(Paths, AFolderOfManyNamesResolvesAsASmallOne)
{
    // Past a few blocks of names, the spellings of a name are looked for
    // one by one instead of every name read: the same answers.
    mk("/drives/c/grand");
    for (int i = 0; i < 1500; ++i) tavik::test::writeHostFile(root + "/drives/c/grand/fichier" + std::to_string(i) + ".txt", "");
    for (const char* n : {"\xC3\x89t\xC3\xA9.TXT", "Abc", "ABC", "fichier_au_nom_long.txt", "a?b", "a\xC5\x82" "b"})
        tavik::test::writeHostFile(root + "/drives/c/grand/" + n, "");
    struct stat st {};
    ASSERT_EQ(::stat((root + "/drives/c/grand").c_str(), &st), 0);
    if (st.st_size <= 16384) GTEST_SKIP() << "this file system keeps folders small";
    const struct {
        const char* path;
        const char* host;
    } kCases[] = {
        {"C:\\GRAND\\FICHIER42.TXT", "/fichier42.txt"},
        {"C:\\grand\\ÉTÉ.txt", "/\xC3\x89t\xC3\xA9.TXT"},
        {"C:\\grand\\aBc", "/ABC"},                                      // the smallest of two
        {"C:\\grand\\FICHIER_AU_NOM_LONG.TXT", "/fichier_au_nom_long.txt"},  // too many spellings: read
        {"C:\\grand\\A?B", "/a?b"},                                      // '?' also stands for 'ł'
        {"C:\\grand\\absent.txt", "/absent.txt"},
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::hostPath(c.path), root + "/drives/c/grand" + c.host) << c.path;
}

TEST_F(Paths, NamesFoundAsWrittenOrOtherwiseResolveAlike)
{
    // The whole path, or its folder, as written, found at once; the rest
    // by the rule of each name.
    mk("/drives/c/Haut/Bas");
    mk("/drives/c/Haut/bas");
    mk("/drives/c/Haut/Seul");
    mk("/elsewhere/cible");
    tavik::test::writeHostFile(root + "/drives/c/Haut/Seul/Fichier.TXT", "");
    tavik::test::writeHostFile(root + "/drives/c/Haut/Seul/exact.txt", "");
    tavik::test::writeHostFile(root + "/drives/c/Haut/Seul/EXACT.txt", "");
    ::unlink((root + "/drives/c/Haut/Lien").c_str());
    ::unlink((root + "/drives/c/Haut/Seul/mort").c_str());
    ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/drives/c/Haut/Lien").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/nulle-part").c_str(), (root + "/drives/c/Haut/Seul/mort").c_str()), 0);
    const struct {
        const char* path;
        const char* host;  // below the root's drive c
    } kCases[] = {
        {"C:\\Haut\\Seul\\Fichier.TXT", "/Haut/Seul/Fichier.TXT"},
        {"C:\\Haut\\Seul\\FICHIER.txt", "/Haut/Seul/Fichier.TXT"},  // its folder as written
        {"C:\\haut\\seul\\fichier.txt", "/Haut/Seul/Fichier.TXT"},  // nothing as written
        {"C:\\Haut\\Seul\\exact.txt", "/Haut/Seul/exact.txt"},      // as written before the smaller
        {"C:\\Haut\\Seul\\Exact.txt", "/Haut/Seul/EXACT.txt"},
        {"C:\\Haut\\bas", "/Haut/bas"},
        {"C:\\Haut\\BAS\\nouveau", "/Haut/Bas/nouveau"},
        {"C:\\Haut\\Seul\\nouveau.log", "/Haut/Seul/nouveau.log"},
        {"C:\\Haut\\Seul\\mort", "/Haut/Seul/mort"},  // a link to nothing is there
        {"C:\\Haut\\Lien\\cible", "/Haut/Lien/cible"},
        {"C:\\Haut\\lien\\CIBLE\\x", "/Haut/Lien/cible/x"},
        {"C:\\Absent\\Seul\\x", "/Absent/Seul/x"},
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::hostPath(c.path), root + "/drives/c" + c.host) << c.path;
    EXPECT_EQ(sys::hostPath("D:\\Haut"), "");
}

TEST_F(Paths, HostPathsComeBackInWindowsForm)
{
    mk("/unc/srv/share/p");
    const struct {
        std::string host;
        const char* windows;
    } kCases[] = {
        {root + "/drives/c/TAVIK_32", "C:\\TAVIK_32"},
        {root + "/drives/c", "C:\\"},
        {root + "/drives/c/x/../y/./f.txt", "C:\\y\\f.txt"},
        {root + "/unc/srv/share/p", "\\\\srv\\share\\p"},
        {"/tmp/x", "Z:\\tmp\\x"},
        {"/", "Z:\\"},
        {"/home/\xC3\xA9t\xC3\xA9", "Z:\\home\\été"},
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::windowsPath(c.host), c.windows) << c.host;
    ASSERT_EQ(::chdir((root + "/drives/c/TAVIK_32").c_str()), 0);
    EXPECT_EQ(sys::windowsPath("DLL"), "C:\\TAVIK_32\\DLL");
}

TEST_F(Paths, KernelObjectsAreNamedAfterTheRoot)
{
    // The independent reference: the system's own sha1sum of the real path.
    std::string cmd = "printf %s '" + root + "' | sha1sum";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char hex[41] = {};
    ASSERT_EQ(std::fread(hex, 1, 40, p), 40u);
    ::pclose(p);
    const std::string expected =
        "/tavik." + std::to_string(::getuid()) + "." + std::string(hex, 8) + ".vb_mutex";
    EXPECT_EQ(sys::objectName("vb_mutex"), expected);
    EXPECT_EQ(sys::objectName("Global\\a/b"), expected.substr(0, expected.size() - 8) + "Global_a_b");
}

TAVIK_CHILD(printObjectName)
{
    std::fputs(sys::objectName("x").c_str(), stdout);
    return 0;
}

TEST_F(Paths, TwoRootsNeverShareAnObject)
{
    int rc = -1;
    const std::string same = tavik::test::runChild("printObjectName", {}, &rc);
    EXPECT_EQ(same, sys::objectName("x"));
    const std::string other = root + "/other";
    mk("/other");
    const std::string saved = std::getenv("TAVIK_ROOT");
    ::setenv("TAVIK_ROOT", other.c_str(), 1);
    const std::string differs = tavik::test::runChild("printObjectName", {}, &rc);
    ::setenv("TAVIK_ROOT", saved.c_str(), 1);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(differs, sys::objectName("x"));
    EXPECT_EQ(differs.substr(0, 7), "/tavik.");
}

// The program that only resolves its root, beside this test's binary.
std::string probeProgram()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string program(self, static_cast<size_t>(n));
    return program.substr(0, program.rfind('/')) + "/sys_rootprobe";
}

// Runs the program that only resolves its root, with TAVIK_ROOT set, as
// the given user (-1: this process's); what it wrote, and its status (91:
// it could not be started). program and libraries: where another user
// finds it and the suite's library it loads (empty: beside this test).
std::string probeRoot(const std::string& rootDir, int uid, int* status, std::string program = "",
                      const std::string& libraries = "")
{
    if (program.empty()) program = probeProgram();
    if (program.empty()) return "(no program)";
    std::string var = "TAVIK_ROOT=" + rootDir, lib = "LD_LIBRARY_PATH=" + libraries;
    char* argv[] = {program.data(), nullptr};
    char* envp[] = {var.data(), libraries.empty() ? nullptr : lib.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        if (uid >= 0 && (::setgid(static_cast<gid_t>(uid)) != 0 || ::setuid(static_cast<uid_t>(uid)) != 0)) ::_exit(90);
        ::execve(argv[0], argv, envp);
        ::_exit(91);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) break;
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    *status = -1;
    int st = 0;
    if (pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) *status = WEXITSTATUS(st);
    return out;
}

size_t lines(const std::string& s)
{
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(Paths, ARootOfAnotherUserIsRefusedWithOneLine)
{
    int status = -1;
    // A root of one's own is made and used.
    EXPECT_EQ(probeRoot(root + "/mien", -1, &status), root + "/mien\n");
    EXPECT_EQ(status, 0);
    struct stat st;
    EXPECT_EQ(::stat((root + "/mien/drives/c").c_str(), &st), 0);

    // Not a folder.
    tavik::test::writeHostFile(root + "/fichier", "x");
    std::string out = probeRoot(root + "/fichier", -1, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lines(out), 1u) << out;
    EXPECT_NE(out.find(root + "/fichier"), std::string::npos) << out;

    if (::geteuid() != 0) {
        // Without the rights to act as another user: a folder of root's.
        out = probeRoot("/", -1, &status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find("uid 0"), std::string::npos) << out;
        return;
    }
    // Another user's root, directly or through a link: nothing is written
    // in it, whoever runs (root included).
    mk("/autre");
    ASSERT_EQ(::chown((root + "/autre").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink((root + "/autre").c_str(), (root + "/lien").c_str()), 0);
    for (const char* name : {"/autre", "/lien"}) {
        out = probeRoot(root + name, -1, &status);
        EXPECT_EQ(status, 1) << name;
        EXPECT_EQ(lines(out), 1u) << out;
        EXPECT_NE(out.find(root + name), std::string::npos) << out;
        EXPECT_NE(out.find("appartient \xC3\xA0 un autre utilisateur (uid 65534)"), std::string::npos) << out;
    }
    EXPECT_TRUE(tavik::test::listHostDir(root + "/autre").empty());
    // Another user in this root. The suite's tree may lie where that user
    // cannot go (a clone below a private folder): the program and the
    // suite's library it loads are copied into a folder of the root that
    // user may enter, the root itself let through for the time of the run.
    const std::string copies = root + "/programme";
    mk("/programme");
    ASSERT_EQ(::chmod(copies.c_str(), 0755), 0);
    auto copie = [&](const std::string& from) {
        const std::string to = copies + from.substr(from.rfind('/'));
        tavik::test::writeHostFile(to, tavik::test::readHostFile(from));
        return ::chmod(to.c_str(), 0755) == 0 && tavik::test::readHostFile(to).size() > 0;
    };
    ASSERT_TRUE(copie(probeProgram()));
    std::string bibliotheque;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char ligne[4096];
        while (bibliotheque.empty() && std::fgets(ligne, sizeof ligne, maps))
            if (const char* p = std::strstr(ligne, " /"); p && std::strstr(p, "/libtaviksys.so"))
                bibliotheque = std::string(p + 1, std::strcspn(p + 1, "\n"));
        std::fclose(maps);
    }
    ASSERT_FALSE(bibliotheque.empty());
    ASSERT_TRUE(copie(bibliotheque));
    struct stat avant;
    ASSERT_EQ(::stat(root.c_str(), &avant), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0711), 0);
    out = probeRoot(root, 65534, &status, copies + "/sys_rootprobe", copies);
    ::chmod(root.c_str(), avant.st_mode & 07777);
    if (status == 91)
        GTEST_SKIP() << "uid 65534 cannot start the probe program even from " << copies
                     << " (a folder above the test root is closed to it)";
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(lines(out), 1u) << out;
    EXPECT_NE(out.find("(uid " + std::to_string(::geteuid()) + ")"), std::string::npos) << out;
}

}  // namespace
