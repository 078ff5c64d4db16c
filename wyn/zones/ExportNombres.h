// The texts of the export parameters read and written without a drawing:
// the numbers records of the parameter sets (a decimal point whatever the
// locale), the output index names of a WAU user's "!f=" items, the version
// list's numbers, and the processing-table entry of a user text's "I=".
//   Threads: any; nothing is shared.
#pragma once

#include <string>
#include <vector>

#include "wyn/zones/ParamsExport.h"

// Comma-separated fields read in order, as the C run-time reads
// "%d,...,%lf,...": reels[k] true where field k is a real. Fields are read
// up to the first that does not convert; the number read. entiers and
// valeurs receive the fields by position (untouched beyond those read).
int nombres_lit(const char* texte, int n, const bool* reels, int* entiers, double* valeurs);
// A real with a fixed count of decimals and a decimal point.
std::string nombre_reel(double v, int decimales);

// The output index names of a WAU user's own text: items "!f=N,NAME" for
// N from 0 to 99, a later one replacing an earlier one.
std::vector<std::string> noms_index_sortie(const char* texte);

// The client export's versions: the number of a list entry ("DWG Version
// 2013" 2013, 0 read as 2000), an older index form (0 to 9) as a version,
// the entry of kVersionsExport nearest to a version (first on a tie).
extern const char* const kVersionsExport[9];
int version_de_texte(const char* texte);
int version_ancienne(int v);
int index_version(int version);

// The processing-table entry a WAU element's user text declares ("I=" at
// its start or after '!', the first one only); false when none.
bool entree_traitement_lit(const char* user, int type, int element, EntreeTraitement& entree);
