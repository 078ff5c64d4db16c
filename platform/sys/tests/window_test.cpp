/*
 * Checks the window API and the registered message numbers by creating real windows, acting on
 * them and reading them back through the public calls. A recording procedure notes what the
 * windows received. One test also edits the shared table directly, and others start child
 * processes to see what is left when a process ends. The table is shared state, so a test has to
 * leave it usable for those that follow.
 */
#include "platform/sys/window.h"

#include <atomic>
#include <cstring>
#include <set>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/sys/ipc.h"
#include "platform/sys/messages.h"
#include "platform/sys/winstate.h"
#include "testsupport/child.h"

using tavik::test::readLine;
using tavik::test::startChild;
using tavik::test::waitChild;

namespace {

// What a test window received, in order.
std::vector<std::string> g_seen;

// Logs creation and destruction, then leaves each message to defWindowProc. At WM_CREATE lParam
// points to a CreateStruct that lives on createWindow's stack, hence the title is copied. At
// WM_DESTROY the window still answers getWindowText, because destroyWindow frees the slots after
// its messages.
sys::LResult recordProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::WM_DESTROY) g_seen.push_back("destroy " + sys::getWindowText(h));
    if (message == sys::WM_CREATE) {
        const auto* cs = reinterpret_cast<const sys::CreateStruct*>(lParam);
        g_seen.push_back(std::string("create ") + cs->title);
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

// Registered during static initialisation, so the class is there before a test or a TAVIK_CHILD
// body creates an "Essai" window.
const bool g_registered = sys::registerClass("Essai", recordProc);

sys::Hwnd make(const char* title, sys::Hwnd parent = 0, std::uint32_t style = 0, int id = 0)
{
    return sys::createWindow("Essai", title, style, sys::Rect{0, 0, 100, 50}, parent, id);
}

}  // namespace

// A thread of the process still reading the window table while the
// process ends (a message loop left running).
std::atomic<bool> g_lit{false};

// Ends its process while a detached thread keeps entering and leaving the table. closeTable must
// let the current isWindow finish before it unmaps the memory; later calls get no table and return
// false. Unmapping under the running thread would crash the process instead of giving code 0.
TAVIK_CHILD(tableReadToTheEnd)
{
    const sys::Hwnd h = sys::createWindow("Essai", "fin", 0, sys::Rect{0, 0, 10, 10});
    if (!h) return 1;
    std::thread([h] {
        for (;;) {
            (void)sys::isWindow(h);
            g_lit = true;
        }
    }).detach();
    while (!g_lit) std::this_thread::yield();
    return 0;
}

TEST(Windows, AThreadStillInTheTableWhenTheProcessEndsIsWaitedFor)
{
    // Where the thread stands at the moment of exit is a matter of timing, so one run proves
    // little; twenty give a bad interleaving a chance to show.
    for (int k = 0; k < 20; ++k) {
        int rc = -1;
        const std::string out = tavik::test::runChild("tableReadToTheEnd", {}, &rc);
        ASSERT_EQ(rc, 0) << "run " << k << ": " << out;
    }
}

TEST(Windows, HandlesHaveThePlatformFormAndAreNeverGivenTwice)
{
    ASSERT_TRUE(g_registered);
    std::set<sys::Hwnd> seen;
    // More creations than slots: every slot is used again, with a new
    // generation each time.
    for (int i = 0; i < sys::detail::kWindowSlots + 100; ++i) {
        const sys::Hwnd h = make("w");
        ASSERT_NE(h, 0u) << i << " error " << sys::getLastError();
        EXPECT_TRUE(seen.insert(h).second) << "handle given twice: " << std::hex << h;
        // The handle is generation << 16 | slot << 2. Slot 5 in generation 3 gives 0x00030014: the
        // low two bits are 0, and a generation of at most 32767 (0x7FFF) leaves bit 31 clear.
        const unsigned generation = h >> 16;
        EXPECT_EQ(h & 3u, 0u);
        EXPECT_GE(generation, 1u);
        EXPECT_LE(generation, 32767u);
        EXPECT_GT(static_cast<std::int32_t>(h), 0) << "negative when sign-extended";
        EXPECT_NE(h, 0xFFFFu);
        ASSERT_TRUE(sys::destroyWindow(h));
        EXPECT_FALSE(sys::isWindow(h));
    }
    EXPECT_NE(sys::getDesktopWindow(), 0u);
    EXPECT_TRUE(sys::isWindow(sys::getDesktopWindow()));
    for (sys::Hwnd bad : {0u, 1u, 0xFFFFu, 0xFFFFFFFFu}) EXPECT_FALSE(sys::isWindow(bad)) << bad;
}

