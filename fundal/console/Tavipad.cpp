/*
 * Starts the text-window program for a client, learns its window handles and sends it text, titles
 * and commands as window messages. Text is the usual way in: it calls Open when a window is
 * wanted, and print, printf and TShow then work on the edit handle it stored. Open holds the bit
 * of value 2 in the shared interlock word while it starts the program; i_mode holds the bit of
 * value 1. For a local client the main window arrives through identifie, which finds the client in
 * the list of those being started.
 */
#include "fundal/console/Tavipad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/console/consoleint.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/startup.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"

namespace {

constexpr int kIdleMs = 20000;
constexpr std::size_t kPiece = 1000;

sys::Hwnd asHwnd(std::uint64_t h)
{
    return static_cast<sys::Hwnd>(h);
}

// The clients being started by this process, whose main window may arrive
// in a process message from the Tavikpad they started.
std::mutex& startMutex()
{
    // Allocated once and never freed, like the list below, so both still exist while static
    // objects are destroyed at exit.
    static auto* m = new std::mutex;
    return *m;
}

std::vector<Tavipad*>& starting()
{
    static auto* v = new std::vector<Tavipad*>;
    return *v;
}

// A Tavikpad started by this process hands its main window to a client
// being started: wParam the client's address as an int, lParam the window.
sys::LResult identifie(int sender, unsigned, sys::WParam wParam, sys::LParam lParam)
{
    if (sys::parentProcessId(sender) != sys::getCurrentProcessId()) return 0;
    std::lock_guard<std::mutex> g(startMutex());
    for (Tavipad* t : starting()) {
        // The command line carries the address as an int, so only its low 32 bits can be compared:
        // 0x7f0012345678 comes back as 0x12345678. The process id test refuses a client whose
        // start is already over.
        const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(t));
        if (low != static_cast<std::uint32_t>(wParam) || t->m_Pid != sys::getCurrentProcessId())
            continue;
        t->m_hWnd = static_cast<std::uint32_t>(lParam);
        return 1;
    }
    return 0;
}

// The interlock word of the shared segment (offset 4).
std::atomic_ref<int> verrou()
{
    return std::atomic_ref<int>(*reinterpret_cast<int*>(reinterpret_cast<char*>(g_pFundalSeg) + 4));
}

sys::LResult envoie(std::uint64_t h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    return sys::sendMessage(asHwnd(h), message, wParam, lParam);
}

void echecLancement(const std::string& commande)
{
    sys::messageBox(sys::getDesktopWindow(), "Impossible de lancer '" + commande + "'", "", sys::MB_OK);
}

int envoieTitre(std::uint64_t h, const char* texte)
{
    if (!texte) return 0;
    TavikMemBloc bloc{};
    bloc.kind = 1;
    bloc.address = reinterpret_cast<std::uintptr_t>(texte);
    bloc.length = static_cast<int>(std::strlen(texte));
    if (h && sys::isWindow(asHwnd(h)))
        envoie(h, wm_TavikMem, static_cast<sys::WParam>(sys::getCurrentProcessId()),
               reinterpret_cast<sys::LParam>(&bloc));
    return bloc.length;
}

}  // namespace

Tavipad::Tavipad(int keep)
{
    if (keep == 1) {
        // Keeping reads the slot the client is constructed over (set by
        // code that ran first), which C++ deems indeterminate: a volatile
        // read makes the compiler load what memory holds.
        const volatile std::uint64_t* slot = &m_hWnd;
        if (*slot) return;
    }
    m_hWnd = 0;
    m_hEdit = 0;
    m_Pid = 0;
}

