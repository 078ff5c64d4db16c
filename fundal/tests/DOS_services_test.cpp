// DOS: processes of the suite, the persistent environment, the PATH, the
// machine-wide operations left alone, and the earth's curvature.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/geometry/CPoint3d.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/bus.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "testsupport/child.h"

// Runs the DOS service functions against real effects: child processes, registry keys, the process
// environment and the trace file, then checks the curvature correction. The process tests start
// copies of sleep through dormeur, look them up with DOS::FindProcess and collect them with
// waitChild, so that a forced end shows as an exit status. The environment tests write through
// DOS::SetEnv and read back through both DOS::GetEnv and the sys layer, which tells the stored
// value from the one in the process. The process PATH and GeoRayonTerre are global, so they are
// saved before a change and put back after it.
extern char** environ;

namespace {

using Services = DossierDeTest;

// Starts a copy of sleep named nom under the test's root, with the
// environment given (the process's own by default). Its pid, or -1.
pid_t dormeur(const std::string& nom, char** env = environ)
{
    // The file name becomes the program name seen in /proc, which is why sleep is copied under the
    // wanted name instead of being run in place.
    const std::string chemin = tavik::test::rootPath() + "/" + nom;
    // A second call with the same name reuses the copy: the first process may still be running
    // from it, and Linux refuses to open a running executable for writing.
    if (::access(chemin.c_str(), X_OK) != 0) {
        tavik::test::writeHostFile(chemin, tavik::test::readHostFile("/usr/bin/sleep"));
        ::chmod(chemin.c_str(), 0755);
    }
    std::vector<std::string> args{chemin, "60"};
    // The pointers lead into the strings of args, so args must stay alive and unresized until
    // posix_spawn has returned. The null ends the list.
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, chemin.c_str(), nullptr, nullptr, argv.data(), env) == 0 ? pid : -1;
}

TEST_F(Services, FindProcessSeesAndEndsTheSuitesOwnOnly)
{
    const pid_t a = dormeur("TavikZz");
    ASSERT_GT(a, 0);
    // The same program under another root is not the suite's.
    std::vector<std::string> env{"TAVIK_ROOT=/tmp/tavik-autre-racine", "PATH=/usr/bin:/bin"};
    // This replaces the child's whole environment, so TAVIK_ROOT is what sets b apart from a; both
    // run the same file with the same arguments.
    std::vector<char*> envp{env[0].data(), env[1].data(), nullptr};
    const pid_t b = dormeur("TavikZz", envp.data());
    ASSERT_GT(b, 0);

    // posix_spawn returns once the program runs: /proc shows its arguments.
    EXPECT_EQ(DOS::FindProcess("TavikZz.exe", 0), a);
    // Flag 1 ends the process found, and the call still returns its pid. Case and a missing .exe
    // make no difference to the match.
    EXPECT_EQ(DOS::FindProcess("tavikzz", 1), a);
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    // Collecting it also clears its /proc entry before the next lookup expects 0.
    EXPECT_EQ(tavik::test::waitChild(a, 10000), 128 + SIGKILL);
    EXPECT_EQ(DOS::FindProcess("TavikZz", 0), 0);
    EXPECT_EQ(::kill(b, 0), 0) << "the other root's process was ended";
    ::kill(b, SIGKILL);
    tavik::test::waitChild(b, 10000);

    // This process: found, and never ended by itself.
    char exe[4096] = {};
    // readlink adds no terminating null; the zeroed buffer and the size less one supply it.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string moi = std::string(exe).substr(std::string(exe).rfind('/') + 1);
    EXPECT_EQ(DOS::FindProcess(moi.c_str(), 0), ::getpid());
    EXPECT_EQ(DOS::FindProcess(moi.c_str(), 1), ::getpid());
    EXPECT_EQ(DOS::FindProcess("", 0), 0);
    EXPECT_EQ(DOS::FindProcess(nullptr, 0), 0);
}

