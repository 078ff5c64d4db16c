// The helpers through which every subsystem of the plug-in reaches the CAD
// host: printing, wide and narrow strings, system variables, prompts with
// defaults, databases and spaces, coordinates, document locks, numbers.
//   Results of host-facing helpers are the host's status codes (RTNORM
//   5100, RTNONE 5000, RTERROR -5001, RTCAN -5002); other helpers return 1
//   for success and 0 for failure unless told.
//   Narrow text is Windows-1252; wide text is UTF-16 (char16_t).
//   Threads: the host's main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Jig.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"

class Cresbuf;

// --- Printing.
// Formats at most 20,000 characters: to the console window (mprintf), to
// the trace file ("\ndpri:%s") and on the command line.
int dpri(const char* format, ...) __attribute__((format(printf, 1, 2)));
int wdpri(const char16_t* format, ...);
// A wide format with %s a wide text and %hs / %S a narrow one; every other
// conversion goes through the C-rule printf.
std::u16string formatLarge(const char16_t* format, va_list args);
// The text as a prompt (widened).
int prompt_str(const char* text);
// The host's menu command ("P3=+VEK.POP3" ...) given as narrow text.
int menu_cmd_str(const char* text);
// Error beep (0: 4000 Hz, 50 ms). The fifth of one host message says so
// first; from the sixth on nothing sounds until beep_reinit.
void beep_erreur(int frequence = 0, int duree = 0);
void beep_reinit();
int beep_compte();

