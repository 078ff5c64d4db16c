#include "platform/sys/bus.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/edit.h"
#include "platform/sys/keystate.h"
#include "platform/sys/messages.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "testsupport/child.h"

using tavik::test::readLine;
using tavik::test::startChild;
using tavik::test::waitChild;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned WM_ECHO = sys::WM_APP + 1;       // answers lParam + 1
constexpr unsigned WM_RELAIS = sys::WM_APP + 2;     // sends WM_ECHO to window wParam
constexpr unsigned WM_DORS = sys::WM_APP + 3;       // sleeps lParam ms
constexpr unsigned WM_MEURS = sys::WM_APP + 4;      // the process ends at once
constexpr unsigned WM_LIS = sys::WM_APP + 5;        // copies the text at lParam
const unsigned WM_TAVIKMEM = sys::registerWindowMessage("WM_TAVIKMEM");

std::string g_read;  // what WM_LIS or WM_TAVIKMEM read, in the receiving process
sys::LParam g_readAt = 0;

sys::LResult serveProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    switch (message) {
    case WM_ECHO:
        return lParam + 1;
    case WM_RELAIS:
        return sys::sendMessage(static_cast<sys::Hwnd>(wParam), WM_ECHO, 0, lParam) * 10;
    case WM_DORS:
        std::this_thread::sleep_for(std::chrono::milliseconds(lParam));
        return 7;
    case WM_MEURS:
        std::_Exit(3);
    case sys::WM_SETTEXT:
        g_read = reinterpret_cast<const char*>(lParam);
        g_readAt = lParam;
        return sys::defWindowProc(h, message, wParam, lParam);
    default:
        if (message == WM_TAVIKMEM) {
            // kind at 0, the text's address at 4, its length at 12
            const char* block = reinterpret_cast<const char*>(lParam);
            std::uint64_t address;
            int length;
            std::memcpy(&address, block + 4, 8);
            std::memcpy(&length, block + 12, 4);
            g_read.assign(reinterpret_cast<const char*>(address), length);
            g_readAt = static_cast<sys::LParam>(address);
            return length;
        }
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

const bool g_registered = sys::registerClass("Service", serveProc);

sys::Hwnd serveWindow(const char* title = "service")
{
    return sys::createWindow("Service", title, 0, sys::Rect{});
}

// A thread with a window, pumping its messages until it is told to stop.
struct Pump {
    std::atomic<sys::Hwnd> hwnd{0};
    std::atomic<int> tid{0};
    std::atomic<bool> stop{false};
    bool pump;
    std::thread thread;
    explicit Pump(bool pumping = true) : pump(pumping)
    {
        thread = std::thread([this] {
            tid = sys::getCurrentThreadId();
            hwnd = serveWindow();
            while (!stop) {
                if (pump) {
                    sys::waitMessage(20);
                    sys::Msg m;
                    while (sys::peekMessage(m)) sys::dispatchMessage(m);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        while (!hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Pump()
    {
        stop = true;
        thread.join();
    }
};

// A child process that serves a window (its handle on the first line of
// its output) until it is killed or its parent's window (args[0]) dies.
TAVIK_CHILD(serve)
{
    const sys::Hwnd h = serveWindow("enfant");
    const sys::Hwnd edit = sys::createWindow("edit", "", sys::ES_MULTILINE, sys::Rect{});
    std::printf("%u %u\n", h, edit);
    std::fflush(stdout);
    const sys::Hwnd parent = args.empty() ? 0 : static_cast<sys::Hwnd>(std::stoul(args[0]));
    sys::Msg m;
    while (!parent || sys::isWindow(parent)) {
        sys::waitMessage(50);
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
    return 0;
}

struct Served {
    pid_t pid = -1;
    int fd = -1;
    sys::Hwnd hwnd = 0, edit = 0;
    explicit Served(const std::vector<std::string>& args = {})
    {
        pid = startChild("serve", args, &fd);
        const std::string line = readLine(fd);
        std::sscanf(line.c_str(), "%u %u", &hwnd, &edit);
    }
    ~Served()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitChild(pid, 30000);
        }
        ::close(fd);
    }
};

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace

// The ids are kept after the first ask; a fork's child has ids of its own
// (another thread of another process), asked again there.
TEST(Bus, AForksChildHasItsOwnProcessAndThreadIds)
{
    const int tid = sys::getCurrentThreadId(), pid = sys::getCurrentProcessId();
    ASSERT_EQ(tid, static_cast<int>(::gettid()));
    ASSERT_EQ(pid, static_cast<int>(::getpid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool own = sys::getCurrentThreadId() == static_cast<int>(::gettid()) &&
                         sys::getCurrentProcessId() == static_cast<int>(::getpid()) && sys::getCurrentProcessId() != pid;
        ::_exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child answered its parent's ids";
    EXPECT_EQ(sys::getCurrentThreadId(), tid);
}

TEST(Bus, SendWithinAThreadAndToAnotherThread)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd mine = serveWindow();
    EXPECT_EQ(sys::sendMessage(mine, WM_ECHO, 0, 41), 42);
    Pump other;
    EXPECT_EQ(sys::sendMessage(other.hwnd, WM_ECHO, 0, 1), 2);
    EXPECT_EQ(sys::sendMessage(0x12340000u, WM_ECHO, 0, 1), 0);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_WINDOW_HANDLE);
    sys::destroyWindow(mine);
}

TEST(Bus, ASendHandlesTheSendsMadeToTheWaitingThread)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd mine = serveWindow();
    // Another thread of this process sends back to us while we wait.
    Pump other;
    EXPECT_EQ(sys::sendMessage(other.hwnd, WM_RELAIS, mine, 4), 50);
    // Another process does the same.
    Served child;
    ASSERT_NE(child.hwnd, 0u);
    EXPECT_EQ(sys::sendMessage(child.hwnd, WM_RELAIS, mine, 6), 70);
    EXPECT_EQ(sys::sendMessage(child.hwnd, WM_ECHO, 0, -5), -4);
    sys::destroyWindow(mine);
}

TEST(Bus, ASendToAThreadThatDoesNotAnswerFailsWith1460AfterFiveSeconds)
{
    ASSERT_TRUE(g_registered);
    Pump deaf(false);
    const auto start = Clock::now();
    EXPECT_EQ(sys::sendMessage(deaf.hwnd, WM_ECHO, 0, 1), 0);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_TIMEOUT);
    EXPECT_GE(msSince(start), 4900);
    // A slow answer across processes: the same bound.
    Served child;
    const auto again = Clock::now();
    EXPECT_EQ(sys::sendMessage(child.hwnd, WM_DORS, 0, 8000), 0);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_TIMEOUT);
    EXPECT_GE(msSince(again), 4900);
}

TEST(Bus, ASendToADeadProcessFailsAtOnce)
{
    ASSERT_TRUE(g_registered);
    Served child;
    // The peer dies while it handles the message: noticed, not waited for.
    const auto start = Clock::now();
    EXPECT_EQ(sys::sendMessage(child.hwnd, WM_MEURS, 0, 0), 0);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_LT(msSince(start), 4900) << "the death was waited for as a time-out";
    waitChild(child.pid);
    child.pid = -1;
    // Its windows are gone.
    EXPECT_FALSE(sys::isWindow(child.hwnd));
    EXPECT_EQ(sys::sendMessage(child.hwnd, WM_ECHO, 0, 1), 0);
    EXPECT_FALSE(sys::postMessage(child.hwnd, WM_ECHO, 0, 1));
}

TEST(Bus, ASendWithATimeOutGivesUpAndTellsAZeroAnswerFromAFailure)
{
    ASSERT_TRUE(g_registered);
    sys::LResult r = 99;
    Pump deaf(false);
    EXPECT_FALSE(sys::sendMessageTimeout(deaf.hwnd, WM_ECHO, 0, 1, 50, &r));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_TIMEOUT);
    EXPECT_EQ(r, 0);
    Pump other;
    EXPECT_TRUE(sys::sendMessageTimeout(other.hwnd, WM_ECHO, 0, -1, 5000, &r));
    EXPECT_EQ(r, 0) << "an answer of 0";
    const sys::Hwnd mine = serveWindow();
    EXPECT_TRUE(sys::sendMessageTimeout(mine, WM_ECHO, 0, 2, 0, &r));
    EXPECT_EQ(r, 3);
    EXPECT_FALSE(sys::sendMessageTimeout(0x12340000u, WM_ECHO, 0, 1, 50, &r));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_WINDOW_HANDLE);

    // Another process: given up while it sleeps, then answered as before.
    Served child;
    EXPECT_FALSE(sys::sendMessageTimeout(child.hwnd, WM_DORS, 0, 300, 20, &r));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_TIMEOUT);
    EXPECT_TRUE(sys::sendMessageTimeout(child.hwnd, WM_ECHO, 0, 4, 5000, &r));
    EXPECT_EQ(r, 5);
    sys::destroyWindow(mine);
}