TEST(Windows, ASlotWhoseGenerationIsSpentIsRetired)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd first = make("w");  // the table is mapped and its lock known
    ASSERT_NE(first, 0u);
    sys::destroyWindow(first);
    // Every free slot one step before its last generation.
    sys::SharedMemory table;
    // A second lock object on the name the library uses: holding it keeps other users out while
    // slots are edited. It is released before make, which takes the same lock.
    sys::NamedMutex lock;
    ASSERT_TRUE(lock.open("bus.windows"));
    ASSERT_TRUE(table.open("bus.windows", sizeof(sys::detail::Table)));
    auto* t = static_cast<sys::detail::Table*>(table.data());
    // (Windows other tests of the process still hold keep their slots; those
    // of a process another test ended are free, as the table would find.)
    int libres = 0;
    lock.lock();
    for (int i = 1; i < sys::detail::kWindowSlots; ++i) {
        sys::detail::WindowSlot& w = t->windows[i];
        // Signal 0 sends nothing and just tests for the process; ESRCH means it is gone. Without
        // this sweep createWindow would free such slots itself, with their old generation, and
        // libres would be too small.
        if (w.state == sys::detail::kLive && w.pid > 0 && ::kill(w.pid, 0) != 0 && errno == ESRCH)
            w.state = sys::detail::kFree;
    }
    for (int i = 1; i < sys::detail::kWindowSlots; ++i)
        if (t->windows[i].state == sys::detail::kFree) {
            // createWindow adds 1, so the next handle here carries 32767, the highest generation
            // allowed. Once that window is destroyed the slot is free again, but a later search
            // retires it instead of using it.
            t->windows[i].generation = 32766;
            ++libres;
        }
    lock.unlock();
    std::set<sys::Hwnd> last;
    for (int i = 0; i < libres; ++i) {
        const sys::Hwnd h = make("w");
        ASSERT_NE(h, 0u);
        EXPECT_EQ(h >> 16, 32767u);
        last.insert(h);
        sys::destroyWindow(h);
    }
    // Every slot is spent: nothing more can be made, and no handle comes back.
    EXPECT_EQ(make("w"), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_NO_SYSTEM_RESOURCES);
    // The failed creation above went over the whole table, which is what turned the spent slots
    // from free to retired.
    for (int i = 1; i < sys::detail::kWindowSlots; ++i)
        EXPECT_NE(t->windows[i].state, sys::detail::kFree) << i;
    // Back to a usable table for the tests that follow in this root.
    lock.lock();
    for (int i = 1; i < sys::detail::kWindowSlots; ++i) {
        if (t->windows[i].state != sys::detail::kRetired) continue;
        // Left retired, the slot would be passed over by later creations. From generation 0 the
        // next window in it gets generation 1.
        t->windows[i].state = sys::detail::kFree;
        t->windows[i].generation = 0;
    }
    lock.unlock();
}

