/*
 * Drives shared memory, named mutexes and named events from several processes, threads and
 * handles, and checks what is seen on the other side. The bodies under TAVIK_CHILD run in
 * processes that the tests start by name, and they answer through their exit status and the lines
 * they print. A test that needs a child in a given state first reads its "attached", "locked" or
 * "waiting" line, then kills it, sets the event or looks at the counts. Block, mutex and event
 * names are what the two sides have in common, so a child must get the name its test opened.
 */
#include "platform/sys/ipc.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

using tavik::test::startChild;
using tavik::test::waitChild;

namespace {

// Looks at the file behind the block rather than asking SharedMemory, so the answer does not
// depend on the code under test. The name from objectName begins with a slash, which is why none
// is added after "/dev/shm".
bool shmExists(const std::string& objectBase)
{
    struct stat st;
    return ::stat(("/dev/shm" + sys::objectName(objectBase)).c_str(), &st) == 0;
}

// A child that the test kills, started with its output captured; killed and
// reaped whatever happens to the test.
struct Child {
    // -1 once the process has been reaped by kill() or wait(), so the destructor does not signal a
    // number the system may have given to another process.
    pid_t pid = -1;
    int fd = -1;
    Child(const std::string& name, const std::vector<std::string>& args = {})
    {
        pid = startChild(name, args, &fd);
    }
    ~Child()
    {
        // The guard also matters for the value itself: kill() with a pid of -1 would signal every
        // process this user may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitChild(pid, 30000);
        }
        // Neither kill() nor wait() closes the descriptor, so a test can still read the output of
        // a child that has ended.
        if (fd >= 0) ::close(fd);
    }
    // Returns the status from waitChild, which is 128 + 9 = 137 for a child that SIGKILL ended.
    // The global call needs its "::", since the plain name is this member.
    int kill()
    {
        ::kill(pid, SIGKILL);
        const int rc = waitChild(pid, 30000);
        pid = -1;
        return rc;
    }
    int wait()
    {
        const int rc = waitChild(pid, 30000);
        pid = -1;
        return rc;
    }
};

