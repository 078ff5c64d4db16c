// What the host calls of the plug-in's other subsystems, through the
// interfaces those subsystems offer. Until a subsystem is built, its entry
// here does the least its callers rely on (most do nothing); the subsystem
// replaces the body with its own when it comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fundal/geometry/CPoint3d.h"

#include "platform/cad/ResBuf.h"
#include "platform/sys/screen.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Vues.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

namespace cad {
class BlockReference;
class Document;
class RasterImage;
class Database;
class Entity;
class ObjectId;
class IdMapping;
class Object;
}

using cad::ResBuf;

namespace sys {
struct Msg;
}

// --- Vector base core: the general variables (VariablesGenerales: TRA,
// AID, the open mode ...) and prj_reinit_base are wyn/vectorbase's.
// The per-drawing variables (Dicrvar, Dicwvar, DicrvarTab):
// wyn/vectorbase/Dictionnaire.h.

// --- Channels and drawing.
// Coded-value lists, entity records, group codes, channels and the symbol
// caches: wyn/channels.
// The transient drawing entity, its target and the sd_* operations:
// wyn/channels/DessinEcran.h; the on-screen pen and drawers (ed_entite for
// channel 101, ed_vecteur ...): wyn/channels/Ecran.h.
// ed_init_taille: wyn/channels/Objets.h.
// c_entget, AutoCAD_lit_e_s, e_make, e_mod, e_smod, e_majslv and
// acad_texte_mtexte: wyn/channels/Objets.h.
// dz_copy: wyn/channels/Contours.h.
// A drawing file (binary DXF under its .DWG name) read into a database; 0
// when read. A real DWG, or a file that cannot be read, is refused with
// the host's message printed.
int db_lit_dwg(cad::Database* db, const char* nom, int partage, int);
// The symbol-table lookups (tbl_*_id, tbl_calques_crees, ltype_defaut):
// wyn/channels/Symboles.h.
// The view and drawing-file services (ut_zoom_point, ut_zoom_facteur,
// ut_vue_courante, ut_vport_actif, a_dwg_sauve_version, a_dwg_sauve,
// ut_entdel, ut_style_texte_lit, ut_image_attache): wyn/drafting/Vues.h.
// The width of the carto line of that name (its width divisor) in the
// screen parameters' carto line table, for their LGN users: 1 found, 0 the
// line missing or without width, -1 no carto line table loaded.
int carto_largeur_ligne(const char* nom, double& largeur);

// --- Contours of the vector base: vc_contour_cree is
// wyn/vectorbase/Integration.h, vc_polycent wyn/channels/Contours.h.

// --- LISP and BASIC functions; the BASIC session (b2c_fichiers_ferme:
// wyn/script/Fichiers.h).
void b2c_fin();
void b2c_interrompt();

// --- Cartographic style tables.
// Loads the cartography (wyn/styles/dialcarto.h): new screen parameters
// read from the drawing, their tables and carto line table, the stereo
// parameters when the drawing holds theirs.
void carto_charge();
// The cartography released at unload: the parameters and every loaded set
// of style tables.
void carto_decharge();
// The name of a loaded set of style tables (null: no set loaded).
const char* wau_jeu_nom(const void* jeu);
// The layer of the line style of that name (case ignored) in a loaded
// set: the current zone prefix and the name of the plane the style
// designates, and its length; 0 (calque empty) when the set is not loaded,
// the style or its plane missing, or the name does not fit.
int wau_style_calque(const void* jeu, const char* ltype, char* calque, int taille);
// The elements of a style-table file's set (the loaded set of that file,
// else the file read for the moment) as "name:user text;" each, in table
// order, for those with a user text for one of the screen parameters' WAU
// users (the first it has; "CARTO" without parameters); false (an empty
// list) when the file is not found.
bool wau_elements_users(const char* fichier, std::string& liste);

// --- The four WAU symbol tablets: wyn/styles/CDialCasesWau.h (SCW and the
// palettes' state open, save and close them there).

// --- Drafting: the text-entry dialog of STEXTE (wyn/drafting/Stexte.h),
// cancelled as its Cancel button would when it is shown; true when one
// was.
bool stexte_annule();

// --- The current drawing's carto factor (scale denominator / 10000) from
// its screen carto parameters; false when they are not loaded.
bool dessin_echelle(double& echelle);

