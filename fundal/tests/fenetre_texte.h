// Test helpers around the text windows: what an edit window holds, and the
// end of a Tavikpad that a test started.
#pragma once

#include <string>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"

namespace tavik::test {

// The text of an edit window, of this process or another.
inline std::string editText(std::uint64_t edit)
{
    const auto h = static_cast<sys::Hwnd>(edit);
    const sys::LResult n = sys::sendMessage(h, sys::WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    std::string t(static_cast<std::size_t>(n) + 1, '\0');
    t.resize(static_cast<std::size_t>(sys::sendMessage(h, sys::WM_GETTEXT, t.size(), reinterpret_cast<sys::LParam>(t.data()))));
    return t;
}

// Closes the Tavikpad of a client and waits (at most 30 s) for it to end.
inline void closeTextWindow(Tavipad& client)
{
    const int pid = client.m_Pid;
    if (client.m_hWnd) sys::postMessage(static_cast<sys::Hwnd>(client.m_hWnd), sys::WM_CLOSE, 0, 0);
    if (pid > 0) sys::waitForExit(pid, 30000);
}

// What f prints on the console, line ends as LF: the global text window is
// opened before and closed after.
template <class F>
std::string consoleOutput(F&& f)
{
    mprint("$G$");
    f();
    std::string text = editText(g_pSpadG->m_hEdit);
    closeTextWindow(*g_pSpadG);
    *g_pSpadG = Tavipad(0);
    g_pSpadG->m_Limite = 0;  // the constructor leaves it (a temporary's is garbage)
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    return lf;
}

}  // namespace tavik::test
