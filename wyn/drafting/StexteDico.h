// The word dictionaries of the text entry dialog without the dialog: the
// reading of a dictionary file, the match of a word against the typed text
// and the number proposed after the newest text.
//   Threads: any; no state of their own.
#pragma once

#include <string>
#include <vector>

// The next proposal from the newest text: its trailing number plus the
// increment, written with as many decimals as it had and left-padded with
// "0" to its length; the text as it is without a trailing number or with
// an increment of 0 (or not a number).
std::string stexte_propose(const std::string& dernier, const std::string& increment);
// Whether the word matches the upper-cased typed text in the mode (1 line
// start, 2 word start, 3 anywhere); the word folded through the
// Windows-1252 upper-case table.
bool stexte_correspond(const std::string& mot, const std::string& tape, int mode);
// The dictionary read as the dialog reads it: its non-empty lines.
bool stexte_lit_dico(const std::string& chemin, std::vector<std::string>& lignes);