void report(const char* text)
{
    // Output that does not go to a terminal is buffered in full. Without the flush the line would
    // stay in a child that then pauses, and the parent would wait for it in vain.
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

// Maps a block of args[1] bytes, checks the parent's bytes and the zeros,
// writes its own at offset 100, and stays attached when args[2] is "stay".
TAVIK_CHILD(shareBlock)
{
    sys::SharedMemory m;
    // Each check has its own exit status, so a failed comparison with 0 in the parent tells which
    // one broke: 10 for the open, 11 for a block that was not there yet, 12 for the parent's
    // bytes, 13 for a byte that is not zero.
    if (!m.open(args[0], std::stoul(args[1]))) return 10;
    if (m.created()) return 11;
    const unsigned char* p = static_cast<const unsigned char*>(m.data());
    if (std::memcmp(p, "parent", 6) != 0) return 12;
    // Runs to the size this process asked for, so when the block has grown from 200 to 100000
    // bytes the added part is checked for zeros too.
    for (size_t i = 6; i < m.size(); ++i)
        if (p[i] != 0) return 13;
    std::memcpy(static_cast<char*>(m.data()) + 100, "child", 5);
    static_cast<char*>(m.data())[m.size() - 1] = 'z';
    if (args.size() > 2 && args[2] == "stay") {
        report("attached");
        ::pause();
    }
    return 0;
}

TEST(SharedMemory, TwoProcessesShareOneZeroFilledBlock)
{
    sys::SharedMemory m;
    ASSERT_TRUE(m.open("partage", 4096));
    EXPECT_TRUE(m.created());
    EXPECT_EQ(m.size(), 4096u);
    // Must come before the child starts, which exits with 12 if it does not find these six bytes.
    std::memcpy(m.data(), "parent", 6);
    EXPECT_EQ(waitChild(startChild("shareBlock", {"partage", "4096"})), 0);
    EXPECT_EQ(std::memcmp(static_cast<char*>(m.data()) + 100, "child", 5), 0);
}

TEST(SharedMemory, LaterOpenerAskingMoreGrowsTheBlock)
{
    sys::SharedMemory m;
    ASSERT_TRUE(m.open("petit", 200));
    std::memcpy(m.data(), "parent", 6);
    // The child writes its last byte, far past the creator's size.
    EXPECT_EQ(waitChild(startChild("shareBlock", {"petit", "100000"})), 0);
    // Offsets 100 to 104 lie within the 200 bytes this process asked for, so the first mapping is
    // enough to see them after the growth.
    EXPECT_EQ(std::memcmp(static_cast<char*>(m.data()) + 100, "child", 5), 0);
    // The child's last byte is at offset 99999, beyond what the first object asked for, hence a
    // second one opened at the full size.
    sys::SharedMemory again;
    ASSERT_TRUE(again.open("petit", 100000));
    EXPECT_EQ(static_cast<char*>(again.data())[99999], 'z');
}

TEST(SharedMemory, TheLastToLeaveRemovesIt)
{
    // Held by pointer so that reset() can end the creator's attachment at a chosen moment, while
    // the second one is still there.
    auto m = std::make_unique<sys::SharedMemory>();
    ASSERT_TRUE(m->open("dernier", 4096));
    std::memcpy(m->data(), "parent", 6);
    EXPECT_EQ(waitChild(startChild("shareBlock", {"dernier", "4096"})), 0);
    EXPECT_TRUE(shmExists("dernier")) << "the child's leaving removed it";
    sys::SharedMemory second;  // a second attachment in the same process
    ASSERT_TRUE(second.open("dernier", 4096));
    EXPECT_FALSE(second.created());
    m.reset();
    EXPECT_TRUE(shmExists("dernier"));
    second.close();
    EXPECT_FALSE(shmExists("dernier"));
    // The next opener starts afresh.
    ASSERT_TRUE(second.open("dernier", 4096));
    EXPECT_TRUE(second.created());
    // The old block began with 'p', so a zero here shows that its content did not come back.
    EXPECT_EQ(static_cast<char*>(second.data())[0], 0);
}

TEST(SharedMemory, AKilledAttacherDoesNotKeepItAlive)
{
    auto m = std::make_unique<sys::SharedMemory>();
    ASSERT_TRUE(m->open("tue", 4096));
    std::memcpy(m->data(), "parent", 6);
    sys::SharedMemory second;  // counted once with the first
    ASSERT_TRUE(second.open("tue", 4096));
    EXPECT_EQ(m->attachedProcesses(), 1);
    Child c("shareBlock", {"tue", "4096", "stay"});
    ASSERT_EQ(tavik::test::readLine(c.fd), "attached");
    EXPECT_EQ(m->attachedProcesses(), 2);
    EXPECT_EQ(c.kill(), 128 + SIGKILL);
    // The child had no chance to detach by itself, so the count can only drop if dead processes
    // are left out of it.
    EXPECT_EQ(m->attachedProcesses(), 1);
    second.close();
    EXPECT_EQ(second.attachedProcesses(), -1);  // not open
    m.reset();
    EXPECT_FALSE(shmExists("tue"));
}

TAVIK_CHILD(createAndDie)
{
    sys::SharedMemory m;
    if (!m.open(args[0], 4096) || !m.created()) return 10;
    // Fills the block with a value other than zero, so any byte surviving into the next block
    // shows up in the test's scan.
    std::memset(m.data(), 0xAA, 4096);
    report("attached");
    ::pause();
    return 0;
}

TEST(SharedMemory, ABlockLeftByAKilledCreatorIsMadeAfresh)
{
    {
        Child c("createAndDie", {"orphelin"});
        ASSERT_EQ(tavik::test::readLine(c.fd), "attached");
        c.kill();
    }
    EXPECT_TRUE(shmExists("orphelin"));  // nobody pruned it yet
    sys::SharedMemory m;
    ASSERT_TRUE(m.open("orphelin", 4096));
    EXPECT_TRUE(m.created());
    const unsigned char* p = static_cast<const unsigned char*>(m.data());
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST(SharedMemory, EachFailedStepOfAnAttachLeavesNothing)
{
    // Round n makes the nth call that can be made to fail return an error. If open() makes k such
    // calls, rounds 1 to k fire and round k + 1 does not, so it must succeed and ends the loop. A
    // round that fires may still succeed, provided the block then exists.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        sys::SharedMemory m;
        sys::fault::failCall(n, EIO);
        const bool ok = m.open("panne", 64);
        // Disarms before the checks, so the injected failure touches open() alone and not the
        // close() below.
        const bool fired = sys::fault::clear();
        EXPECT_EQ(shmExists("panne"), ok);
        if (ok) {
            EXPECT_TRUE(m.created());
            std::memset(m.data(), 1, 64);
            m.close();
            EXPECT_FALSE(shmExists("panne"));
        }
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
    }
}

TEST(SharedMemory, TheNextRewriteOfAListReclaimsTheTemporariesOfKilledWriters)
{
    // A program run to its end and reaped gives a process number that belongs to no living
    // process.
    const pid_t fini = tavik::test::startProgram({"/bin/true"});
    tavik::test::waitChild(fini, 10000);
    const std::string mort = std::to_string(fini);
    const std::string vif = std::to_string(::getppid());  // the test's waiting parent
    const std::string run = tavik::test::rootPath() + "/run/";
    const std::vector<std::string> otees = {"shm.reste.pids." + mort + ".tmp"};
    const std::vector<std::string> gardees = {
        "shm.reste.pids." + vif + ".tmp",   // its writer lives
        "shm.restes.pids." + mort + ".tmp",  // another block's
        "shm.reste.pids." + mort + ".tmp.bak",
    };
    const auto ecrit = [&](const std::vector<std::string>& noms) {
        for (const auto& n : noms) tavik::test::writeHostFile(run + n, "1 2\n");
    };
    // Keeps the order of the list it is given, so the result can be compared directly with that
    // list.
    const auto presents = [&](const std::vector<std::string>& noms) {
        std::vector<std::string> la;
        for (const auto& n : noms)
            if (::access((run + n).c_str(), F_OK) == 0) la.push_back(n);
        return la;
    };
    ecrit(otees);
    ecrit(gardees);
    sys::SharedMemory m;
    ASSERT_TRUE(m.open("reste", 64));
    EXPECT_EQ(presents(otees), std::vector<std::string>{});
    EXPECT_EQ(presents(gardees), gardees);
    // The last to leave, which removes the list, too.
    ecrit(otees);
    m.close();
    EXPECT_EQ(presents(otees), std::vector<std::string>{});
    EXPECT_EQ(presents(gardees), gardees);
    // The kept files survive the block's removal, so the test has to delete them itself.
    for (const auto& n : gardees) ::unlink((run + n).c_str());
}

TEST(SharedMemory, RefusesAnEmptyNameOrSize)
{
    sys::SharedMemory m;
    EXPECT_FALSE(m.open("", 10));
    EXPECT_FALSE(m.open("vide", 0));
    EXPECT_EQ(m.data(), nullptr);
}

// ----------------------------------------------------------------- mutex

TAVIK_CHILD(holdMutex)
{
    sys::NamedMutex m;
    if (!m.open(args[0]) || m.lock() != sys::WaitResult::Acquired) return 10;
    report("locked");
    ::pause();
    return 0;
}

TEST(NamedMutex, AHolderKilledLeavesItAbandonedThenUsable)
{
    sys::NamedMutex m;
    ASSERT_TRUE(m.open("verrou"));
    Child c("holdMutex", {"verrou"});
    ASSERT_EQ(tavik::test::readLine(c.fd), "locked");
    EXPECT_EQ(m.lock(0), sys::WaitResult::Timeout);
    EXPECT_EQ(m.lock(50), sys::WaitResult::Timeout);
    c.kill();
    // Abandoned still gives the lock to the caller, as the unlock that follows shows. It is
    // reported once: the next lock gets a plain Acquired.
    EXPECT_EQ(m.lock(), sys::WaitResult::Abandoned);
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(m.lock(50), sys::WaitResult::Acquired);
    EXPECT_TRUE(m.unlock());
}

TEST(NamedMutex, HeldByAnotherThreadOfTheProcess)
{
    sys::NamedMutex m, other;
    ASSERT_TRUE(m.open("fil"));
    ASSERT_TRUE(other.open("fil"));
    ASSERT_EQ(m.lock(), sys::WaitResult::Acquired);
    // Both start at values the test does not expect, so a thread that failed to store its results
    // could not pass.
    sys::WaitResult seen = sys::WaitResult::Failed;
    bool unlocked = true;
    std::thread t([&] {
        seen = other.lock(0);
        unlocked = other.unlock();  // not the holder
    });
    t.join();
    EXPECT_EQ(seen, sys::WaitResult::Timeout);
    EXPECT_FALSE(unlocked);
    EXPECT_EQ(m.lock(0), sys::WaitResult::Failed) << "not recursive";
    EXPECT_TRUE(m.unlock());
    EXPECT_FALSE(m.unlock());
    // A thread that ends holding it abandons it.
    std::thread([&] { EXPECT_EQ(other.lock(), sys::WaitResult::Acquired); }).join();
    EXPECT_EQ(m.lock(), sys::WaitResult::Abandoned);
    EXPECT_TRUE(m.unlock());
}

TEST(NamedMutex, ClosingReleasesTheClosingThreadsHold)
{
    // Stays open across the other object's end, and must then get Acquired, not Abandoned: closing
    // counts as a proper release.
    sys::NamedMutex keep;
    ASSERT_TRUE(keep.open("ferme"));
    {
        sys::NamedMutex m;
        ASSERT_TRUE(m.open("ferme"));
        ASSERT_EQ(m.lock(), sys::WaitResult::Acquired);
    }
    EXPECT_EQ(keep.lock(0), sys::WaitResult::Acquired);
    EXPECT_TRUE(keep.unlock());
}

TEST(NamedMutex, UnopenedFails)
{
    sys::NamedMutex m;
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.lock(0), sys::WaitResult::Failed);
    EXPECT_FALSE(m.unlock());
}