// The order comes from a serial kept in each slot. With A, B, C created at 1, 2, 3 the list is C,
// B, A; bringing A to the front gives it 4, so A, C, B; showing B gives it 5, so B, A, C.
TEST(Windows, TopLevelWindowsMostRecentlyActivatedFirstChildrenInCreationOrder)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd a = make("A"), b = make("B"), c = make("C");
    auto ours = [&] {
        std::vector<sys::Hwnd> list;
        for (sys::Hwnd h : sys::enumWindows())
            if (h == a || h == b || h == c) list.push_back(h);
        return list;
    };
    EXPECT_EQ(ours(), (std::vector<sys::Hwnd>{c, b, a}));
    ASSERT_TRUE(sys::setForegroundWindow(a));
    EXPECT_EQ(ours(), (std::vector<sys::Hwnd>{a, c, b}));
    EXPECT_EQ(sys::getForegroundWindow(), a);
    EXPECT_EQ(sys::getActiveWindow(), a);
    sys::showWindow(b, sys::SW_SHOWNORMAL);  // showing activates too
    EXPECT_EQ(ours(), (std::vector<sys::Hwnd>{b, a, c}));

    const sys::Hwnd c1 = make("c1", a, sys::WS_CHILD, 1);
    const sys::Hwnd c2 = make("c2", a, sys::WS_CHILD, 2);
    // Made after c2, yet enumChildWindows lists it right after c1, because it goes down into each
    // child before the next sibling.
    const sys::Hwnd c1a = make("c1a", c1, sys::WS_CHILD, 3);
    const sys::Hwnd c3 = make("c3", a, sys::WS_CHILD, 4);
    sys::setForegroundWindow(c2);  // activates its top-level window
    EXPECT_EQ(sys::getForegroundWindow(), a);
    EXPECT_EQ(sys::enumChildWindows(a), (std::vector<sys::Hwnd>{c1, c1a, c2, c3}));
    EXPECT_EQ(sys::getDlgItem(a, 4), c3);
    EXPECT_EQ(sys::getDlgItem(a, 3), 0u) << "a grandchild is not a control of a";
    EXPECT_EQ(sys::getRootWindow(c1a), a);
    EXPECT_EQ(sys::enumThreadWindows(sys::getCurrentThreadId()).front(), a);
    EXPECT_EQ(sys::findWindow("essai", "b"), b);
    for (sys::Hwnd h : {a, b, c}) sys::destroyWindow(h);
}

TEST(Windows, PropertiesAndShowStates)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd owner = make("Propriétaire");
    // Without WS_CHILD the fifth argument becomes the owner, so getParent gives 0. The class name
    // is stored as spelled here, not as registered.
    const sys::Hwnd popup = sys::createWindow("ESSAI", "Fenêtre", sys::WS_POPUP, sys::Rect{10, 20, 110, 70}, owner);
    ASSERT_NE(popup, 0u);
    EXPECT_EQ(sys::getClassName(popup), "ESSAI");
    EXPECT_EQ(sys::getWindowText(popup), "Fenêtre");
    EXPECT_EQ(sys::getOwner(popup), owner);
    EXPECT_EQ(sys::getParent(popup), 0u);
    int pid = 0;
    EXPECT_EQ(sys::getWindowThreadProcessId(popup, &pid), sys::getCurrentThreadId());
    EXPECT_EQ(pid, sys::getCurrentProcessId());
    sys::Rect r;
    ASSERT_TRUE(sys::getWindowRect(popup, r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 70);
    EXPECT_TRUE(sys::setWindowText(popup, "Titre"));
    EXPECT_EQ(sys::getWindowText(popup), "Titre");

    // Each row starts from the state the row before left, so the order counts: the first
    // SW_RESTORE undoes a minimise, the second a maximise.
    const struct {
        int command;
        bool visible, iconic, zoomed;
    } kShow[] = {
        {sys::SW_SHOW, true, false, false},     {sys::SW_MINIMIZE, true, true, false},
        {sys::SW_RESTORE, true, false, false},  {sys::SW_MAXIMIZE, true, false, true},
        {sys::SW_RESTORE, true, false, false},  {sys::SW_HIDE, false, false, false},
        {sys::SW_SHOWMINIMIZED, true, true, false}, {sys::SW_SHOWNORMAL, true, false, false},
    };
    for (const auto& k : kShow) {
        SCOPED_TRACE(k.command);
        sys::showWindow(popup, k.command);
        EXPECT_EQ(sys::isWindowVisible(popup), k.visible);
        EXPECT_EQ(sys::isIconic(popup), k.iconic);
        EXPECT_EQ(sys::isZoomed(popup), k.zoomed);
    }
    const sys::Hwnd child = make("enfant", popup, sys::WS_CHILD | sys::WS_VISIBLE);
    sys::showWindow(popup, sys::SW_HIDE);
    EXPECT_FALSE(sys::isWindowVisible(child)) << "a hidden parent hides its children";
    EXPECT_TRUE(sys::isWindowEnabled(popup));
    EXPECT_FALSE(sys::enableWindow(popup, false));
    EXPECT_FALSE(sys::isWindowEnabled(popup));
    EXPECT_TRUE(sys::enableWindow(popup, true));

    // The last active pop-up is the owned window, once it is visible.
    sys::showWindow(popup, sys::SW_SHOW);
    EXPECT_EQ(sys::getLastActivePopup(owner), popup);
    sys::enableWindow(popup, false);
    EXPECT_EQ(sys::getLastActivePopup(owner), owner);

    // Destroying the owner destroys what it owns and its children, parent
    // first for WM_DESTROY.
    g_seen.clear();
    ASSERT_TRUE(sys::destroyWindow(owner));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"destroy Titre", "destroy enfant", "destroy Propriétaire"}));
    for (sys::Hwnd h : {owner, popup, child}) EXPECT_FALSE(sys::isWindow(h));
}

