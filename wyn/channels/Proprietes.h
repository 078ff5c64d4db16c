// Reading a drawing entity's common properties, extended data and fields
// into records, MTEXT backgrounds, the group sinks of the record
// enumeration, and the print routine put back when an operation unwinds.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/channels/Codes.h"
#include "wyn/host/Wyn.h"

namespace cad {
class Entity;
class MText;
class Object;
}  // namespace cad

// Colour (62), lineweight (370), handle (5, 8 hexadecimal digits at most),
// entity name (the source reference), layer (8, 63 characters at most),
// linetype (6, 31 at most) unless BYLAYER, linetype scale (48) unless 0
// or 1. 1, 0 for a missing entity or record.
int e_props_lit(const cad::Entity* entite, _UENT* record);
// The entity's whole extended data written into the record (a main
// record's application blocks freed first): the groups written.
int e_xdata_lit(const cad::Object* entite, _UENT* record);
// e_props_lit then e_xdata_lit.
int e_commun_lit(const cad::Entity* entite, _UENT* record);
// The codes of every field of the object's field dictionary, one after the
// other in its order; valid until the next call. Null when the object is
// null or has no field dictionary.
const char* acad_champs(const cad::Object* objet);
// Background of an MTEXT from option letters: "M" n (bit 1 puts the
// oblique angle "\Q%.2f;" when not 0 and the width factor "\W%.2f;" when
// not 0 or 1 in front of the contents, bit 2 fills the background; no "M"
// or n = 0 no fill), "C" colour (fill of that colour), "S" scale (above
// 0.5). 1, 0 without an MTEXT.
int mtexte_fond(cad::MText* mtexte, const char* lettres, double facteur_largeur, double oblique);

// The group sinks of e_parcourt and e_sparcourt: the group printed
// (liste_dump), appended to the pending list (liste_en_attente), appended
// to the BASIC result list. 1 to go on.
extern liste_codee* liste_en_attente;
int e_puits_imprime(int code, const void* valeur, int type, void* position);
int e_puits_liste(int code, const void* valeur, int type, void* contexte);
int e_puits_basic(int code, const void* valeur, int type, void* contexte);

// The print routine of the moment, put back when the scope ends, an
// exception unwinding it included.
class ImpressionSauvee {
public:
    ImpressionSauvee() : sauvee_(_print) {}
    ~ImpressionSauvee() { _print = sauvee_; }
    ImpressionSauvee(const ImpressionSauvee&) = delete;
    ImpressionSauvee& operator=(const ImpressionSauvee&) = delete;

private:
    print_routine sauvee_;
};
