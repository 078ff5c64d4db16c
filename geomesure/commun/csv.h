// CSV fields of the survey tables (internal): ";" between fields, one
// record a line (CR LF written).
//   Writing: a field is put between double quotes when asked, or when it
//   holds the separator, a double quote, CR or LF; double quotes inside are
//   doubled.
//   Reading: blanks around a field are dropped; a field opening with a
//   double quote runs to the closing one, line ends included: "" inside
//   stands for one double quote, and a double quote after a backslash does
//   not end it (both are kept, as older files were written).
#pragma once

#include <string>
#include <vector>

namespace geomesure {

std::string champCsv(const std::string& valeur, bool guillemets);

// Reads the record starting at pos of text into fields and moves pos past
// its line end. false at the end of the text (or at a byte 26).
bool lisEnregistrementCsv(const std::string& text, std::size_t& pos,
                          std::vector<std::string>& champs);

}  // namespace geomesure
