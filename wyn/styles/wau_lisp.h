// The LISP functions of the WAU style tables (rows of the plug-in's LISP
// table), the summary line of an element, the writer of table files and
// the list of general sort functions.
//   Sets travel to LISP as handles of kind 'X', keyed tables as handles of
//   kind 'W'; a handle whose number names no live set or table raises the
//   access violation, which the dispatcher reports.
//   S_WAUMOD keeps the old file as ".bak" and replaces the file whole
//   under a write lock; any failed step answers nil and leaves the file as
//   it was.
//   Threads: the host's main thread (the LISP dispatcher).
#pragma once

#include <string>

struct liste_codee;
struct wau_jeu;
class CWauElement;

// The set ('X') or keyed table ('W') an entity-handle argument names, its
// kind in genre; a stale or forged number raises the access violation.
void* wau_objet_poignee(const void* handle, int& genre);

int S_WAULOAD();
int S_WAUEXIST();
int S_WAUTIT();
int S_WAUDEL();
int S_WAULOC();
int S_TBLLOC();
int S_WAUREAD();
int S_WAUCHR();
int S_WAUMOD();

// One summary sub-list of an element (number, name, with flag 1 its
// plane's name, with flag 2 its colour, then the selected zones); nom
// replaces the element's name (a symbol variant's).
void wau_resume(liste_codee* liste, const CWauElement* e, const char* nom, const wau_jeu* jeu, int drapeaux,
                const char* selecteur);
// A record cleaned ("!!" to "!") and broken into continuation lines.
std::string wau_enregistrement_coupe(std::string enregistrement);
// The buffer written over the file (its old form kept as .bak) under a
// write lock: the length, 0 when a step failed (the file untouched).
int wau_fichier_ecrit(const std::string& tampon, const char* chemin);
// The general sort functions printed, one line each: their number.
int tri_liste();