// The French layout's keys, set 1.
TEST(Keyboard, ScanCodesOfTheFrenchLayout)
{
    const struct {
        char c;
        unsigned scan;
    } kCases[] = {
        {'a', 0x10}, {'A', 0x10}, {'q', 0x1E}, {'z', 0x11}, {'w', 0x2C}, {'m', 0x27},
        {'1', 0x02}, {'&', 0x02}, {'é', 0x03}, {'0', 0x0B}, {'@', 0x0B}, {'€', 0x12},
        {',', 0x32}, {'.', 0x33}, {'/', 0x34}, {'!', 0x35}, {'ù', 0x28}, {'<', 0x56},
        {' ', 0x39}, {'\r', 0x1C}, {'\n', 0x1C}, {'\t', 0x0F}, {'\b', 0x0E}, {'\x01', 0x10},
        {'\x1B', 0x01}, {'\0', 0}, {'É', 0}, {'\x7F', 0},
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::scanCodeOf(c.c), c.scan) << int(static_cast<unsigned char>(c.c));
}

namespace {

// An address that both processes map, each with its own bytes.
constexpr std::uintptr_t kShared = 0x5a5a00000000;

char* mapAt(const char* text)
{
    void* p = ::mmap(reinterpret_cast<void*>(kShared), 4096, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != reinterpret_cast<void*>(kShared)) return nullptr;
    std::strcpy(static_cast<char*>(p), text);
    return static_cast<char*>(p);
}

}  // namespace

