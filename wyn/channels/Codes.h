// Group-code access to entity records: the result type of every group
// code, reading and writing a record's fields by code (pseudo-codes 800 to
// 900 for its links and bookkeeping), the canonical enumeration of a
// record's codes, its copies into and out of coded-value lists, and the
// element printer.
//   Values are given and returned by address, in the form of the code's
//   result type: strings narrow (char*), reals and points doubles, shorts
//   int16_t, longs int32_t, handles ent_handle, binary chunks a 16-bit
//   length then the bytes. Addresses returned point into the record when
//   the field is aligned for its type, else into a ring of scratch slots
//   that later calls overwrite; pseudo-codes, converted widths and handles
//   always come from the scratch slots.
//   Threads: the host's main thread; the scratch slots, the text buffer of
//   dxf_code_texte, the current application of e_write and the application
//   list of the DXF writer are process-wide.
#pragma once

#include <cstdint>

#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"

// Result types of the plug-in beside the host's 5000-5021.
enum : int {
    RTBIN_CODEE = 5830, RTBITS = 5851, RTFLOAT = 5852, RTZONE = 5855, RTZONEDG = 5856,
    RTFORMES = 5857
};

// The result type of a code and its value size (0 variable). A code of no
// known type: a warning box and 5000 with size 0, which writers refuse.
int dxf_code_type(int code, int* taille = nullptr);
// The table's class of a code without the fallback of dxf_code_type for an
// unknown one (no message): its type and size, or 0 for an unknown code.
int dxf_code_classe(int code, int* taille);
// The DXF name of the class of the drawing object an entity name (a
// record's source reference) designates; "" when there is none.
const char* e_classe_objet(const int64_t nom[2]);
const char* dxf_code_texte(int code, const void* valeur);

void* e_read(_UENT* record, int code, const char* appli = nullptr);
int e_write(_UENT* record, int code, const void* valeur);
int e_swrite(_UENT* record, int code, const void* valeur);

// The enumeration's callback: (code, value address, result type, context).
using e_rappel = int (*)(int code, const void* valeur, int type, void* contexte);
// The DXF channel writer, when registered: the enumeration gives it the
// vertex widths with their forms and filters the applications' raw data.
extern e_rappel e_ecrivain_dxf;
// The applications whose raw data the DXF writer gets (",WYN,KRB,RERERI,"
// and the setting APPLIS), read once; reset for the tests.
void e_applis_dxf_raz();
int e_parcourt(_UENT* record, e_rappel rappel, int mode, int avec_tags, int options,
               void* contexte = nullptr);
int e_sparcourt(_UENT* record, e_rappel rappel, int mode, int nombre, int avec_tags, int options,
                void* contexte = nullptr);
int e_imp(_UENT* record);
int e_simp(_UENT* record);
void liste_dump(int code, const void* position, const void* valeur);

liste_codee* e_vers_liste(liste_codee* liste, _UENT* record, int mode, const char* codes, int options = 0);
liste_codee* e_s_vers_liste(liste_codee* liste, _UENT* record, int mode, const char* codes, int nombre = 0,
                            int options = 0);
int e_depuis_liste(_UENT* record, int mode, liste_codee* liste = nullptr);
