// cadconsole (Console.h).
#include "platform/cad/console/Console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <editline/readline.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostThread.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"

namespace cad {

namespace {

// A path of the command line in Windows form.
std::string argPath(const std::string& a)
{
    if (a.size() >= 2 && ((a[1] == ':' && std::isalpha(static_cast<unsigned char>(a[0]))) || a.rfind("\\\\", 0) == 0))
        return a;
    return sys::windowsPath(sys::toUtf8(a));
}

bool validUtf8(const std::string& s)
{
    return sys::toUtf8(sys::fromUtf8(s)) == s;
}

std::u16string scriptText(const std::string& bytes)
{
    bool ascii = true;
    for (unsigned char c : bytes) ascii &= c < 128;
    // Scripts are Windows-1252, as the platform writes them; UTF-8 is read too.
    if (!ascii && validUtf8(bytes)) return sys::toUtf16(sys::fromUtf8(bytes));
    return sys::toUtf16(bytes);
}

// The terminal's Ctrl+C is the platform's Ctrl+C (it cancels the current
// command); Ctrl+\ stands for the abort keys Alt+Ctrl+Break, which no
// terminal sends. A Ctrl+C also wakes the line editor through a pipe, so
// that one pressed while it waits cancels the prompt.
int g_wake[2] = {-1, -1};

void onInterrupt(int)
{
    const int saved = errno;
    sys::keyEvent(sys::VK_CONTROL, true);
    sys::keyTap('C');
    sys::keyEvent(sys::VK_CONTROL, false);
    const char one = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &one, 1);
    errno = saved;
}

void onQuit(int)
{
    sys::keyEvent(sys::VK_MENU, true);
    sys::keyEvent(sys::VK_CONTROL, true);
    sys::keyTap(sys::VK_CANCEL);
    sys::keyEvent(sys::VK_CONTROL, false);
    sys::keyEvent(sys::VK_MENU, false);
}

struct TerminalKeys {
    struct sigaction oldInt{}, oldQuit{};
    bool on = false;
    void install()
    {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction sa{};
        sa.sa_handler = onInterrupt;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt);
        sa.sa_handler = onQuit;
        sigaction(SIGQUIT, &sa, &oldQuit);
        on = true;
    }
    ~TerminalKeys()
    {
        if (!on) return;
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
    }
};

void drainWake()
{
    char b[64];
    while (g_wake[0] >= 0 && ::read(g_wake[0], b, sizeof b) > 0) {}
}

// Input that came from elsewhere while the line editor waited (another
// thread's call typed it): the read ends without a line.
bool g_interrupted = false;

// The help key (F1) ends the read as a request for help; what was typed so
// far is given back to the next read, as keys.
bool g_help = false;
std::string g_keys;

