// Numbered channels of entity records: DXF files read (1-50, 0) and
// written (1-10, 0) group by group, drawings held in side databases, the
// current selection set (read channel 49), the drawing (write channel 100)
// and the screen (101); the redirection of outputs.
//   Descriptors: f_dxf (read, 4,034 bytes) and f_dxf_ecr (write, 20,494
//   bytes) hold a packed image whose bytes BASIC receives as they are; the
//   image's pointer fields stay zero there, the open file, the side
//   database, its iterator and the buffer pointers live beside the image.
//   Files: the channel dialect (title records TITRE$, LIMIT$, DXF_INFO$,
//   then ENTITIES), ASCII or binary; positions are byte offsets of the file
//   (files below 2 GB). A file written over an existing one goes to a file
//   beside it (NAME.DXS while a read channel holds the file, else a
//   temporary) that replaces it at a normal close; an abandon or a crash
//   leaves NAME.DXF whole.
//   Results: 1 (or a count) done, 0 refused or failed, -1 the end of a DXF
//   file (and the failure codes each function lists).
//   Threads: the host's main thread only; the tables, the current
//   descriptors and the redirection table are process-wide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/ResBuf.h"
#include "platform/sys/files.h"
#include "wyn/channels/Entites.h"

namespace cad {
class Database;
}
class IterateurIds;

#pragma pack(push, 1)

// The filter of a read channel: the type-list byte and one flag per entity
// type 1-21, then four upper-cased name patterns.
struct filtre_dxf {
    uint8_t types[22];
    char calque[256];
    char ltype[256];
    char bloc[256];
    char style[256];
};

// The value area of a read descriptor.
union valeur_dxf {
    double reel;
    int16_t court;
    int32_t entier;
    double point[3];
    uint32_t poignee[2];  // group 5: high word, low word
    struct {
        int16_t longueur;
        uint8_t octets[21];
        uint8_t reste;
    } binaire;
};

// The image of a read descriptor.
struct f_dxf_octets {
    uint8_t format;             // 0 ASCII, 1 binary, 15 side database
    char chemin[260];           // full path as opened, upper case
    filtre_dxf filtre;
    uint8_t filtre_resultat;    // of the last main entity
    uint64_t base;              // pointers: zero in the image
    uint64_t iterateur;
    int32_t modifications;      // changes made to the side database
    double version;
    double coin[3];             // lower corner of the drawing
    double taille[3];           // its size
    uint64_t fichier;
    int32_t pos_titre, lg_titre;
    int32_t pos_limite, lg_limite;
    int16_t code;               // current group
    int16_t taille_valeur;
    uint64_t valeur_courante;
    valeur_dxf valeur;
    int16_t type_resultat;
    int8_t type_principal;      // entity type of the last main entity
    int8_t type_dernier;        // of the last entity or sub-entity
    int32_t pos_tampon;         // file position of the buffer's first byte
    int32_t pos_code;           // of the last group code
    int32_t pos_entite;         // where the last entity or sub-entity began
    int32_t pos_principale;     // where the last main entity began
    uint64_t lecture;
    uint64_t valeur_code;
    uint64_t fin_tampon;
    int32_t handling;           // $HANDLING
    double extrusion[3];
    uint8_t avec_extrusion;
    double elevation;           // pending group 38
    int32_t classe;             // version class of the header
    char tampon[2495];
    char fin[10];               // the buffer's terminating zero and room
};

