// What the fuzzed code uses of the host, reduced to what a run without a
// CAD program needs: printers that print nothing, the beep counter, no
// settings, no drawing objects, no drawing target and no LISP call; the
// chantier files of the project layer read from memory.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/console/consoleint.h"
#include "fundal/system/DOS.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/fuzz/Socle.h"
#include "widgal/chantier/Cchantier.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Selection.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"

namespace {
int rien(const char*, ...)
{
    return 0;
}
int g_beeps = 0;
}  // namespace

// The runner reads its chantier through the system layer's files, as it
// does in the host: the bytes go to a file of the working folder.
void fuzz_contenu(const uint8_t* donnees, size_t taille)
{
    std::FILE* f = std::fopen(FUZZ_CHANTIER, "wb");
    if (!f) std::abort();
    if (taille && std::fwrite(donnees, 1, taille, f) != taille) std::abort();
    std::fclose(f);
}

print_routine _print = rien;
int16_t origine_appel = 2;
int mode_acad = 1;
DOS wyn_trace;

DOS::DOS() {}
DOS::~DOS() {}
int DOS::trace(const char*, ...)
{
    return 0;
}
int DOS::Gets_ini(const char*, const char*, const char*, const char*, char* buf, int)
{
    if (buf) *buf = 0;
    return -1;
}

int mprintf(const char*, ...)
{
    return 0;
}

int mprint(const char*, int)
{
    return 0;
}

namespace fundal::console {
bool sortieOuverte()
{
    return false;
}
}  // namespace fundal::console

int dpri(const char*, ...)
{
    return 0;
}

int snprintf_c(char* buffer, size_t taille, const char* format, ...)
{
    va_list a;
    va_start(a, format);
    const int n = std::vsnprintf(buffer, taille, format, a);
    va_end(a);
    return n;
}

void beep_erreur(int, int)
{
    ++g_beeps;
}

int beep_compte()
{
    return g_beeps;
}

int getvar_point(const char16_t*, double[3])
{
    return -5001;
}

void* uval_rbval(int, void* valeur)
{
    return valeur;
}

const char* e_classe_objet(const int64_t[2])
{
    return "";
}

namespace sys {
int messageBox(Hwnd, std::string_view, std::string_view, unsigned)
{
    return IDOK;
}
}  // namespace sys

void beep_reinit()
{
    g_beeps = 0;
}

curseur_args arg_curseur;

int arg_suivant(void** out)
{
    if (out) *out = nullptr;
    return 5019;
}

int ads_erreur_paramW(const char16_t*, char*, int)
{
    return 0;
}

int arret_traitement = 0;

int arret_demande()
{
    return 0;
}

const char* b2c_nom_courant = nullptr;
b2c_etat_session b2c_session;

namespace cad {
int retInt(int)
{
    return RTNORM;
}
int ssLength(const AdsName, int32_t& n)
{
    n = 0;
    return RTERROR;
}
}  // namespace cad

int getvar_short(const char16_t*, int&)
{
    return -5001;
}

int setvar_short(const char16_t*, int)
{
    return -5001;
}

int pt_ucs_vers_wcs(double[3])
{
    return 5100;
}

double taille_pixel()
{
    return 1;
}

void palettes_notifie() {}
void* sd_cible_courante()
{
    return nullptr;
}
int sd_cible(void*, int)
{
    return 0;
}
int sd_mode(void*)
{
    return 0;
}

const char* ut_pluriel(int n, const char* un, const char* plusieurs)
{
    return n >= -1 && n <= 1 ? un : plusieurs;
}


fVar::fVar(int)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}
fVar vfVar(0);
fundvar* pvg = nullptr;

char DOS::m_NomChtDef[260];
char* DOS::Dwg_Dxf = nullptr;

char* DOS::Alloc_ini(char** texte, const char*, const char*, const char*, const char*)
{
    if (texte) *texte = nullptr;
    return nullptr;
}

char* DOS::Localise_fichier(char* resultat, const char* nom, const char*, int)
{
    static char tampon[260];
    char* r = resultat ? resultat : tampon;
    std::snprintf(r, 260, "%s", nom);
    return r;
}

char* DOS::GetPName(const char* chemin, const char*)
{
    static char tampon[260];
    std::snprintf(tampon, sizeof tampon, "%s", chemin ? chemin : "");
    return tampon;
}

int ReplaceStdDir(char*, char, int)
{
    return 0;
}

int Cchantier::Set(const char*, int)
{
    return 0;
}
Cchantier chtdef;
