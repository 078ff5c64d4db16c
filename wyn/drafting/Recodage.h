// Commands that change many drawing objects at once or carry drawing
// measures into a table:
//   SRECODIF renames layers, linetypes, text styles and blocks and moves
//   entities onto them as a processing file of the user's says (its lines:
//   RecodageLecture.h); the file is read through the system layer (a
//   device or a pipe is refused) and renames go through the symbol tables;
//   SATTCOPY copies one attribute's value into another on the selected
//   block references;
//   SSCUMXLS adds up the areas of closed polylines by zone layer and writes
//   the sums, one row per zone file, into a table of a workbook.
// Failures are counted or reported and the other objects go on; Esc or an
// empty selection ends each command without change.
//   Threads: the host's main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cad {
class ObjectId;
}

// Values kept between calls.
extern std::string srecodif_fichier;
extern std::string sattcopy_origine, sattcopy_cible;
extern int sattcopy_efface;
extern std::string sscumxls_classeur, sscumxls_table;

// The counters of a processing run.
struct RecodifCompteurs {
    int renommes = 0, erreurs_renomme = 0, modifies = 0, erreurs_modif = 0;
};
// The lines of a processing file applied to the working database (SSGET
// lines select as the user would).
RecodifCompteurs recodif_traite(std::string_view contenu);
// The absolute plan areas of the closed polylines among the curves, summed
// by layer name (a plug-in polyline is made closed in the drawing).
std::map<std::string, double> sscumxls_sommes(const std::vector<cad::ObjectId>& ids);

void SRECODIF();
void SATTCOPY();
void SSCUMXLS();
