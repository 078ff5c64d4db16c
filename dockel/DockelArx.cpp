// Dockel's entry point: initialisation, demand-load registration, the
// command table and the unload (Dockel.h).
#include <string>

#include "dockel/Dockel.h"
#include "dockel/menu_cwnd.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Reactors.h"

// Turns the host's initialise and unload messages into setup and teardown. acrxEntryPoint hands
// the initialise packet to initialise, which stores it as the module's handle before anything
// looks it up, then writes the demand-load record and registers the message filter and the
// commands. On unload, decharge withdraws the filter and the command group and drops the menus
// still held; the demand-load record stays in place.
#define DOCKEL_C extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kGroupe = u"DOCKELARX";
constexpr int kRaisonsParDefaut = 13;  // proxy detection, command, load request

struct Commande {
    const char16_t* global;
    const char16_t* local;
    int drapeaux;
    cad::CommandFunction fonction;
};

const Commande kCommandes[] = {
    {u"SDC", u"SDC", cad::kCmdTransparent, CmdSDC},
    {u"toggleM", u"toggleMnu", cad::kCmdSession, CmdToggleMnu},
    {u"toggleTB", u"toggletoolbar", cad::kCmdSession, CmdToggleToolbar},
    {u"mnuA", u"addmnu", cad::kCmdSession, CmdAddMnu},
    {u"mnuL", u"loadmnu", cad::kCmdSession, CmdLoadMnu},
    {u"TPADD", u"TPADD", cad::kCmdSession, CmdTPADD},
};

void* g_Module = nullptr;

std::string cheminModule()
{
    // Matches on g_Module, so initialise has to store the handle first; a module absent from the
    // list gives an empty path.
    for (const cad::ModuleInfo& m : cad::loadedModules())
        if (m.handle == g_Module) return m.path;
    return {};
}

void enregistreChargement(const std::string& chemin)
{
    constexpr const char* kApp = "DOCKEL_APP";
    cad::writeDemandLoad(kApp, "DOCKEL:Double Click sur Commande de Menu;Wyn2013 arx", RaisonsChargement(), chemin);
    cad::writeDemandLoadGroup(kApp, "DOCKEL_CMD");
    cad::writeDemandLoadCommand(kApp, "SDC", "SDC");
    cad::writeDemandLoadCommand(kApp, "toggleM", "toggleMnu");
    cad::writeDemandLoadCommand(kApp, "TPADD", "TPADD");
}

void initialise(void* module)
{
    g_Module = module;
    cad::unlockApplication(module);
    cad::registerAppMDIAware(module);
    const std::string chemin = cheminModule();
    enregistreChargement(chemin);
    cad::registerFilterWinMsg(FiltreMessages);
    for (const Commande& c : kCommandes) cad::addCommand(kGroupe, c.global, c.local, c.drapeaux, c.fonction);
    cad::printOut("(ARX)Load \"%s\" Mode Release\n", chemin.c_str());
}

void decharge()
{
    // The filter goes first, so that messages stop reaching the menu recorder before the rest is
    // withdrawn.
    cad::removeFilterWinMsg(FiltreMessages);
    cad::removeGroup(kGroupe);
    OublieBarre();
}

}  // namespace

void* ModuleDockel() { return g_Module; }

int RaisonsChargement()
{
    double raisons = 0;
    // The stored real is cut to its integer part: 15.7 gives 15. A result of 0 or less from
    // Getr_ini selects the default.
    if (DOS::Getr_ini("TAVIK", "ACAD", "LR", "LOADWYNARX", &raisons) > 0) return static_cast<int>(raisons);
    return kRaisonsParDefaut;
}

// Always success, whatever the message.
DOCKEL_C int acrxEntryPoint(int message, void* packet)
{
    // An exception must not cross this C entry point into the host; one thrown midway through
    // initialise leaves its later steps undone.
    try {
        if (message == cad::kInitAppMsg) initialise(packet);
        else if (message == cad::kUnloadAppMsg) decharge();
    } catch (...) {
    }
    return cad::kRetOK;
}

// The version of the host's interface the module was built for.
DOCKEL_C int acrxGetApiVersion() { return 19; }
