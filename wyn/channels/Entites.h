// Entity records (_UENT): the plug-in's own in-memory copies of drawing
// entities, their chains, allocation, copies and release, and the common
// head (rec_marque) of every in-memory record of the plug-in.
//   Kinds: 1 main entity (483 bytes), 2 sub-entity (VERTEX, SEQEND; 132
//   bytes), 4 calculation entity (210 bytes); 0 a spare record at the end
//   of a chain. Marker 254 live, 253 initialised in the caller's storage,
//   0 released.
//   Chains: a main record (no previous) heads its sub-records; its owner is
//   the last live record of the chain, each sub-record's owner is the main
//   record; spares (kind 0) may follow the last live record.
//   Values: unset reals and point x hold _RVIDE; widths and thicknesses of
//   vertices are integers in hundred-thousandths of a unit.
//   Records kept in memory (made by e_alloc) are numbered and linked in one
//   list through a hidden 16-byte prefix; emem_liste/emem_vide reach them.
//   Alignment: a record is placed so that the doubles of its kind's layout
//   fall on 8-byte boundaries; a record later reused as another kind is
//   read through aligned copies (Codes.cpp).
//   Threads: the host's main thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

class Mat3D;
struct liste_codee;
struct XdAppli;

#pragma pack(push, 1)

// The head of every in-memory record of the plug-in.
struct rec_marque {
    uint8_t type;    // the kind
    uint8_t marque;  // 254 live, 253 the caller's storage, 0 released
};

constexpr uint8_t MARQUE_VIVANT = 254, MARQUE_LOCAL = 253;

// Kind 1, main entity: the fields behind the common head.
struct UENT_principal {
    uint8_t type_origine;   // 814
    int16_t canal;
    char calque[64];        // 8
    char ltype[32];         // 6
    char bloc[32];          // 2
    char style[32];         // 7
    char* texte;            // 1, owned
    char handle[9];         // 5
    double pts[4][3];       // 10-13, 20-23, 30-33
    double reels[6];        // 38-43
    double echelle_lt;      // 48
    double angles[2];       // 50, 51
    int16_t c62, c63, c66, c67;
    int16_t c70[6];         // 70-75
    int32_t c90[2];         // 90, 91
    int64_t id_proprio;     // 330
    int32_t epaisseur_ligne;  // 370
    uint8_t chiffres[2];    // 822
    char sous_classe[21];   // 100
    liste_codee* extra;     // every other code below 1000, owned
    XdAppli* applis;        // 1000-1071, owned
    Mat3D* repere;          // 210, owned
};

// Kind 2, sub-entity.
struct UENT_vertex {
    char ltype[32];        // 6, empty: the main record's
    double pt[3];          // 10, 20, 30
    double renflement;     // 42
    uint16_t drapeaux;     // 70
    uint8_t forme;         // 822, first digit
    uint8_t qualificatif;  // 822, second digit
    int32_t epaisseur;     // 39, hundred-thousandths
    int32_t largeur;       // 40, 41, hundred-thousandths
    uint8_t extra[4];      // 900
    uint8_t reserve[4];
};

// Kind 4, calculation entity.
struct UENT_calcul {
    int8_t tag1, tag2;    // 812, 813
    double pts[4][3];     // 10-13
    double reels[5];      // 40-44
    double angles[2];     // 50, 51
    int64_t lien;
};

struct _UENT {
    uint8_t genre;         // kind
    uint8_t marque;
    int16_t taille;        // size of the storage
    _UENT* suivant;
    _UENT* precedent;
    int16_t numero;        // 870, 0 when not kept in memory
    _UENT* proprio;        // main: the last record; sub-record: the main
    int64_t source[2];     // 804, 805
    int8_t type;           // row of ent_types (811)
    uint8_t genre_source;  // 871
    union {
        UENT_principal e;
        UENT_vertex v;
        UENT_calcul c;
    };
};

// One row of the entity-type table.
struct ent_type {
    char nom[12];
    uint8_t role;    // 1 main, 2 sub-entity, 3 end of sequence, 4 not handled, 5 structure, 0 wildcard
    char lettre;     // B block, L linetype, T text style, '0' or 0 none
    uint8_t drapeau;
    uint8_t reserve[8];
};

#pragma pack(pop)

static_assert(offsetof(_UENT, taille) == 2 && offsetof(_UENT, suivant) == 4 &&
              offsetof(_UENT, precedent) == 12 && offsetof(_UENT, numero) == 20 &&
              offsetof(_UENT, proprio) == 22 && offsetof(_UENT, source) == 30 &&
              offsetof(_UENT, type) == 46 && offsetof(_UENT, genre_source) == 47 &&
              offsetof(_UENT, e) == 48);
static_assert(offsetof(_UENT, e.type_origine) == 48 && offsetof(_UENT, e.canal) == 49 &&
              offsetof(_UENT, e.calque) == 51 && offsetof(_UENT, e.ltype) == 115 &&
              offsetof(_UENT, e.bloc) == 147 && offsetof(_UENT, e.style) == 179 &&
              offsetof(_UENT, e.texte) == 211 && offsetof(_UENT, e.handle) == 219 &&
              offsetof(_UENT, e.pts) == 228 && offsetof(_UENT, e.reels) == 324 &&
              offsetof(_UENT, e.echelle_lt) == 372 && offsetof(_UENT, e.angles) == 380 &&
              offsetof(_UENT, e.c62) == 396 && offsetof(_UENT, e.c70) == 404 &&
              offsetof(_UENT, e.c90) == 416 && offsetof(_UENT, e.id_proprio) == 424 &&
              offsetof(_UENT, e.epaisseur_ligne) == 432 && offsetof(_UENT, e.chiffres) == 436 &&
              offsetof(_UENT, e.sous_classe) == 438 && offsetof(_UENT, e.extra) == 459 &&
              offsetof(_UENT, e.applis) == 467 && offsetof(_UENT, e.repere) == 475);
