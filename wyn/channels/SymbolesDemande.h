// Blocks, linetypes and text styles made on demand in a drawing, when the
// symbol-table lookups miss them, and three block-reference helpers.
//   Order of search: a copy from the source database (the one given, else
//   the one a batch treatment remembered, db_source); for a block, then its
//   drawing INSERTS\NAME.DWG in the chantier's symbol directories (the
//   DIRSYMBOLE line of section "$VARCHT", the chantier's folder and those
//   above it, the DIRSYMBOLE setting of section GENERAL); what is found
//   nowhere is made with defaults.
//   Block names holding '\', '/', ':' or ".." never take part in a file
//   path: such a block is made as when no drawing is found.
//   A drawing whose block name begins with '1' is scaled by 10 times the
//   cartographic factor of the screen parameters, unless that factor is
//   0.1 (the scale 1/1000 the symbols are drawn at).
//   Results: 0 done, else the host's status; 3 without a target database,
//   or when no drawing was found and creation was not asked.
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "platform/cad/Object.h"

namespace cad {
class Database;
class BlockReference;
class Attribute;
}
struct _UENT;

// A block NAME: copied, read from its drawing, or (cree set) built: with a
// record, one attribute definition per ATTRIB sub-record; without, a point
// at the origin on the layer "$ERROR", colour BYBLOCK.
int tbl_bloc_cree(const char* nom, cad::ObjectId* id, const _UENT* record = nullptr, cad::Database* db = nullptr,
                  int cree = 1, cad::Database* source = nullptr);
// A linetype: copied, else continuous and described "***Ligne Non
// Définie***". An empty name is refused (3).
int tbl_ltype_cree(const char* nom, cad::ObjectId* id, cad::Database* db = nullptr, cad::Database* source = nullptr);
// A text style: copied, else made with the font (null or empty: "TXT"), a
// shape file for a name beginning "Shape", sized by the style tables'
// element of that name. An empty name is refused (3).
int tbl_style_cree(const char* nom, cad::ObjectId* id, cad::Database* db = nullptr, const char* police = nullptr,
                   cad::Database* source = nullptr);
// The drawing file of a block in the symbol directories; "" when none is
// found or the name may not take part in a path.
std::string bloc_fichier(const char* nom);
// A reference of the block (found or made) at a world point, rotation in
// radians, scales, colour (below 256 only) and layer (null: the current
// one), with its non-constant attributes, appended to the model space of
// the working database. An attribute tagged ALTI... shows the point's z in
// place of the number of its default text. The reference's id, null when
// the block cannot be had.
cad::ObjectId acad_insert_bloc(const char* nom, const double point[3], double rotation, double ex, double ey,
                               double ez, int couleur, const char* calque);
// The first attribute of a reference with that tag (any case), open for
// write (the caller closes it); null when none.
cad::Attribute* acad_attrib_cherche(cad::BlockReference* reference, const char* etiquette);
// The name of a reference's block (std::malloc'd, the caller frees it);
// null when it has none.
char* acad_nom_bloc(const cad::BlockReference* reference);