sys::Hwnd Tavipad::Open(int start)
{
    // Called from inside i_mode with the shared segment present, this finds the interlock taken
    // and returns at once. The digit 1 holds neither window bit, so this call cannot lead back to
    // Open.
    i_mode("10000000");
    if (m_hWnd && sys::isWindow(asHwnd(m_hWnd))) return asHwnd(m_hWnd);
    m_hWnd = 0;
    if (!start || !g_pFundalSeg) return 0;
    const bool global = this == g_pSpadG;
    // Without the window table nothing can reach a text window, and a global
    // one needs the shared block to hand its window over: starting one would
    // only start another in its turn.
    if (!sys::isWindow(sys::getDesktopWindow()) || (global && !fundal::startup::sharedBlocks())) {
        echecLancement("tavikpad.exe");
        return 0;
    }
    // The interlock: another process sets its mode or starts a window. The
    // bit this thread's own i_mode holds does not count, or i_mode could
    // never open a window.
    const int tenu = fundal::console::modeEnCours() ? 1 : 0;
    // With word 1 and tenu 1 the rest is 0 and the start goes on; with word 3 it is 2, a start
    // already running, and the call gives null.
    if (verrou().load() & ~tenu) return 0;
    // Each exit below must clear this bit: while it is set, i_mode returns without applying its
    // mode and Open starts no window in the processes sharing the segment.
    verrou().fetch_or(2);
    m_Pid = global ? -1 : sys::getCurrentProcessId();
    if (pvg) pvg->hWndDoc = 0;
    sys::Hwnd appelant = sys::getActiveWindow();
    if (!appelant) appelant = sys::getDesktopWindow();
    char commande[100];
    std::snprintf(commande, sizeof commande, "tavikpad.exe /ID=%d,%d,%d", m_Pid,
                  static_cast<int>(reinterpret_cast<std::uintptr_t>(this)), static_cast<int>(appelant));
    if (!global) {
        sys::setProcessMessageHandler(wm_Tavik, identifie);
        std::lock_guard<std::mutex> g(startMutex());
        // Registered before the start, because the window message can arrive while this code still
        // waits for the program.
        starting().push_back(this);
    }
    // Needed on the failing and the succeeding path, or the list would keep a pointer to a client
    // that may since be destroyed. The global client is not in the list, so nothing is erased for
    // it.
    auto oublie = [this] {
        std::lock_guard<std::mutex> g(startMutex());
        std::erase(starting(), this);
    };
    const int pid = sys::startCommandLine(commande);
    if (!pid || sys::waitForInputIdle(pid, kIdleMs) != sys::WAIT_OBJECT_0) {
        oublie();
        verrou().fetch_and(~2);
        echecLancement(commande);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> g(startMutex());
        // From here identifie refuses late messages, since m_Pid no longer equals this process's
        // id.
        m_Pid = pid;
    }
    verrou().fetch_and(~2);
    oublie();
    if (!m_hWnd) m_hWnd = DOS::GetMainThreadWindow(pid);
    if (m_hWnd && sys::isWindow(asHwnd(m_hWnd))) return asHwnd(m_hWnd);
    m_hWnd = 0;
    echecLancement(commande);
    return 0;
}

sys::Hwnd Tavipad::Text(int create)
{
    if (m_hEdit && sys::isWindow(asHwnd(m_hEdit))) return asHwnd(m_hEdit);
    m_hEdit = 0;
    if (create) {
        const sys::Hwnd main = Open(1);
        if (main) m_hEdit = static_cast<std::uint32_t>(sys::sendMessage(main, wm_Tavik, 1, 0));
    }
    // Open's i_mode call normally sets the flag already; within i_mode("2") that nested call
    // returns early, so a flag of 0 is raised here.
    if (m_hEdit && mprintEnabled == 0) mprintEnabled = 1;
    return asHwnd(m_hEdit);
}

