// The style tables of the geocodification: the WAU set named by the
// parameters, its symbol and line pages, and the code table written from
// them for a field-code application (.cod).
//   Pages: a page's elements are numbered from its base number (appel),
//   its indexes running from mini to maxi. Page list entries read
//   "%2d : %s" (number, name) and ":" and the page's "TIT" when it has one.
//   The .cod file: the name part of WT only (no folder) and
//   "_%02d_%02d.cod", in the Covadis folder of the local installation
//   folder, written whole or not at all; its head is "INI\Covadis-cod.def"
//   of that folder.
//   Threads: the host's main thread only.
#pragma once

struct wau_jeu;
class CDialParamCodif;
class CWauElement;

// The run's set: the one loaded from WT (again unless it was read from
// that file); null, with "Choisir une table WAU valide" when messages,
// when none loads.
wau_jeu* codif_jeu(CDialParamCodif* p, bool messages);
// The run's set freed (the plug-in's unload).
void codif_jeu_oublie();
// The page number of a list entry (its first two characters), -1 when none.
int codif_page_numero(const char* entree);
// The page of that number in the set, null when none.
const CWauElement* codif_page(const wau_jeu* jeu, int numero);
// Its title (TIT), "" when none.
const char* codif_titre(const CWauElement* e);
// WT from the chantier's TABLES_DEF when empty; combo 1032 filled with the
// WAU files of the search path while the dialog is shown.
void codif_table_defaut(CDialParamCodif* p);
// Both page lists filled from the set of WT and WS / WL selected (the
// first entry holding "SYM" / "LIG" when missing): the number of pages, -1
// without a set.
int codif_pages_remplit(CDialParamCodif* p);
// The "Menu>>" popup of the parameters dialog and the code table export.
void codif_table_cod(CDialParamCodif* p);
// The code table written for the parameters' set and pages: 1, 0 on a
// failure (its message shown).
int codif_ecrit_cod(CDialParamCodif* p);
