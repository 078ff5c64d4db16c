// Small operations shared by the office dialogs: one SQL condition from a
// typed text, a combo filled from a query, the names of a commune and its
// department (one-entry cache), the projection range of coordinates, and a
// resource's text.
//
//   GetSqlFiltre (text, field, kind, flags): the one place where typed text
//   becomes a condition. Empty for an empty or null text. Otherwise
//   joiner + field + op + value: the joiner " AND ", or "  OR " with flag 4;
//   op " LIKE " when flags are not 0, else "="; '*' typed becomes '%', and
//   a text holding '%' then takes LIKE with no wild card added; otherwise
//   flag 1 puts '%' in front, flag 2 at the end.
//     kind 1 (text): the value between double quotes, a double quote
//     doubled; with LIKE, 'à' 'â' 'ä' become [aàâä], 'è' 'é' 'ê' 'ë'
//     [eEéèêë], 'î' 'ï' [iîï], 'ô' 'ö' [oôö], 'ù' 'û' 'ü' [uùûü] and ','
//     '-' '_' [- _:,] (with '=' every character stays as typed).
//     kind 2, 3 (first, last day): the date of STR::StrDate (kind 3 with
//     its end-of-period rule) as the literal #mm/dd/yyyy#; empty when it
//     cannot be read (no digit and not "*").
//     kind 0 (number): the text as it is when it reads wholly as a number
//     (an optional sign, digits, at most one decimal point), else empty.
//   The result lives in a text of the library until the next call.
//   RemplirCombo: the rows of a query on the office connection, field 0 and
//   " |" + each next field up to columns; the number of rows, -1 when the
//   query fails (the combo then unchanged). With values, the query's '?'
//   take them in order, bound.
//   NomCommune: the commune (GCommunes.VAL_ALP) whose TCOM_INSEE is the
//   code's first five characters and the department (GPARAM "DE" whose
//   NUM_PAR is the code's first two characters as a number; 0 when they are
//   not two digits) in one query with bound values; the last code found is
//   kept with its names, and asking it again reads nothing (an empty code
//   before any lookup gives 1 and empty names). 0 for a code shorter than
//   4 characters, a closed office database or no such pair.
//   GetNoProjection (x, y in metres): 99 for x of 1000000 or more, 0 for
//   (0, 0), 6 for 6000001 <= y < 7000000 (Lambert 93), 5 for
//   1500001 <= y <= 2999999 (Lambert II extended), else 99.
//   TableOuRequete: 1 when the connection holds a table of that name, 2 a
//   stored query, 0 neither or when the schema cannot be read (names
//   compare without regard to case).
//   UneSelection: true when the text is one statement of the dialect and a
//   SELECT (so a recordset on it only reads).
//   TexteRessource: the bytes of a resource of the module (null: the
//   module current for the framework, ModuleState.h), trimmed of blanks at
//   both ends; empty when there is none. Returns out.
#pragma once

#include <vector>

#include "platform/db/Value.h"
#include "tavikgen/api.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/ModuleState.h"
#include "widgal/mfc/afxtypes.h"

TAVIKGEN_API const char* GetSqlFiltre(const char* text, const char* field, int kind, int flags);
TAVIKGEN_API int RemplirCombo(CComboBox* combo, const char* query, int columns);
TAVIKGEN_API int RemplirCombo(CComboBox* combo, const char* query, int columns, const std::vector<db::Value>& values);
TAVIKGEN_API int NomCommune(const char* code, CString* commune, CString* departement);
TAVIKGEN_API int GetNoProjection(int x, int y);
TAVIKGEN_API int TableOuRequete(const _ConnectionPtr& connexion, const char* nom);
TAVIKGEN_API bool UneSelection(const char* sql);
TAVIKGEN_API CString& TexteRessource(CString& out, const char* name, const char* type, HINSTANCE module);