// Serves with the address mapped to other bytes than the sender's.
TAVIK_CHILD(serveWithDecoy)
{
    char* decoy = mapAt("LEURRE - lu chez l'expéditeur");
    if (!decoy) return 5;
    const sys::Hwnd h = serveWindow("leurre");
    const sys::Hwnd edit = sys::createWindow("edit", "texte de l'enfant", sys::ES_MULTILINE, sys::Rect{});
    std::printf("%u %u\n", h, edit);
    std::fflush(stdout);
    sys::Msg m;
    for (int i = 0; i < 3;) {
        if (!sys::waitMessage(30000)) return 6;
        while (sys::peekMessage(m)) {
            if (m.message == sys::WM_USER) {
                std::printf("%s|%d|%s\n", g_read.c_str(), g_readAt == static_cast<sys::LParam>(kShared),
                            decoy);
                std::fflush(stdout);
                ++i;
            }
            sys::dispatchMessage(m);
        }
    }
    return 0;
}

TEST(Bus, APayloadIsNeverReadFromTheSendersMemory)
{
    ASSERT_TRUE(g_registered);
    char* mine = mapAt("VRAI texte de l'appelant");
    ASSERT_NE(mine, nullptr);
    int fd = -1;
    const pid_t pid = startChild("serveWithDecoy", {}, &fd);
    sys::Hwnd h = 0, edit = 0;
    std::sscanf(readLine(fd).c_str(), "%u %u", &h, &edit);
    ASSERT_NE(h, 0u);
    int peerTid = sys::getWindowThreadProcessId(h);

    // WM_SETTEXT: the text travels; the receiver gets its own copy.
    EXPECT_EQ(sys::sendMessage(h, sys::WM_SETTEXT, 0, static_cast<sys::LParam>(kShared)), 1);
    sys::postThreadMessage(peerTid, sys::WM_USER, 0, 0);
    EXPECT_EQ(readLine(fd), "VRAI texte de l'appelant|0|LEURRE - lu chez l'expéditeur");

    // WM_TAVIKMEM: the block and the text it points to travel together.
    char block[40] = {};
    const int kind = 1, length = 4;
    const std::uint64_t address = kShared;
    std::memcpy(block, &kind, 4);
    std::memcpy(block + 4, &address, 8);
    std::memcpy(block + 12, &length, 4);
    EXPECT_EQ(sys::sendMessage(h, WM_TAVIKMEM, sys::getCurrentProcessId(), reinterpret_cast<sys::LParam>(block)), 4);
    sys::postThreadMessage(peerTid, sys::WM_USER, 0, 0);
    EXPECT_EQ(readLine(fd), "VRAI|0|LEURRE - lu chez l'expéditeur");

    // WM_GETTEXT: the answer is written into the sender's buffer by the
    // sender; the receiver's bytes at that address stay its own.
    EXPECT_EQ(sys::sendMessage(edit, sys::WM_GETTEXT, 100, static_cast<sys::LParam>(kShared)), 17);
    EXPECT_STREQ(mine, "texte de l'enfant");
    sys::postThreadMessage(peerTid, sys::WM_USER, 0, 0);
    EXPECT_EQ(readLine(fd), "VRAI|0|LEURRE - lu chez l'expéditeur");
    EXPECT_EQ(waitChild(pid, 30000), 0);
    ::close(fd);
    ::munmap(mine, 4096);
}

