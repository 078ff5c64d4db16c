/*
 * Checks the shared memory blocks, the start-up, the error box, the screen metrics and the search
 * for the QUORZ folder. Work that needs a separate process is written as a TAVIK_CHILD body, which
 * a test starts by name; the child answers through its exit code and the text it prints. Children
 * started under the same TAVIK_ROOT attach to the same blocks as the test process, so the test
 * that alters the size fields puts them back before it checks anything. A FreshRoot with EnvFor
 * gives a child blocks that no other process has open.
 */
#include "fundal/state/FundalSeg.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/state/fVar.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/ipc.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

using tavik::test::rootPath;
using tavik::test::runChild;
using tavik::test::startChild;
using tavik::test::waitChild;

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand on the current
// environment.
extern char** environ;

namespace {

void say(const std::string& text)
{
    // Standard output into a pipe is buffered in full, so without the flush a child that then
    // waits and is killed would never deliver its line.
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool allZero(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Names in /dev/shm that begin with a prefix.
std::vector<std::string> shmNames(const std::string& objectPrefix)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string n = e.path().filename().string();
        // The object name starts with a slash that the file in /dev/shm does not have, so the
        // first character is dropped. The prefix must therefore not be empty: substr(1) would
        // throw. Searching backwards from position 0 can only match at the start.
        if (n.rfind(objectPrefix.substr(1), 0) == 0) found.push_back(n);
    }
    return found;
}

// A root of its own, with the installed tree the start-up expects, for
// processes that must start without any other attached.
struct FreshRoot {
    std::string path;
    FreshRoot()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/tavik-fresh.XXXXXX";
        path = ::mkdtemp(tmpl);
        std::filesystem::create_directories(path + "/drives/c/TAVIK_32/DLL");
    }
    ~FreshRoot() { std::filesystem::remove_all(path); }
};