TEST_F(Services, FindProcessLooksForTheProgramThatStandsForTheName)
{
    const pid_t a = dormeur("taviksrv");
    ASSERT_GT(a, 0);
    tavik::test::PlatformIni ini("[PROGRAMMES]\r\nTavikServeur.exe=\"" + tavik::test::rootPath() +
                                 "/taviksrv\" -x\r\n");
    // The folder is dropped, TavikServeur.exe is looked up in [PROGRAMMES], and the quoted path
    // there leads to the running program taviksrv. The -x after the quotes plays no part in the
    // match.
    EXPECT_EQ(DOS::FindProcess("C:\\TAVIK_32\\TavikServeur.exe", 0), a);
    EXPECT_EQ(DOS::FindProcess("taviksrv", 0), a);
    EXPECT_EQ(DOS::FindProcess("TavikServeur", 1), a);
    EXPECT_EQ(tavik::test::waitChild(a, 10000), 128 + SIGKILL);
}

TEST_F(Services, PersistentEnvironmentInTheRegistry)
{
    EXPECT_EQ(DOS::SetEnv("TAVIK_ESSAI", "valeur é", 0), 1);
    EXPECT_STREQ(DOS::GetEnv("TAVIK_ESSAI", 0), "valeur é");
    EXPECT_STREQ(DOS::GetEnv("tavik_essai", 0), "valeur é");  // names without regard to case
    EXPECT_STREQ(DOS::GetEnv("TAVIK_ESSAI", 1), "");         // not in the machine's key
    sys::RegKey cle;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Environment", cle), sys::kErrorSuccess);
    std::string v;
    EXPECT_EQ(cle.getString("TAVIK_ESSAI", v), sys::kErrorSuccess);
    EXPECT_EQ(v, "valeur é");
    EXPECT_FALSE(sys::getEnv("TAVIK_ESSAI").has_value());  // without flag 2

    // The flags combine as bits: 1 picks the machine's key instead of the user's, and 2 also sets
    // the variable in the running process.
    EXPECT_EQ(DOS::SetEnv("TAVIK_M", "m", 1 | 2), 1);
    EXPECT_STREQ(DOS::GetEnv("TAVIK_M", 1), "m");
    EXPECT_EQ(sys::getEnv("TAVIK_M").value_or(""), "m");
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::LocalMachine,
                                "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                cle),
              sys::kErrorSuccess);
    EXPECT_EQ(DOS::SetEnv("TAVIK_M", "", 1 | 2), 1);  // removed, here and in the process
    EXPECT_STREQ(DOS::GetEnv("TAVIK_M", 1), "");
    EXPECT_FALSE(sys::getEnv("TAVIK_M").has_value());
    // GetEnv gives "" for an absent name, so it cannot show by itself that the entry is gone;
    // reading the key directly does.
    EXPECT_NE(cle.getString("TAVIK_M", v), sys::kErrorSuccess);

    EXPECT_EQ(DOS::SetEnv(nullptr, "x", 0), 0);
    EXPECT_EQ(DOS::SetEnv("", "x", 0), 0);
    // A null name gives a null pointer, unlike an unknown name, which gives an empty string.
    EXPECT_EQ(DOS::GetEnv(nullptr, 0), nullptr);
    // A value longer than 10,000 characters is cut there.
    EXPECT_EQ(DOS::SetEnv("LONG", std::string(12000, 'x').c_str(), 0), 1);
    EXPECT_EQ(std::string(DOS::GetEnv("LONG", 0)), std::string(10000, 'x'));
}

