// SCREPANC ("Crée les parcelles dans Access si elles n'existent pas
// encore"): a row of PApport (kind 2 centroid blocks and EDIGEO contours)
// or PNouvelles (kind 3 blocks) for every parcel selected, made when
// missing, with what the drawing knows of it.
//   rememb_cree_parcelles: the work (the client-firm dialog calls it with
//   its dialogs hidden). The entities: those selected among POLYLINE,
//   LWPOLYLINE, TAVIKPOLY and the block references "1PARC*,1S21*", every
//   such entity of the drawing when the user selects nothing; Escape ends
//   it. A parcel's identity:
//   - an entity whose WYN extended data hold the key "EDIGEO": its value
//     read by rememb_edigeo_idu (else the entity is passed over);
//   - a kind 2 or 3 centroid with a number: its section and commune, or,
//     without a section, the zone of its layer (the layer name before its
//     first "$"): the section its last two characters, the rest an INSEE
//     code (3 characters or more: "00000" + rest, its last 5) or the
//     commune index itself (atoi, 0 when empty); without a zone, passed
//     over.
//   An INSEE code gives its commune index by COMMUNES (Ccodep its first 2
//   characters, Ccocom its last 3; the last code looked up is kept for the
//   run); a code the table lacks gets a new row, CIndex the table's largest
//   plus 1 (1 for an empty table), CCommune and CDépartement empty; a query
//   that fails gives 0. A parcel without section or number, or with a
//   negative commune index, is passed over.
//   The row of the table whose commune, section and number equal the
//   parcel's is made when missing (counted) and receives the commune, the
//   section, the number, a centroid's folio when it has one and its farmer
//   when above 0, and a block's insertion point "%.0f,%.0f" (C rules). All
//   rows in one write transaction (RemembEcritures), committed at the end.
//   Prints "\n%d Contours ; %d Centroides Ajoutés" (entities, rows made).
//   The number of rows made; -1 when the database is not open (its box
//   shown), 0 when nothing was selected or cancelled.
//   rememb_edigeo_idu (EDIGEO text, INSEE, section, number out): the value
//   upper-cased must hold "IDU_ID=" followed by the identifier (its next 12
//   characters, no ";" after the first); the INSEE code is the last 5
//   characters of "00000" + the 2 characters after "DEP=" (when "DEP="
//   comes after the value's first character) + the identifier's first 3;
//   the section its characters 4 to 8 without leading "0"; the number its
//   characters 9 to 12. false when the text gives no identifier.
//   rememb_insee (code): the last 5 characters of "00000" + the code.
// Threads: the host's main thread.
#pragma once

#include <string>

void SCREPANC();
int rememb_cree_parcelles();
bool rememb_edigeo_idu(const char* valeur, std::string& insee, std::string& section, std::string& numero);
std::string rememb_insee(const std::string& code);