// The environment given to the children started in its life.
struct EnvFor {
    std::string name, old;
    // Tells a variable that was unset from one that was set but empty, so that the destructor
    // restores the right one of the two.
    bool had;
    EnvFor(const char* n, const std::string& value) : name(n)
    {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied before setenv runs, since that call may invalidate the pointer getenv returned.
        if (had) old = v;
        ::setenv(n, value.c_str(), 1);
    }
    ~EnvFor()
    {
        if (had) {
            ::setenv(name.c_str(), old.c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
};

// Expected console text, as it reaches standard error (UTF-8).
std::string console(const char* cp1252)
{
    return sys::toUtf8(cp1252);
}

// The value of a field of a packed structure: gtest's checks take their
// arguments by reference, which a field at an odd place cannot give.
template <class T>
T val(T field)
{
    return field;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after a hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// ------------------------------------------------------- the shared blocks

// First process of a fresh root: the blocks are new and zero-filled but for
// the size fields and what the start-up writes (folders, screen metrics).
TAVIK_CHILD(firstProcess)
{
    // A different exit code for each group of checks tells the parent which step failed.
    if (!g_pFundalSeg || !pvg || !g_pSystemVar || !g_pSpadG || !g_pSQuorzTAVIK) return 10;
    if (g_pFundalSeg->Taille != 5584 || pvg->Taille != 4464 || g_pSQuorzTAVIK->Taille != 56)
        return 11;
    // The checks work on a copy, so that clearing the folders and the size does not disturb the
    // block the second process will attach to.
    fundvar v = *pvg;
    std::memset(v.DirLocal, 0, sizeof v.DirLocal);
    std::memset(v.DirRef, 0, sizeof v.DirRef);
    v.Taille = 0;
    // The remaining bytes are compared as raw memory, padding included. For the QUORZ block the
    // first 4 bytes hold Taille and are skipped, which leaves 52 of its 56.
    if (!allZero(&v, sizeof v) || g_pFundalSeg->Verrou != 0 || g_pFundalSeg->Libre4532 != 0 ||
        !allZero(g_pSpadG, sizeof *g_pSpadG) || !allZero(g_pFundalSeg->VbBuf, 1024) ||
        !allZero(reinterpret_cast<char*>(g_pSQuorzTAVIK) + 4, 52))
        return 12;
    std::strcpy(pvg->AccesTexte, "premier");
    g_pSQuorzTAVIK->hWndDoc = 0x1234;
    // The last three bytes of the 1024-byte buffer: 1021 + 3 ends exactly at the limit, so nothing
    // is cut.
    if (vbbuf_write("abc", 1021, 3, 1) != 3) return 13;
    int exitCode = -1;
    // Started while this process is still attached, so the second one must find the existing
    // blocks with the values written above, not new ones.
    const std::string out = runChild("secondProcess", {}, &exitCode);
    if (exitCode != 0) {
        std::fprintf(stderr, "second: %d %s\n", exitCode, out.c_str());
        return 14;
    }
    // One byte more than is read, so the zero-filled array remains a terminated string for strcmp.
    char back[4] = {};
    if (std::strcmp(pvg->TexteDorovevor, "second") != 0 || g_pSQuorzTAVIK->Occupe != 2 ||
        vbbuf_read(back, 0, 3, 0) != 3 || std::strcmp(back, "xyz") != 0)
        return 15;
    // Printed last, once all checks have passed: the parent takes the first line of output as the
    // name prefix to look for in /dev/shm after both processes have ended.
    say(sys::objectName(""));
    return 0;
}

TAVIK_CHILD(secondProcess)
{
    // The read below asks for 10 bytes into these 4. It relies on the cut at the end of the
    // exchange buffer: 1024 - 1021 leaves 3, and the fourth byte stays the terminator.
    char buf[4] = {};
    if (g_pFundalSeg->Taille != 5584 || pvg->Taille != 4464 || g_pSQuorzTAVIK->Taille != 56 ||
        std::strcmp(pvg->AccesTexte, "premier") != 0 || g_pSQuorzTAVIK->hWndDoc != 0x1234 ||
        vbbuf_read(buf, 1021, 10, 1) != 3 || std::strcmp(buf, "abc") != 0)
        return 20;
    // The answer goes back through three places, the text block, the QUORZ block and the exchange
    // buffer, and firstProcess checks all three after this process has ended.
    std::strcpy(pvg->TexteDorovevor, "second");
    g_pSQuorzTAVIK->Occupe = 2;
    return vbbuf_write("xyz", 0, 3, 1) == 3 ? 0 : 21;
}

TEST(SharedState, TwoProcessesShareTheBlocksAndTheLastRemovesThem)
{
    FreshRoot root;
    std::string out;
    int exitCode = -1;
    {
        EnvFor env("TAVIK_ROOT", root.path);
        out = runChild("firstProcess", {}, &exitCode);
    }
    // Has to stop the test on failure: without a successful run the output need not hold a prefix,
    // and shmNames would search with the wrong text.
    ASSERT_EQ(exitCode, 0) << out;
    const std::string prefix = out.substr(0, out.find('\n'));
    ASSERT_EQ(prefix.rfind("/tavik.", 0), 0u) << out;
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shmNames(prefix).empty()) << "left behind: " << shmNames(prefix).front();
}

TAVIK_CHILD(holdVbMutex)
{
    sys::NamedMutex m;
    if (!m.open("vb_mutex") || m.lock() != sys::WaitResult::Acquired) return 10;
    // Said only once the lock is held, so the parent cannot kill this process too early.
    say("locked");
    ::pause();
    return 0;
}

// A child takes "vb_mutex" and is killed while holding it.
void abandonVbMutex()
{
    // The ASSERT below leaves only this helper, which is why its callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    int fd = -1;
    const pid_t pid = startChild("holdVbMutex", {}, &fd);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tavik::test::readLine(fd), "locked");
    ::kill(pid, SIGKILL);
    // A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137. Waiting
    // also makes sure the holder is really gone before anyone tries the mutex.
    EXPECT_EQ(waitChild(pid), 128 + SIGKILL);
    ::close(fd);
}

TEST(SharedState, AHolderOfVbMutexKilledDoesNotBlockTheExchange)
{
    sys::NamedMutex probe;
    ASSERT_TRUE(probe.open("vb_mutex"));

    // Nothing to copy: the mutex is not even looked at.
    ASSERT_NO_FATAL_FAILURE(abandonVbMutex());
    char buf[8] = "1234567";
    // Offset 1024 is already the end of the buffer and the read below asks for 0 bytes, so both
    // calls have nothing to copy although they ask for the lock.
    EXPECT_EQ(vbbuf_write(buf, 1024, 5, 1), 0u);
    EXPECT_EQ(vbbuf_read(buf, 0, 0, 1), 0u);
    // Abandoned is reported to the first taker after the holder's death. Had one of the two calls
    // locked the mutex, the probe would get Acquired here.
    EXPECT_EQ(probe.lock(0), sys::WaitResult::Abandoned) << "vbbuf took the mutex";
    EXPECT_TRUE(probe.unlock());

    // A copy takes the abandoned mutex, and leaves it sound.
    ASSERT_NO_FATAL_FAILURE(abandonVbMutex());
    EXPECT_EQ(vbbuf_write("abc", 0, 3, 1), 3u);
    // Acquired and not Abandoned shows that the write took over the dead holder's mutex and
    // released it in order; the timeout of 0 shows that it is free at once.
    EXPECT_EQ(probe.lock(0), sys::WaitResult::Acquired);
    EXPECT_TRUE(probe.unlock());
    ASSERT_NO_FATAL_FAILURE(abandonVbMutex());
    EXPECT_EQ(vbbuf_read(buf, 0, 3, 1), 3u);
    EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);
    EXPECT_EQ(probe.lock(0), sys::WaitResult::Acquired);
    EXPECT_TRUE(probe.unlock());
}

TEST(SharedState, ExchangeBufferCopiesAreCutAtItsEnd)
{
    const struct {
        // The number copied is count, but at most 1024 - offset, and 0 from offset 1024 on: 1000
        // and 100 give 24. The two huge values would defeat a test on the sum in 32 bits: 10 +
        // 0xFFFFFFFF wraps to 9, and 0xFFFFFFF0 + 100 wraps to 84.
        unsigned offset, count, copied;
    } kCases[] = {
        {0, 1024, 1024},  {1000, 100, 24},        {1023, 5, 1},          {1024, 1, 0},
        {1024, 0, 0},     {5000, 10, 0},          {0, 0, 0},             {10, 0xFFFFFFFFu, 1014},
        {0xFFFFFFF0u, 100, 0},
    };
    std::vector<unsigned char> source(2048, 'w'), dest(2048);
    for (const auto& c : kCases) {
        // The lock flag must not change what is copied, so both values run through the same
        // checks.
        for (int lock : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.offset << ' ' << c.count << " lock " << lock);
            std::memset(g_pFundalSeg->VbBuf, '.', 1024);
            EXPECT_EQ(vbbuf_write(source.data(), c.offset, c.count, lock), c.copied);
            for (unsigned i = 0; i < 1024; ++i) {
                // The first comparison guards the subtraction, which is unsigned and would wrap to
                // a huge number for an i below the offset.
                const bool inside = i >= c.offset && i - c.offset < c.copied;
                ASSERT_EQ(g_pFundalSeg->VbBuf[i], inside ? 'w' : '.') << i;
            }
            // The filler shows any byte written beyond the number reported, up to the end of an
            // array twice the size of the buffer.
            std::fill(dest.begin(), dest.end(), '#');
            EXPECT_EQ(vbbuf_read(dest.data(), c.offset, c.count, lock), c.copied);
            for (unsigned i = 0; i < dest.size(); ++i)
                ASSERT_EQ(dest[i], i < c.copied ? 'w' : '#') << i;
        }
    }
    // A null pointer copies nothing.
    EXPECT_EQ(vbbuf_write(nullptr, 0, 10, 1), 0u);
    EXPECT_EQ(vbbuf_read(nullptr, 0, 10, 1), 0u);
}

