// The records of the vector base: projects, layers and applications in one
// chain per project, groups of 50 blocks, blocks of vector slots, the
// vectors themselves and the boxes, with the module state of the base.
//   Every record is packed and begins with rec_marque: 'T' project, 'Q'
//   layer, 'R' application, 'S' group, 'Z' block; a vector slot's kind is
//   its type code (51 point, 52 line, 53 arc, 54 three-point face, 55
//   four-point face; +10, +20, +30 when marked).
//   Coordinates are 32-bit integers in base units (1/10000 m) relative to
//   the project's origin or frame (Unites.h).
//   Slots: base sizes 45, 61, 73, 94, 81 bytes, each followed by the
//   layer's attribute part; a block buffer holds (attributes + 73) x 50
//   bytes. Slots are packed one after another, so their fields are read
//   through these structures (or by copy), never through plain pointers.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/Mat3D.h"

#pragma pack(push, 1)

struct Boite {
    int32_t min[3];
    int32_t max[3];
    uint8_t drapeaux;         // 1 oblique part asked, 16 oblique part present
    int32_t origine[3];       // oblique origin
    double sinus, cosinus;    // oblique direction
    int32_t etendue[3];       // length along, width across, height
};

struct Projet {
    uint8_t type;             // 'T'
    uint8_t marque;
    Projet* suivant;
    int16_t numero;
    uint32_t mode_origine;    // 0 none, 1 origin point, 2 frame (3 from a UCS)
    Mat3D repere;
    CPoint3d origine;
    void* premier;            // first layer or application
    void* integration;        // PAI
    void* courant;            // PAC
    void* maillage;           // PAM
    char divers[81];          // PEXT
    double aire;              // AIRE
    double tolerance;         // TOL
    int32_t nbc;              // NBC
    uint8_t cdg;              // CDG
    char titre[81];           // TITRE
};

// The head shared by layers and applications.
struct ItemBase {
    uint8_t type;             // 'Q' or 'R'; 0 once unlinked
    uint8_t marque;
    ItemBase* suivant;
    char nom[33];
    uint32_t masque;
    Projet* projet;
};

struct GroupeBlocs;

struct Couche {
    uint8_t type;
    uint8_t marque;
    ItemBase* suivant;
    char nom[33];
    uint32_t masque;          // codes present
    Projet* projet;
    char calques[50];         // host layer patterns
    int16_t attributs[30][2]; // {code, length}, ended by -10
    int16_t taille_attributs;
    uint32_t types_permis;
    GroupeBlocs* premier_groupe;
    GroupeBlocs* dernier_groupe;
    int32_t boite[6];
    int32_t bloc_courant;     // -1 none
    uint32_t octets_libres;
    uint32_t taille_bloc;     // (taille_attributs + 73) x 50
    uint32_t vecteurs_bloc;
    uint16_t serie;
    uint8_t signe_contour;
    uint8_t arcs_negatifs;
    uint8_t etat;
    Couche* jumelle_tri;
    uint32_t modifies;
    uint32_t supprimes;
};

struct Application {
    uint8_t type;
    uint8_t marque;
    ItemBase* suivant;
    char nom[33];
    uint32_t masque;          // default type mask of walks
    Projet* projet;
    char motif[200];          // layer name patterns
    uint8_t itg;
    uint8_t ecf;
    double tolerance;
    int32_t nbc;
    Couche* zonage;
    char titre[81];
    char ltype[33];
    char calque[33];
    uint16_t tc3;
    uint16_t tc4;
};

struct BlocVecteurs {
    uint8_t type;             // 'Z'
    uint8_t marque;
    GroupeBlocs* groupe;
    int32_t boite[6];
    char* tampon;
    struct Vecteur* dernier;
    uint8_t drapeaux;
    uint16_t vecteurs;
};

struct GroupeBlocs {
    uint8_t type;             // 'S'
    uint8_t marque;
    GroupeBlocs* precedent;
    GroupeBlocs* suivant;
    int32_t boite[6];
    Couche* couche;
    BlocVecteurs blocs[50];
    uint16_t drapeaux;
    uint16_t vecteurs;
};

// The common part of every slot; the rest depends on the type code.
struct Vecteur {
    uint8_t type;
    uint8_t marque;
    uint16_t taille;
    Vecteur* suivant;
    Vecteur* precedent;
    BlocVecteurs* bloc;
    uint8_t dg[2];            // right, left marks
    uint8_t dg_sauve[2];
    int32_t pts[1][3];
};

struct VecteurPoint {
    Vecteur tete;
    uint8_t fin;
};

