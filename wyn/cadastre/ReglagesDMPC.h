// DMPC settings: the parameter lookup (project first, then the settings of
// the department, then the general ones), the DMPC symbol table of the
// input menus, the sheet template, file-name patterns and two text helpers.
// Free functions over a commune text (the DMPC dialog's commune: an INSEE
// code such as "38185"), so that the dialog and the computation share them.
//   DMPC settings chain of a commune: "DMPC" + its first two characters
//   when they read as a number above 0 ("38..." -> DMPC38), then "DMPC00",
//   then "TAVIK"; each read from the local store, then the reference store
//   (fundal/settings/settings.h, letters "LR").
//   Project values: lines "#DMPCINI;NAME;value" of the current project's
//   file (chtdef).
//   Failure: missing settings give no message; results say what was found.
//   Threads: the host's main thread; the symbol table is process-wide.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "widgal/mfc/afxtypes.h"

// The settings names of the DMPC chain of a commune, in reading order.
std::vector<std::string> dmpc_chaine_reglages(const char* commune);

// The DMPC parameter nom: the third field of the project line
// "#DMPCINI;nom;value" (1), else the first value of more than one
// character under key nom of section (null: "DMPCVAR") along the chain
// (the reader's length). When nothing is found resultat keeps the caller's
// value and the last reader's result (0 or less) is returned.
int dmpc_parametre(const char* commune, CString& resultat, const char* nom, const char* section = nullptr);

// One symbol of the DMPC input menus: a key of section "DMPCSYM" whose
// value reads "valeur;code;menu;libelle[;...]". Texts hold at most 8, 8 and
// 39 characters (one more byte keeps them terminated).
struct symbole_dmpc {
    char nom[9];        // the key: a block or symbol name
    int32_t valeur;
    char code[9];
    int32_t menu;       // 100-199 Helmert points, 200-299 party walls, 300-399 scales and dressing
    char libelle[40];   // menu text
};

struct table_symboles_dmpc {
    std::vector<symbole_dmpc> symboles;  // room for the keys plus one zero record
    int nombre = 0;                      // records in use
    std::string source;                  // the settings name they were read from
};
extern table_symboles_dmpc g_SymbolesDMPC;

// The record of a key and its value; false (record untouched) when the
// value has fewer than four fields.
bool dmpc_symbole_lit(symbole_dmpc& symbole, const char* cle, const char* valeur);
// Without charger: the count. Otherwise the table reloaded from the first
// name of the chain whose "DMPCSYM" section lists keys (at most 200); kept
// as it is when it holds entries and the commune is empty, or when no name
// lists any. The count.
int dmpc_charge_symboles(const char* commune, int charger);

// The sheet template: the parameter "TEMPLATE_DWT", else the reference
// folder's "ENTETES\TEMPLATES\CART_DMPC.dwg"; also written into resultat.
const CString& dmpc_chemin_template(const char* commune, CString& resultat);

// The pattern with every "%d", then "%c", "%s", "%p" replaced by the text
// given (a null text leaves its marker); a replacement holding a later
// marker is replaced again.
std::string dmpc_nom_fichier(const char* modele, const char* d, const char* c, const char* s, const char* p);

// The number after the first "=" of the text, or of the whole text without
// "=" (C rules, 0 when none) into valeur; a null text leaves it.
inline void val_apres_egal(const char* texte, double& valeur)
{
    if (!texte) return;
    for (const char* p = texte; *p; ++p)
        if (*p == '=') {
            valeur = fundal::atofC(p + 1);
            return;
        }
    valeur = fundal::atofC(texte);
}

// Appends the formatted text (C rules, at most 1023 characters) to texte:
// the characters appended, 0 for a null texte or an empty result.
int cs_ajoute_format(CString* texte, const char* format, ...) __attribute__((format(printf, 2, 3)));