TEST(Bus, MessagesThatCarryAPayloadCannotBePosted)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd mine = serveWindow();
    for (unsigned m : {sys::WM_SETTEXT, sys::WM_GETTEXT, sys::EM_REPLACESEL, sys::WM_SETTINGCHANGE, WM_TAVIKMEM}) {
        EXPECT_FALSE(sys::postMessage(mine, m, 0, 0)) << m;
        EXPECT_EQ(sys::getLastError(), sys::ERROR_MESSAGE_SYNC_ONLY);
    }
    sys::destroyWindow(mine);
}

TEST(Bus, PostedMessagesComeInOrderWithinTheFilter)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd a = serveWindow(), b = serveWindow();
    sys::postMessage(a, sys::WM_USER + 1, 1, 0);
    sys::postMessage(b, sys::WM_USER + 2, 2, 0);
    sys::postThreadMessage(sys::getCurrentThreadId(), sys::WM_USER + 3, 3, 0);
    sys::postMessage(a, sys::WM_USER + 4, 4, 0);
    sys::Msg m;
    ASSERT_TRUE(sys::peekMessage(m, b));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(sys::peekMessage(m, 0, sys::WM_USER + 3, sys::WM_USER + 4, sys::PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.hwnd, 0u);
    std::vector<sys::WParam> order;
    while (sys::peekMessage(m)) order.push_back(m.wParam);
    EXPECT_EQ(order, (std::vector<sys::WParam>{1, 3, 4}));
    sys::postQuitMessage(9);
    EXPECT_EQ(sys::getMessage(m), 0);
    EXPECT_EQ(m.message, sys::WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    sys::destroyWindow(a);
    sys::destroyWindow(b);
}

TEST(Bus, ThreadMessagesAndUnknownThreads)
{
    int ended = 0;
    {
        Pump other;
        EXPECT_TRUE(sys::postThreadMessage(other.tid, sys::WM_USER, 0, 0));
        ended = other.tid;
    }
    // A thread without a queue, one that ended, one that never was.
    std::atomic<int> quiet{0};
    std::atomic<bool> go{false};
    std::thread t([&] {
        quiet = sys::getCurrentThreadId();
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!quiet) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(sys::postThreadMessage(quiet, sys::WM_USER, 0, 0));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_THREAD_ID);
    go = true;
    t.join();
    for (int tid : {ended, static_cast<int>(quiet), 0x7FFFFFF0}) {
        EXPECT_FALSE(sys::postThreadMessage(tid, sys::WM_USER, 0, 0)) << tid;
        EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_THREAD_ID) << tid;
    }
    // A thread of another process, then after that process ended.
    Served child;
    const int childTid = sys::getWindowThreadProcessId(child.hwnd);
    EXPECT_TRUE(sys::postThreadMessage(childTid, sys::WM_USER, 0, 0));
    ::kill(child.pid, SIGKILL);
    waitChild(child.pid);
    child.pid = -1;
    EXPECT_FALSE(sys::postThreadMessage(childTid, sys::WM_USER, 0, 0));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_THREAD_ID);
}