// A root where no lock can be taken: no block can be attached.
TAVIK_CHILD(startWithoutSharedMemory)
{
    char buf[4] = {};
    // The pointers must be set even when attaching failed, because callers use them without a
    // check.
    if (!g_pFundalSeg || !g_pSpadG || !g_pSQuorzTAVIK) return 10;
    if (vbbuf_write("abc", 0, 3, 1) != 3 || vbbuf_read(buf, 0, 3, 1) != 3) return 11;
    std::printf("sizes %d %d %d %s\n", g_pFundalSeg->Taille, pvg->Taille, g_pSQuorzTAVIK->Taille,
                buf);
    return 0;
}

TEST(SharedState, WithoutSharedMemoryTheProcessGetsBlocksOfItsOwn)
{
    FreshRoot root;
    // A plain file takes the place of the locks folder, so no lock file can be created below it.
    tavik::test::writeHostFile(root.path + "/locks", "not a folder");
    std::string out;
    int exitCode = -1;
    {
        EnvFor env("TAVIK_ROOT", root.path);
        out = runChild("startWithoutSharedMemory", {}, &exitCode);
    }
    EXPECT_EQ(exitCode, 0) << out;
    // Searched for and not compared as a whole, since the output also holds the start-up's own
    // messages.
    EXPECT_NE(out.find("sizes 5584 4464 56 abc\n"), std::string::npos) << out;
    // Its messages are meant for the global text window, which cannot be
    // had without the shared blocks: the failure to start it is shown.
    EXPECT_NE(out.find("Impossible de lancer 'tavikpad.exe'\n"), std::string::npos) << out;
}