struct VecteurLigne {
    uint8_t entete[32];
    int32_t pts[2][3];
    uint8_t forme, qualificatif;  // 857
    uint16_t drapeaux;            // 70
    uint8_t fin;
};

struct VecteurArc {
    uint8_t entete[32];
    int32_t pts[2][3];
    uint8_t forme, qualificatif;
    uint16_t drapeaux;
    int32_t fleche;               // sagitta, base units
    double angle;                 // central angle, radians, signed
    uint8_t fin;
};

struct VecteurFace3 {
    uint8_t entete[32];
    int32_t pts[3][3];
    Vecteur* voisins[3];          // 860-862
    uint8_t drapeaux;
    uint8_t fin;
};

struct VecteurFace4 {
    uint8_t entete[32];
    int32_t pts[4][3];
    uint8_t fin;
};

#pragma pack(pop)

static_assert(offsetof(Boite, drapeaux) == 24 && offsetof(Boite, origine) == 25 &&
              offsetof(Boite, sinus) == 37 && offsetof(Boite, cosinus) == 45 &&
              offsetof(Boite, etendue) == 53 && sizeof(Boite) == 65);
static_assert(offsetof(Projet, suivant) == 2 && offsetof(Projet, numero) == 10 &&
              offsetof(Projet, mode_origine) == 12 && offsetof(Projet, repere) == 16 &&
              offsetof(Projet, origine) == 112 && offsetof(Projet, premier) == 136 &&
              offsetof(Projet, integration) == 144 && offsetof(Projet, courant) == 152 &&
              offsetof(Projet, maillage) == 160 && offsetof(Projet, divers) == 168 &&
              offsetof(Projet, aire) == 249 && offsetof(Projet, tolerance) == 257 &&
              offsetof(Projet, nbc) == 265 && offsetof(Projet, cdg) == 269 &&
              offsetof(Projet, titre) == 270 && sizeof(Projet) == 351);
static_assert(offsetof(ItemBase, nom) == 10 && offsetof(ItemBase, masque) == 43 &&
              offsetof(ItemBase, projet) == 47 && sizeof(ItemBase) == 55);
static_assert(offsetof(Couche, calques) == 55 && offsetof(Couche, attributs) == 105 &&
              offsetof(Couche, taille_attributs) == 225 && offsetof(Couche, types_permis) == 227 &&
              offsetof(Couche, premier_groupe) == 231 && offsetof(Couche, dernier_groupe) == 239 &&
              offsetof(Couche, boite) == 247 && offsetof(Couche, bloc_courant) == 271 &&
              offsetof(Couche, octets_libres) == 275 && offsetof(Couche, taille_bloc) == 279 &&
              offsetof(Couche, vecteurs_bloc) == 283 && offsetof(Couche, serie) == 287 &&
              offsetof(Couche, signe_contour) == 289 && offsetof(Couche, arcs_negatifs) == 290 &&
              offsetof(Couche, etat) == 291 && offsetof(Couche, jumelle_tri) == 292 &&
              offsetof(Couche, modifies) == 300 && offsetof(Couche, supprimes) == 304 &&
              sizeof(Couche) == 308);
static_assert(offsetof(Application, motif) == 55 && offsetof(Application, itg) == 255 &&
              offsetof(Application, ecf) == 256 && offsetof(Application, tolerance) == 257 &&
              offsetof(Application, nbc) == 265 && offsetof(Application, zonage) == 269 &&
              offsetof(Application, titre) == 277 && offsetof(Application, ltype) == 358 &&
              offsetof(Application, calque) == 391 && offsetof(Application, tc3) == 424 &&
              offsetof(Application, tc4) == 426 && sizeof(Application) == 428);
static_assert(offsetof(BlocVecteurs, groupe) == 2 && offsetof(BlocVecteurs, boite) == 10 &&
              offsetof(BlocVecteurs, tampon) == 34 && offsetof(BlocVecteurs, dernier) == 42 &&
              offsetof(BlocVecteurs, drapeaux) == 50 && offsetof(BlocVecteurs, vecteurs) == 51 &&
              sizeof(BlocVecteurs) == 53);
static_assert(offsetof(GroupeBlocs, precedent) == 2 && offsetof(GroupeBlocs, suivant) == 10 &&
              offsetof(GroupeBlocs, boite) == 18 && offsetof(GroupeBlocs, couche) == 42 &&
              offsetof(GroupeBlocs, blocs) == 50 && offsetof(GroupeBlocs, drapeaux) == 2700 &&
              offsetof(GroupeBlocs, vecteurs) == 2702 && sizeof(GroupeBlocs) == 2704);