namespace {
int g_ticks = 0;
void tick(sys::Hwnd, unsigned, sys::WParam, std::uint32_t)
{
    ++g_ticks;
}
}  // namespace

TEST(Bus, Timers)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd h = serveWindow();
    EXPECT_EQ(sys::setTimer(h, 5, 10), 5u);
    const unsigned free = sys::setTimer(0, 0, 10, tick);
    EXPECT_NE(free, 0u);
    sys::Msg m;
    int windowTicks = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while ((windowTicks < 2 || g_ticks < 2) && Clock::now() < deadline) {
        ASSERT_EQ(sys::getMessage(m), 1);
        ASSERT_EQ(m.message, sys::WM_TIMER);
        if (m.hwnd == h) {
            EXPECT_EQ(m.wParam, 5u);
            ++windowTicks;
        }
        sys::dispatchMessage(m);
    }
    EXPECT_GE(g_ticks, 2);
    EXPECT_TRUE(sys::killTimer(h, 5));
    EXPECT_TRUE(sys::killTimer(0, free));
    EXPECT_FALSE(sys::killTimer(h, 5));
    EXPECT_FALSE(sys::waitMessage(50)) << "a killed timer fires no more";
    sys::destroyWindow(h);
}

// ------------------------------------------------------------------ hooks

namespace {

std::vector<std::string> g_hooked;
sys::Hhook g_first = 0, g_second = 0;

sys::LResult firstHook(int code, sys::WParam wParam, sys::LParam lParam)
{
    g_hooked.push_back("first " + std::to_string(wParam));
    if (wParam == 'A') return 1;  // eaten
    return sys::callNextHookEx(g_first, code, wParam, lParam);
}

sys::LResult secondHook(int code, sys::WParam wParam, sys::LParam lParam)
{
    g_hooked.push_back("second " + std::to_string(wParam));
    return sys::callNextHookEx(g_second, code, wParam, lParam);
}

sys::LResult getMessageHook(int, sys::WParam, sys::LParam lParam)
{
    auto* m = reinterpret_cast<sys::Msg*>(lParam);
    if (m->message == sys::WM_CHAR && m->wParam == 'x') m->wParam = 'y';
    return 0;
}

}  // namespace

TEST(Hooks, ThreadHooksSeeTheInputTakenFromTheQueueAndMayDiscardIt)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd h = serveWindow();
    g_second = sys::setWindowsHookEx(sys::WH_KEYBOARD, secondHook, sys::getCurrentThreadId());
    g_first = sys::setWindowsHookEx(sys::WH_KEYBOARD, firstHook, sys::getCurrentThreadId());
    const sys::Hhook gm = sys::setWindowsHookEx(sys::WH_GETMESSAGE, getMessageHook, sys::getCurrentThreadId());
    ASSERT_NE(g_first, 0u);
    ASSERT_NE(gm, 0u);
    sys::postMessage(h, sys::WM_KEYDOWN, 'A', 0);
    sys::postMessage(h, sys::WM_KEYDOWN, 'B', 0);
    sys::postMessage(h, sys::WM_CHAR, 'x', 0);
    sys::Msg m;
    std::vector<std::string> got;
    while (sys::peekMessage(m)) got.push_back(std::to_string(m.message) + " " + std::to_string(m.wParam));
    EXPECT_EQ(got, (std::vector<std::string>{"256 66", "258 121"}));
    // The most recent hook first; the second only when the first passes on.
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"first 65", "first 66", "second 66"}));
    EXPECT_TRUE(sys::unhookWindowsHookEx(g_first));
    EXPECT_FALSE(sys::unhookWindowsHookEx(g_first));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_HOOK_HANDLE);
    sys::unhookWindowsHookEx(g_second);
    sys::unhookWindowsHookEx(gm);
    // Global hooks are the low-level kinds only; a thread of another process
    // cannot be hooked.
    EXPECT_EQ(sys::setWindowsHookEx(sys::WH_KEYBOARD, firstHook, 0), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_HOOK_NEEDS_HMOD);
    EXPECT_EQ(sys::setWindowsHookEx(sys::WH_KEYBOARD, firstHook, 1), 0u);
    EXPECT_EQ(sys::getLastError(), sys::ERROR_HOOK_NEEDS_HMOD);
    sys::destroyWindow(h);
}

