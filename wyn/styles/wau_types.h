// Shared types of the WAU style tables: the no-value integer, the element
// kinds and the zone item (wau_item).
//   The no-value integer of the elements is the keyed tables' own null
//   index; "not found" from a table stays CTbl::iEOF.
//   Element names lie right behind the CElement fields, where nomCWau and
//   CleCWau read them: 32 characters zero-padded, then one terminating byte.
#pragma once

#include <cstdint>

#include "widgal/tables/CElement.h"

constexpr std::int32_t INDICE_VIDE = CElement::iNUL;

// Type codes of the element kinds (the keyed-table kinds).
enum : std::int32_t {
    WAU_XDATA = -3,
    WAU_TEXTE = 1,
    WAU_SYMBOLE = 2,
    WAU_LIGNE = 6,
    WAU_STYLE = 7,
    WAU_PLAN = 8,
    WAU_TRAIT = 1002,
    WAU_CHAMP = 1003,  // C records: no table
    WAU_GATTRIB = 1005,
    WAU_PAGE = 1006,
    WAU_TABLE_LIGNE = 1007,
    WAU_TABLE_SYMBOLE = 1008,
    WAU_INFO = -5,  // I records: no table
};

constexpr int WAU_NB_TABLES = 11;
// The table slot of each kind, in the set's order.
inline constexpr std::int32_t wau_kinds[WAU_NB_TABLES] = {-3, 1, 2, 6, 7, 8, 1002, 1005, 1006, 1007, 1008};

#pragma pack(push, 1)
// One zone item, one allocation: the name, its NUL, the value, its NUL.
struct wau_item {
    wau_item* suivant;
    std::int16_t lg_nom;
    std::int16_t lg_valeur;
    char texte[2];

    char* nom() { return texte; }
    const char* nom() const { return texte; }
    char* valeur() { return texte + lg_nom + 1; }
    const char* valeur() const { return texte + lg_nom + 1; }
};
#pragma pack(pop)

// The type code of a record code (first letter upper-cased ...); 0 none.
int wau_type_code(const char* code);
// The acronym of a type code ("tx", "s" ...), null for another code.
const char* wau_acronyme(int type);
