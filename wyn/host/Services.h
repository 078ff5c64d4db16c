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
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

namespace cad {
class BlockReference;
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
// ===== Office link: least bodies until the drafting utilities come.
// Centres the current view on a point (world; the view argument is not
// used) and multiplies its height by the factor (0 keeps it). A point
// whose X is 0, the empty value or beyond 1e9 in absolute value is
// refused: nothing happens.
void ut_zoom_point(const double point[3], void* vue, double facteur);
// A raster image of the file (its definition found or added) appended to
// the current space at the origin, one unit per pixel; opened for write
// (the caller closes it), null when the file does not read as an image.
cad::RasterImage* ut_image_attache(const char* fichier);
// ===== End of the office link's least bodies.
// The width of the carto line of that name (its width divisor) in the
// screen parameters' carto line table, for their LGN users: 1 found, 0 the
// line missing or without width, -1 no carto line table loaded.
int carto_largeur_ligne(const char* nom, double& largeur);

// --- Contours of the vector base: vc_contour_cree is
// wyn/vectorbase/Integration.h, vc_polycent wyn/channels/Contours.h.

// --- LISP and BASIC functions; the BASIC session.
void b2c_fichiers_ferme();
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

// --- Drafting: the text-entry dialog of STEXTE, cancelled as its Cancel
// button would when it is shown; true when one was. Least body until the
// drafting commands come: none is ever shown.
bool stexte_annule();

// --- The current drawing's carto factor (scale denominator / 10000) from
// its screen carto parameters; false when they are not loaded.
bool dessin_echelle(double& echelle);

// --- Data and project services: a field (1 the section, 2 the key, 3 the
// first value) of a key of the default chantier's section "$autocad"; ""
// when none.
std::string projet_autocad_champ(const char* cle, int champ);

// --- Drafting.
// Zooms centred on a point read with the graphic cursor (a plain middle
// click).
void SZOOMC();
// The keyboard hook of the command SRETOK (null: none), and its removal.
extern void* hook_sretok;
void hook_clavier_libere(void* hook);
// Saves a database to a file in the format of a version class: 1 (or -1)
// DXF R12 with 4 decimals, 2 DXF 2000, 0 a drawing (binary DXF; a
// drawing with a document is saved as its document). RTNORM, else the
// host's status.
int a_dwg_sauve_version(cad::Database* db, const char* chemin, int format);
const char* ut_pluriel(int n, const char* un, const char* plusieurs);

// --- Drafting utilities: the active viewport's table record of the
// working database, opened in that mode (the caller closes it), or null;
// the graphics-system manager of the current view, null until the host
// gives one (no view regeneration through it).
namespace cad {
class ViewportTableRecord;
enum class OpenMode;
}  // namespace cad
cad::ViewportTableRecord* ut_vport_actif(cad::OpenMode mode);
void* ut_gs_manager();

// --- Terrain.
// A three-point face of a triangulated mesh (drawing units).
struct maille_face {
    CPoint3d p[3];
};
// The faces of the mesh built from closed plan rings with a criterion and
// its limits; empty when no mesh could be built. Until the terrain
// subsystem comes, the builder is the hook below, which is null (no mesh).
std::vector<maille_face> maille_calcule(const std::vector<std::vector<CPoint3d>>& anneaux, const char* critere,
                                        double limite, int a1, int a2, int a3, int a4, double a5, int a6,
                                        int a7, int a8);
extern std::vector<maille_face> (*maille_fabrique)(const std::vector<std::vector<CPoint3d>>& anneaux,
                                                   const char* critere);
// The engines of the vector base's faces, contour lines and volumes, on
// layers and applications of the base (void*: a Couche or Application).
// Least bodies until the terrain subsystem comes: no result layer, 0, the
// empty height _RVIDE. While terrain_enregistreur is set, each least body
// hands it its call (a test's recording fake), which answers the value.
struct AppelTerrain {
    const char* nom;
    std::vector<void*> couches;     // the layer arguments, none as null
    std::vector<double> nombres;    // the numeric arguments in order
    std::vector<std::string> textes;
    void* resultat = nullptr;       // a record engine's answer
};
extern double (*terrain_enregistreur)(AppelTerrain& appel);
// The contour-line definition crb_definit fills (the terrain subsystem
// gives it its fields).
struct crb_definition {
    std::string texte;
};
extern crb_definition crb_definition_courante;
void* crb_calcule(void* couche, double equidistance, double plus_petit, const int32_t* niveaux, int nombre, int a,
                  int b);
int crb_cree(void* couche, double a, double b, const char noms[5][9], const char textes[5][31], int drapeau);
int crb_definit(crb_definition* definition, const char* texte, char* message);
void* crb_isobathe(void* premiere, void* seconde, double plus_petit, const int32_t* niveaux, int nombre);
double maille_ajuste(void* couche, void* autre, double d);
void* maille_bord(void* couche, const char* nom, int n);
void* maille_rupture(void* couche, double a, double b);
void* maille_calcule(void* couche, const char* critere, double a, int b, int c, int d, int e, double f, int g,
                     int32_t h, int32_t i);
void* maille_couche_temp(void* couche, double hauteur, int);
int maille_criteres_liste();
void maille_demarque(void* couche);
int maille_etire(void* couche, double a, double b, int c, int d, int e, int f);
int maille_face43(void* couche, int n);
int maille_vc_pose(void* couche, void* faces, int n);
int maille_faces_verticales(void* couche);
void* maille_intersection(void* premiere, void* seconde, int a, int b);
int maille_inter_eclate(void* premiere, void* seconde, void* troisieme, int n);
int maille_inter_marque(void* premiere, void* seconde, double hauteur, int n);
double maille_surface(void* couche, int n, int m);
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
// Flag 1: the 3D area by Heron's formula; flag 0: the signed plan area
// (half the cross product, positive counter-clockwise).
double triangle_surface(const double p[3][3], int drapeau);
void topo_decharge();
void codif_decharge();

// --- Cadastre.
// Runs the land-consolidation request written in the shared general
// variables (message 1000 of the worker thread).
void RemembrExploite(const sys::Msg* message);

// --- Zones.
// Whether a drawing keeps its zone layers when emptied: its variable
// "VAR_ZONES" holds five values or more and the fifth begins with "1".
bool zones_couches_gardees(cad::Database* db);
// The drawing's zone list (the variable "ACADZONES") emptied.
void zones_liste_vide(cad::Database* db);
// The colour number of a zone (characters 5 to 7 of the flags of its entry
// in the drawing's zone list); 0 for none. Until the zones come the list
// is empty: 0.
int zone_couleur(const char* zone);
// The file-list dialog of the zones, least form until the zones come: the
// list is what the caller (or a test) puts in fichiers; shown modally it
// answers 1 (OK) when the list holds a file, and leaves the drawing
// selection state at 0.
class DListFich {
public:
    DListFich(const char* titre, const char* filtre, int, int);
    virtual ~DListFich();
    int DoModal();
    void SelectionMep();
    // The number of files chosen (the flag is not read).
    int MajCompte(int drapeau);
    void Rembobine();
    // The next file into chemin (260 bytes): 0 at the end, 'f' (102) for
    // an entry to pass over, 1 for a file.
    int FichierSuivant(char* chemin, int drapeau);
    int mode = 0;
    int etat_selection = 0;
    std::string titre, filtre;
    std::vector<std::string> fichiers;  // an entry beginning with '~' is passed over
    size_t position = 0;
    // The list a new dialog starts with (tests fill it; empty: cancelled).
    static std::vector<std::string> liste_initiale;
};
class GestionZone {
public:
    GestionZone(void* memoire, void* parent);
    void MajEtat(int mode);
    // The active zone's name, "" when none (until the zones come, what a
    // caller or a test puts there).
    std::string zone_active;
    // Whether the drawing's zones are active, and the zone list (name and
    // flag field of each entry); until the zones come, off and empty (what
    // a caller or a test puts there).
    bool actives = false;
    std::vector<std::pair<std::string, std::string>> zones;
    // The index of a zone by name (case ignored), -1 when absent.
    int ChercheZone(const char* nom) const;
    // The flag field of the zone at an index; false outside the list.
    bool LitZone(int index, std::string& drapeaux) const;
};
// The drawing's zones manager (null before the plug-in starts).
extern GestionZone* gestionZone;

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
// e_repere_tran and e_pour_points: wyn/channels/Operations.h.
// A raster image record's insertion point and its two edge vectors (those
// of one pixel), read (ecrire 0) or written (the rotation follows u); 1,
// or 0 for a record of another kind.
int e_image_vecteurs(_UENT* entite, double origine[3], double u[3], double v[3], int ecrire);

// --- The input point filter (Saisie.cpp): the last point it computed
// (world), false when there is no filter.
bool filtre_points_dernier(double point[3]);


// ===== Services of the user-command interpreter (wyn/styles/CWauUserTraite.h):
// the export context, the cadastre's centroids and parcels, the BASIC entity
// key. Least bodies until the exports, the cadastre and the BASIC entity
// functions come; the cadastre reads through cadastre_crochets, whose
// entries are null (nothing read) until the cadastre sets them.
class dialcarto;
struct wau_jeu;
class CParc;

// The export parameters that drive a run of the interpreter. Plain fields;
// the exports fill them.
class CParamsExport {
public:
    virtual ~CParamsExport();
    // A new target opened from the template setting; null (the current
    // drawing) until the exports come.
    virtual cad::Database* cible(int, const char* modele);