// A window belongs to the thread that created it, so the main thread is refused. done keeps that
// thread alive until this is checked, since its end takes the window with it.
TEST(Windows, OnlyTheWindowsThreadDestroysIt)
{
    ASSERT_TRUE(g_registered);
    std::atomic<sys::Hwnd> h{0};
    std::atomic<bool> done{false};
    std::thread t([&] {
        h = make("fil");
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!h) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(sys::destroyWindow(h));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_ACCESS_DENIED);
    done = true;
    t.join();
    // The window ended with its thread.
    EXPECT_FALSE(sys::isWindow(h));
}

TEST(Windows, AThreadsFocusIsSeenFromAnyThread)
{
    ASSERT_TRUE(g_registered);
    const int me = sys::getCurrentThreadId();
    const sys::Hwnd frame = make("cadre"), field = make("champ", frame, sys::WS_CHILD, 1);
    // Asks from a fresh thread, which makes getThreadFocus search the shared table rather than the
    // caller's own queue. The start value 0xFFFF shows that a 0 came from the call.
    auto seenElsewhere = [me] {
        std::atomic<sys::Hwnd> seen{0xFFFFu};
        std::thread([&] { seen = sys::getThreadFocus(me); }).join();
        return seen.load();
    };
    EXPECT_EQ(seenElsewhere(), 0u);
    sys::setFocus(field);
    EXPECT_EQ(sys::getThreadFocus(me), field);
    EXPECT_EQ(seenElsewhere(), field);
    sys::setFocus(frame);
    EXPECT_EQ(seenElsewhere(), frame) << "one focus a thread";
    sys::destroyWindow(frame);
    EXPECT_EQ(seenElsewhere(), 0u);
    EXPECT_EQ(sys::getThreadFocus(0), 0u);
    EXPECT_EQ(sys::getThreadFocus(-5), 0u);
}

