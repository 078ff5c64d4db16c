// DOS: other programs' windows, typing into them, and the folder chooser
// (the dialog layer's: until it is there, it shows nothing).
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"

namespace {

// How long clav_write waits for a window of the target's thread to have
// the keyboard focus, in steps of 10 ms.
constexpr int kPasFocus = 200;

int chiffreHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

sys::Hwnd DOS::FindWindowA(const char* title)
{
    if (!title) return 0;
    const std::string debut = title;
    for (const sys::Hwnd h : sys::enumWindows()) {
        const std::string titre = sys::getWindowText(h).substr(0, 199);  // read into 200 bytes
        if (titre.size() >= debut.size() &&
            sys::equalsNoCase(std::string_view(titre).substr(0, debut.size()), debut))
            return h;
    }
    return 0;
}

int DOS::clav_write(const char* text, sys::Hwnd window)
{
    if (!text || !*text) return 0;
    const sys::Hwnd devant = sys::getForegroundWindow();
    sys::Hwnd cible = window;
    if (cible) sys::setForegroundWindow(cible);
    else cible = devant;
    const int thread = cible ? sys::getWindowThreadProcessId(cible) : 0;
    if (!thread) return 0;
    sys::Hwnd focus = sys::getThreadFocus(thread);
    for (int i = 0; !focus && i < kPasFocus; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        focus = sys::getThreadFocus(thread);
    }
    if (!focus) return 0;
    const size_t longueur = std::strlen(text);
    size_t i = 0;
    while (i < longueur) {
        char c = text[i];
        size_t pris = 1;
        if (c == '0' && i + 3 < longueur && text[i + 1] == 'x') {
            const int fort = chiffreHex(text[i + 2]), faible = chiffreHex(text[i + 3]);
            if (fort >= 0 && faible >= 0) {
                c = static_cast<char>(fort * 16 + faible);
                pris = 4;
            }
        }
        const sys::LParam cle = static_cast<sys::LParam>(sys::scanCodeOf(c) << 16 | 1);
        if (!sys::postMessage(focus, sys::WM_CHAR, static_cast<unsigned char>(c), cle)) break;
        i += pris;
    }
    if (focus != devant && devant && sys::isWindow(devant)) sys::setForegroundWindow(devant);
    return static_cast<int>(i);
}

int (*g_ChoixDossier)(sys::Hwnd, const char*, const char*, char*, int) = nullptr;

int DOS::GetFolder(sys::Hwnd owner, const char* initial, char* result, const char* title)
{
    if (!result) return 0;
    *result = 0;
    if (!g_ChoixDossier) return 0;
    const char* titre = title && *title ? title : "Choisissez un répertoire";
    if (g_ChoixDossier(owner, initial && *initial ? initial : nullptr, titre, result, 260)) return 1;
    *result = 0;
    return 0;
}