// Keys taken as input move the asynchronous key state, which each thread
// reads with its own "pressed since I last looked".
TEST(Keys, TheAsynchronousKeyStateFollowsTheInput)
{
    ASSERT_TRUE(g_registered);
    const sys::Hwnd h = serveWindow();
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    sys::postMessage(h, sys::WM_KEYDOWN, sys::VK_ESCAPE, 0);
    sys::Msg m;
    while (sys::peekMessage(m)) {}
    EXPECT_EQ(sys::getKeyState(sys::VK_ESCAPE), static_cast<short>(0x8000));
    EXPECT_EQ(sys::getAsyncKeyState(sys::VK_ESCAPE), static_cast<short>(0x8001));
    EXPECT_EQ(sys::getAsyncKeyState(sys::VK_ESCAPE), static_cast<short>(0x8000));  // taken
    sys::postMessage(h, sys::WM_KEYUP, sys::VK_ESCAPE, 0);
    while (sys::peekMessage(m)) {}
    EXPECT_EQ(sys::getAsyncKeyState(sys::VK_ESCAPE), 0);
    // A tap between two looks leaves its press; another thread has its own.
    sys::keyTap(sys::VK_CANCEL);
    short other = 0;
    std::thread([&] { other = sys::getAsyncKeyState(sys::VK_CANCEL); }).join();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(sys::getAsyncKeyState(sys::VK_CANCEL), 1);
    EXPECT_EQ(sys::getAsyncKeyState(sys::VK_CANCEL), 0);
    // The left Ctrl holds Ctrl; unknown keys read 0.
    sys::keyEvent(sys::VK_LCONTROL, true);
    EXPECT_NE(sys::getKeyState(sys::VK_CONTROL), 0);
    sys::keyEvent(sys::VK_LCONTROL, false);
    EXPECT_EQ(sys::getKeyState(sys::VK_CONTROL), 0);
    EXPECT_EQ(sys::getAsyncKeyState(0), 0);
    EXPECT_EQ(sys::getAsyncKeyState(256), 0);
    sys::destroyWindow(h);
}

namespace {

std::atomic<int> g_llKeys{0};

sys::LResult lowLevel(int code, sys::WParam wParam, sys::LParam lParam)
{
    const auto* k = reinterpret_cast<const sys::KeyboardLLInfo*>(lParam);
    if (code == sys::HC_ACTION && wParam == sys::WM_KEYDOWN) {
        ++g_llKeys;
        if (k->vkCode == 'Q') return 1;
    }
    return 0;
}

}  // namespace

// Takes two key presses from its queue and says which it got.
TAVIK_CHILD(typeTwoKeys)
{
    const sys::Hwnd h = serveWindow("clavier");
    sys::postMessage(h, sys::WM_KEYDOWN, 'Q', 0);
    sys::postMessage(h, sys::WM_KEYDOWN, 'W', 0);
    sys::Msg m;
    std::string got;
    while (sys::peekMessage(m))
        if (m.message == sys::WM_KEYDOWN) got += static_cast<char>(m.wParam);
    std::printf("%s\n", got.c_str());
    return 0;
}