// The image of a write descriptor.
struct f_dxf_ecr_octets {
    char mode;                  // 'A', 'B', 'S', 'W', 'X'
    uint8_t decimales;
    char dimension;             // '2', '3' or ' '
    uint8_t reserve1[3];
    char chemin[260];
    uint64_t base;              // pointers: zero in the image
    uint64_t iterateur;
    uint64_t reserve2;
    int32_t entites;            // written into the side database
    uint64_t fichier;
    uint8_t dxs;                // output to NAME.DXS; an existing drawing
    int32_t pos_limite;         // position of the LIMIT$ value
    double coin_min[3];         // extents written so far
    double coin_max[3];
    int32_t ecrit;              // 1 while the entity's groups are written
    int8_t type;                // current entity type
    int8_t type_principal;      // of the last main entity
    int16_t poly2d;
    int16_t attente70;          // -1 none, -2 written
    double attente42;           // pending #_LARG_ (empty value: none)
    double attente43;           // pending #_ALIS_
    int32_t pos_poly;           // where the current POLYLINE began
    int32_t pos_tampon;         // file position of the buffer's first byte
    int16_t sous_entites;
    char appli[20];             // extended-data application in force
    uint64_t ecriture;
    uint32_t reserve3;
    int32_t handling;
    double dernier_pt[3];
    uint8_t etat_pt;            // 0, 1 extrusion written, 2 point pending
    double version;
    char format_reel[34];       // "%.<n>f" CR LF
    char tampon[19950];
    char reserve4[50];
};

#pragma pack(pop)

static_assert(offsetof(filtre_dxf, calque) == 22 && offsetof(filtre_dxf, ltype) == 278 &&
              offsetof(filtre_dxf, bloc) == 534 && offsetof(filtre_dxf, style) == 790 &&
              sizeof(filtre_dxf) == 1046 && sizeof(valeur_dxf) == 24);
static_assert(offsetof(f_dxf_octets, chemin) == 1 && offsetof(f_dxf_octets, filtre) == 261 &&
              offsetof(f_dxf_octets, filtre.calque) == 283 && offsetof(f_dxf_octets, filtre.ltype) == 539 &&
              offsetof(f_dxf_octets, filtre.bloc) == 795 && offsetof(f_dxf_octets, filtre.style) == 1051 &&
              offsetof(f_dxf_octets, filtre_resultat) == 1307 && offsetof(f_dxf_octets, base) == 1308 &&
              offsetof(f_dxf_octets, iterateur) == 1316 && offsetof(f_dxf_octets, modifications) == 1324 &&
              offsetof(f_dxf_octets, version) == 1328 && offsetof(f_dxf_octets, coin) == 1336 &&
              offsetof(f_dxf_octets, taille) == 1360 && offsetof(f_dxf_octets, fichier) == 1384 &&
              offsetof(f_dxf_octets, pos_titre) == 1392 && offsetof(f_dxf_octets, lg_titre) == 1396 &&
              offsetof(f_dxf_octets, pos_limite) == 1400 && offsetof(f_dxf_octets, lg_limite) == 1404 &&
              offsetof(f_dxf_octets, code) == 1408 && offsetof(f_dxf_octets, taille_valeur) == 1410 &&
              offsetof(f_dxf_octets, valeur_courante) == 1412 && offsetof(f_dxf_octets, valeur) == 1420 &&
              offsetof(f_dxf_octets, valeur.binaire.octets) == 1422 &&
              offsetof(f_dxf_octets, type_resultat) == 1444 && offsetof(f_dxf_octets, type_principal) == 1446 &&
              offsetof(f_dxf_octets, type_dernier) == 1447 && offsetof(f_dxf_octets, pos_tampon) == 1448 &&
              offsetof(f_dxf_octets, pos_code) == 1452 && offsetof(f_dxf_octets, pos_entite) == 1456 &&
              offsetof(f_dxf_octets, pos_principale) == 1460 && offsetof(f_dxf_octets, lecture) == 1464 &&
              offsetof(f_dxf_octets, valeur_code) == 1472 && offsetof(f_dxf_octets, fin_tampon) == 1480 &&
              offsetof(f_dxf_octets, handling) == 1488 && offsetof(f_dxf_octets, extrusion) == 1492 &&
              offsetof(f_dxf_octets, avec_extrusion) == 1516 && offsetof(f_dxf_octets, elevation) == 1517 &&
              offsetof(f_dxf_octets, classe) == 1525 && offsetof(f_dxf_octets, tampon) == 1529 &&
              sizeof(f_dxf_octets) == 4034);