    int decimales = -1;                       // rounding decimals; negative: none
    Projet* projet = nullptr;                 // the vector base's project
    std::string rapport;                      // report text (messages appended)
    int erreurs = 0;                          // errors of the report
    int marquees = 0;                         // entities marked with colour 230
    cad::Database* cible_erreur = nullptr;    // error target, null when none
    std::vector<std::pair<std::string, cad::Database*>> cibles;  // named targets, newest first
    std::string modele;                       // template setting of new targets
    std::string zone_defaut;                  // default zone key of the style strings
    std::string option_defaut;                // default option character of emissions
    dialcarto* carto = nullptr;               // carto parameters (the carto factor)
    double angle_vue = 0;                     // view angle, grads
    wau_jeu* jeu = nullptr;                   // the loaded WAU table set
    CParc* parc = nullptr;                    // parcel database, made by the interpreter (owned)
};

// A parcel centroid read from a centroid block.
class CCentroParc {
public:
    virtual ~CCentroParc() = default;
    // Cleared, then filled from that centroid block (entity may be null):
    // non-zero when read.
    int Init(_UENT* record, _UENT* entite);
    int type = 0;
    int commune = 0;
    std::string section;
    std::string parcelle;  // 4 characters, zeros in front, '+' for public domain
    std::string texte;     // the parcel text
    CPoint3d point;        // own point, empty when unset
    _UENT* entite = nullptr;
};
// A parcel-modification document's centroid and its sub-centroids.
class CCentroDMPC : public CCentroParc {
public:
    struct Sous {
        _UENT* entite = nullptr;
        char reliquat = 0;  // E, R, P or X
    };
    int Init(_UENT* record, _UENT* entite);
    std::vector<Sous> sous;
};
// The parcel database.
class CParc {
public:
    virtual ~CParc() = default;
    // Non-zero when the centroid was read from the record.
    int Lit(_UENT* record, CCentroParc* centroide, int);
    static std::string CommuneInsee(CParc* parc, int commune);
};
// The parcel-modification document object.
class CDMPC {
public:
    int Lit(_UENT* record, CCentroDMPC* centroide, int);
    static std::string AffectationReliquat(CDMPC* document, CCentroDMPC* centroide, const char* numero, int);
};
// The kind of a centroid block by its name (below 4 a parcel, 4 and above
// a document, 0 none); a sub-centroid's code (1 E, 2 R or P, 4 X, 0).
int centro_type(_UENT* record);
int centro_type_code(const CCentroDMPC::Sous& sous);
// Fills a centroid from an attribute's text: non-zero when read.
int centro_attache(CCentroParc* centroide, _UENT* attribut);
// The parcel-number part of a record's text (empty when none).
std::string parc_numero_texte(_UENT* record, int);
// What the cadastre answers; every null entry reads nothing.
struct cadastre_crochets_t {
    int (*type)(_UENT* record) = nullptr;
    int (*attache)(CCentroParc* c, _UENT* attribut) = nullptr;
    int (*parc_lit)(_UENT* record, CCentroParc* c) = nullptr;
    int (*dmpc_lit)(_UENT* record, CCentroDMPC* c) = nullptr;
    std::string (*insee)(int commune) = nullptr;
    std::string (*reliquat)(CCentroDMPC* c, const char* numero) = nullptr;
    std::string (*numero_texte)(_UENT* record) = nullptr;
};
extern cadastre_crochets_t cadastre_crochets;

// --- BASIC entity functions: the 8-byte entity key of the record held in
// the second word of a 16-byte area, written into its first 8 bytes.
void b2c_ent_cle(void* zone);
