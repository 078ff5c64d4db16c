// Frames written by hand on a process's bus socket, as another program
// could forge them: the receiver takes no address from them, refuses what
// does not have the form its message number asks for, and survives.
#include "platform/sys/bus.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/edit.h"
#include "platform/sys/messages.h"
#include "platform/sys/window.h"
#include "testsupport/child.h"

using tavik::test::readLine;
using tavik::test::startChild;
using tavik::test::waitChild;

namespace {

// The bus's frame head, as it travels.
struct Head {
    std::uint32_t magic = 0x53554254;
    std::uint32_t kind = 1;  // 1 send, 2 post, 3 thread post, 4 process, 5 hook, 16 reply
    std::uint32_t payloadSize = 0;
    std::uint32_t hwnd = 0;
    std::uint32_t message = 0;
    std::int32_t targetTid = 0;
    std::int32_t senderPid = 0;
    std::int32_t code = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::int64_t result = 0;
    std::int32_t error = 0;
    std::uint32_t reserved = 0;
    std::uint64_t seq = 0;
};
static_assert(sizeof(Head) == 72);

constexpr unsigned WM_NOTIFY = 0x004E, WM_DRAWITEM = 0x002B, EM_GETLINE = 0x00C4;
constexpr sys::LParam kForeign = 0x1000;  // an address in the sender, nothing here
const unsigned WM_TAVIKMEM = sys::registerWindowMessage("WM_TAVIKMEM");

std::size_t g_lu = 0;

// Reads what a procedure is given as text or block, as the suite's
// procedures do.
sys::LResult cibleProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == WM_TAVIKMEM) {
        const char* block = reinterpret_cast<const char*>(lParam);
        std::uint64_t address;
        std::memcpy(&address, block + 4, 8);
        return static_cast<sys::LResult>(std::strlen(reinterpret_cast<const char*>(address)));
    }
    if (message == WM_NOTIFY || message == WM_DRAWITEM || message == sys::WM_COPYDATA)
        return *reinterpret_cast<const int*>(lParam);
    if (message == sys::WM_SETTEXT) g_lu = std::strlen(reinterpret_cast<const char*>(lParam));
    return sys::defWindowProc(h, message, wParam, lParam);
}

sys::LResult keyHook(int, sys::WParam, sys::LParam lParam)
{
    return reinterpret_cast<const sys::KeyboardLLInfo*>(lParam)->vkCode == 0xFFFF;
}

const bool g_cible = sys::registerClass("Cible", cibleProc);

std::string frame(Head h, const std::string& payload)
{
    if (!h.payloadSize) h.payloadSize = static_cast<std::uint32_t>(payload.size());
    std::string out(reinterpret_cast<const char*>(&h), sizeof h);
    return out + payload;
}

std::string tag(char t, std::string rest = {})
{
    return std::string(1, t) + rest;
}

