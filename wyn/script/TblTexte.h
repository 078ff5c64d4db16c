// The texts of the BASIC keyed-table and dynamic-variable functions, read
// without a table. Pure functions; no state.
#pragma once

#include <string>

// TBLINIT's "name|key length,data length": 0 with the name and the
// description (the numbers, a second bar ending them); -2 under 3
// characters, -3 without a bar.
int tbl_init_analyse(const std::string& texte, std::string& nom, std::string& description);

// BVWRITE's "name=value" of the bytes read (status: the value length, 0
// its text and zero): the value length (0: the variable is deleted) with
// the upper-cased name and the value of that length; -3 for an empty name.
int bv_analyse(const std::string& octets, int statut, std::string& nom, std::string& valeur);