// Reports what the start-up printed and that it went on.
TAVIK_CHILD(startWithOddSizes)
{
    // InitFundal gives 2 when the start-up has already been done. Calling it again here also lets
    // the parent see that the size messages are not repeated.
    say(g_pSpadG && InitFundal() == 2 ? "started" : "not started");
    std::printf("sizes %d %d %d\n", g_pFundalSeg->Taille, pvg->Taille, g_pSQuorzTAVIK->Taille);
    return 0;
}

TEST(SharedState, BlocksOfAnotherLayoutAreReportedOnceAndUsedAsTheyAre)
{
    // These are the live blocks of the test process. The child shares its root, attaches to them
    // and finds the altered sizes.
    g_pFundalSeg->Taille = 1234;
    pvg->Taille = 99;
    g_pSQuorzTAVIK->Taille = 57;
    int exitCode = -1;
    const std::string out = runChild("startWithOddSizes", {}, &exitCode);
    // Restored as soon as the child has ended and before any check, because later tests and their
    // children read the same fields.
    g_pFundalSeg->Taille = 5584;
    pvg->Taille = 4464;
    g_pSQuorzTAVIK->Taille = 56;
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(count(out, console("******** Probleme de taille de 'FundalSeg' 1234 au lieu de 5584 ")),
              1u) << out;
    // The second block is announced under the name 'FundalSeg' as well; only the numbers 99 and
    // 4464 tell the two messages apart.
    EXPECT_EQ(count(out, console("******** Probleme de taille de 'FundalSeg' 99 au lieu de 4464 ")),
              1u) << out;
    EXPECT_EQ(count(out, console("\n****** ERREUR Taille de 'SQuorzTAVIK' Incohérante entre "
                                 "TAVIK et QUORZ 57 au lieu de 56 ")),
              1u) << out;
    // The start-up goes on and leaves the odd sizes as they were; it does not write the expected
    // ones over them.
    EXPECT_NE(out.find("started\nsizes 1234 99 57\n"), std::string::npos) << out;
}

TAVIK_CHILD(startQuietly)
{
    say(g_pSpadG ? "started" : "not started");
    return 0;
}