static_assert(offsetof(f_dxf_ecr_octets, decimales) == 1 && offsetof(f_dxf_ecr_octets, dimension) == 2 &&
              offsetof(f_dxf_ecr_octets, chemin) == 6 && offsetof(f_dxf_ecr_octets, base) == 266 &&
              offsetof(f_dxf_ecr_octets, iterateur) == 274 && offsetof(f_dxf_ecr_octets, reserve2) == 282 &&
              offsetof(f_dxf_ecr_octets, entites) == 290 && offsetof(f_dxf_ecr_octets, fichier) == 294 &&
              offsetof(f_dxf_ecr_octets, dxs) == 302 && offsetof(f_dxf_ecr_octets, pos_limite) == 303 &&
              offsetof(f_dxf_ecr_octets, coin_min) == 307 && offsetof(f_dxf_ecr_octets, coin_max) == 331 &&
              offsetof(f_dxf_ecr_octets, ecrit) == 355 && offsetof(f_dxf_ecr_octets, type) == 359 &&
              offsetof(f_dxf_ecr_octets, type_principal) == 360 && offsetof(f_dxf_ecr_octets, poly2d) == 361 &&
              offsetof(f_dxf_ecr_octets, attente70) == 363 && offsetof(f_dxf_ecr_octets, attente42) == 365 &&
              offsetof(f_dxf_ecr_octets, attente43) == 373 && offsetof(f_dxf_ecr_octets, pos_poly) == 381 &&
              offsetof(f_dxf_ecr_octets, pos_tampon) == 385 && offsetof(f_dxf_ecr_octets, sous_entites) == 389 &&
              offsetof(f_dxf_ecr_octets, appli) == 391 && offsetof(f_dxf_ecr_octets, ecriture) == 411 &&
              offsetof(f_dxf_ecr_octets, reserve3) == 419 && offsetof(f_dxf_ecr_octets, handling) == 423 &&
              offsetof(f_dxf_ecr_octets, dernier_pt) == 427 && offsetof(f_dxf_ecr_octets, etat_pt) == 451 &&
              offsetof(f_dxf_ecr_octets, version) == 452 && offsetof(f_dxf_ecr_octets, format_reel) == 460 &&
              offsetof(f_dxf_ecr_octets, tampon) == 494 && sizeof(f_dxf_ecr_octets) == 20494);

constexpr int DXF_TAMPON_LECTURE = 2495, DXF_TAMPON_ECRITURE = 19950;

// A read channel: the image and the live state beside it.
struct f_dxf {
    f_dxf_octets o;
    sys::File fichier;
    cad::Database* base = nullptr;
    IterateurIds* iterateur = nullptr;
    int lecture = 0;        // read pointer, an index into o.tampon
    int valeur_code = 0;    // value of the last group code
    int fin = 0;            // end of the valid bytes
    const void* valeur = nullptr;  // the current value
    bool plein = false;     // the last load filled the buffer
    bool casse = false;     // unreadable data: the rest counts as the end
};

// A write channel: the image and the live state beside it.
struct f_dxf_ecr {
    f_dxf_ecr_octets o;
    sys::File fichier;       // the file written
    sys::File garde;         // the share-mode hold on the file replaced
    cad::Database* base = nullptr;
    IterateurIds* iterateur = nullptr;
    int ecriture = 0;        // write pointer, an index into o.tampon
    int classe = 0;          // version class of a side database
    int lg_limite = 0;       // length of the LIMIT$ value
    std::string cible;       // the file made at close (NAME.DXF, NAME.DWG)
    std::string travail;     // the file written until then
    bool remplace = false;   // an earlier file is replaced at close
    bool erreur = false;     // a write failed: the close fails
    bool limites = false;    // the extents hold a point (their x may be 0)
    std::vector<std::array<double, 3>> points;  // the entity's points, for the extents
};

// The channel tables and the state shared by all channels.
struct d_canaux_t {
    f_dxf* lecture[51] = {};
    f_dxf_ecr* ecriture[11] = {};
    f_dxf* lu = nullptr;           // current read descriptor
    f_dxf_ecr* ecrit = nullptr;    // current write descriptor
    int canal_ecriture = 0;        // of d_putes_rappel
    cad::AdsName selection = {0, 0};  // the set that channel 49 reads
    int32_t index_selection = 0;   // entities still to read
    int hors_limites = 0;          // 0 silent, else messages (counted)
};
extern d_canaux_t d_canaux;