TEST(Hooks, AGlobalLowLevelHookSeesTheInputOfTheSuitesProcesses)
{
    ASSERT_TRUE(g_registered);
    const sys::Hhook h = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, lowLevel, 0);
    ASSERT_NE(h, 0u);
    int fd = -1;
    const pid_t pid = startChild("typeTwoKeys", {}, &fd);
    // The hook runs on this thread: pump while the child types.
    std::string line;
    std::thread reader([&] { line = readLine(fd); });
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (g_llKeys < 2 && Clock::now() < deadline) {
        sys::waitMessage(20);
        sys::Msg m;
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
    reader.join();
    EXPECT_EQ(waitChild(pid), 0);
    ::close(fd);
    EXPECT_EQ(line, "W") << "the hook discards Q in the other process";
    EXPECT_EQ(g_llKeys, 2);
    sys::unhookWindowsHookEx(h);
}

// ------------------------------------------------------- idle, processes

namespace {
std::atomic<int> g_calledDuringStart{0};
sys::LResult startProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == WM_ECHO) ++g_calledDuringStart;
    return serveProc(h, message, wParam, lParam);
}
}  // namespace

// Sends to its parent's window before it waits for messages.
TAVIK_CHILD(sendThenIdle)
{
    const sys::Hwnd parent = static_cast<sys::Hwnd>(std::stoul(args[0]));
    const sys::Hwnd h = serveWindow("démarre");
    if (sys::sendMessage(parent, WM_ECHO, 0, 1) != 2) return 4;
    sys::Msg m;
    while (sys::isWindow(parent)) {
        sys::waitMessage(50);
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
    (void)h;
    return 0;
}

TAVIK_CHILD(neverIdle)
{
    serveWindow("occupé");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

TEST(Processes, WaitForInputIdleHandlesTheSendsMadeMeanwhile)
{
    ASSERT_TRUE(sys::registerClass("Demarrage", startProc));
    const sys::Hwnd mine = sys::createWindow("Demarrage", "parent", 0, sys::Rect{});
    const pid_t pid = startChild("sendThenIdle", {std::to_string(mine)});
    EXPECT_EQ(sys::waitForInputIdle(pid, 30000), sys::WAIT_OBJECT_0);
    EXPECT_EQ(g_calledDuringStart, 1);
    // Idle once is idle for good.
    EXPECT_EQ(sys::waitForInputIdle(pid, 0), sys::WAIT_OBJECT_0);
    sys::destroyWindow(mine);
    EXPECT_EQ(waitChild(pid), 0);

    const pid_t busy = startChild("neverIdle");
    EXPECT_EQ(sys::waitForInputIdle(busy, 300), sys::WAIT_TIMEOUT);
    ::kill(busy, SIGKILL);
    waitChild(busy);
    EXPECT_EQ(sys::waitForInputIdle(busy, 1000), sys::WAIT_FAILED);
}

namespace {
sys::LResult answer(int sender, unsigned message, sys::WParam wParam, sys::LParam)
{
    return sender == sys::parentProcessId(sys::getCurrentProcessId()) ? static_cast<sys::LResult>(wParam + message) : -1;
}
}  // namespace

TAVIK_CHILD(answerProcessMessages)
{
    sys::setProcessMessageHandler(0xC300, answer);
    std::printf("prêt\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

TEST(Processes, ProcessMessagesAreAnsweredWhileTheThreadsAreBusy)
{
    int fd = -1;
    const pid_t pid = startChild("answerProcessMessages", {}, &fd);
    ASSERT_EQ(readLine(fd), "prêt");
    EXPECT_EQ(sys::sendProcessMessage(pid, 0xC300, 5, 0), 0xC305);
    EXPECT_EQ(sys::sendProcessMessage(pid, 0xC301, 5, 0), 0) << "no handler";
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_THREAD_ID);
    ::kill(pid, SIGKILL);
    waitChild(pid);
    ::close(fd);
    EXPECT_EQ(sys::sendProcessMessage(pid, 0xC300, 5, 0), 0);
}