TEST(SharedState, BlocksOfTheRightLayoutStartQuietly)
{
    int exitCode = -1;
    const std::string out = runChild("startQuietly", {}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The whole output is compared, so a single extra message from the start-up makes this fail.
    EXPECT_EQ(out, "started\n");
}

// -------------------------------------------------------------- start-up

TEST(StartUp, EverythingIsInPlaceBeforeTheTestRuns)
{
    auto* base = reinterpret_cast<char*>(g_pFundalSeg);
    ASSERT_NE(base, nullptr);
    // The blocks lie one behind the other in a single segment: 8 + 4464 = 4472 is where the next
    // one starts, and 64 bytes later, at 4536, comes g_pSpadG. A change to the size of one moves
    // all that follow.
    EXPECT_EQ(reinterpret_cast<char*>(pvg), base + 8);
    EXPECT_EQ(reinterpret_cast<char*>(g_pSystemVar), base + 4472);
    EXPECT_EQ(reinterpret_cast<char*>(g_pSpadG), base + 4536);
    ASSERT_NE(g_pSQuorzTAVIK, nullptr);
    EXPECT_STREQ(pvg->DirLocal, "C:\\TAVIK_32\\") << "installation folders not set";
    EXPECT_EQ(wm_Tavik, 0xC100u);
    EXPECT_EQ(wm_TavikMem, 0xC101u);
    EXPECT_EQ(wm_QuorzMouse, 0xC102u);
    EXPECT_EQ(wm_TavikPalet, 0xC103u);
    EXPECT_EQ(g_Version, 2007);
    EXPECT_EQ(SelectAcAdInputEnCours, 0);
    EXPECT_EQ(var_No_WM_INPUT_StereoMouse, 0);
    EXPECT_EQ(isInArxFunction, 0);
    EXPECT_EQ(GeoRayonTerre, 0.0);
    EXPECT_EQ(val(vfVar.Taille), 986);
    EXPECT_EQ(val(vfVar.VersionGeoportail), 2.0);
    EXPECT_EQ(val(vfVar.RayonHTC), 6378137.0);
    EXPECT_EQ(val(vfVar.EchelleHTC), 4390419.788351634);
    EXPECT_NE(val(vfVar.AfficheErreur), nullptr);
    EXPECT_EQ(val(vfVar.DwgVersion), 0.0);
    EXPECT_EQ(val(vfVar.pAcadFunctions), nullptr);
}

TEST(StartUp, InitFundalAgainReturns2AndChangesNothing)
{
    // The full sizes of the segment, the QUORZ block and vfVar. The blocks behind pvg,
    // g_pSystemVar and g_pSpadG start inside the segment, so they need no copy of their own.
    std::vector<char> seg(5584), quorz(56), var(986);
    std::memcpy(seg.data(), g_pFundalSeg, seg.size());
    std::memcpy(quorz.data(), g_pSQuorzTAVIK, quorz.size());
    std::memcpy(var.data(), &vfVar, var.size());
    // Equal contents would not reveal a second attachment at another address, so the pointers are
    // compared too.
    const void* pointers[] = {pvg, g_pFundalSeg, g_pSystemVar, g_pSpadG, g_pSQuorzTAVIK};
    EXPECT_EQ(InitFundal(), 2);
    EXPECT_EQ(std::memcmp(seg.data(), g_pFundalSeg, seg.size()), 0);
    EXPECT_EQ(std::memcmp(quorz.data(), g_pSQuorzTAVIK, quorz.size()), 0);
    EXPECT_EQ(std::memcmp(var.data(), &vfVar, var.size()), 0);
    const void* after[] = {pvg, g_pFundalSeg, g_pSystemVar, g_pSpadG, g_pSQuorzTAVIK};
    EXPECT_EQ(std::memcmp(pointers, after, sizeof after), 0);
}

TEST(StartUp, WithoutTheCoProductSynchronisingClearsItsFields)
{
    // Made-up addresses, only compared and never followed. Two of the three must be cleared, while
    // TavikPub1 must survive the call.
    vfVar.QuorzPub = reinterpret_cast<void*>(0x1234);
    vfVar.hModule = reinterpret_cast<void*>(0x5678);
    vfVar.TavikPub1 = reinterpret_cast<void*>(0x9abc);
    EXPECT_EQ(vfVar.SynchronizeTavikQuorz(), 0);
    EXPECT_EQ(val(vfVar.QuorzPub), nullptr);
    EXPECT_EQ(val(vfVar.hModule), nullptr);
    EXPECT_EQ(val(vfVar.TavikPub1), reinterpret_cast<void*>(0x9abc));
    // vfVar is global to the process, so the made-up address must not stay behind for later tests.
    vfVar.TavikPub1 = nullptr;
    EXPECT_EQ(GetQuorzfVar(), nullptr);
}

TEST(StartUp, CopiesTakeTheWholeObject)
{
    fVar copie(0);
    // Makes the source differ from a newly built fVar; otherwise an assignment that copied nothing
    // could pass.
    std::memset(copie.CodSoc, 'x', sizeof copie.CodSoc);
    copie.pAcadFunctions = reinterpret_cast<CAcadFunctions*>(0x42);
    fVar autre(0);
    autre = copie;
    EXPECT_EQ(std::memcmp(&autre, &copie, sizeof autre), 0);
    EXPECT_EQ(InitFundal(), 2) << "a second fVar must not start anything again";
}

TEST(StartUp, TavipadConstructorKeepsAKnownWindowOnlyWhenAsked)
{
    // Only the value 1 together with a handle other than 0 keeps the old contents; a keep of 2
    // counts as not asked.
    const struct {
        int keep;
        std::uint64_t hWnd;
        bool kept;
    } kCases[] = {{1, 0x10004, true}, {1, 0, false}, {0, 0x10004, false}, {2, 0x10004, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.keep << ' ' << c.hWnd);
        alignas(8) unsigned char raw[24];
        // The constructor is run over memory already filled, since it decides by what it finds
        // there. The pattern 0x5A marks the fields it left alone.
        std::memset(raw, 0x5A, sizeof raw);
        // m_hWnd occupies the first 8 bytes, so this plants the handle the constructor will look
        // at.
        std::memcpy(raw, &c.hWnd, 8);
        auto* t = new (raw) Tavipad(c.keep);
        EXPECT_EQ(val(t->m_hWnd), c.hWnd && c.kept ? c.hWnd : 0u);
        EXPECT_EQ(val(t->m_hEdit), c.kept ? 0x5A5A5A5A5A5A5A5Au : 0u);
        EXPECT_EQ(val(t->m_Pid), c.kept ? 0x5A5A5A5A : 0);
        // Holds in all four cases: the constructor does not set m_Limite even when it clears the
        // other fields.
        EXPECT_EQ(val(t->m_Limite), 0x5A5A5A5A);
    }
}

// ----------------------------------------------------------- error box

namespace {
// Guards g_shown, which the error box's thread fills while the test's thread reads it.
std::mutex g_shownMutex;
std::condition_variable g_shownCv;
std::vector<std::pair<std::string, std::thread::id>> g_shown;

void recordBox(const char* text)
{
    std::lock_guard<std::mutex> lock(g_shownMutex);
    // A std::string must not be built from a null pointer, so null gets a text of its own. The
    // thread id lets the test prove that the box did not run on the caller's thread.
    g_shown.emplace_back(text ? text : "(null)", std::this_thread::get_id());
    g_shownCv.notify_all();
}
}  // namespace

TEST(StartUp, AfficheErreurShowsACopyFromAThreadOfItsOwn)
{
    auto* const before = g_AfficheErreurBoite;
    g_AfficheErreurBoite = recordBox;
    char text[32] = "Erreur de lecture";
    // A null text must show no box: the list is expected to hold one entry, and that entry is the
    // text of the next call.
    vfVar.AfficheErreur(nullptr);
    vfVar.AfficheErreur(text);
    std::strcpy(text, "changé");  // the caller's text may go at once
    {
        std::unique_lock<std::mutex> lock(g_shownMutex);
        // The condition is checked before waiting, so a box shown before this point is not missed;
        // the limit keeps a box that never comes from hanging the run.
        ASSERT_TRUE(g_shownCv.wait_for(lock, std::chrono::seconds(30), [] { return !g_shown.empty(); }));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].first, "Erreur de lecture");
        EXPECT_NE(g_shown[0].second, std::this_thread::get_id());
    }
    g_AfficheErreurBoite = before;
}