// ----------------------------------------------------------------- event

// Opens the event (as an automatic one, unset: the creator's kind wins),
// says so, waits for it for ever and ends.
TAVIK_CHILD(waitEvent)
{
    sys::NamedEvent e;
    if (!e.open(args[0], false, false)) return 10;
    // Printed before the wait begins, so the parent may set the event before this process is
    // really waiting. The tests hold either way, because a set event stays set until a waiter
    // takes it or it is reset.
    report("waiting");
    if (!e.wait(-1)) return 11;
    report("passed");
    return 0;
}

TEST(NamedEvent, ManualEventReleasesEveryWaiterAndStaysSet)
{
    sys::NamedEvent e;
    ASSERT_TRUE(e.open("manuel", true, false));
    Child a("waitEvent", {"manuel"}), b("waitEvent", {"manuel"});
    ASSERT_EQ(tavik::test::readLine(a.fd), "waiting");
    ASSERT_EQ(tavik::test::readLine(b.fd), "waiting");
    EXPECT_FALSE(e.wait(0));
    EXPECT_TRUE(e.set());
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.reset());
    EXPECT_FALSE(e.wait(0));
    EXPECT_FALSE(e.wait(30));
}

TEST(NamedEvent, AutomaticEventLetsOneWaiterThroughPerSet)
{
    sys::NamedEvent e;
    ASSERT_TRUE(e.open("auto", false, false));
    Child a("waitEvent", {"auto"}), b("waitEvent", {"auto"});
    ASSERT_EQ(tavik::test::readLine(a.fd), "waiting");
    ASSERT_EQ(tavik::test::readLine(b.fd), "waiting");
    ASSERT_TRUE(e.set());
    // Exactly one child passes; the event is then reset.
    pollfd fds[2] = {{a.fd, POLLIN, 0}, {b.fd, POLLIN, 0}};
    // Either child may win, so the test waits for whichever prints first and names them from that.
    ASSERT_GT(::poll(fds, 2, 30000), 0);
    Child& first = (fds[0].revents & POLLIN) ? a : b;
    Child& second = &first == &a ? b : a;
    EXPECT_EQ(tavik::test::readLine(first.fd), "passed");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_FALSE(e.wait(0)) << "the passing waiter reset it";
    ASSERT_TRUE(e.set());
    EXPECT_EQ(tavik::test::readLine(second.fd), "passed");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_FALSE(e.wait(0));
}