// --- Data and project services: a field (1 the section, 2 the key, 3 the
// first value) of a key of the default chantier's section "$autocad"; ""
// when none.
std::string projet_autocad_champ(const char* cle, int champ);

// --- Drafting: SZOOMC and the keyboard hook of SRETOK (hook_sretok,
// hook_clavier_libere): wyn/drafting/Curseur.h; ut_gs_manager:
// wyn/drafting/GsPreview.h.
// ut_pluriel: wyn/drafting/Messages.h.

// --- Survey drawing: the plug-in's drawing object for the survey
// library's callbacks (vadud_acad_dessin): wyn/geocodif/Geocodif.h.

// --- Terrain.
// The engines of the vector base's faces, contour lines and volumes, on
// layers and applications of the base (void*: a Couche or Application),
// all of them wyn/terrain's. While terrain_enregistreur is set, each
// engine hands it its call instead (a test's recording fake), which
// answers the value.
struct AppelTerrain {
    const char* nom;
    std::vector<void*> couches;     // the layer arguments, none as null
    std::vector<double> nombres;    // the numeric arguments in order
    std::vector<std::string> textes;
    void* resultat = nullptr;       // a record engine's answer
};
extern double (*terrain_enregistreur)(AppelTerrain& appel);
// A contour-line definition (crb_definit): the count of classes (0 no
// valid definition), the smallest absolute interval in metres (1e33 when
// none), and for class k (0-based) its interval in metres and in base
// units (signed: a negative class claims its levels without drawing
// them), its line style (8 characters) and its layer (30). texte: the
// definition in normal form, as its callers show it.
struct crb_definition {
    int32_t nombre = 0;
    double plus_petit = 1e33;
    double intervalles[10] = {};
    int32_t unites[10] = {};
    char styles[10][9] = {};
    char calques[10][31] = {};
    std::string texte;
};
// The records of the LISP rows and of the BASIC rows.
extern crb_definition crb_definition_courante;
extern crb_definition crb_definition_basic;
// Face layer, minimum spacing (m), level step (m), intervals in units,
// count of classes, selection filter, edge mode.
void* crb_calcule(void* couche, double espacement, double pas, const int32_t* intervalles, int nombre, int filtre,
                  int mode_aretes);
// Contour or isobath layer, minimum length (m), height shift (m), the ten
// classes' styles and layers, 3D flag.
int crb_cree(void* couche, double longueur, double decalage, const char styles[10][9], const char calques[10][31],
             int drapeau);
// The echo written within taille bytes of message (none when null).
int crb_definit(crb_definition* definition, const char* texte, char* message, size_t taille);
void* crb_isobathe(void* reference, void* fond, double pas, const int32_t* intervalles, int nombre);
// The number of faces deleted.
double maille_ajuste(void* couche, void* bord, double tolerance);
void* maille_bord(void* couche, const char* ltype, int filtre);
void* maille_rupture(void* couche, double angle_min, double angle_max);
void* maille_calcule(void* couche, const char* critere, double a, int b, int c, int d, int e, double f, int g,
                     int32_t h, int32_t i);
void* maille_couche_temp(void* couche, double hauteur, int);
int maille_criteres_liste();
void maille_demarque(void* couche);
int maille_etire(void* couche, double a, double b, int c, int d, int e, int f);
int maille_face43(void* couche, int filtre);
int maille_vc_pose(void* couche, void* faces, int n);
int maille_faces_verticales(void* couche);
void* maille_intersection(void* premiere, void* seconde, int a, int b);
int maille_inter_eclate(void* premiere, void* seconde, void* troisieme, int n);
int maille_inter_marque(void* premiere, void* seconde, double hauteur, int n);
// Mode 0 the plan areas, another the 3D areas; the walk's selection
// filter (0 every face).
double maille_surface(void* couche, int mode, int filtre);
double maille_volume(double accumulateur[10], void* couche, int filtre, int mode);
double maille_z_point(void* couche, const double point[3], int drapeau, void*);
int poly_pose(_UENT* poly, void* faces, int a, int b);
void volume_init(double accumulateur[10], double hauteur);
// Set by maille_z_point and poly_pose when they met vertical faces.
extern int maille_faces_verticales_vues;
// The unit normal of the plane of a face vector's first three corners, as
// they turn (the mode is not read); 1, or 0 for a degenerate face or
// another vector.
int face_plan(const Vecteur* face, double* nx, double* ny, double* nz, int mode);
// Mode 0: the signed plan area ((a.y - c.y)(b.x - a.x) + (b.y - a.y)(c.x
// - a.x)) / 2, positive for a clockwise triangle; any other mode: the 3D
// area by Heron's formula.
double triangle_surface(const double p[3][3], int drapeau);
void topo_decharge();
void codif_decharge();