TAVIK_CHILD(defaultErrorBox)
{
    // A child has its own copy of this pointer, still at its default, whatever the tests of the
    // parent have put there.
    g_AfficheErreurBoite("Fichier illisible : é");
    return 0;
}

TEST(StartUp, WithoutADialogLayerTheErrorGoesToStandardError)
{
    int exitCode = -1;
    const std::string out = runChild("defaultErrorBox", {}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The text arrives converted to UTF-8 and with a line end that the caller did not give.
    EXPECT_EQ(out, console("Fichier illisible : é\n"));
}

// -------------------------------------------------------- screen metrics

namespace {

struct PlatformIni {
    explicit PlatformIni(const std::string& text)
    {
        tavik::test::writeHostFile(host(), text);
    }
    // Without the file the default screen applies again, which the single-screen test and the
    // children of other tests count on.
    ~PlatformIni() { ::unlink(host().c_str()); }
    static std::string host() { return rootPath() + "/platform.ini"; }
};

// The fields read by offset, as the other deliverables read them.
template <class T>
T at(const CSystemVar& v, size_t offset)
{
    T value;
    // Copied bytewise because a field need not be aligned for its type: the 64-bit value read at
    // offset 36 is not on a multiple of 8.
    std::memcpy(&value, reinterpret_cast<const char*>(&v) + offset, sizeof value);
    return value;
}

}  // namespace

TEST(ScreenMetrics, OneScreenOf1920By1080)
{
    CSystemVar v;
    // A working rectangle of zeros counts as unset and is filled from the screen; the zeros also
    // make the bytewise comparison at the end meaningful.
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    EXPECT_EQ(v.ReadVarSystem(), 1);
    // The divisor is the last pixel, 1920 - 1, so that pixel 1919 maps to 65535.
    EXPECT_EQ(at<float>(v, 0), 65535.0f / 1919.0f);
    EXPECT_EQ(at<float>(v, 4), 65535.0f / 1079.0f);
    // A quarter of the factor with the fraction dropped: 65535 / 1919 = 34.15, and a quarter of
    // that is 8.54, giving 8. Vertically 60.74 / 4 = 15.18 gives 15.
    EXPECT_EQ(at<int>(v, 8), 8);
    EXPECT_EQ(at<int>(v, 12), 15);
    EXPECT_EQ(at<int>(v, 16), 30);
    const int screen[] = {0, 0, 1920, 1080};
    // Two rectangles of four ints, at 20 and at 44, must both equal the screen; the 8 bytes
    // between them, from 36, stay zero.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at<int>(v, 20 + 4 * i), screen[i]) << i;
        EXPECT_EQ(at<int>(v, 44 + 4 * i), screen[i]) << i;
    }
    EXPECT_EQ(at<std::uint64_t>(v, 36), 0u);
    // The start-up read the same into the shared block.
    EXPECT_EQ(std::memcmp(&v, g_pSystemVar, sizeof v), 0);
}

