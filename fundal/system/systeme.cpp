// DOS: the computer's name, the persistent environment, the PATH, beeps,
// the earth's curvature, and the machine-wide operations this platform
// leaves alone.
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/Resultat.h"
#include "fundal/system/DOS.h"
#include "fundal/system/PasIci.h"
#include "fundal/geometry/CPoint3d.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "platform/sys/bus.h"
#include "platform/sys/window.h"

// Machine-level half of DOS. The persistent environment lives in registry keys that SetEnv and
// GetEnv reach through cleEnvironnement; VerifyPath searches the process's own PATH first, then
// the machine's through GetEnv. Operations that this platform does not carry out leave a line in
// the trace log through pasIci and return 0. gWinNT starts at -1, meaning not yet asked, until
// WinNT fills it.
int DOS::gWinNT = -1;

void fundal::pasIci(const char* fonction)
{
    // A note for whoever runs the suite here, not for the user at work: it
    // goes to the trace files, without opening the global text window.
    const std::string dossier = sys::windowsPath(sys::rootHostPath() + "/trace");
    sys::createDirectories(dossier);
    sys::appendFile(dossier + "\\fundal.log", std::to_string(sys::getCurrentProcessId()) + " " + fonction +
                                                    " : cette plate-forme ne le fait pas\n");
}

char* DOS::ComputerName()
{
    // One buffer shared by all callers: 100 bytes of name and the closing zero, so a longer name
    // is cut. Being static it starts zeroed, which makes the strlen below valid on the first call.
    static char nom[101];
    static std::mutex verrou;
    const std::string n = sys::computerName();
    const size_t taille = n.size() < 100 ? n.size() : 100;
    // Written only when the name changes, so that threads that ask at once
    // read a text nobody writes.
    std::lock_guard<std::mutex> g(verrou);
    if (std::strlen(nom) != taille || std::memcmp(nom, n.data(), taille) != 0) {
        std::memcpy(nom, n.data(), taille);
        nom[taille] = 0;
    }
    return nom;
}

int DOS::WinNT()
{
    if (gWinNT < 0) gWinNT = 1;
    return gWinNT;
}

namespace {

// Flag 1 picks the machine-wide key, otherwise the current user's. On false both callers give up
// before touching any value.
bool cleEnvironnement(int flags, sys::RegKey& key)
{
    const long rc =
        (flags & 1)
            ? sys::RegKey::create(sys::RegRoot::LocalMachine,
                                  "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                  key)
            : sys::RegKey::create(sys::RegRoot::CurrentUser, "Environment", key);
    return rc == sys::kErrorSuccess;
}

// Whether folder (any case) occurs in path followed by ';' or the end.
bool dansPath(const std::string& path, const std::string& folder)
{
    // find() locates an empty text at every position, the end included, so without this test an
    // empty folder would count as present.
    if (folder.empty()) return false;
    auto majuscules = [](std::string s) {
        for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string p = majuscules(path);
    const std::string f = majuscules(folder);
    // A hit followed by more letters is passed over and the search resumes one character on: for
    // C:\BIN in "C:\BIN2;C:\BIN" the hit at 0 is followed by '2', the one at 8 ends the text and
    // counts.
    for (size_t i = p.find(f); i != std::string::npos; i = p.find(f, i + 1)) {
        const size_t fin = i + f.size();
        if (fin == p.size() || p[fin] == ';') return true;
    }
    return false;
}

void bip(int duree)
{
    // The bell character is written only to a terminal, so redirected error output stays free of
    // it; the pause below takes place either way.
    if (::isatty(STDERR_FILENO)) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\a", 1);
    }
    if (duree > 0) std::this_thread::sleep_for(std::chrono::milliseconds(duree));
}

}  // namespace

int DOS::SetEnv(const char* name, const char* value, int flags)
{
    if (!name || !*name) return 0;
    sys::RegKey key;
    if (!cleEnvironnement(flags, key)) return 0;
    // A null or empty value means removal, both in the process and in the registry.
    const bool retire = !value || !*value;
    // Flag 2 also changes this process's own environment; it comes after the key is obtained, so a
    // refused key leaves the process as it was.
    if (flags & 2) sys::setEnv(name, retire ? nullptr : value);
    if (retire) key.deleteValue(name);
    else key.setString(name, value);
    // Static, so that the address sent to other windows stays valid after the return.
    static const char environnement[] = "Environment";
    for (const sys::Hwnd h : sys::enumWindows())
        sys::sendMessageTimeout(h, sys::WM_SETTINGCHANGE, 0,
                                reinterpret_cast<sys::LParam>(environnement), 10);
    return 1;
}

char* DOS::GetEnv(const char* name, int flags)
{
    if (!name) return nullptr;
    sys::RegKey key;
    if (!cleEnvironnement(flags, key)) return nullptr;
    std::string valeur;
    // A variable that is not set reads as an empty text; nullptr is kept for a missing name or an
    // unavailable key.
    if (key.getString(name, valeur) != sys::kErrorSuccess) valeur.clear();
    return fundal::resultatCopie(valeur.c_str(), 10001);
}

int DOS::VerifyPath(const char* folder, int mode)
{
    if (!folder || !*folder) return 0;
    bool trouve = dansPath(sys::getEnv("PATH").value_or(""), folder);
    if (!trouve) {
        const char* machine = GetEnv("Path", 1);
        trouve = machine && dansPath(machine, folder);
    }
    // What falls through both tests is a folder found with mode 2 or absent with an odd mode:
    // those would need the machine's PATH changed, hence the note and 0.
    if (trouve && mode != 2) return 1;
    if (!trouve && !(mode & 1)) return 0;
    fundal::pasIci("DOS::VerifyPath (PATH de la machine)");
    return 0;
}

int DOS::CloseService(const char*, int)
{
    fundal::pasIci("DOS::CloseService");
    return 0;
}

int DOS::RightTakeOwnership(const char*)
{
    fundal::pasIci("DOS::RightTakeOwnership");
    return 0;
}

int DOS::RightIsElevated()
{
    fundal::pasIci("DOS::RightIsElevated");
    return 0;
}

int DOS::RightIsRunAsAdmin()
{
    fundal::pasIci("DOS::RightIsRunAsAdmin");
    return 0;
}

int SetPrivilege(void*, const char*, int)
{
    fundal::pasIci("SetPrivilege");
    return 0;
}

// Needs three ints: p[0] switches the beep on, p[1] is the pause after each bell and p[2] the gap
// before a second one, in ms. {1, 100, 50} rings, waits 150, rings again and waits 100.
void DOS::Bip(int* p)
{
    if (!p || p[0] == 0) return;
    bip(p[1]);
    if (p[2] > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(p[2]));
        bip(p[1]);
    }
}

void _bip(int* p)
{
    DOS::Bip(p);
}

double GetDzCourbureTerre(const CPoint3d& a, const CPoint3d& b)
{
    const double rayon = GeoRayonTerre;
    // Also keeps a zero radius out of the division below.
    if (rayon < 1000000.0) return 0.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Plan coordinates only, heights play no part. With a radius of 6,371,000 m, points 10 km
    // apart give 1e8 / 6,371,000 / 2, about 7.85 m.
    const double c = (dx * dx + dy * dy) / rayon * 0.5;
    return c > 500.0 ? 0.0 : c;
}
