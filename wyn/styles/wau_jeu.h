// wau_jeu: a loaded set of WAU style tables, the process-wide list of
// loaded sets (wau_jeux, newest first), loading and freeing, every lookup
// of elements and zone items, and the zone engine.
//   A set heads like every in-memory record ('X', 254) and goes to LISP as
//   an entity handle whose number the handle registry gives from its making
//   to wau_libere. Its record stays at one address while it is loaded.
//   Threads: the host's main thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wyn/channels/Entites.h"
#include "wyn/styles/wau_types.h"

class CTbl;
class CWauElement;
struct liste_codee;

struct wau_jeu {
    rec_marque tete{'X', 254};
    char chemin[260] = {};
    wau_jeu* suivant = nullptr;
    wau_jeu* precedent = nullptr;
    wau_item* items = nullptr;  // from the I records, in file order
    CTbl* tables[WAU_NB_TABLES] = {};
    std::vector<std::string> lus;  // files read: the main one, then the included ones
};

extern wau_jeu* wau_jeux;

// Sets.
// The full upper-case path of a style table in the WAU folders, in a static
// buffer the next call overwrites; "" for a null or empty name; null when
// not found or when the name or the path is longer than 259 characters.
char* wau_chemin(const char* nom);
wau_jeu* wau_jeu_cherche(const char* chemin);
// Reads a table into its set (emptied when loaded, else made and put at
// the head of the list); null when the name does not resolve.
wau_jeu* wau_charge(const char* nom);
// Prepares a set kept outside the list.
void wau_jeu_init(wau_jeu* jeu);
bool wau_fichier_lu(const wau_jeu* jeu, const char* chemin);
int wau_vide(wau_jeu* jeu);
// Unlinks the set (emptied) from the list; wau_libere then frees it.
void wau_detache(wau_jeu* jeu);
void wau_libere(wau_jeu* jeu);
// The set's path (null for anything but a live set).
const char* wau_jeu_nom(const void* jeu);

// Element lookups.
CTbl* wau_table(const wau_jeu* jeu, int type);
// The table of a kind, made when missing (null for a kind without table).
CTbl* wau_table_cree(wau_jeu* jeu, int type);
CWauElement* wau_element(const wau_jeu* jeu, int type, int numero);
CWauElement* wau_cherche(const wau_jeu* jeu, int type, const char* nom, int mode);
CWauElement* wau_cherche_meilleur(const wau_jeu* jeu, int type, const char* nom, const char* plan, int page);
CWauElement* wau_gattrib_cherche(CTbl* table, const char* criteres);
// The variant slot of a symbol (CTbl::SlotVariante).
int wau_slot_variante(const CElement* element, int chiffre);

// Zone items.
wau_item* wau_item_cree(wau_item* suivant, const char* nom, const char* valeur);
int wau_items_libere(wau_item* chaine);
int wau_items_compte(const wau_item* chaine, int* total_noms, int* total_valeurs);
wau_item* wau_items_retire(wau_item* chaine, const char* cle);
wau_item* wau_cherche_item(wau_item* chaine, const char* cle);
bool wau_item_nomme(const wau_item* item, const char* cle);
const char* wau_element_user(const wau_item* item);
// The zone engine: the chosen items into a list and/or a new zone text
// (*texte, freed with std::free). The number of items taken.
int ut_zone_traite(const wau_item* chaine, const char* selecteur, liste_codee* liste, char** texte);
char* wau_zone_valeur(const wau_item* chaine, const char* selecteur);
liste_codee* wau_zones_liste(const wau_item* chaine, const char* selecteur, liste_codee* liste);
