#include "widgal/db/CWidgalApp.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/com/Classes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/files.h"
#include "platform/sys/ipc.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"

namespace {

// strncpy(to, from, n) with a bound the text may exceed: at most n bytes,
// the rest of the n zeroed.
void copieTronquee(char* to, const char* from, std::size_t n)
{
    const std::size_t k = ::strnlen(from, n);
    std::memcpy(to, from, k);
    std::memset(to + k, 0, n - k);
}

constexpr int kTailleFundalSeg = 4464;
constexpr size_t kLongueurAide = 1071;  // help names and macros are read this far

bool g_redirection = false;

// The count shared by every process that has the library loaded.
sys::SharedMemory& compteur()
{
    static sys::SharedMemory block;
    if (!block.data()) block.open("Widgalse", sizeof(int));
    return block;
}

int* compte() { return static_cast<int*>(compteur().data()); }

std::string majuscules(const char* s)
{
    std::string u(s ? s : "");
    if (u.size() > kLongueurAide) u.resize(kLongueurAide);
    for (char& c : u) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return u;
}

bool lireReel(const char* section, const char* lettres, const char* cle, int& cible)
{
    double v = 0;
    if (getr_ini("SQUORZ", section, lettres, cle, &v) < 0) return false;
    cible = static_cast<int>(v);
    return true;
}

int aideClassique(sys::Hwnd, const char*, unsigned, std::uintptr_t) { return 0; }

// The one object of the library: made when it loads, gone when it unloads.
struct Application {
    CWidgalApp app;
    Application() { app.InitInstance(); }
    ~Application() { app.ExitInstance(); }
} theApp;

}  // namespace

CWidgalApp::CWidgalApp()
{
    g_Version = 2010;
    sys::Hwnd fenetre = 0;
    if (g_pSpadG) fenetre = g_pSpadG->Text(0);
    i_mode(fenetre ? "300000000000000000000" : "100000000000000000000");
    STR::Init_tables_car();
    g_redirection = DOS::WinNT() > 0;
    lireReel("general", "l", "poste", DOS::Poste);
    lireReel("general", "lr", "Nbresauve", DOS::Nbresauve);
    lireReel("general", "l", "Debug", DOS::Debug);
}

CWidgalApp::~CWidgalApp() { g_redirection = false; }

bool CWidgalApp::RedirectionEnPlace() { return g_redirection; }

int CWidgalApp::InitInstance()
{
    int* n = compte();
    if (!n || *n == 0) {
        sys::createDirectories("c:\\temp");
        char code[251] = {};
        gets_ini("tavik", "general", "lr", "CODSOC", code, 250);
        if (std::strlen(code) < 2) gets_ini("QUORZ", "general", "Plr", "CODSOC", code, 250);
        copieTronquee(vfVar.CodSoc, code, sizeof vfVar.CodSoc - 1);
    }
    if (n) ++*n;
    if (pvg) {
        std::memset(pvg->ProjDefaut, 0, sizeof pvg->ProjDefaut);
        char proj[251] = {};
        if (gets_ini("tavik", "GESULME", "lr", "PROJECTION", proj, 250) <= 0)
            gets_ini("QUORZ", "GENERAL", "Plr", "PROJECTION", proj, 250);
        copieTronquee(pvg->ProjDefaut, proj, sizeof pvg->ProjDefaut - 1);
        if (pvg->Taille != kTailleFundalSeg)
            mprintf("$G$******** Probleme de taille (WIDGAL) de 'FundalSeg' %d au lieu de %d ", pvg->Taille,
                    kTailleFundalSeg);
    }
    return 1;
}

int CWidgalApp::ExitInstance()
{
    int* n = compte();
    const int avant = n ? (*n)-- : 1;
    if (avant == 1) {
        if (Database::m_TempDatabase.size() > 2) DOS::Delete(Database::m_TempDatabase.c_str());
        DOS::Free_ini(&Cchantier::chemins_CHT);
        DOS::Free_ini(&DOS::chemins_WAU);
        DOS::Free_ini(&DOS::chemins_ENTETE);
    }
    return 0;
}

int WidgalAttachCount()
{
    const int* n = compte();
    return n ? *n : 0;
}

int WinHelpA(sys::Hwnd window, const char* helpFile, unsigned command, std::uintptr_t data)
{
    if (g_redirection) return MyWinhelp(window, helpFile, command, data);
    return aideClassique(window, helpFile, command, data);
}

int MyWinhelp(sys::Hwnd window, const char* helpFile, unsigned command, std::uintptr_t data)
{
    const char* macro = reinterpret_cast<const char*>(data);
    if (DOS::Debug & 2) {
        mprintf("\nMyWinhelp Hwnd = %x uCommand=%d , dwData =%x lpszHelp=%x ", window, command,
                static_cast<unsigned>(data), static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(helpFile)));
        if (command == HELP_COMMAND && macro) mprintf("\nDwdata = %s ", macro);
        if (helpFile) mprintf("\nlpszHelp=%s ", helpFile);
    }
    const bool chmFichier = majuscules(helpFile).find(".CHM") != std::string::npos;
    const bool chmMacro = !chmFichier && command == HELP_COMMAND && macro &&
                          majuscules(macro).find(".CHM") != std::string::npos;
    if (!chmFichier && !chmMacro) {
        if (DOS::Debug & 2) mprintf(" Traite par Aide classique ");
        g_redirection = false;
        const int r = aideClassique(window, helpFile, command, data);
        g_redirection = true;
        return r;
    }
    if (command != HELP_COMMAND) return 1;
    std::string m(macro ? macro : "");
    if (m.size() > kLongueurAide) m.resize(kLongueurAide);
    const size_t virgule = m.find(',');
    if (virgule == std::string::npos) return 0;
    const size_t q1 = m.find('"', virgule);
    const size_t q2 = q1 == std::string::npos ? q1 : m.find('"', q1 + 1);
    if (q2 == std::string::npos) return 0;
    const std::string sujet = m.substr(q1 + 1, q2 - q1 - 1);
    std::string fichier;
    if (chmMacro) {
        const size_t a = m.find('"');
        const size_t b = m.find('"', a + 1);
        if (b == std::string::npos) return 0;
        fichier = m.substr(a + 1, b - a - 1);
        for (size_t i = fichier.find("\\\\"); i != std::string::npos; i = fichier.find("\\\\", i + 1))
            fichier.erase(i, 1);
    } else {
        fichier = helpFile;
        if (fichier.size() > kLongueurAide) fichier.resize(kLongueurAide);
    }
    if (DOS::Debug) mprintf("\nLance AideHtml sur fich=%s ; commande=%s ", fichier.c_str(), sujet.c_str());
    return DOS::AideHtml(fichier.c_str(), sujet.c_str(), 0);
}

int regocx(const char* file)
{
    const std::string nom = file ? file : "";
    if (nom.empty() || com::failed(com::loadServer(nom))) {
        sys::messageBox(0, "Probleme de chargement du fichier : " + nom, "", sys::MB_OK);
        return 32;
    }
    com::HResult resultat = com::S_OK;
    if (com::failed(com::runServerEntry(nom, "DllRegisterServer", &resultat))) return -100;
    return 0;
}
