// What the fuzzed channels use of the host and the chantier, reduced to a
// run without a CAD program: files are found where they are named, no
// backups, no .Log line, no side database, no selection set, no drawing
// and no screen.
#include <cmath>
#include <string>

#include "platform/cad/Selection.h"
#include "platform/sys/files.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"

std::string canal_localise(const char* nom)
{
    return nom && sys::fileExists(nom) ? std::string(nom) : std::string();
}

std::string canal_absolu(const char* nom)
{
    return nom ? nom : "";
}

void canal_archive(const std::string&, char, int) {}
void canal_journal(const std::string&) {}

const char* d_ext_defaut()
{
    return ".DXF";
}

cad::Database* cb_lit(const std::string&, int)
{
    return nullptr;
}

cad::Database* cb_nouvelle()
{
    return nullptr;
}

std::string cb_titre(cad::Database*)
{
    return "";
}

int cb_titre_ecrit(cad::Database*, const char*)
{
    return 0;
}

void cb_etendue(cad::Database*, double coin[3], double taille[3])
{
    for (int i = 0; i < 3; ++i) coin[i] = taille[i] = 0;
}

IterateurIds* cb_iterateur(cad::Database*)
{
    return nullptr;
}

void cb_iterateur_libere(IterateurIds*& iterateur)
{
    iterateur = nullptr;
}

int cb_lit_entite(f_dxf*, int, _UENT**)
{
    return 0;
}

long cb_compte(cad::Database*)
{
    return 0;
}

int cb_sauve(cad::Database*, const std::string&, int)
{
    return 0;
}

int cb_cree(cad::Database*, _UENT*, bool)
{
    return 0;
}

void db_libere(cad::Database** db)
{
    if (db) *db = nullptr;
}

namespace cad {
int ssName(const AdsName, int32_t, AdsName)
{
    return RTERROR;
}
}  // namespace cad

cad::Database* db_courante(int)
{
    return nullptr;
}

_UENT* AutoCAD_lit_e_s(_UENT*, const cad::AdsName, int)
{
    return nullptr;
}

int e_make(_UENT*, cad::Database*, cad::IdMapping*)
{
    return 0;
}

int e_mod(_UENT*, int, cad::Database*)
{
    return 0;
}

int e_smod(_UENT*, cad::Database*)
{
    return 0;
}

int c_entget(cad::Object*, _UENT**, int)
{
    return 0;
}

int ed_entite(_UENT*)
{
    return 0;
}

int dz_copy(int, int, int, const char*)
{
    return 0;
}

int carto_largeur_ligne(const char*, double&)
{
    return -1;
}

double e_rlarg(_UENT*, int, int, double, double, int)
{
    return 0;
}
