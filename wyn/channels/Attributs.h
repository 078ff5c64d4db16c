// Attributes, texts and memory zones of entity records: attributes found,
// added and updated by tag, numbers replaced in texts, TEXT records turned
// into MTEXT records, and the 221-byte zone by which a BASIC program hands
// a flat copy of an entity to the plug-in.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct _UENT;

// The BASIC zone (BTOE), packed, little-endian.
#pragma pack(push, 1)
struct e_zone {
    uint8_t type;
    int8_t couleur;
    char calque[8], style[8], bloc[8], ltype[8];
    int8_t c66, c71, c72, c70;
    uint8_t reserve1[10];
    int8_t c73, c74;
    uint8_t reserve2[39];
    uint8_t cle[8];
    uint8_t reserve3[2];
    uint8_t marque;  // 255
    uint8_t zero[5];
    uint8_t reserve4[4];
    double p10[3], p11[3];
    double reels[4];  // 40-43
    double orientation;  // 50, grads from north, clockwise
    double c51;          // grads
    double c38, c39;
};
#pragma pack(pop)
static_assert(sizeof(e_zone) == 221 && offsetof(e_zone, c73) == 48 && offsetof(e_zone, cle) == 89 &&
              offsetof(e_zone, marque) == 99 && offsetof(e_zone, p10) == 109 && offsetof(e_zone, reels) == 157 &&
              offsetof(e_zone, orientation) == 189 && offsetof(e_zone, c39) == 213);

_UENT* e_attrib_cherche(_UENT* record, const char* tag);
_UENT* e_ajoute_attrib(_UENT* insert, const char* tag, const char* valeur, const double position[3], double hauteur,
                       double rotation, int horizontal, const char* style);
// The number of attribute texts changed, + 0x100 with a sur3D attribute,
// + 0x200 when its tag goes on with "cm".
int e_slv_attributs(_UENT* record, double surface, double longueur, double valeur, double surface_3d);
// The first number of the text (a '-' just before its first digit, the
// separator between digits when given, a blank ends it) replaced by the
// value with that many decimals (-1: as many as the text had after a
// '.'); 1 changed, 0 unchanged or refused. The text has room for 256
// characters.
int texte_nombre_maj(char* texte, double valeur, int decimales, char separateur);
// The label of a surface with the decimals of the old text ("S = %.0f"
// for an empty one).
void texte_surface(char* texte, size_t taille, const char* ancien, double surface);
// The MTEXT attachment of a TEXT justification (72, 73): middle 5,
// aligned and fit 8, else by the vertical mode (0 base line: bottom row).
int texte_attachement(int horizontal, int vertical);
_UENT* e_vers_texte(_UENT* cible, _UENT* source);
int e_texte_mtexte(_UENT* record, int drapeaux);
// b2c_ent_charge (the record of a key): wyn/script/B2cListes.h.
int e_vers_zone(e_zone* zone);
int e_depuis_zone(const e_zone* zone);
