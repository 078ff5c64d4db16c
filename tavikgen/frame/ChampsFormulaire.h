// The form field tables of the office window's record pages: each row ties
// a control of a page (or, for ids from 1 up to the size of the page's own
// list of extra values, the entry id - 1 of that list) to a column of the
// record, with the value last loaded into or saved from the form. A walk
// stops at the first row whose id is 0.
//   Values: null until the first page that uses a table is constructed
//   (CreeValeursChamps); they live as long as the library.
//   The folder service path of the surveyors' portal: kCheminDossiersGeof.
// Threads: the office window's thread.
#pragma once

#include <cstdint>

#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

struct ChampFormulaire {
    std::int32_t id;
    const char* colonne;
    CString* valeur;  // owned by the library
};

// The affair form (GAFFAIRES, 14 rows), the client form (3 rows) and the
// parcel form (GPARCELLES, 14 rows), each closed by an id 0 row.
extern TAVIKGEN_API ChampFormulaire g_ChampsAffaire[15];
extern TAVIKGEN_API ChampFormulaire g_ChampsClient[4];
extern TAVIKGEN_API ChampFormulaire g_ChampsParcelle[15];

extern TAVIKGEN_API const char* const kCheminDossiersGeof;

// Creates the value of each row until one that already has one; the
// number created.
TAVIKGEN_API int CreeValeursChamps(ChampFormulaire* table);
// The number of rows before the end row.
TAVIKGEN_API int NombreChamps(const ChampFormulaire* table);
// The value of a row: the entry id - 1 of extras when the id lies between
// 1 and the number of extras, else the text of the control of that id in
// the page (getText). The page's own control 1 is never read.
template <class GetText>
CString ValeurChamp(const ChampFormulaire& champ, const CStringArray& extras, GetText getText)
{
    if (champ.id >= 1 && champ.id <= static_cast<std::int32_t>(extras.size()))
        return extras[static_cast<std::size_t>(champ.id - 1)];
    return getText(champ.id);
}