TEST(NamedEvent, TheCreatorFixesKindAndInitialState)
{
    const struct {
        const char* name;
        bool manual, initial;
        // The loop below stops at 3, since a manual event that is set would let waits through
        // without end. For "ev2" the first wait passes and resets the event, the second fails, so
        // the count is 1.
        int passes;  // waits of 0 ms that succeed in a row
    } kCases[] = {
        {"ev1", true, true, 3},
        {"ev2", false, true, 1},
        {"ev3", true, false, 0},
        {"ev4", false, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sys::NamedEvent creator, opener;
        ASSERT_TRUE(creator.open(c.name, c.manual, c.initial));
        // Asks for the opposite kind and state: if "ev3" took them from the opener, one wait would
        // pass instead of none.
        ASSERT_TRUE(opener.open(c.name, !c.manual, !c.initial));  // ignored
        int passes = 0;
        while (passes < 3 && opener.wait(0)) ++passes;
        EXPECT_EQ(passes, c.passes);
    }
}

TEST(NamedEvent, AKilledWaiterDoesNotBlockTheOthers)
{
    sys::NamedEvent e;
    ASSERT_TRUE(e.open("victime", true, false));
    {
        Child dead("waitEvent", {"victime"});
        ASSERT_EQ(tavik::test::readLine(dead.fd), "waiting");
        dead.kill();
    }
    Child alive("waitEvent", {"victime"});
    ASSERT_EQ(tavik::test::readLine(alive.fd), "waiting");
    EXPECT_TRUE(e.set());
    EXPECT_EQ(alive.wait(), 0);
}

TEST(NamedEvent, ASetFromAnotherThreadEndsATimedWait)
{
    sys::NamedEvent e, other;
    ASSERT_TRUE(e.open("fil", false, false));
    ASSERT_TRUE(other.open("fil", false, false));
    // The set may come before or during the wait, and both orders pass. The 30000 is only an upper
    // bound for a wake-up that never comes.
    std::thread t([&] { other.set(); });
    EXPECT_TRUE(e.wait(30000));
    t.join();
    EXPECT_FALSE(e.wait(0));
}

TEST(NamedEvent, UnopenedFails)
{
    sys::NamedEvent e;
    EXPECT_FALSE(e.set());
    EXPECT_FALSE(e.reset());
    EXPECT_FALSE(e.wait(0));
}
