// Labels of surveyed points: SRENUM renumbers the "base-index" values of
// one attribute of the chosen blocks so that each base's indexes follow
// each other; SALTIPT ties free texts to the nearest point, circle or
// block: an altitude block (1COTE and the letters of where the point lies
// relative to the text) in the altitude mode, a new attribute of the
// object in the label modes; the texts taken are erased.
//   The search of SALTIPT: AltiRecherche.h.
//   Threads: the host's main thread only (the search alone: any thread).
#pragma once

#include <string>

#include "wyn/drafting/AltiRecherche.h"

void SRENUM();
void SALTIPT();

// The renumbering rule of one value: "base-index" (the index from the
// first "-", its width that of the number there) or a plain value (index
// 1, base the value). Parsed once per value.
struct NumeroRenum {
    std::string base;
    int index = 1, largeur = 0;
};
NumeroRenum numero_renum_lit(const std::string& valeur);
// The base and counter written with the width w (2 unless 2 <= w <= 5).
std::string numero_renum_ecrit(const std::string& base, int compteur, int largeur);