// --- Strings. Wide to narrow maps each character to its Windows-1252 byte
// ('?' when it has none); narrow to wide is the reverse.
// Narrows in place: the same buffer read as narrow text. A buffer whose
// first two bytes are both nonzero is already narrow and left alone.
char* wstr_retrecit(char16_t* texte);
char* wstr_copie_str(char* dest, const char16_t* source);
char* wstr_copie_strn(char* dest, const char16_t* source, int n);
char16_t* str_copie_wstr(char16_t* dest, const char* source);
// At most n characters, the terminator counted.
char16_t* str_copie_wstrn(char16_t* dest, const char* source, int n);
char* wstr_cat_str(char* dest, const char16_t* source);
// -1, 0 or 1; narrow characters taken as signed.
int wstr_cmp_str(const char16_t* w, const char* s);
int str_cmp_wstr(const char* s, const char16_t* w);
std::u16string large(const char* narrow);
// snprintf with the C rules for numbers, whatever the process locale.
int snprintf_c(char* buffer, size_t taille, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string etroit(const char16_t* wide);

// --- System variables (RTNORM, else the host's status; outputs unchanged
// on failure).
int setvar_str(const char16_t* nom, const char* valeur);
int setvar_wstr(const char16_t* nom, const char16_t* valeur);
int setvar_short(const char16_t* nom, int valeur);
int setvar_real(const char16_t* nom, double valeur);
int setvar_point(const char16_t* nom, const double point[3]);
int getvar_str(const char16_t* nom, std::string& valeur);
int getvar_wstr(const char16_t* nom, std::u16string& valeur);
int getvar_real(const char16_t* nom, double& valeur);
int getvar_short(const char16_t* nom, int& valeur);
int getvar_point(const char16_t* nom, double point[3]);
// View height over screen height in pixels (the view height kept).
double taille_pixel();
// The four corners of the view as RTPOINT nodes: lower-left, lower-right,
// upper-right, upper-left, turned by minus the view twist; 1.
int vue_coins(Cresbuf& coins);

// --- Prompts with defaults. The value holds the default on entry and the
// answer on exit. The prompt is "<prompt> <default> :" unless it holds a
// "%", which makes it the format of the default.
int get_real_defaut(const char16_t* invite, double& valeur, const char16_t* mots_cles = nullptr);
int get_dist_defaut(const char16_t* invite, double& valeur, const char16_t* mots_cles = nullptr);
int get_int_defaut(const char16_t* invite, int& valeur, const char16_t* mots_cles = nullptr);
// The prompt text those build (tests and callers that show it elsewhere).
std::u16string invite_defaut(const char16_t* invite, double valeur);
std::u16string invite_defaut(const char16_t* invite, int valeur);
// A point with an optional base point, both in world coordinates.
int get_point_wcs(const double* base, const char16_t* invite, double point[3]);
// The rubber-band shapes: a circle (kind 1) dragged by its radius, or a
// rectangle (kind 2) by its opposite corner, from a base point (world), on
// layer "0" in CONTINUOUS at the elevation of the helpers' database. The
// entity is the jig's and goes with it.
class GetFormeJig : public cad::Jig {
public:
    GetFormeJig(const double base[3], int forme);
    ~GetFormeJig() override;
    DragStatus sampler() override;
    bool update() override;
    cad::Entity* entity() const override { return entite_; }
    double distance() const { return distance_; }
    const cad::Point3& point() const { return point_; }

private:
    int forme_;
    cad::Entity* entite_ = nullptr;
    cad::Point3 base_, point_, pointAvant_;
    double distance_ = 0, distanceAvant_ = -1;
};
// A radius around a centre (world), a rectangle's opposite corner:
// RTNORM, RTNONE, RTCAN, RTERROR; get_rayon_jig gives 0 without a centre.
int get_rayon_jig(const double* centre, const char16_t* invite, double& rayon);
int get_rectangle_jig(const double coin[3], const char16_t* invite, double oppose[3]);

// --- Databases and spaces. A null database is the helpers' database, and
// when that is null the host's working database. Space 1 model, 0 paper,
// negative the space in use.
int db_courante_fixe(cad::Database* db, int slot = 0);
cad::Database* db_courante(int slot = 0);
int db_source_fixe(cad::Database* db);
cad::Database* db_source();
cad::Database* db_nouvelle(bool dessin_defaut, bool sans_document);
cad::ObjectId espace_id(int espace, cad::Database* db = nullptr);
// The ids of the entities of a space or the records of a table (2 blocks,
// 6 linetypes, 7 text styles, 8 layers), walked in order.
class IterateurIds {
public:
    explicit IterateurIds(std::vector<cad::ObjectId> ids) : ids_(std::move(ids)) {}
    bool done() const { return i_ >= ids_.size(); }
    void step() { ++i_; }
    cad::ObjectId objectId() const { return ids_[i_]; }
    // The place of the current id (size() when done) and the ids by place;
    // place(n) moves to the n-th (beyond the last: done).
    size_t index() const { return i_; }
    size_t size() const { return ids_.size(); }
    cad::ObjectId at(size_t n) const { return ids_[n]; }
    void place(size_t n) { i_ = n < ids_.size() ? n : ids_.size(); }

private:
    std::vector<cad::ObjectId> ids_;
    size_t i_ = 0;
};
// The caller deletes the iterators; table_iterateur is null for other kinds.
IterateurIds* espace_iterateur(int espace, cad::Database* db = nullptr);
IterateurIds* table_iterateur(int type, cad::Database* db = nullptr);
int espace_ids(std::vector<cad::ObjectId>& ids, int espace, cad::Database* db = nullptr);
// Extents updated, LIMMIN and LIMMAX set to them; 1.
int db_limites_maj(cad::Database* db = nullptr);
// "D" styled drawing entities, "T" the extended data "TRACES", digits
// 2678 unused records of those tables; -1 for empty letters, else the
// number of objects erased.
int db_purge(const char* lettres, cad::Database* db = nullptr);
// Extended data of every application not named in the list removed; the
// number of application blocks removed.
int xdata_epure(cad::Database* db, const char* applis_gardees);
// Proxy entities of model space (flag 2) and paper space (flag 1) erased.
int proxies_efface(cad::Database* db, int flags);
// Zone prefixes ("$" in layers, "|" in blocks) replaced; 0.
int zone_prefixe_renomme(const char* nouveau, cad::Database* db, int flags, const char* ancien,
                         cad::Database* reference);
// The current view drawn again.
void gs_regenere();

// --- Coordinates: the status of the translation.
int pt_ucs_vers_wcs(double point[3]);
int pt_wcs_vers_ucs(double point[3]);
int pt_ucs_vers_wcs_copie(const double in[3], double out[3]);
int pt_wcs_vers_ucs_copie(const double in[3], double out[3]);

// --- Documents and resources.
struct verrou_doc {
    bool tenu = false;
};
int doc_verrouille(verrou_doc& verrou);
int doc_deverrouille(verrou_doc& verrou);
// While it lives, the plug-in's resources are the current ones. The host
// has no resource modules: nothing to switch.
class CTemporaryResourceOverride {
public:
    CTemporaryResourceOverride() = default;
    explicit CTemporaryResourceOverride(void* instance) { Active(instance); }
    static void InitRessource(void* instance);
    void Active(void* instance);
};

// --- Numbers and small tools.
// Rounded to n decimals, half up: floor(v 10^n + 0.5) / 10^n.
double arrondi(double valeur, double n);
bool bit_teste(uint32_t mot, int n);
double angle_gr_vers_rd(double g);
double angle_rd_vers_gr(double r);
double angle_dg_vers_rd(double d);
double sec_vers_dms(double secondes, int& heures, int& minutes);
void dmmss_decompose(double valeur, int& degres, int& minutes, int& secondes);
// Binary digits of the value; a larger width pads with "0", a smaller
// nonzero one keeps the last digits.
char* binaire_ecrit(char* buffer, uint32_t valeur, int largeur);
uint32_t binaire_lit(const char* texte);
// Points (group codes 10 to 15) of an entity's list rounded: x (flag 1), y
// (flag 2) to n decimals, z (flag 4) to a whole number; the entity updated
// when one changed; the chain released; the number changed.
int rb_arrondi_points(cad::ResBuf* liste, int n, int flags);
// Characters typed into the host's document view (at most 200; "\n" and
// "\r" written as two characters are a carriage return).
int acad_tape(const char* texte, int longueur);
// Next number of the counter file INI\<name>.UID (ENTITY without a name);
// 0 when exhausted or unreadable.
long uid_suivant(const char* nom, long pas = 1);
