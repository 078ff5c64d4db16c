// The small readers of the DMPC computation: the definitive numbers of the
// DANUM attribute, the surface of an SR text, the cadastral error of the
// "OBSERV" data, the (Exclu)/(Inclus) letters and file-name parts made
// safe. Pure text work, no host.
//   DANUM: items "letter=number;" ("a=12;b=13;"); a number may follow a
//   reference ("a=AB&12;"), the part after "&" counts.
#pragma once

#include <string>

// The definitive number of a letter in a DANUM text: the integer that
// follows "letter=" (at the start of an item) up to ";", after "&" when the
// item holds one; when the letter is missing and its second character is
// "0" ("A0"), its first character alone is tried. 0 when nothing is found.
int dmpc_danum_ndefi(const char* danum, const std::string& lettre);
// The surface written in an SR text: the number after its first "=", or the
// whole text as a number ("a=1234 m2" 1234); 0 for none.
double dmpc_nombre_sr(const char* texte);
// The cadastral error of an "OBSERV" text: what follows its first "=",
// blanks removed, as a number ("Erreur Cadastre = -12" -12); 0 for none.
double dmpc_nombre_observ(const char* texte);
// A division letter of two or three characters ending with "e" or "i"
// gets "(Exclu)" or "(Inclus)" in place of that character ("be" b(Exclu));
// any other comes back as it is.
std::string dmpc_lettre_exclu(const std::string& lettre);
// A text made safe as a part of a file name: path separators, ":", control
// characters and every ".." become "_".
std::string dmpc_partie_nom(const std::string& texte);
