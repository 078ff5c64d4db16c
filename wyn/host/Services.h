// What the host calls of the plug-in's other subsystems, through the
// interfaces those subsystems offer. Until a subsystem is built, its entry
// here does the least its callers rely on (most do nothing); the subsystem
// replaces the body with its own when it comes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"

namespace cad {
class Database;
}

using cad::ResBuf;

namespace sys {
struct Msg;
}

// --- Vector base core.
// The general variables the host reads: the trace of the LISP functions
// (TRA 0/1), the help level on a wrong argument (AID: 0 inactive, 1
// standard message, 2 message box, 3 the help page) and the open mode.
// The vector base reads the 3D mode (V3D), the extended-data switch (XDT
// 0 forbids changes of the WYN keys) and separator (XDS), and the
// tolerance TOL in metres with its integer companion in base units.
struct VariablesGenerales {
    int TRA = 0;
    int AID = 1;
    int mode_ouverture = 0;
    int V3D = 0;
    int XDT = 1;
    char XDS = '$';
    double TOL = 0.0005;
    int32_t TOL_base = 5;
};
extern VariablesGenerales variables_generales;
// Frees every project and makes the default one current.
void prj_reinit_base();

// The per-drawing variables (the named-object dictionary "TAVIK_32"): one
// key of a variable, "" when absent; written into the database given (null:
// the working one), 1 done, 0 without a database.
std::string Dicrvar(const char* variable, const char* cle, cad::Database* db = nullptr);
int Dicwvar(const char* variable, const char* cle, const char* valeur, cad::Database* db = nullptr);

// --- Channels and drawing.
// Coded-value lists, entity records and group codes: wyn/channels.
// The transient drawing entity of the current drawing: found or made,
// released, regenerated.
void sd_ini(void* zero, int drapeau);
void sd_remove();
void sd_maj();
void tbl_cache_raz();
void d_ferme_tout(int, int);
void ed_init_taille();

// --- LISP and BASIC functions; the BASIC session.
void b2c_fichiers_ferme();
void b2c_fin();
void b2c_interrompt();

// --- Cartographic style tables.
// Loads the cartography (the global cartographic parameters when absent).
void carto_charge();

// --- Drafting.
// Saves a database to a file; format 0 the plug-in's own (restores from a
// backup copy). RTNORM, else the host's status.
int a_dwg_sauve_version(cad::Database* db, const char* chemin, int format);
const char* ut_pluriel(int n, const char* un, const char* plusieurs);

// --- Terrain.
void topo_decharge();
void codif_decharge();

// --- Cadastre.
// Runs the land-consolidation request written in the shared general
// variables (message 1000 of the worker thread).
void RemembrExploite(const sys::Msg* message);

// --- Zones.
class GestionZone {
public:
    GestionZone(void* memoire, void* parent);
    void MajEtat(int mode);
};

// --- The host's own later pieces: worker thread, reactors, palettes,
// profile set-up, office link, colour brushes.
void editeur_reacteur_ajoute();
void editeur_reacteur_retire();
// The editor reactor's handlers run by the document load when it did not
// run them itself for this document.
bool editeur_ouverture_faite();
void editeur_dessin_ouvert();
bool editeur_fin_ouverture_faite();
void editeur_fin_ouverture();
void contexte_saisie_cree();
void contexte_saisie_supprime();
void filtre_points_supprime(bool seulement_document_courant);
bool db_reacteur_existe();
void db_reacteur_cree();
void db_reacteur_supprime();
void palettes_ferme();
void palettes_sauve_etat();
void palettes_pages_libere();
int SLP_restaure();
void pages_wau_noms();
int acad_config(int mode, const char* menu);
void brosses_couleurs();
bool gesulme_rappel_cree();
void gesulme_dialogues_supprime();
void dialogues_document_supprime();

// ===== Services of the prompts, geometry helpers and menus (Invites.cpp,
// Geometrie.cpp, EnvoiMenus.cpp).

// --- Entity records read, walked and written by the frame helpers
// (Geometrie.cpp). Stand-ins until the record operations and the CAD
// bridge are built: a name
// reads as no record, and a walker finds no value.
// A walker's function: group code, the value's address and its type
// (RTREAL 5001 a double, RTPOINT 5002 three doubles, RTORINT 5008 an
// orientation angle), and the caller's context.
using rappel_valeur = int (*)(int code, void* valeur, int type, void* contexte);
// An entity and its sub-entities read into a new record; null when none.
_UENT* AutoCAD_lit_e_s(int mode, const cad::AdsName nom, int drapeaux);
// The function called for each coordinate value of the record (with its
// sub-records for e_repere_tran with flag 1); the number of calls.
int e_repere_tran(_UENT* entite, rappel_valeur fonction, int drapeau, void* contexte);
int e_pour_points(_UENT* entite, rappel_valeur fonction, int drapeau, void* contexte);
// The drawing entity of a record made anew, updated, or updated with its
// sub-entities; RTNORM, else the host's status.
int e_make(_UENT* entite);
int e_mod(_UENT* entite);
int e_smod(_UENT* entite);
// A raster image record's insertion point and its two edge vectors, read
// (ecrire 0) or written; 0 for a record of another kind.
int e_image_vecteurs(_UENT* entite, double origine[3], double u[3], double v[3], int ecrire);

// --- The input point filter: the last point it computed (world), false
// when there is no filter.
bool filtre_points_dernier(double point[3]);
