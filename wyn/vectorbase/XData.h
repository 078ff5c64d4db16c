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

#include <cstdint>

struct _UENT;
struct liste_codee;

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