int Tavipad::print(const char* text)
{
    if (!m_hEdit || !text || !*text) return 0;
    if (this == g_pSpadG) {
        const sys::LResult n = envoie(m_hEdit, sys::EM_GETLINECOUNT, 0, 0);
        // With m_Limite still 0, any line count above 0 asks for the limit; the count is then
        // compared again with the fresh value.
        if (n > 1.2 * m_Limite) {
            m_Limite = static_cast<int>(envoie(m_hEdit, wm_Tavik, 1, 0));
            // A limit of 0 is a window that did not answer: it is not emptied.
            if (m_Limite > 0 && n > 1.2 * m_Limite) {
                const sys::LResult fin = envoie(m_hEdit, sys::EM_LINEINDEX, static_cast<sys::WParam>(n - m_Limite - 1), 0);
                if (fin > 1) {
                    envoie(m_hEdit, sys::EM_SETREADONLY, 0, 0);
                    envoie(m_hEdit, sys::EM_SETSEL, 1, fin);
                    envoie(m_hEdit, sys::EM_REPLACESEL, 0, reinterpret_cast<sys::LParam>(""));
                    envoie(m_hEdit, sys::EM_SETREADONLY, 1, 0);
                }
            }
        }
    }
    const sys::LResult longueur = envoie(m_hEdit, sys::WM_GETTEXTLENGTH, 0, 0);
    // An empty selection at the end of the text makes the replacements below append.
    envoie(m_hEdit, sys::EM_SETSEL, static_cast<sys::WParam>(longueur), longueur);
    std::string morceau;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            morceau += "\r\n";
        } else {
            morceau += *p;
        }
        // Tested after each character, so a piece has at most 1002 characters: 1000 do not pass
        // the limit and a line feed then adds two.
        if (morceau.size() > kPiece) {
            envoie(m_hEdit, sys::EM_REPLACESEL, 0, reinterpret_cast<sys::LParam>(morceau.c_str()));
            morceau.clear();
        }
    }
    if (!morceau.empty())
        envoie(m_hEdit, sys::EM_REPLACESEL, 0, reinterpret_cast<sys::LParam>(morceau.c_str()));
    return 1;
}

int Tavipad::printf(const char* format, ...)
{
    if (!m_hEdit || !format) return 0;
    char texte[1026];
    va_list ap;
    va_start(ap, format);
    fundal::vsnprintfC(texte, sizeof texte, format, ap);
    va_end(ap);
    return print(texte);
}

int Tavipad::Mcls()
{
    if (!m_hWnd || !sys::isWindow(asHwnd(m_hWnd))) return 0;
    return static_cast<int>(envoie(m_hWnd, wm_Tavik, 2, 0));
}

int Tavipad::TShow(int show)
{
    if (!m_hEdit || !sys::isWindow(asHwnd(m_hEdit))) return 0;
    const sys::Hwnd main = asHwnd(m_hWnd);
    if (!show) {
        sys::showWindow(main, sys::SW_MINIMIZE);
        sys::updateWindow(main);
        return 1;
    }
    // The edit window's parent is the document, and that document's parent is the MDI client,
    // which has to receive the activation.
    const sys::Hwnd enfant = sys::getParent(asHwnd(m_hEdit));
    const sys::Hwnd client = enfant ? sys::getParent(enfant) : 0;
    if (client) sys::sendMessage(client, sys::WM_MDIACTIVATE, enfant, 0);
    sys::showWindow(main, sys::SW_RESTORE);
    sys::updateWindow(main);
    if (enfant) {
        sys::showWindow(enfant, sys::isIconic(enfant) ? sys::SW_RESTORE : sys::SW_SHOW);
        sys::updateWindow(enfant);
    }
    MyForegroundWindow(main);
    return 1;
}

int Tavipad::SetTitre(const char* text)
{
    return envoieTitre(m_hWnd, text);
}

int Tavipad::SetViewTitre(const char* text)
{
    return envoieTitre(m_hEdit, text);
}

int MyForegroundWindow(sys::Hwnd window)
{
    sys::allowSetForegroundWindow(-1);
    const sys::Hwnd popup = sys::getLastActivePopup(window);
    // Ten tries with 10 ms between them, so a refusal is reported after about 100 ms.
    for (int i = 0; i < 10; ++i) {
        if (sys::setForegroundWindow(popup)) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

sys::Hwnd DOS::GetMainThreadWindow(int threadId)
{
    const std::vector<sys::Hwnd> fenetres = sys::enumThreadWindows(threadId);
    return fenetres.empty() ? 0 : fenetres.front();
}