TEST(Windows, CreationFailures)
{
    ASSERT_TRUE(g_registered);
    EXPECT_EQ(sys::createWindow("Inconnue", "", 0, sys::Rect{}), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_FALSE(sys::registerClass("essai", recordProc));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(make("orphelin", 0, sys::WS_CHILD), 0u);
    // 0x12340000 names slot 0, the desktop's, in generation 4660; the desktop has generation 1, so
    // the handle matches nothing.
    EXPECT_EQ(make("parent mort", 0x12340000u, sys::WS_CHILD), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_WINDOW_HANDLE);
}

// A class removed: no new window of it, its windows kept; registered again.
TEST(Windows, AClassRemovedAndRegisteredAgain)
{
    ASSERT_TRUE(sys::registerClass("Passagere", recordProc));
    const sys::Hwnd avant = sys::createWindow("Passagere", "avant", 0, sys::Rect{});
    ASSERT_NE(avant, 0u);
    EXPECT_TRUE(sys::unregisterClass("PASSAGERE"));
    EXPECT_FALSE(sys::unregisterClass("Passagere"));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(sys::createWindow("Passagere", "", 0, sys::Rect{}), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_CANNOT_FIND_WND_CLASS);
    // A window carries its own copy of the procedure, so removing the class leaves it working.
    EXPECT_TRUE(sys::isWindow(avant));
    EXPECT_EQ(sys::getWindowText(avant), "avant");
    EXPECT_TRUE(sys::registerClass("Passagere", recordProc));
    EXPECT_TRUE(sys::unregisterClass("Passagere"));
    sys::destroyWindow(avant);
}

// A window in a process that the test kills.
TAVIK_CHILD(windowThenWait)
{
    const sys::Hwnd h = sys::createWindow("edit", "dans l'enfant", 0, sys::Rect{});
    std::printf("%u\n", h);
    // The process is killed and gets no chance to flush at exit, so the handle has to be pushed
    // out to the reader now.
    std::fflush(stdout);
    for (;;) pause();
}

// SIGKILL leaves the child no chance to free its slot, so this exercises the check that a lookup
// makes on the owning process. Reading the printed line first ensures that the window exists;
// waitChild ensures that its owner has ended.
TEST(Windows, AWindowDiesWithItsProcess)
{
    int fd = -1;
    const pid_t pid = startChild("windowThenWait", {}, &fd);
    ASSERT_GT(pid, 0);
    const sys::Hwnd h = static_cast<sys::Hwnd>(std::stoul(readLine(fd)));
    ASSERT_TRUE(sys::isWindow(h));
    EXPECT_EQ(sys::getWindowText(h), "dans l'enfant") << "another process's text is the table's";
    int owner = 0;
    sys::getWindowThreadProcessId(h, &owner);
    EXPECT_EQ(owner, pid);
    ::kill(pid, SIGKILL);
    waitChild(pid);
    ::close(fd);
    EXPECT_FALSE(sys::isWindow(h));
    for (sys::Hwnd w : sys::enumWindows()) EXPECT_NE(w, h);
}

// Case is ignored in names. The listed names have fixed numbers, the empty name gives 0, and the
// other name tried gets one from 0xC200 to 0xFFFF, the same on both calls.
TEST(Messages, RegisteredNumbers)
{
    const struct {
        const char* name;
        unsigned id;
    } kFixed[] = {{"WM_TAVIK", 0xC100},      {"wm_tavikmem", 0xC101},  {"WM_QUORZMOUSE", 0xC102},
                  {"WM_TAVIKPALET", 0xC103}, {"WM_TAVIK_B2C", 0xC104}, {"", 0}};
    for (const auto& f : kFixed) EXPECT_EQ(sys::registerWindowMessage(f.name), f.id) << f.name;
    const unsigned other = sys::registerWindowMessage("MSWHEEL_ROLLMSG");
    EXPECT_EQ(other, sys::registerWindowMessage("mswheel_rollmsg"));
    EXPECT_GE(other, 0xC200u);
    EXPECT_LE(other, 0xFFFFu);
    // 49466 is 0xC13A, between the fixed numbers and 0xC200, so no freely chosen name may receive
    // it.
    for (int i = 0; i < 2000; ++i)
        EXPECT_NE(sys::registerWindowMessage("NOM" + std::to_string(i)), 49466u);
}
