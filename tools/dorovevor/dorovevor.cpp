// The launcher's start-up and options (dorovevor.h).
#include "tools/dorovevor/dorovevor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Driver.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tools/dorovevor/CDorovevorDlg.h"
#include "widgal/net/CWSocket.h"

namespace dorovevor {

// Turns the command line into one action and gives its exit code. run keeps the first option,
// upper-cased, and branches on its second character, with the arguments that are not options
// passed along to the office dialogs. Separate processes meet through the window class kClasse:
// run looks it up before anything else is opened, and that handle decides whether /U has something
// to close and whether a plain start wakes a running launcher or opens its own window. The office
// path first settles the shared database name, because the dialogs run after it.
const char* const kUsage =
    "\nDorovevor2007 ; Paramètres possibles"
    "\n/U >> Unload dorovevor.exe"
    "\n/A >> Choix ou consultation du fichier d'adresses"
    "\n/G [NomDataBaseGesULME.MDB]>> Lancement de GESULME"
    "\n/GEO >> Lancement de VAZEZER"
    "\n/GUPD [NomDataBaseGesULME.MDB]>> Mise à Jour de la database de géofoncier"
    "\n/TS:AdresseIp >> Test Serveur sur Adresse IP"
    "\n";

namespace {

constexpr int kFermetureMs = 5000;
constexpr int kApresArretMs = 500;
// Counted without the terminating zero. A longer path is refused in baseDeGestion, not cut into
// the name of another file.
constexpr std::size_t kCheminMax = 259;

void dort(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string majuscules(std::string s)
{
    // The cast to unsigned char matters for accented Windows-1252 letters: they lie above 127 and
    // would give a negative index where char is signed.
    for (char& c : s) c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(c)]);
    return s;
}

std::string sansExe(std::string nom)
{
    // The length test comes first because size() - 4 would wrap round on a shorter name.
    // "dorovevor.EXE" gives "dorovevor".
    if (nom.size() >= 4 && sys::equalsNoCase(nom.substr(nom.size() - 4), ".exe")) nom.resize(nom.size() - 4);
    return nom;
}

// /U: the running launcher asked to close, ended only when it stays and is
// this suite's dorovevor.
void arrete(sys::Hwnd fenetre)
{
    if (!fenetre) return;
    int pid = 0;
    sys::getWindowThreadProcessId(fenetre, &pid);
    sys::postMessage(fenetre, sys::WM_CLOSE, 0, 0);
    // WM_CLOSE is posted, not sent, so the result has to be polled: at most 100 rounds of 50 ms.
    for (int attendu = 0; attendu < kFermetureMs && sys::isWindow(fenetre); attendu += 50) dort(50);
    // pid stays 0 if the lookup gave nothing, and the test against the current process keeps /U
    // from ending itself.
    if (sys::isWindow(fenetre) && pid > 0 && pid != sys::getCurrentProcessId() && sys::suiteProcess(pid)) {
        for (const sys::ProcessEntry& p : sys::listProcesses())
            if (p.pid == pid && sys::equalsNoCase(sansExe(p.name), "dorovevor")) sys::terminateProcess(pid, 0);
    }
    dort(kApresArretMs);
}

// The office database named on the command line, when it can be one.
void baseDeGestion(const std::vector<std::string>& parametres)
{
    if (parametres.empty() || !pvg || parametres[0] == pvg->BaseGestion) return;
    const std::string& base = parametres[0];
    if (base.size() > kCheminMax || !sys::fileExists(base) || sys::isDirectory(base)) {
        mprintf("\ndorovevor : base de gestion ignorée (fichier absent ou chemin trop long) : %s", base.c_str());
        return;
    }
    // Comes after the checks and before the new path is stored, so a refused base leaves both the
    // dialog and the old path as they were.
    CGesUlme::DeleteCDialGesUlme();
    std::strncpy(pvg->BaseGestion, base.c_str(), sizeof pvg->BaseGestion - 1);
    pvg->BaseGestion[sizeof pvg->BaseGestion - 1] = 0;
}

int gestion(const std::string& option, const std::vector<std::string>& parametres)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    sys::allowSetForegroundWindow(-1);
    baseDeGestion(parametres);
    // The comparison is exact, so "/GEOX" goes on to the office dialog. A base given with /GEO has
    // already been stored by now.
    if (option == "/GEO" || option == "-GEO") {
        CGeoPortailDlg dlg;
        return static_cast<int>(dlg.doModal());
    }
    if (option == "/GUPD" || option == "-GUPD") CDialGesUlme::AffaireExportVersGeoFoncier(nullptr, 0);
    if (g_FirstCDialGesUlme) {
        // Ten tries, 10 ms apart. If the front is still refused the result is 0 all the same, and
        // no second dialog is opened.
        for (int essai = 0; essai < 10; ++essai) {
            if (g_FirstCDialGesUlme->isWindow() && sys::setForegroundWindow(g_FirstCDialGesUlme->hwnd())) return 0;
            dort(10);
        }
        return 0;
    }
    CGesUlme::CDialGesUlmeDoModal();
    return 0;
}

