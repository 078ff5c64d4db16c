// The test entry point's root: every test process runs under a private
// root it made, whatever TAVIK_ROOT says; a child started by a test keeps
// the root its test gave it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

// Every entry below a host folder with its size, mode and modification
// time, and the bytes of the files.
std::map<std::string, std::string> releve(const std::string& dossier)
{
    std::map<std::string, std::string> out;
    for (const std::string& nom : tavik::test::listHostDir(dossier)) {
        const std::string p = dossier + "/" + nom;
        struct stat st {};
        ::lstat(p.c_str(), &st);
        out[p] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISDIR(st.st_mode)) out.merge(releve(p));
        else out[p] += " " + tavik::test::readHostFile(p);
    }
    return out;
}

// Runs this binary's test filter, or its child, with TAVIK_ROOT set to root.
std::string lanceAvec(const std::string& root, const std::vector<std::string>& args, int* rc)
{
    const std::string garde = std::getenv("TAVIK_ROOT");
    ::setenv("TAVIK_ROOT", root.c_str(), 1);
    std::string out;
    if (args.at(0).rfind("--tavik-child=", 0) == 0) {
        out = tavik::test::runChild(args[0].substr(14), {}, rc);
    } else {
        std::vector<std::string> argv{"/proc/self/exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        out = tavik::test::runProgram(argv, rc);
    }
    ::setenv("TAVIK_ROOT", garde.c_str(), 1);
    return out;
}

}  // namespace

// What a test writes goes under the root the entry point made.
TEST(TestRoot, IsPrivateAndWritable)
{
    const std::string root = tavik::test::rootPath();
    EXPECT_EQ(root.rfind("/tmp/tavik-test.", 0), 0u) << root;
    EXPECT_EQ(sys::rootHostPath(), root);
    ASSERT_TRUE(sys::replaceFile("C:\\sonde.txt", "ecrit par le test"));
    EXPECT_EQ(tavik::test::readHostFile(root + "/drives/c/sonde.txt"), "ecrit par le test");
    std::printf("racine=%s\n", root.c_str());
}

TAVIK_CHILD(racineDuFils)
{
    std::printf("racine=%s\n", tavik::test::rootPath().c_str());
    return sys::replaceFile("C:\\fils.txt", "fils") ? 0 : 1;
}

TEST(TestRoot, AUserRootInTheEnvironmentIsNeverUsed)
{
    // A user's root with data, as the README sets it up.
    const std::string user = tavik::test::rootPath() + "/utilisateur";
    tavik::test::writeHostFile(user + "/drives/c/TAVIK_32/INI/TAVIK.INI", "[General]\r\nDirCht=C:\\CHT\r\n");
    tavik::test::writeHostFile(user + "/drives/c/CHT/PROJET.CHT", "$VARCHT;TITRE;mes donnees\r\n");
    tavik::test::writeHostFile(user + "/platform.ini", "[SCREEN]\r\n");
    const auto avant = releve(user);

    int rc = -1;
    const std::string out = lanceAvec(user, {"--gtest_filter=TestRoot.IsPrivateAndWritable"}, &rc);
    EXPECT_EQ(rc, 0) << out;
    const size_t r = out.find("racine=");
    ASSERT_NE(r, std::string::npos) << out;
    const std::string sienne = out.substr(r + 7, out.find('\n', r) - r - 7);
    EXPECT_NE(sienne, user);
    EXPECT_EQ(sienne.rfind("/tmp/tavik-test.", 0), 0u) << sienne;
    struct stat st {};
    EXPECT_NE(::lstat(sienne.c_str(), &st), 0) << "the private root was left behind";
    EXPECT_EQ(releve(user), avant);

    // A child a test starts keeps the root its test gives it.
    const std::string donne = tavik::test::rootPath() + "/donnee";
    tavik::test::writeHostFile(donne + "/drives/c/x", "");
    const std::string fils = lanceAvec(donne, {"--tavik-child=racineDuFils"}, &rc);
    EXPECT_EQ(rc, 0) << fils;
    EXPECT_EQ(fils, "racine=" + donne + "\n");
    EXPECT_EQ(tavik::test::readHostFile(donne + "/drives/c/fils.txt"), "fils");
}