TEST(ScreenMetrics, TwoMonitorsGiveTheVirtualRectangle)
{
    PlatformIni ini("[SCREEN]\r\nMonitors=2\r\nMonitor1=0,0,1920,1080\r\n"
                    "Monitor2=-1280,-200,1280,1024\r\n");
    CSystemVar v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.Travail = {0, 5, 1920, 1040};  // a working rectangle already set is kept
    v.ReadVarSystem();
    // The rectangle around both monitors runs from -1280 to 1920 and from -200 to 1080, so it is
    // 3200 by 1280 and the divisors are one less.
    EXPECT_EQ(val(v.FacteurX), 65535.0f / 3199.0f);
    EXPECT_EQ(val(v.FacteurY), 65535.0f / 1279.0f);
    EXPECT_EQ(val(v.QuartX), 5);   // 20.486 / 4
    EXPECT_EQ(val(v.QuartY), 12);  // 51.239 / 4
    EXPECT_EQ(val(v.Ecran.left), -1280);
    EXPECT_EQ(val(v.Ecran.top), -200);
    EXPECT_EQ(val(v.Ecran.right), 1920);
    EXPECT_EQ(val(v.Ecran.bottom), 1080);
    EXPECT_EQ(val(v.Travail.top), 5);
    EXPECT_EQ(val(v.Travail.bottom), 1040);
    // Only a left and a right of 0 count as unset.
    v.Travail = {0, 5, 0, 1040};
    // Left and right are now 0, so the whole rectangle is replaced, including the top of 5 and the
    // bottom of 1040 that were not zero.
    v.ReadVarSystem();
    EXPECT_EQ(val(v.Travail.left), -1280);
    EXPECT_EQ(val(v.Travail.top), -200);
    EXPECT_EQ(val(v.Travail.right), 1920);
    EXPECT_EQ(val(v.Travail.bottom), 1080);
}

// ----------------------------------------------------- co-product folder

// Sets the environment from "NAME=value" (or "NAME" to remove it) and
// "mkdir:<host folder>", then prints the folder twice, the second time
// after QUORZ changed.
TAVIK_CHILD(localQuorz)
{
    for (const std::string& a : args) {
        if (a.rfind("mkdir:", 0) == 0) {
            std::filesystem::create_directories(a.substr(6));
            continue;
        }
        // Split at the first equals sign, so a value may contain further ones.
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            ::unsetenv(a.c_str());
        } else {
            ::setenv(a.substr(0, eq).c_str(), a.substr(eq + 1).c_str(), 1);
        }
    }
    say(GetLocalQuorz());
    ::setenv("QUORZ", "Z:\\ailleurs\\DLL", 1);
    // Must print the first answer again: the folder is worked out once and then remembered,
    // whatever QUORZ becomes later.
    say(GetLocalQuorz());
    return 0;
}