// Output redirection: the destination of each origin (0 none, 1-50 a
// write channel, 100 the drawing, 101 the screen, 255 nowhere).
extern uint8_t io_table[110];
int io_std();
// 1 done, 0 refused (bad numbers, the screen redirected elsewhere than
// nowhere, a loop).
int io_redir(int origine, int destination);
// Prints the redirections; their number.
int io_liste();
int io_renvoi(int destination, _UENT* record);

// --- Reading.
// The first free channel above apres (kind 0 read 1-50, else write
// 1-10); 0 when none.
int d_libre(int genre, int apres);
// Low 16 bits the channel 0-50; bit 16: no side database for a DXF file
// (65536 answered when one would be needed). titre: 200 bytes or null.
int d_ropen(int canal, const char* nom, char* titre);
int d_rclose(int canal);
int d_ferme_tout(int, int abandon);
// The next entity with its sub-entities into *porteur (reused when it is
// a main record, made when null); a negative channel does not complete
// it. > 0 read, 0 nothing, -1 the end of a DXF file.
int DGETES(int canal, _UENT** porteur);
// One entity or sub-entity: 1 read (d_canaux.lu is its descriptor), 0, -1.
int d_lit_entite(int canal, _UENT** porteur);
// The next group code (its value not read), 5019 at the end of the data.
int d_lit_code(f_dxf* d, int voulus);
// The code after its value was read into the descriptor, -1 for a type
// without reader.
int DRVAL(f_dxf* d);
char* d_lit_ligne(f_dxf* d);
long d_getpos(int canal, int quoi);
long d_setpos(int canal, long position);
long d_rpos(int canal);
// Lower corner and size (six doubles); zeros for a closed channel.
const double* d_rinfo(int canal);
int d_rtitre(int canal, const char* titre);
long d_compte(int canal);
// The selection set of channel 49 (null: none).
void d_selection_fixe(const cad::AdsName ss);

// --- Writing.
const char* d_ext_defaut();
int d_wopen(int canal, const char* nom, const char* mode, char* titre, int sauvegarde);
// 1 written and closed, 2 side database not saved (abandon, nothing
// written), 0 not open or the file could not be made.
int d_wclose(int canal, int abandon);
int d_putes(_UENT* record, int canal);
int d_pute(_UENT* record, int canal);
long d_wgetpos(int canal);
long d_wsetpos(int canal, long position);
int d_ecr_code(int code);
int d_ecr_chaine(const char* texte, int n = -1);
int d_ecr_reel(double v);
int d_ecr_entier(int32_t v, int octets);
long d_ecr_enreg(char* texte, const char* autre, const char* defaut, int largeur, const char* prefixe);
int d_ecr_vide();
int d_ecr_fin();
int d_ecr_groupe(int canal, int code, const void* valeur);
int d_putes_rappel(int code, const void* valeur, int type, void* contexte);
// A box of six zeros holds no point yet: it becomes the point.
int d_limites_maj(double boite[6], const double point[3]);

// --- Filters, copies, side-database updates.
int d_filtre(filtre_dxf* f, const char* lettres, const char* calque, const char* ltype, const char* bloc,
             const char* style);
int d_rtest(int canal, const char* lettres, const char* calque, const char* ltype, const char* bloc,
            const char* style);
int d_filtre_teste(const filtre_dxf* f, const _UENT* record);
int d_copy(int canal, int sortie1, int sortie2);
int d_make(int canal, const char* couche, cad::Database* db);
int d_emod(_UENT* record, int canal);
int d_esmod(_UENT* record, int canal);
int d_wesmod(_UENT* record, int canal);
void db_libere(cad::Database** db);

// The plug-in's flag raised while a DXF file is imported.
extern int import_dxf_en_cours;