std::string u64(std::uint64_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string socketOf(pid_t pid)
{
    return tavik::test::rootPath() + "/run/" + std::to_string(pid) + ".sock";
}

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// n bytes within 10 s; fewer at the end of the stream.
std::string readN(int fd, std::size_t n)
{
    std::string out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

// The answer to a request, or nothing when the receiver closed the stream.
std::optional<Head> answer(int fd, std::string* payload = nullptr)
{
    const std::string bytes = readN(fd, sizeof(Head));
    if (bytes.size() != sizeof(Head)) return std::nullopt;
    Head h;
    std::memcpy(&h, bytes.data(), sizeof h);
    const std::string rest = readN(fd, h.payloadSize);
    if (payload) *payload = rest;
    return h;
}

// Serves a window that reads what it is given, an edit and a global
// keyboard hook until killed; their numbers on the first line.
TAVIK_CHILD(cible)
{
    const sys::Hwnd h = sys::createWindow("Cible", "titre sûr", 0, sys::Rect{});
    const sys::Hwnd edit = sys::createWindow("edit", "texte sûr", sys::ES_MULTILINE, sys::Rect{});
    const sys::Hhook hook = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, keyHook, 0);
    std::printf("%u %u %u %d\n", h, edit, hook, sys::getCurrentThreadId());
    std::fflush(stdout);
    sys::Msg m;
    for (;;) {
        sys::waitMessage(50);
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
}

struct Cible {
    pid_t pid = -1;
    int out = -1;
    sys::Hwnd hwnd = 0, edit = 0;
    unsigned hook = 0;
    int tid = 0;
    Cible()
    {
        pid = startChild("cible", {}, &out);
        std::sscanf(readLine(out).c_str(), "%u %u %u %d", &hwnd, &edit, &hook, &tid);
    }
    ~Cible()
    {
        ::kill(pid, SIGKILL);
        waitChild(pid, 30000);
        ::close(out);
    }
    bool alive() const { return ::kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    std::string editText() const
    {
        char buf[100] = {};
        sys::sendMessage(edit, sys::WM_GETTEXT, sizeof buf, reinterpret_cast<sys::LParam>(buf));
        return buf;
    }
};

}  // namespace

TEST(BusFrames, AForgedFrameIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(g_cible);
    Cible c;
    ASSERT_NE(c.hwnd, 0u);
    ASSERT_NE(c.hook, 0u);
    const int fd = connectTo(socketOf(c.pid));
    ASSERT_GE(fd, 0);

    auto send = [&](sys::Hwnd h, unsigned message, const std::string& payload) {
        Head head;
        head.hwnd = h;
        head.message = message;
        head.wParam = kForeign;
        head.lParam = kForeign;
        return std::make_pair(head, payload);
    };
    // The messages that carry data, each to a window that reads or writes it.
    const struct {
        sys::Hwnd h;
        unsigned message;
        std::string badBody;  // after the "given" byte, a body of the wrong form
    } carried[] = {
        {c.hwnd, sys::WM_SETTEXT, {}},       {c.hwnd, sys::WM_SETTINGCHANGE, {}},
        {c.edit, sys::EM_REPLACESEL, {}},    {c.edit, sys::WM_GETTEXT, "1234"},
        {c.edit, EM_GETLINE, "1"},           {c.edit, sys::EM_GETSEL, {}},
        {c.hwnd, WM_TAVIKMEM, std::string(39, 'x')},
    };
    std::vector<std::pair<Head, std::string>> refused;
    for (const auto& m : carried) {
        refused.push_back(send(m.h, m.message, ""));  // without its payload
        auto flipped = send(m.h, m.message, "");
        flipped.first.reserved = 1;  // the old "marshalled" flag: not read
        refused.push_back(flipped);
        flipped.first.reserved = 0xFFFFFFFF;
        refused.push_back(flipped);
        refused.push_back(send(m.h, m.message, tag(0, "reste")));  // "null" with bytes after it
        refused.push_back(send(m.h, m.message, tag(7, "x")));      // no such marker
        if (m.message == sys::EM_GETSEL) {
            refused.push_back(send(m.h, m.message, tag(1)));  // one marker of two
            refused.push_back(send(m.h, m.message, tag(1, std::string(1, 1) + "x")));
        } else if (!m.badBody.empty()) {
            refused.push_back(send(m.h, m.message, tag(1, m.badBody)));
            refused.push_back(send(m.h, m.message, tag(1)));
        } else {
            refused.push_back(send(m.h, m.message, tag(2, "texte")));
        }
    }
    // Messages whose parameters are addresses here, never carried.
    for (unsigned m : {WM_NOTIFY, WM_DRAWITEM, sys::WM_COPYDATA, 0x1000u, 0x7F02u})
        refused.push_back(send(c.hwnd, m, ""));
    // A payload on a message that carries none.
    refused.push_back(send(c.hwnd, sys::WM_USER, "charge"));
    // Posted: data, an address (a timer procedure at 0x1000), a payload.
    for (std::uint32_t kind : {2u, 3u}) {
        for (unsigned m : {sys::WM_SETTEXT, sys::WM_TIMER, WM_NOTIFY}) {
            auto p = send(kind == 2 ? c.hwnd : 0, m, "");
            p.first.kind = kind;
            p.first.targetTid = c.tid;
            refused.push_back(p);
        }
        auto p = send(kind == 2 ? c.hwnd : 0, sys::WM_USER, "charge");
        p.first.kind = kind;
        p.first.targetTid = c.tid;
        refused.push_back(p);
    }
    // Hooks: a hook that is not there, and the real one with the wrong
    // description or none.
    for (const std::string& info : {std::string(), std::string(3, 'x'), std::string(200, 'x')}) {
        auto p = send(c.hook, sys::WM_KEYDOWN, info);
        p.first.kind = 5;
        p.first.targetTid = c.tid;
        refused.push_back(p);
    }
    auto wrongHook = send(c.hook ^ 0x10000u, sys::WM_KEYDOWN, std::string(sizeof(sys::KeyboardLLInfo), 0));
    wrongHook.first.kind = 5;
    wrongHook.first.targetTid = c.tid;
    refused.push_back(wrongHook);
    // A process message with a payload, a kind of no meaning.
    auto process = send(0, 0xC300, "charge");
    process.first.kind = 4;
    refused.push_back(process);
    auto unknown = send(c.hwnd, sys::WM_USER, "");
    unknown.first.kind = 99;
    refused.push_back(unknown);

    std::uint64_t seq = 0;
    for (auto& [head, payload] : refused) {
        head.seq = ++seq;
        SCOPED_TRACE(testing::Message() << "kind " << head.kind << " message " << std::hex << head.message
                                        << " payload " << payload.size() << " reserved " << head.reserved);
        ASSERT_TRUE(writeAll(fd, frame(head, payload)));
        const auto reply = answer(fd);
        ASSERT_TRUE(reply.has_value()) << "the receiver ended";
        EXPECT_EQ(reply->kind, 16u);
        EXPECT_EQ(reply->seq, head.seq);
        EXPECT_EQ(reply->result, 0);
        EXPECT_NE(reply->error, 0);
    }

    // The same connection still serves a frame of the right form.
    Head get;
    get.hwnd = c.edit;
    get.message = sys::WM_GETTEXT;
    get.wParam = 100;
    get.lParam = kForeign;
    get.seq = ++seq;
    ASSERT_TRUE(writeAll(fd, frame(get, tag(1, u64(100)))));
    std::string text;
    const auto reply = answer(fd, &text);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->error, 0);
    EXPECT_EQ(reply->result, 9);
    EXPECT_EQ(text, std::string("texte sûr") + '\0');
    ::close(fd);

    // Frames that are not frames end their connection, and nothing else.
    Head big;
    big.hwnd = c.hwnd;
    big.message = sys::WM_SETTEXT;
    big.payloadSize = (64u << 20) + 1;  // beyond any payload
    Head bad;
    bad.magic = 0x12345678;
    for (const std::string& bytes : {frame(big, ""), frame(bad, "")}) {
        const int f = connectTo(socketOf(c.pid));
        ASSERT_GE(f, 0);
        ASSERT_TRUE(writeAll(f, bytes));
        EXPECT_FALSE(answer(f).has_value()) << "closed by the receiver";
        ::close(f);
    }
    // A payload announced longer than what comes: waited for, then dropped
    // with the connection.
    Head cut;
    cut.hwnd = c.hwnd;
    cut.message = sys::WM_SETTEXT;
    cut.payloadSize = 100;
    const int f = connectTo(socketOf(c.pid));
    ASSERT_GE(f, 0);
    ASSERT_TRUE(writeAll(f, frame(cut, tag(1, "court"))));
    ::shutdown(f, SHUT_WR);
    EXPECT_FALSE(answer(f).has_value());
    ::close(f);

    EXPECT_TRUE(c.alive());
    EXPECT_EQ(sys::getWindowText(c.hwnd), "titre sûr");
    EXPECT_EQ(c.editText(), "texte sûr");
}

// In a forked child (system calls only): connects to the socket as another
// user and sends a frame of the right form. Exit code 0 when the connection
// is closed unanswered.
[[noreturn]] void asAnotherUser(const char* socketPath, const char* bytes, std::size_t size)
{
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    ::prctl(PR_SET_DUMPABLE, 1);  // so that its own /proc/self/fd stays its own
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath, sizeof a.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(11);
    if (::send(fd, bytes, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) ::_exit(0);  // already closed
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) ::_exit(13);
    char buf[16];
    ::_exit(::recv(fd, buf, sizeof buf, 0) > 0 ? 12 : 0);
}

TEST(BusFrames, AFrameFromAnotherUserIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(g_cible);
    Cible c;
    ASSERT_NE(c.hwnd, 0u);
    const std::string socket = socketOf(c.pid);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);  // the file lets it in: the bus must not
    Head h;
    h.hwnd = c.hwnd;
    h.message = sys::WM_SETTEXT;
    h.seq = 1;
    const std::string bytes = frame(h, tag(1, "intrus"));
    // Reached through a descriptor of the run folder, which the private
    // root's own folder would not let another user through.
    const int dir = ::open((tavik::test::rootPath() + "/run").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + std::to_string(c.pid) + ".sock";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) asAnotherUser(path.c_str(), bytes.data(), bytes.size());
    ::close(dir);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(socket.c_str(), 0600);
    EXPECT_TRUE(c.alive());
    EXPECT_EQ(sys::getWindowText(c.hwnd), "titre sûr");
}
