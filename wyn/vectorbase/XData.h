// Extended data of the entity records: one block (XdAppli) per registered
// application, holding the application's raw groups as a coded-value list
// and the key items (XdCle) of the application "WYN" (key, separator XDS,
// value in one group-1000 string).
//   Names: applications compare exactly, keys without regard to case.
//   The current block receives the group-1000 strings read into a record;
//   it is cleared when that block is freed.
//   Changes of the "WYN" keys are refused while the general variable XDT is
//   0, with "\nManipulation de XDATA interdite (VARMOD)...    ".
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct _UENT;
struct liste_codee;
namespace cad {
class Object;
struct ResBuf;
}

struct XdCle {
    char* cle;          // a buffer of its length + 5
    char* valeur;       // a buffer of capacite bytes
    uint32_t capacite;
    XdCle* precedent;
    XdCle* suivant;
};

struct XdAppli {
    char nom[21];       // no terminator when 21 long
    XdAppli* precedent;
    XdAppli* suivant;
    liste_codee* brut;  // the groups that are not key strings
    XdCle* premiere;
};

extern XdAppli* xd_courante;

XdAppli* xd_appli_cherche(_UENT* record, const char* nom);
XdAppli* xd_appli_courante(_UENT* record, const char* nom);
XdCle* xd_cle_cherche(XdAppli* bloc, const char* cle);
XdAppli* xappli_initialise(_UENT* record, const char* nom);
XdCle* xd_cle_ecrit(XdAppli* bloc, XdCle* item, const char* cle, const char* valeur);
int xd_cle_supprime(_UENT* record, const char* cle);
int xd_libere(_UENT* record, XdAppli* bloc, int garde_brut);
int xd_appli_copie(XdAppli* cible, const XdAppli* source);
int xd_copie(_UENT* cible, const _UENT* source);
// Reading a group 1001 or 1000 (and above) into a record: the steps of the
// record writer. 1 stored, 0 refused.
int xd_lit_groupe(_UENT* record, int code, const void* valeur);
// Whether XDT allows changes; prints the refusal otherwise.
bool xd_autorise();

// --- Keys of a record.
// One item unlinked from its block and freed.
void xd_cle_retire(XdAppli* bloc, XdCle* item);
// The item of a key in the "WYN" block, or null.
XdCle* xd_lit(_UENT* record, const char* cle);
// The same; texte (taille bytes) receives the value, or "" when none.
XdCle* xd_lit_texte(_UENT* record, const char* cle, char* texte, size_t taille);
// A key of an application's block set (the block made when missing) to a
// non-empty value; an empty or null value removes the key from that
// application's block ("WYN": while XDT allows). 1, or 0 for a missing
// application or key or a block that cannot be made.
int xd_ecrit_appli(_UENT* record, const char* appli, const char* cle, const char* valeur);
int xd_ecrit(_UENT* record, const char* cle, const char* valeur);
// A key (upper-cased) of the "WYN" block (made and made current) set while
// XDT allows; 0 refused or without a value.
int xd_ecrit_wyn(_UENT* record, const char* cle, const char* valeur);
// The blocks as a coded-value list: each block's raw groups, then per key
// (key value) as a sub-list. Null for a record without blocks.
liste_codee* xd_vers_liste(_UENT* record);
// Keeps the "WYN" keys that the entity-style element of the record (table
// 1005 of a set 'X' or a keyed table 'W'; keys ";"+linetype, ";;"+block,
// ";;;"+text style) lists in its model "A;B;". The number removed, minus it
// when none is kept (every key then freed), 0 without a "WYN" block, 10000
// for records of the wrong kinds.
int xd_epure(const void* styles, _UENT* record);
// Set when S_XDTDEL or S_XDTEPURE left a record without "WYN" keys, so
// that the entity writer clears the entity's "WYN" data; the writer
// resets it.
extern bool xd_wyn_parti;

// --- Keys on drawing objects, always with the separator "$".
// A copy of the first group-1000 string of the application that begins
// with KEY$ (any case), in a node of the module that the next call
// overwrites; null when none.
cad::ResBuf* xd_objet_cherche(const cad::Object* objet, const char* appli, const char* cle);
// 1000 with the value after the first "$" in texte (taille bytes), or -1
// with "".
int xd_lit_objet(const cad::Object* objet, const char* cle, char* texte, size_t taille);
// Every KEY$ string of the application removed, then KEY$value appended
// when the value is not empty; stored on the object (open for write), the
// application registered in its drawing when it was not. false for an
// empty application or key, or when the object refuses the data.
bool xd_objet_ecrit(cad::Object* objet, const char* appli, const char* cle, const char* valeur);
bool xd_ecrit_objet(cad::Object* objet, const char* cle, const char* valeur);

// --- LISP functions (rows of the plug-in's table).
int S_XDTREAD();
int S_XDTWRITE();
int S_XDTDEL();
int S_XDTEPURE();
