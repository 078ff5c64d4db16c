#include "tavikgen/frame/CTavikgenApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/com/Classes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/ipc.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "tavikgen/frame/Ressources.h"
#include "widgal/db/CWidgalApp.h"

char g_szTavikgenModule[260] = {};

namespace {

constexpr const char* kCleControle =
    "SOFTWARE\\Classes\\CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}\\InprocServer32";
constexpr const char* kNomControle = "tavik64.ocx";

const AFX_MODULE_STATE g_EtatTavikgen{"Tavikgen", tavikgenTemplate, tavikgenString, tavikgenRessource};

// The count: the shared block and the mutex that guards its recount.
struct Compteur {
    sys::SharedMemory bloc;
    sys::NamedMutex verrou;

    bool ouvert()
    {
        if (!bloc.data() && !bloc.open("Tavikgen", sizeof(std::int32_t))) return false;
        if (!verrou.isOpen() && !verrou.open("Tavikgen")) return false;
        return true;
    }
    // The live processes, this one counted or not, written into the block.
    int recompte(bool sansMoi)
    {
        if (!ouvert()) return -1;
        const sys::WaitResult w = verrou.lock(5000);
        const bool tenu = w == sys::WaitResult::Acquired || w == sys::WaitResult::Abandoned;
        int n = bloc.attachedProcesses();
        if (n >= 0) {
            if (sansMoi && n > 0) --n;
            __atomic_store_n(static_cast<std::int32_t*>(bloc.data()), n, __ATOMIC_SEQ_CST);
        }
        if (tenu) verrou.unlock();
        return n;
    }
};

Compteur& compteur()
{
    static Compteur* c = new Compteur;  // kept until the process ends: unload still counts
    return *c;
}

void pasIci(const char* quoi)
{
    traceTavikgen("%s : cette plate-forme ne le fait pas", quoi);
}

// Whether the zone has daylight saving time, and its standard offset in
// minutes as the platform gives it (UTC = local + bias).
bool fuseau(int& bias)
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm t{};
    localtime_r(&maintenant, &t);
    long decalages[2];
    for (int k = 0; k < 2; ++k) {
        std::tm m{};
        m.tm_year = t.tm_year;
        m.tm_mon = k == 0 ? 0 : 6;
        m.tm_mday = 1;
        m.tm_hour = 12;
        m.tm_isdst = -1;
        const std::time_t x = std::mktime(&m);
        std::tm l{};
        localtime_r(&x, &l);
        decalages[k] = l.tm_gmtoff;
    }
    const long standard = decalages[0] < decalages[1] ? decalages[0] : decalages[1];
    bias = static_cast<int>(-standard / 60);
    return decalages[0] != decalages[1];
}

void premierChargement()
{
    int bias = 0;
    if (fuseau(bias) && bias != -60)
        sys::messageBox(0, "Attention, Mettre votre Horloge sur le Bon Fuseau Horaire", "", sys::MB_OK);
    pasIci("HKCU Control Panel\\International sDecimal \".\"");
    RegTavikOcx(0);
    pasIci("HKLM SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions MaxAllowedZone 1");
}

void lireReglages(int processus)
{
    char mode[11] = {};
    if (gets_ini("tavik", "general", "LR", "Imode", mode, sizeof mode) > 0) {
        std::memset(ModeDef, 0, sizeof ModeDef);
        std::memcpy(ModeDef, mode, std::min(std::strlen(mode), sizeof ModeDef));
        if (processus < 20) i_mode(mode);
    }
    if (pvg) {
        pvg->EnLigne = 0;
        char enLigne[261] = {};
        if (gets_ini("GESULME", "GESULME", "LR", "EnLigne", enLigne, 260) > 0 && enLigne[0])
            pvg->EnLigne = static_cast<int>(std::strtol(enLigne, nullptr, 10));
        std::memset(pvg->BaseGestion, 0, sizeof pvg->BaseGestion);
        char base[261] = {};
        if (gets_ini("GESULME", "GESULME", "LR", "DataBase", base, 260) > 0)
            std::strncpy(pvg->BaseGestion, base, sizeof pvg->BaseGestion - 1);
    }
}

// The one application object of the library.
struct Application {
    CTavikgenApp app;
    Application() { app.InitInstance(); }
    ~Application() { app.ExitInstance(); }
} theApp;

}  // namespace

void traceTavikgen(const char* format, ...)
{
    char ligne[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(ligne, sizeof ligne, format, ap);
    va_end(ap);
    const std::string dossier = sys::windowsPath(sys::rootHostPath() + "/trace");
    sys::createDirectories(dossier);
    sys::appendFile(dossier + "\\tavikgen.log", std::to_string(::getpid()) + " " + ligne + "\n");
}

CTavikgenApp::CTavikgenApp() = default;

CTavikgenApp::~CTavikgenApp() = default;

int CTavikgenApp::InitInstance()
{
    pasIci("AllowSetForegroundWindow(ASFW_ANY)");
    const int processus = compteur().recompte(false);
    const std::string chemin = com::modulePath(reinterpret_cast<const void*>(&RegTavikOcx));
    std::string bas = chemin;
    for (char& c : bas) c = static_cast<char>(sys::lowerCp1252(static_cast<unsigned char>(c)));
    std::strncpy(g_szTavikgenModule, bas.c_str(), sizeof g_szTavikgenModule - 1);
    if (processus == 1) premierChargement();
    lireReglages(processus);
    return 1;
}

int CTavikgenApp::ExitInstance()
{
    compteur().recompte(true);
    compteur().bloc.close();
    return 0;
}

const AFX_MODULE_STATE* TavikgenModuleState()
{
    return &g_EtatTavikgen;
}

int TavikgenProcessCount()
{
    return compteur().recompte(false);
}

int RegTavikOcx(int force)
{
    std::string module = g_szTavikgenModule;
    const std::size_t sep = module.find_last_of('\\');
    const std::string controle = (sep == std::string::npos ? std::string() : module.substr(0, sep + 1)) + kNomControle;
    sys::RegKey cle;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, kCleControle, cle) == sys::kErrorSuccess) {
        if (!force) return 1;
        std::string inscrit;
        if (cle.getString("", inscrit) == sys::kErrorSuccess) {
            if (inscrit.size() > 1000) inscrit.resize(1000);
            if (sys::equalsNoCase(inscrit, controle)) return 1;
        }
    }
    if (!sys::fileExists(controle)) {
        traceTavikgen("RegTavikOcx : contrôle introuvable : %s", controle.c_str());
        return 0;
    }
    return regocx(controle.c_str()) == 0 ? 1 : 0;
}
