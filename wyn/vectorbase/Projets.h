// Projects of the vector base: the list sorted by number and its current
// project, creation and replacement, origins and frames, the keyed change
// of a project's fields, the listing of the base, the runner of chantier
// files, the origin command SVORIG and the project choice box.
//   The base always has a current project after prj_reinit_base: the
//   default one, number 1, titled "***** PROJET PAR DEFAUT *****", which
//   the first real project replaces. Making a project current copies its
//   tolerance, vectors per contour and contour direction into TOL, NBC and
//   CDG.
//   Module state (Base.h): the list, the current project, the flags (1 the
//   current project changed, 2 a chantier file running).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

class CComboBox;

constexpr const char* PRJ_TITRE_DEFAUT = "***** PROJET PAR DEFAUT *****";

// A number below 1: the current project.
Projet* prj_cherche(int numero);
Projet* prj_cherche_nom(const char* titre);
// Null unless a live project.
Projet* prj_rend_courant(Projet* projet);
// Number: above 0 as given, -1 the current project's, 0 and below the next
// automatic number (500 or more). A project of the same number, or of the
// same title (case ignored), is replaced; the default project first in
// the list goes. The new project is current. Null when none can be made.
Projet* prj_cree(int numero, const char* titre);
Projet* prj_reinit_base();
// Unlinks the project and frees its items (marker 0); the first remaining
// project becomes current when it was. The caller deletes the record
// (vb_record_libere).
void prj_libere(Projet* projet);
// A project record of one's own, never in the list (prj_record_nouveau):
// its items and the record freed when it goes.
struct ProjetTemporaire {
    Projet* p;
    explicit ProjetTemporaire(const char* titre) : p(prj_record_nouveau(0, titre)) {}
    ~ProjetTemporaire()
    {
        if (!p) return;
        prj_libere(p);
        vb_record_libere(p);
    }
    ProjetTemporaire(const ProjetTemporaire&) = delete;
    ProjetTemporaire& operator=(const ProjetTemporaire&) = delete;
};
// 1 when b shares a's origin (same record, equal frames, or equal origin
// points of the same mode); 0 otherwise or for a null project.
int prj_meme_origine(const Projet* a, const Projet* b);
// Mode 2: the current UCS as the frame (origin to 4 decimals; mode 3), 2;
// mode 1: the view centre rounded to 1000 m as the origin, 1; otherwise,
// or mode 2 in the world system, no origin (layers emptied), 0.
int prj_origine_auto(Projet* projet, int mode);
// One field by key (PA1 PAI PAC PAM PEXT TOL AIRE NBC CDG TITRE), or the
// listing with "?"; 1, or 0 for an unknown key, a value that does not fit
// or a handle that is not a live layer or application of the project.
int prj_modifie(Projet* projet, const char* cle, int genre, const void* valeur, int projet_seul);
// 0 every project, >= 1 that one, < 0 the current one; the items printed.
int prj_liste(int numero, int avec_couches);

// One keyword of a chantier table: handler (fields after the keyword, the
// fields) -> 0 for an error of the line; mode 3 or more: a declaration
// line the runner passes over. A table ends with an empty keyword.
struct ChtMotCle {
    const char* motcle;
    int (*traite)(int nombre, char** champs);
    int32_t mode;
    const char* description;
};
// The table the runner uses when none is given: the plug-in's keywords
// (MotsCles.h).
extern const ChtMotCle* cht_table;
// Builds the sorted index of the table (once a table); its entries.
int cht_motcle_trie(const ChtMotCle* table = cht_table);
// The index of the keyword (case ignored) in the table sorted by byte
// order, -1 when none (or for an empty field or one of 256 characters).
int cht_motcle_cherche(const char* champ, const ChtMotCle* table);
// Runs a chantier file: the lines run when there was no error, minus the
// errors otherwise; 0 when the file cannot be opened, is already being run
// by an enclosing run (same resolved path), or the runs would nest deeper
// than 16. cht_dernier_ouvert tells afterwards whether the file was run.
extern bool cht_dernier_ouvert;
int cht_interprete(const char* chemin, const ChtMotCle* table);
int cht_interprete(const char* chemin);

// SVORIG: every project's origin moved to the view centre rounded to
// 1000 m, every layer emptied.
void SVORIG();
// "**Courant**=<title>" first when there is a current project, then every
// project's title; the projects added.
int prj_combo_remplit(CComboBox* combo);
