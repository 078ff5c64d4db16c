// What the channel sources share: the files of the channels (opening in
// share modes, the files made at close; CanauxFichiers.cpp) and what they
// need of the host and the chantier (paths, backups, the .Log line, the
// side databases; CanauxHote.cpp). Not for the other subsystems.
#pragma once

#include <string>

#include "wyn/channels/Canaux.h"

// --- Files (CanauxFichiers.cpp).
// The path with the extension of its name (after the name's last dot)
// replaced: ".DXF", ".DXS" ...
std::string canal_extension(const std::string& chemin, const char* extension);
// The extension of a path's name, upper-cased, with its dot ("" none).
std::string canal_extension_de(const std::string& chemin);
// Opens a DXF file to read: "r+b" shared, else "rb" shared.
bool canal_ouvre_lecture(sys::File& f, const std::string& chemin);
// The output of a write channel (d_fopen) for the file chemin (its name
// with ".DXF" is made): mode 'W' a new file, 'S' an append whose first
// `garde` bytes are copied from the file replaced (an empty or missing
// file is written anew). dxs: NAME.DXS is written, else a temporary beside
// NAME.DXF. archive: 'A' or 'B' asks a backup copy first. Sets
// e->fichier, e->garde, e->cible, e->travail, e->remplace. 'W' or 'S' as
// the file was opened, 0 with nothing left (a sharing violation among the
// failures).
int canal_ouvre_ecriture(f_dxf_ecr* e, const std::string& chemin, char mode, char archive, bool dxs,
                         int sauvegarde, long long garde);
// The end of a write channel's file: flushed, synced, then made NAME.DXF
// (the old one NAME.BAK for a .DXS output); abandon drops an output that
// would replace a file. True when the file is in place (or dropped).
bool canal_ferme_ecriture(f_dxf_ecr* e, bool abandon);
// The value written over a TITRE$ value of that length: "TITRE$" and the
// title, padded and ended by '*', or cut with its last two characters '*'.
std::string d_titre_valeur(const char* titre, int longueur);
// A new temporary beside a file: ".~<name>.<pid>.<n>.tmp", the form that
// sys::reclaimTemporaries removes when its writer died.
std::string canal_temporaire(const std::string& chemin);
// The file (when there is one) also made NAME.BAK, an older NAME.BAK
// replaced; the file itself stays whole under its name. False with nothing
// changed but the older NAME.BAK.
bool canal_bak(const std::string& chemin);
// Reads the bytes [position, position + n) of a file by its path; the
// count read, -1 when it cannot be opened.
long long canal_lit_fichier(const std::string& chemin, long long position, char* octets, long long n);
// The size of a file, -1 when absent.
long long canal_taille(const std::string& chemin);

// A main record's call made on the record alone: its chain and
// entities-follow flag set aside, then restored.
template <class F>
int e_seul(_UENT* r, F&& f)
{
    _UENT* suite = r->suivant;
    _UENT* dernier = r->proprio;
    const int16_t suivent = r->e.c66;
    r->suivant = nullptr;
    r->proprio = r;
    r->e.c66 = 0;
    const int n = f();
    r->suivant = suite;
    r->proprio = dernier;
    r->e.c66 = suivent;
    return n;
}

// --- The host and the chantier (CanauxHote.cpp).
// The full path of a file to read: the default extension when none is
// given (then the other one), located beside itself and in the default
// chantier's folders; upper-cased, '\' separators. Empty when not found.
std::string canal_localise(const char* nom);
// The absolute path of a name, '\' separators.
std::string canal_absolu(const char* nom);
// A backup copy of a file about to be replaced (letter 'A' or 'B', 5
// copies, the caller's flags).
void canal_archive(const std::string& chemin, char lettre, int drapeaux);
// The line "le <date> <computer>  Ferme :<file>" appended to the current
// chantier's .Log file.
void canal_journal(const std::string& fichier);
// Side databases.
// A drawing read into a new side database: class 0 a drawing file (.DWG,
// which holds binary DXF; a real DWG is refused with the host's message),
// 1 or 2 a DXF file through the DXF import (its message written to
// "C:\~AcadDxfIn.log"). Null on failure.
cad::Database* cb_lit(const std::string& chemin, int classe);
// A new side database with the default objects of a drawing.
cad::Database* cb_nouvelle();
// The per-drawing title (variable TITRE of section RURAZOVAR).
std::string cb_titre(cad::Database* db);
int cb_titre_ecrit(cad::Database* db, const char* titre);
// Lower corner and size from the extents (the limits when they are not
// valid).
void cb_etendue(cad::Database* db, double coin[3], double taille[3]);
IterateurIds* cb_iterateur(cad::Database* db);
void cb_iterateur_libere(IterateurIds*& iterateur);
// The next entity of the model space into *porteur: 1, 0 at the end or
// when it could not be read.
int cb_lit_entite(f_dxf* d, int canal, _UENT** porteur);
long cb_compte(cad::Database* db);
// The extents and limits updated, then saved to a temporary beside chemin
// in the format of the class (0 DWG, 1 DXF R12, 2 DXF 2000); only then the
// file replaced becomes NAME.BAK and the temporary the file. 1 saved, 0 not
// (nothing changed).
int cb_sauve(cad::Database* db, const std::string& chemin, int classe);
// The record made in the database (e_make); sans_sous sets its
// sub-entities aside. 1 made, 0 not.
int cb_cree(cad::Database* db, _UENT* record, bool sans_sous);