// A byte of the terminal within timeoutMs (-1: no limit): the byte, EOF at
// the end, -2 when the time passed; the calls of other threads run
// meanwhile. A Ctrl+C ends the wait as an end of file.
int readByte(FILE* f, int timeoutMs)
{
    for (;;) {
        pollfd p[3] = {{g_wake[0], POLLIN, 0}, {hostCallWakeFd(), POLLIN, 0}, {::fileno(f), POLLIN, 0}};
        const int r = ::poll(p, 3, timeoutMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return EOF;
        }
        if (r == 0) return -2;
        if (p[0].revents) {
            drainWake();
            return EOF;
        }
        if (p[1].revents) {
            runHostCalls();
            if (isInputPending()) {
                g_interrupted = true;
                return EOF;
            }
            continue;
        }
        if (!p[2].revents) continue;
        unsigned char c;
        const ssize_t n = ::read(::fileno(f), &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return EOF;
    }
}

// What terminals send for F1 (xterm and VT100, rxvt and VT220, the Linux
// console).
constexpr std::string_view kF1Keys[] = {"\x1bOP", "\x1b[11~", "\x1b[[A"};

// The line editor's reads. An escape sequence is read whole (its bytes come
// together) to see the help key; any other goes on to the editor as it came.
int readKey(FILE* f)
{
    if (!g_keys.empty()) {
        const unsigned char c = static_cast<unsigned char>(g_keys.front());
        g_keys.erase(0, 1);
        return c;
    }
    const int c = readByte(f, -1);
    if (c != 0x1B) return c;
    std::string seq(1, '\x1b');
    for (;;) {
        bool prefix = false;
        for (std::string_view k : kF1Keys) {
            if (k == seq) {
                g_help = true;
                return '\r';
            }
            prefix |= k.substr(0, seq.size()) == seq;
        }
        if (!prefix) break;
        const int d = readByte(f, 50);
        if (d == EOF) return EOF;
        if (d < 0) break;
        seq.push_back(static_cast<char>(d));
    }
    g_keys.insert(0, seq.substr(1));
    return 0x1B;
}

// A Ctrl+C the editor has not taken yet: this read cancels.
bool pendingInterrupt()
{
    const bool c = (sys::getAsyncKeyState('C') & 1) != 0;
    const bool ctrl = sys::getAsyncKeyState(sys::VK_CONTROL) != 0;
    return c && ctrl;
}

int formatOfVersion(const std::string& v)
{
    if (v == "R12" || v == "12") return kR12Dxf;
    if (v == "2000") return k2000Dwg;
    if (v == "2004") return k2004Dwg;
    if (v == "2007") return k2007Dwg;
    if (v == "2010") return k2010Dwg;
    if (v == "2013") return k2013Dwg;
    return -1;
}

// A window the script leaves open (a modeless dialog) takes its steps
// only when the script says so: each "fenetre ID" section of the driver
// file, in order, goes to the command PILOTE, which runs it on the visible
// window holding the control ID.
struct Section {
    int control = 0;
    std::string steps;
    int firstLine = 0;
};
std::vector<Section> g_sections;
size_t g_nextSection = 0;

// The steps of a driver file for the dialogs a script opens, one a line:
// "type ID TEXT", "click ID", "select ID INDEX", "check ID 0|1",
// "drop ID FILE", "answer BUTTON", "close ID"; blank lines and lines
// beginning with "'" are skipped; "fenetre ID" starts a section for
// PILOTE (the lines before the first go to the modal dialogs of the
// whole run). Why it does not read, else empty.
std::string readDriver(const std::string& bytes, ui::Driver& d, bool sections = true, int numero = 0)
{
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        ++numero;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '\'') continue;
        const size_t v = line.find(' ');
        const std::string verb = line.substr(0, v);
        std::string rest = v == std::string::npos ? std::string() : line.substr(v + 1);
        const size_t w = rest.find(' ');
        char* fin = nullptr;
        const long id = std::strtol(rest.c_str(), &fin, 10);
        const bool number = fin != rest.c_str() && (*fin == 0 || *fin == ' ');
        const std::string arg = w == std::string::npos ? std::string() : rest.substr(w + 1);
        const long n = std::strtol(arg.c_str(), &fin, 10);
        const bool second = !arg.empty() && *fin == 0;
        const std::string why = "ligne " + std::to_string(numero) + " : " + line;
        if (!number) return why;
        if (verb == "fenetre" && arg.empty()) {
            if (!sections || id <= 0) return why;
            g_sections.push_back({static_cast<int>(id), {}, numero});
            continue;
        }
        if (!g_sections.empty() && sections) {
            g_sections.back().steps += line + "\n";
            continue;
        }
        if (verb == "type") d.type(static_cast<int>(id), sys::fromUtf8(arg));
        else if (verb == "click" && arg.empty()) d.click(static_cast<int>(id));
        else if (verb == "select" && second) d.select(static_cast<int>(id), static_cast<int>(n));
        else if (verb == "check" && second) d.check(static_cast<int>(id), n != 0);
        else if (verb == "drop" && !arg.empty()) d.dropFiles(static_cast<int>(id), {sys::fromUtf8(arg)});
        else if (verb == "answer" && arg.empty()) d.answer(static_cast<int>(id));
        else if (verb == "close" && arg.empty()) d.close(static_cast<int>(id));
        else return why;
    }
    return {};
}

// PILOTE: the next section of the driver file run on its window.
void cmdPilote()
{
    if (g_nextSection >= g_sections.size()) {
        printText(u"\nPILOTE : plus d'étapes dans le pilote");
        return;
    }
    const Section& s = g_sections[g_nextSection++];
    sys::Hwnd h = 0;
    for (sys::Hwnd w : sys::enumWindows())
        if (sys::isWindowVisible(w) && sys::getDlgItem(w, s.control) != 0) h = w;
    if (!h) {
        printText(sys::toUtf16("\nPILOTE : aucune fenêtre ouverte avec le contrôle " + std::to_string(s.control)));
        return;
    }
    ui::Driver d;
    // The section was read once already: its lines are sound.
    readDriver(s.steps, d, false, s.firstLine);
    d.run(h);
}

}  // namespace

int runConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::string input, script, output, svg, driver;
    std::vector<std::string> plugins;
    bool keepGoing = false;
    int format = k2013Dwg;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) return {};
            return args[++i];
        };
        if (a == "-i") input = value();
        else if (a == "-s") script = value();
        else if (a == "-o") output = value();
        else if (a == "--svg") svg = value();
        else if (a == "--pilote") driver = value();
        else if (a == "-l") plugins.push_back(value());
        else if (a == "-k") keepGoing = true;
        else if (a == "-v") {
            format = formatOfVersion(value());
            if (format < 0) { err << "cadconsole: version inconnue (R12, 2000, 2004, 2007, 2010, 2013)\n"; return 2; }
        } else {
            err << "usage: cadconsole [-i dessin.dxf] [-s script.scr] [-l module.so]... [-o sortie.dxf] [-k] [-v version]"
                   " [--svg image.svg] [--pilote pilote.txt]\n";
            return 2;
        }
        if ((a == "-i" || a == "-s" || a == "-o" || a == "-l" || a == "--svg" || a == "--pilote") && args[i] == a) {
            err << "cadconsole: " << a << " demande une valeur\n";
            return 2;
        }
    }
    setOutputSink([&out](std::u16string_view t) { out << sys::toUtf8(sys::fromUtf16(t)) << std::flush; });
    // The stream is the caller's: nothing may write to it after the return
    // (a session kept by a module prints when its peer calls back later).
    struct DropSink {
        ~DropSink() { setOutputSink(nullptr); }
    } dropSink;
    // The caller's message-box handler comes back on every return: a test
    // that runs the host in its own process keeps its dialogs' boxes.
    struct RestoreBoxes {
        sys::MessageBoxHandler before = sys::setMessageBoxHandler(nullptr);
        ~RestoreBoxes() { sys::setMessageBoxHandler(before); }
    } restoreBoxes;
    answerMessageBoxesFromInput();
    // The dialogs' input, for the whole run.
    std::unique_ptr<ui::Driver> pilote;
    if (!driver.empty()) {
        std::string bytes;
        if (!sys::readFile(argPath(driver), bytes)) {
            err << "cadconsole: pilote illisible : " << driver << "\n";
            return 2;
        }
        pilote = std::make_unique<ui::Driver>();
        if (const std::string why = readDriver(bytes, *pilote); !why.empty()) {
            err << "cadconsole: " << driver << " : " << sys::toUtf8(why) << "\n";
            return 2;
        }
        for (const Section& s : g_sections) {
            ui::Driver essai;
            if (const std::string why = readDriver(s.steps, essai, false, s.firstLine); !why.empty()) {
                err << "cadconsole: " << driver << " : " << sys::toUtf8(why) << "\n";
                return 2;
            }
        }
        if (!g_sections.empty()) addCommand(u"CADCONSOLE", u"PILOTE", u"PILOTE", 0, cmdPilote);
    }
    TerminalKeys keys;
    if (&in == &std::cin && isatty(0)) keys.install();
    createHostWindows();
    for (const std::string& p : plugins)
        if (loadModule(argPath(p)) != RTNORM) {
            err << "cadconsole: module non chargé : " << p << "\n";
            shutdownHost();
            return 2;
        }
    std::string why;
    Document* doc = input.empty() ? newDocument() : openDocument(argPath(input), &why);
    if (!doc) {
        // One line: the file as given, the line or byte, and why.
        const std::string prefix = argPath(input) + " : ";
        if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
        err << "cadconsole: " << input << " : " << sys::toUtf8(why.empty() ? "dessin illisible" : why) << "\n";
        shutdownHost();
        return 1;
    }
    if (!script.empty()) {
        std::string bytes;
        const std::string path = argPath(script);
        if (!sys::readFile(path, bytes)) {
            err << "cadconsole: script illisible : " << script << "\n";
            shutdownHost();
            return 2;
        }
        const size_t slash = path.find_last_of('\\');
        pushText(scriptText(bytes), sys::toUtf16(path.substr(slash == std::string::npos ? 0 : slash + 1)));
        setLineReader(nullptr);
    } else if (&in == &std::cin && isatty(0)) {
        // The terminal, with line editing and history.
        rl_getc_function = readKey;
        setLineReader([](std::u16string& line, std::u16string_view) {
            drainWake();  // what woke the editor before was seen by its key state
            g_interrupted = false;
            g_help = false;
            bool cancel = pendingInterrupt();
            char* l = cancel ? nullptr : readline("");
            if (l && g_help) {
                g_keys.insert(0, l);
                std::free(l);
                line = kHelpLine;
                return true;
            }
            if (!l && !cancel) cancel = pendingInterrupt();
            if (!l && g_interrupted && !cancel) {
                line = kNoLine;
                return true;
            }
            if (!l) {
                if (!cancel) return false;  // the end of the input
                g_keys.clear();
                line = u"\x03";
                return true;
            }
            if (*l) add_history(l);
            line = sys::toUtf16(sys::fromUtf8(l));
            std::free(l);
            return true;
        });
    } else {
        setLineReader([&in](std::u16string& line, std::u16string_view) {
            std::string l;
            if (!std::getline(in, l)) return false;
            if (!l.empty() && l.back() == '\r') l.pop_back();
            line = sys::toUtf16(sys::fromUtf8(l));
            return true;
        });
    }
    const int failures = runInput(!keepGoing);
    out << "\n";
    int status = failures ? 1 : 0;
    if (!svg.empty() && curDocument() && writeViewSvg(argPath(svg)) != RTNORM) {
        err << "cadconsole: image impossible : " << svg << "\n";
        status = 3;
    }
    if (!output.empty() && curDocument() && saveDocumentAs(curDocument(), argPath(output), format) != RTNORM) {
        err << "cadconsole: enregistrement impossible : " << output << "\n";
        status = 3;
    }
    shutdownHost();
    setOutputSink(nullptr);
    setLineReader(nullptr);
    return status;
}

}  // namespace cad
