#include "wyn/host/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"


void* ut_gs_manager() { return nullptr; }

int db_lit_dwg(cad::Database* db, const char* nom, int, int)
{
    if (!db || !nom) return 1;
    std::string message;
    if (db->readDxf(nom, &message) == cad::eOk) return 0;
    _print("\n%s : %s", nom, message.c_str());
    return 1;
}

int carto_largeur_ligne(const char*, double&) { return -1; }

void carto_decharge()
{
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    delete dialcarto_stereo;
    dialcarto_stereo = nullptr;
    while (wau_jeux) {
        wau_jeu* j = wau_jeux;
        wau_detache(j);
        wau_libere(j);
    }
}

int wau_style_calque(const void*, const char*, char*, int) { return 0; }



void topo_decharge() {}
void codif_decharge() {}

bool zones_couches_gardees(cad::Database* db)
{
    std::vector<std::string> v;
    return DicrvarTab("VAR_ZONES", v, db) >= 5 && !v[4].empty() && v[4][0] == '1';
}

void zones_liste_vide(cad::Database* db)
{
    Dicwvar("ACADZONES", std::vector<std::string>{}, db);
}

namespace {
}  // namespace

bool wau_elements_users(const char*, std::string& liste)
{
    liste.clear();
    return false;
}
bool dessin_echelle(double&) { return false; }

bool stexte_annule() { return false; }
std::string projet_autocad_champ(const char*, int) { return {}; }
void SZOOMC() {}

void* hook_sretok = nullptr;
void hook_clavier_libere(void*) {}
void dialogues_document_supprime() {}

// ===== Services of the prompts, geometry helpers and menus.

int e_image_vecteurs(_UENT*, double*, double*, double*, int) { return 0; }



// ===== Services of the user-command interpreter.
CParamsExport::~CParamsExport() { delete parc; }

cad::Database* CParamsExport::cible(int, const char*) { return nullptr; }