void testServeur(const std::string& option)
{
    // Drops the four characters of "/TS:". The rest was upper-cased with the option, which leaves
    // a numeric address unchanged.
    const std::string adresse = option.substr(4);
    const char* reponse = CWSocket::ServeurCommand(adresse.c_str(), "TEST=Serveur OK", 0, 0);
    char texte[400];
    std::snprintf(texte, sizeof texte, reponse && *reponse ? "SERVEUR OK sur l'adresse:%s" : "Pas de serveur sur l'adresse:%s",
                  adresse.c_str());
    sys::messageBox(0, texte, "dorovevor", sys::MB_OK);
}

// The launcher's window, until it is closed.
void fenetre()
{
    ui::registerDialogClass(kClasse);
    CDorovevorDlg dlg;
    if (ui::Driver::current()) {
        dlg.doModal();
        // A quit that ended the run is the program's end, not the caller's.
        sys::Msg m;
        while (sys::peekMessage(m, 0, sys::WM_QUIT, sys::WM_QUIT)) {
        }
        return;
    }
    if (!dlg.createModeless(0, true)) return;
    ui::runMessageLoop();
}

}  // namespace

int run(const std::vector<std::string>& args)
{
    i_mode("1000000000");
    sys::allowSetForegroundWindow(-1);
    std::fputs(sys::toUtf8("dorovevor : le délai de verrouillage du premier plan est un réglage de la machine, "
                           "laissé tel quel\n")
                   .c_str(),
               stderr);
    const sys::Hwnd existant = sys::findWindow(kClasse, "");
    std::string option;
    std::vector<std::string> parametres;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.empty() && (a[0] == '/' || a[0] == '-')) {
            // Later options are dropped without becoming parameters: "/G a.mdb /X" gives option
            // "/G" and the single parameter "a.mdb".
            if (option.empty()) option = majuscules(a);
        } else {
            parametres.push_back(a);
        }
    }
    // A lone "/" or "-" has no second character; 0 then leads to the default branch and a normal
    // start.
    const char choix = option.size() >= 2 ? option[1] : 0;
    switch (choix) {
    case '?':
        mprintf("$G$");
        mprintf("%s", kUsage);
        sys::messageBox(0, kUsage, "dorovevor", sys::MB_OK);
        return 0;
    case 'U':
        arrete(existant);
        return 0;
    case 'A': {
        AFX_MANAGE_STATE(TavikgenModuleState());
        ADR adresse;
        adresse.GetAdresse("", "", "", "ULME");
        return 0;
    }
    case 'G': return gestion(option, parametres);
    default: break;
    }
    // Needs the whole prefix, so "/T" or "/TS" without the colon is a normal start.
    if (option.rfind("/TS:", 0) == 0 || option.rfind("-TS:", 0) == 0) {
        testServeur(option);
        return 0;
    }
    if (existant) {
        sys::postMessage(existant, wm_Tavik, 1, 1);
        return 0;
    }
    fenetre();
    return 0;
}

}  // namespace dorovevor