TEST_F(Services, VerifyPathTestsButChangesNothing)
{
    ASSERT_EQ(DOS::SetEnv("Path", "C:\\WINDOWS;C:\\TAVIK_32\\DLL;C:\\X", 1), 1);
    EXPECT_EQ(DOS::VerifyPath("c:\\tavik_32\\dll", 0), 1);
    // The last entry has no ';' behind it and must match all the same.
    EXPECT_EQ(DOS::VerifyPath("C:\\X", 1), 1);
    EXPECT_EQ(DOS::VerifyPath("C:\\TAVIK_32", 0), 0);  // followed by '\', not ';'
    EXPECT_EQ(DOS::VerifyPath("C:\\ABSENT", 0), 0);
    EXPECT_EQ(DOS::VerifyPath("C:\\ABSENT", 1), 0);      // adding is not done
    EXPECT_EQ(DOS::VerifyPath("C:\\TAVIK_32\\DLL", 2), 0);  // nor removing
    EXPECT_STREQ(DOS::GetEnv("Path", 1), "C:\\WINDOWS;C:\\TAVIK_32\\DLL;C:\\X");
    const std::string path = sys::getEnv("PATH").value_or("");
    // This folder is put in the process PATH and not in the registry, so the 1 below shows that
    // VerifyPath looks in both.
    ASSERT_TRUE(sys::setEnv("PATH", (path + ";C:\\PROCESSUS").c_str()));
    EXPECT_EQ(DOS::VerifyPath("C:\\PROCESSUS", 0), 1);
    sys::setEnv("PATH", path.c_str());
    EXPECT_EQ(DOS::VerifyPath(nullptr, 1), 0);
}

TEST_F(Services, WhatThePlatformLeavesAlone)
{
    EXPECT_EQ(DOS::CloseService("Spooler", 2), 0);
    EXPECT_EQ(DOS::RightTakeOwnership(P("x").c_str()), 0);
    EXPECT_EQ(DOS::RightIsElevated(), 0);
    EXPECT_EQ(DOS::RightIsRunAsAdmin(), 0);
    EXPECT_EQ(SetPrivilege(nullptr, "SeTakeOwnershipPrivilege", 1), 0);
    EXPECT_EQ(DOS::WinNT(), 1);
    EXPECT_EQ(DOS::gWinNT, 1);
    EXPECT_EQ(std::string(DOS::ComputerName()), sys::computerName());
    int sans[3] = {0, 100000, 100000};  // a frequency of 0: nothing, at once
    DOS::Bip(sans);
    _bip(nullptr);
    int court[3] = {440, 1, 1};
    _bip(court);
    // Each refusal is one line of the trace file, after the process id.
    std::string trace;
    ASSERT_TRUE(sys::readFile(sys::windowsPath(sys::rootHostPath() + "/trace/fundal.log"), trace));
    // The pid prefix keeps lines written by another process from satisfying the search.
    const std::string pid = std::to_string(sys::getCurrentProcessId()) + " ";
    for (const char* f : {"DOS::CloseService", "DOS::RightTakeOwnership", "DOS::RightIsElevated",
                          "DOS::RightIsRunAsAdmin", "SetPrivilege"})
        EXPECT_NE(trace.find(pid + f + " : cette plate-forme ne le fait pas\n"), std::string::npos) << f << trace;
}

TEST_F(Services, EarthCurvature)
{
    const CPoint3d pa(1000, 2000, 50), b10(7000, 10000, 0), b100(61000, 82000, 0);
    const double avant = GeoRayonTerre;
    GeoRayonTerre = 6378000.0;
    // The points are 6000 m and 8000 m apart in x and y, so d = 10,000 m and d²/2R = 1e8 /
    // 12,756,000 = 7.8394. The 50 m of height must not enter d: it would add 0.0002, more than the
    // tolerance.
    EXPECT_NEAR(GetDzCourbureTerre(pa, b10), 7.8394, 5e-5);  // m
    EXPECT_EQ(GetDzCourbureTerre(pa, b100), 0.0);  // 784 m: too far
    // A radius just under 1,000,000 m turns the correction off; applied, it would give about 50 m
    // here.
    GeoRayonTerre = 999999.0;
    EXPECT_EQ(GetDzCourbureTerre(pa, b10), 0.0);
    GeoRayonTerre = avant;
}

}  // namespace
