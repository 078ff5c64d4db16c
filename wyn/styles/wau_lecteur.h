// wau_lecteur: the reader of one WAU or LGN table file, and wau_lit, which
// reads a file (and the files it includes) into a set.
//   A file is read whole into memory (Windows-1252, CR LF); logical lines
//   are assembled in one fixed buffer of 20,000 characters, a longer line
//   being refused as an error line; fields are read in place.
#pragma once

#include <cstdint>
#include <string>

#include "wyn/styles/wau_types.h"

class CTbl;
class CWauElement;
struct wau_jeu;

constexpr int WAU_LIGNE_MAX = 20000;

struct wau_lecteur {
    std::string fichier;
    std::string tampon;           // the file, then CR LF
    std::size_t position = 0;     // read position in tampon
    std::size_t debut_ligne = 0;  // start of the current logical line in tampon
    char ligne[WAU_LIGNE_MAX + 1] = {};
    char* champ = nullptr;        // field cursor in ligne
    char* zones = nullptr;        // the zone part ('{' replaced by NUL while reading)
    char separateur = ',';
    int nb_lignes = 0;
    bool trop_longue = false;     // the current line ran past the buffer
};

// The number of records that made or updated an element; 0 when the file
// was read before, cannot be read or is empty.
int wau_lit(wau_jeu* jeu, const char* chemin);
// The file's length once read; 0 when it cannot be read or is empty.
std::size_t wau_fichier_ouvre(wau_lecteur* l, const char* chemin);
char* wau_ligne_suivante(wau_lecteur* l);
int wau_champ_texte(wau_lecteur* l, char* destination, int maximum);
bool wau_champ_entier(wau_lecteur* l, std::int32_t* destination);
bool wau_champ_reel(wau_lecteur* l, float* destination);
int wau_lit_plan(wau_lecteur* l, wau_jeu* jeu, int courant);
CWauElement* wau_element_du_nom(CTbl* table, wau_lecteur* l, CWauElement* cle, char lettre_suppression,
                                int premier_auto);
wau_item* wau_zones_lit(wau_lecteur* l, wau_item* chaine);
void wau_erreur_ligne(wau_lecteur* l);
// The reader's special-character packing of a text, in place.
void wau_packe(char* texte);