static_assert(offsetof(_UENT, v.ltype) == 48 && offsetof(_UENT, v.pt) == 80 &&
              offsetof(_UENT, v.renflement) == 104 && offsetof(_UENT, v.drapeaux) == 112 &&
              offsetof(_UENT, v.forme) == 114 && offsetof(_UENT, v.qualificatif) == 115 &&
              offsetof(_UENT, v.epaisseur) == 116 && offsetof(_UENT, v.largeur) == 120 &&
              offsetof(_UENT, v.extra) == 124 && offsetof(_UENT, v.reserve) == 128);
static_assert(offsetof(_UENT, c.tag1) == 48 && offsetof(_UENT, c.tag2) == 49 &&
              offsetof(_UENT, c.pts) == 50 && offsetof(_UENT, c.reels) == 146 &&
              offsetof(_UENT, c.angles) == 186 && offsetof(_UENT, c.lien) == 202);
static_assert(48 + sizeof(UENT_principal) == 483 && 48 + sizeof(UENT_vertex) == 132 &&
              48 + sizeof(UENT_calcul) == 210 && sizeof(_UENT) == 483);
static_assert(sizeof(ent_type) == 23);

// Entity types by row number; 49 ('1') is any other drawing class.
enum : int8_t {
    T_LINE = 1, T_POINT, T_CIRCLE, T_ARC, T_TEXT, T_INSERT, T_ATTRIB, T_POLYLINE, T_VERTEX,
    T_SEQEND, T_SECTION, T_ENDSEC, T_EOF, T_ENTITY, T_3DFACE, T_SHAPE, T_VIEWPORT, T_ATTDEF,
    T_SOLID, T_LWPOLYLINE, T_TAVIKPOLY, T_HATCH, T_ELLIPSE, T_MTEXT, T_DIMAGEREF, T_JOKER,
    T_AUTRE = 49
};
extern const ent_type ent_types[27];
extern const int nb_ent_types;

// The kind byte when the record is live (marker 254) and of the family:
// 0 any, 12 kinds 1-2, 124 kinds 1, 2, 4, 5055 '2' to '7', 8182 'Q' or 'R',
// 8788 'W' or 'X', else exactly that kind. 0 for null or anything else.
int rec_type(const void* record, int famille);
// 483, 132, 210 for kinds 1, 2, 4; 0 otherwise.
int e_taille(int genre);
double e_lit_larg(const _UENT* vertex);
void e_ecrit_larg(_UENT* vertex, double largeur);

// A zeroed record of that size (marker 254, size, owner itself); numbered
// and kept in memory when numerote >= 1. Null when out of memory.
_UENT* e_calloc(int taille, int numerote);
int e_cfree(_UENT* record);
// Kinds 1, 2, 4: a new or reused record with the kind's defaults; -1, -2,
// -4: initialises the caller's storage (never chained, freed or
// recognised). Null when out of memory.
_UENT* e_alloc(int genre, _UENT* record);
_UENT* e_ajoute(int genre, _UENT* principal);
// A new sub-record after r, or the record e of r's chain moved there; null
// when e is not in the chain.
_UENT* e_insere(int genre, _UENT* r, _UENT* e);
// Sub-record: 1; main record: the count freed (chain and spares); 0 when
// not a live record of kind 0, 1, 2 or 4. The pointer is cleared.
int e_libere(_UENT** record);
// flags: bit 0 application blocks, bit 1 extra codes.
_UENT* e_copie(_UENT* cible, const _UENT* source, int flags);
_UENT* e_scopie(_UENT* cible, const _UENT* source, int flags);
int e_permute(_UENT* a, _UENT* b, int mode);
_UENT* e_pos(_UENT* record, int n);
int e_complete(_UENT* principal);
int e_poly_seqend(_UENT* polyligne);
_UENT* e_seqend(_UENT* principal, int mode);
int e_type(const _UENT* record, int type_voulu);
int e_type_parmi(const _UENT* record, const int* types);
// Upper-cases nom in place; rows 1 to 26; 0 with a message otherwise.
int e_type_cherche(char* nom);
// The frame becomes a copy of m (null: none); appliquer carries the
// vertices of the chain from the old frame to the new one. 0.
int e_matrice(_UENT* record, const Mat3D* m, int appliquer);
// The frame from a normal (code 210): 1.
int e_normale(_UENT* record, const double normale[3]);

// Records kept in memory: numbers of new records (the LISP counter while a
// LISP function runs, else the BASIC counter).
extern int emem_numero_lisp;   // starts at 1
extern int emem_numero_basic;  // starts at 1000
int emem_numero_courant();
_UENT* emem_premier();
_UENT* emem_suivant(const _UENT* record);
// A cursor into the list; a release of the record it holds moves it on.
extern _UENT* emem_curseur;
liste_codee* emem_liste(int premier, int dernier);
int emem_vide(int premier, int dernier);

// Releases what a kind-1 record owns (text, extra codes, applications,
// frame) and clears the pointers.
void e_libere_contenu(_UENT* record);
// The main record of a chain (the record itself for a main record).
_UENT* e_principal(_UENT* record);