static_assert(offsetof(Vecteur, taille) == 2 && offsetof(Vecteur, suivant) == 4 &&
              offsetof(Vecteur, precedent) == 12 && offsetof(Vecteur, bloc) == 20 &&
              offsetof(Vecteur, dg) == 28 && offsetof(Vecteur, dg_sauve) == 30 &&
              offsetof(Vecteur, pts) == 32);
static_assert(sizeof(VecteurPoint) == 45 && offsetof(VecteurPoint, fin) == 44);
static_assert(offsetof(VecteurLigne, forme) == 56 && offsetof(VecteurLigne, drapeaux) == 58 &&
              offsetof(VecteurLigne, fin) == 60 && sizeof(VecteurLigne) == 61);
static_assert(offsetof(VecteurArc, fleche) == 60 && offsetof(VecteurArc, angle) == 64 &&
              offsetof(VecteurArc, fin) == 72 && sizeof(VecteurArc) == 73);
static_assert(offsetof(VecteurFace3, voisins) == 68 && offsetof(VecteurFace3, drapeaux) == 92 &&
              offsetof(VecteurFace3, fin) == 93 && sizeof(VecteurFace3) == 94);
static_assert(offsetof(VecteurFace4, fin) == 80 && sizeof(VecteurFace4) == 81);

// Vector type codes.
enum : uint8_t { VC_TEXTE = 50, VC_POINT = 51, VC_LIGNE = 52, VC_ARC = 53, VC_FACE3 = 54, VC_FACE4 = 55 };
// The base type of a code (marked codes included): code mod 10 + 50.
int vc_type_base(int code);
// Base slot size of a code (0 for none) and where its attribute part
// begins (-1 for none).
int vc_taille_base(int code);
int vc_debut_attributs(int code);
// Points of a code's base type (1 point, 2 line and arc, 3 and 4 faces); 0
// for any other.
int vc_nombre_points(int code);
// Bytes of a block buffer for an attribute part of that size.
uint32_t vc_taille_bloc(int taille_attributs);
// Whether a vector counts as selected (bit 8 in either mark byte).
bool vc_selectionne(const Vecteur* v);

Couche* vect_couche(const Vecteur* v);
Projet* vect_projet(const Vecteur* v);
// The vector's attribute part; the vector itself for an unknown code.
void* vect_suite(Vecteur* v);

// The first item of the project (null: the current one) whose name equals
// the upper-cased name and whose kind is the letter ('Q', 'R', or 0).
ItemBase* vc_cherche(const char* nom, int lettre, Projet* projet = nullptr);

// A new project record (kind 'T', identity frame, no origin, TOL, NBC
// and CDG from the general variables), not linked. Null when out of memory.
Projet* prj_record_nouveau(int numero, const char* titre = nullptr);
// A new layer record with the values of a new layer (no storage), appended
// to the project's chain when one is given (its integration and current
// items unchanged). Null when out of memory.
Couche* vc_record_nouveau(const char* nom, Projet* projet, int taille_attributs = 0);
// Gives a layer another's definition: AutoCAD layers, attribute table and
// size, allowed types, block size (the current block's free bytes reset),
// serial, contour sign and negative-arc mode. Its vectors are not touched.
void vc_definition_copie(Couche* cible, const Couche* source);
// Empties a live layer: groups and block buffers freed, box empty, no
// current block; flags bit value 2 also unlinks and deletes it. The bytes
// released (3672 a group, + 309 for a deleted record); 0 for anything but
// a live layer.
long vc_libere(Couche* couche, int drapeaux);
// Takes an item out of its project's chain (kind 0), moving the project's
// integration, current and mesh items off it.
void vb_item_delie(ItemBase* item);
// Frees a record of the base: its handle retired, marker 0, storage freed.
void vb_record_libere(void* record);
// Every layer of the project: deleted when its name's first letter is
// among the letters, left alone when an application is given whose pattern
// it does not match, else emptied (vc_init with "=", "*", "="). The origin
// is released when no layer holds vectors any more. The layers visited.
int prj_vc_reinit(Projet* projet, Application* application, const char* lettres);
// Empties the layers when the point differs from the origin, then fixes the
// origin at the point (mode 1).
void prj_origine_fixe(Projet* projet, const double point[3]);
// Whether a layer holds vectors.
bool vc_contient(const Couche* couche);

// Module state of the base.
struct EtatBase {
    Projet* projets = nullptr;   // sorted by number
    Projet* courant = nullptr;
    uint32_t drapeaux = 0;       // 1 current project changed, 2 chantier running
    long couches = 0;            // layers in existence
};
extern EtatBase etat_base;
