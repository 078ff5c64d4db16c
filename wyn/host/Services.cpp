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

int zone_couleur(const char*) { return 0; }
GestionZone::GestionZone(void*, void*) {}
void GestionZone::MajEtat(int) {}

int GestionZone::ChercheZone(const char* nom) const
{
    if (!nom) return -1;
    for (size_t i = 0; i < zones.size(); ++i)
        if (sys::equalsNoCase(zones[i].first, nom)) return static_cast<int>(i);
    return -1;
}

bool GestionZone::LitZone(int index, std::string& drapeaux) const
{
    if (index < 0 || static_cast<size_t>(index) >= zones.size()) return false;
    drapeaux = zones[static_cast<size_t>(index)].second;
    return true;
}

void RemembrExploite(const sys::Msg*) {}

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



// --- The file-list dialog's least form.
std::vector<std::string> DListFich::liste_initiale;

DListFich::DListFich(const char* t, const char* f, int, int)
    : titre(t ? t : ""), filtre(f ? f : ""), fichiers(liste_initiale)
{
}

DListFich::~DListFich() = default;

int DListFich::DoModal() { return fichiers.empty() ? 2 : 1; }

void DListFich::SelectionMep() { etat_selection = 0; }

int DListFich::MajCompte(int)
{
    int n = 0;
    for (const std::string& f : fichiers)
        if (!f.empty() && f[0] != '~') ++n;
    return n;
}

void DListFich::Rembobine() { position = 0; }

int DListFich::FichierSuivant(char* chemin, int)
{
    if (position >= fichiers.size()) return 0;
    const std::string& f = fichiers[position++];
    if (f.empty() || f[0] == '~') return 'f';
    std::snprintf(chemin, 260, "%s", f.c_str());
    return 1;
}

// ===== Services of the user-command interpreter.
CParamsExport::~CParamsExport() { delete parc; }

cad::Database* CParamsExport::cible(int, const char*) { return nullptr; }

cadastre_crochets_t cadastre_crochets;

int CCentroParc::Init(_UENT* record, _UENT* e)
{
    *this = CCentroParc();
    point.setVide();
    entite = e;
    (void)record;
    return 0;
}

int CCentroDMPC::Init(_UENT* record, _UENT* e)
{
    CCentroParc::Init(record, e);
    sous.clear();
    return 0;
}

int CParc::Lit(_UENT* record, CCentroParc* c, int)
{
    return c && cadastre_crochets.parc_lit ? cadastre_crochets.parc_lit(record, c) : 0;
}

std::string CParc::CommuneInsee(CParc*, int commune)
{
    return cadastre_crochets.insee ? cadastre_crochets.insee(commune) : std::string();
}

int CDMPC::Lit(_UENT* record, CCentroDMPC* c, int)
{
    return c && cadastre_crochets.dmpc_lit ? cadastre_crochets.dmpc_lit(record, c) : 0;
}

std::string CDMPC::AffectationReliquat(CDMPC*, CCentroDMPC* c, const char* numero, int)
{
    return cadastre_crochets.reliquat ? cadastre_crochets.reliquat(c, numero ? numero : "") : std::string();
}

int centro_type(_UENT* record) { return cadastre_crochets.type ? cadastre_crochets.type(record) : 0; }

int centro_type_code(const CCentroDMPC::Sous& s)
{
    switch (s.reliquat) {
    case 'E': return 1;
    case 'R':
    case 'P': return 2;
    case 'X': return 4;
    default: return 0;
    }
}

int centro_attache(CCentroParc* c, _UENT* attribut)
{
    return c && cadastre_crochets.attache ? cadastre_crochets.attache(c, attribut) : 0;
}

std::string parc_numero_texte(_UENT* record, int)
{
    return cadastre_crochets.numero_texte ? cadastre_crochets.numero_texte(record) : std::string();
}