// --- Cadastre.
// Runs the land-consolidation request written in the shared general
// variables (message 1000 of the worker thread), on the main thread:
// wyn/cadastre/RemembRequetes.h.
void RemembrExploite(const sys::Msg* message);

// --- Zones.
// Whether a drawing keeps its zone layers when emptied: its variable
// "VAR_ZONES" holds five values or more and the fifth begins with "1".
bool zones_couches_gardees(cad::Database* db);
// The drawing's zone list (the variable "ACADZONES") emptied.
void zones_liste_vide(cad::Database* db);
// The zones managers (GestionZone, gestionZone), zone_couleur and the file
// lists (DListFich): wyn/zones.

// --- The host's own later pieces: worker thread, reactors, palettes,
// profile set-up, office link, colour brushes.
// Every palette shown refreshes its project and application lists.
void palettes_notifie();
void editeur_reacteur_ajoute();
void editeur_reacteur_retire();
// The editor reactor's handlers run by the document load when it did not
// run them itself for this document.
bool editeur_ouverture_faite();
void editeur_dessin_ouvert();
bool editeur_fin_ouverture_faite();
void editeur_fin_ouverture();
// The input-context reactor and the input point filter (Saisie.cpp).
void contexte_saisie_cree();
void contexte_saisie_supprime();
void filtre_points_supprime(bool seulement_document_courant);
bool db_reacteur_existe();
void db_reacteur_cree();
void db_reacteur_supprime();
// The palettes' and tablets' state (EtatPalettes.cpp).
void palettes_ferme();
void palettes_sauve_etat();
int SLP_restaure();
// The shown tablets given their page names (wyn/styles/WauCases.cpp).
void pages_wau_noms();
// The HTML palettes (Palettes.cpp).
void palettes_pages_libere();
void palette_vek_ouvre(const char* nom, const char* page);
void palettes_detruit();
int palettes_ecran(const char* lettre);
// The dialogs' brushes (CTavikHtml.h).
void brosses_couleurs();
bool gesulme_rappel_cree();
void gesulme_dialogues_supprime();
// The dialogs a drawing owns (the thematic maps dialog) deleted when it
// goes (null: the current drawing), and the client-firm dialog.
void dialogues_document_supprime(cad::Document* doc = nullptr);

// ===== Services of the prompts, geometry helpers and menus (Invites.cpp,
// Geometrie.cpp, EnvoiMenus.cpp).

// --- Entity records read, walked and written by the frame helpers
// (Geometrie.cpp). A walker's function: group code, the value's address and its type
// (RTREAL 5001 a double, RTPOINT 5002 three doubles, RTORINT 5008 an
// orientation angle), and the caller's context.
using rappel_valeur = int (*)(int code, void* valeur, int type, void* contexte);
// e_repere_tran and e_pour_points: wyn/channels/Operations.h.
// A raster image record's insertion point and its two edge vectors (those
// of one pixel), read (ecrire 0) or written (the rotation follows u); 1,
// or 0 for a record of another kind.
int e_image_vecteurs(_UENT* entite, double origine[3], double u[3], double v[3], int ecrire);

// --- The input point filter (Saisie.cpp): the last point it computed
// (world), false when there is no filter.
bool filtre_points_dernier(double point[3]);


// ===== Services of the user-command interpreter (wyn/styles/CWauUserTraite.h):
// the export context and the BASIC entity key. The cadastre's centroids and
// parcels: wyn/cadastre/.
class dialcarto;
struct wau_jeu;
class CParc;

// The export parameters and run.
#include "wyn/zones/ParamsExport.h"

// --- BASIC entity keys (b2c_rec_cle, b2c_ent_cle): wyn/script/Cadre.h.