TEST(CoProduct, LocalQuorzFolder)
{
    const std::string c = rootPath() + "/drives/c";
    // A QUORZ with a separator wins: what follows the Quorz folder is dropped, slashes become
    // backslashes and the case is kept. ProgramW6432 comes before ProgramFiles, and C:\Program
    // Files is the last resort. In the last case SystemRoot=D:WINDOWS has no separator, so it
    // names no drive and the folder made on D: is ignored.
    const struct {
        std::vector<std::string> env;
        const char* folder;
    } kCases[] = {
        {{"QUORZ=D:\\Logiciels\\Quorz\\DLL\\x64"}, "D:\\Logiciels\\Quorz\\"},
        {{"QUORZ=E:\\Apps/Quorz"}, "E:\\Apps\\Quorz\\"},
        // Without a separator QUORZ is not a folder: the default places.
        {{"QUORZ=quorz", "ProgramW6432=D:\\Programmes", "ProgramFiles=D:\\PF"},
         "D:\\Programmes\\QUORZ\\"},
        {{"QUORZ", "ProgramW6432", "ProgramFiles=D:\\PF"}, "D:\\PF\\QUORZ\\"},
        {{"QUORZ", "ProgramW6432", "ProgramFiles"}, "C:\\Program Files\\QUORZ\\"},
        // The folder QUORZ\DLL at the root of the system drive.
        {{"QUORZ", "mkdir:" + c + "/QUORZ/DLL"}, "C:\\QUORZ\\"},
        {{"QUORZ", "SystemRoot=D:\\WINDOWS", "mkdir:" + rootPath() + "/drives/d/QUORZ/DLL"},
         "D:\\QUORZ\\"},
        {{"QUORZ", "SystemRoot=D:WINDOWS", "mkdir:" + rootPath() + "/drives/d/QUORZ/DLL",
          "ProgramW6432", "ProgramFiles"},
         "C:\\Program Files\\QUORZ\\"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.folder);
        int exitCode = -1;
        const std::string out = runChild("localQuorz", k.env, &exitCode);
        // Folders made by one case would be found by the next ones, so both drives are cleared
        // before the checks.
        std::filesystem::remove_all(c + "/QUORZ");
        std::filesystem::remove_all(rootPath() + "/drives/d");
        EXPECT_EQ(exitCode, 0);
        const std::string folder = console(k.folder) + "\n";
        // The child prints the folder twice, before and after it changes QUORZ, and both lines
        // must be the same.
        EXPECT_EQ(out, folder + folder);
    }
}

TEST(CoProduct, LocalQuorzFromTheProgramsOwnFolder)
{
    // The test program itself, copied into a folder ...\Quorz\Dll\.
    const std::string dir = rootPath() + "/drives/c/Logiciels/Quorz/Dll";
    std::filesystem::create_directories(dir);
    const std::string exe = dir + "/prog";
    // The link is followed, so this copies the running test binary itself. The copy is needed
    // because the answer depends on where the program file lies.
    std::filesystem::copy_file("/proc/self/exe", exe);
    ::chmod(exe.c_str(), 0755);
    // The second argument selects the child body and the third makes it remove QUORZ, so that the
    // variable cannot decide the answer. posix_spawn takes writable strings, which must live until
    // it returns.
    std::string arg0 = exe, arg1 = "--tavik-child=localQuorz", arg2 = "QUORZ";
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    int fds[2];
    // Both ends close by themselves when the new program starts; the duplicate made on descriptor
    // 1 does not inherit that flag, so only standard output stays open in the child.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // The write end is closed in the parent by now; if it were still open, a child that died
    // without printing would leave readLine waiting for an end that never comes.
    ASSERT_EQ(rc, 0);
    const std::string first = tavik::test::readLine(fds[0]);
    const std::string second = tavik::test::readLine(fds[0]);
    ::close(fds[0]);
    EXPECT_EQ(waitChild(pid), 0);
    std::filesystem::remove_all(rootPath() + "/drives/c/Logiciels");
    // A folder found from the program's own path comes back in capitals and without its Dll part,
    // unlike one taken from QUORZ, which keeps its case.
    EXPECT_EQ(first, "C:\\LOGICIELS\\QUORZ\\");
    EXPECT_EQ(second, first);
}
