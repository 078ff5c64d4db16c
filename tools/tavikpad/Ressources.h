// The text window's resources: command ids, dialog templates and control
// ids, the menus (1 without a document, 2 with one), the toolbar, the
// status bar's panes, the accelerators and the strings.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

namespace tavikpad {

// Resources by id.
constexpr int IDR_MAINFRAME = 1, IDR_TEXTTYPE = 2;
constexpr int IDD_PAGESETUP = 101, IDD_OPTIONS = 106, IDD_GOTO = 107, IDD_DIALREPLACE = 108, IDD_EDITBOX = 109,
              IDD_ABOUTBOX = 512;
constexpr int IDD_PREVIEW = 7000;  // the framework's preview bar

// Commands of the framework.
constexpr int ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603,
              ID_FILE_SAVE_AS = 57604, ID_FILE_PRINT_SETUP = 57606, ID_FILE_PRINT = 57607,
              ID_FILE_PRINT_PREVIEW = 57609, ID_FILE_MRU_FILE1 = 57616, ID_FILE_MRU_LAST = 57630,
              ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_FIND = 57636,
              ID_EDIT_PASTE = 57637, ID_EDIT_REPEAT = 57640, ID_EDIT_REPLACE = 57641, ID_EDIT_SELECT_ALL = 57642,
              ID_EDIT_UNDO = 57643, ID_WINDOW_ARRANGE = 57649, ID_WINDOW_CASCADE = 57650, ID_WINDOW_TILE_HORZ = 57651,
              ID_APP_ABOUT = 57664, ID_APP_EXIT = 57665, ID_NEXT_PANE = 57680, ID_PREV_PANE = 57681,
              ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393;
// Commands of the program.
constexpr int ID_MIRROR_DISPLAY_FONT = 104, ID_CHOOSE_FONT = 1004, ID_WORD_WRAP = 1006, ID_PAGE_SETUP = 32769,
              ID_CHOOSE_PRINT_FONT = 32770, ID_ECRAN_GENERAL = 32776, ID_LIGNE_COLONNE = 32777, ID_OPTIONS = 32778,
              ID_GOTO = 32782, ID_EFFACE_ECRAN = 32783, ID_LECTURE_ECRITURE = 32784, ID_AIDE = 32785,
              ID_VALIDE = 32786, ID_ZOOM_ACAD = 32787, ID_ENVOI_ACAD = 32788, ID_REMPLACE_MOTS = 32789,
              ID_DEBUG = 32790;
// The status bar's panes.
constexpr int ID_SEPARATOR = 0, ID_INDICATOR_LIGNE = 59140, ID_INDICATOR_CAPS = 59137,
              ID_INDICATOR_NUM = 59138, ID_INDICATOR_SCRL = 59139;

// Controls of the dialogs.
constexpr int IDC_TETE = 1002, IDC_PIED = 1003, IDC_TETE_FICHIER = 1004, IDC_TETE_SYSTEME = 1005,
              IDC_PIED_FICHIER = 1006, IDC_PIED_SYSTEME = 1007;                       // 101
constexpr int IDC_TABSTOPS = 1004, IDC_LIGNES = 1008;                                 // 106
constexpr int IDC_GOTO_LIGNE = 1010, IDC_GOTO_FICHIER = 1011, IDC_GOTO_COLONNE = 1012;  // 107
constexpr int IDC_SEPARATEUR = 1012, IDC_CASSE = 1013, IDC_VIDE = 1014;                // 108
constexpr int IDC_BIGICON = 1008, IDC_MEMOIRE = 1010, IDC_DISQUE = 1011;              // 512
constexpr int IDC_APERCU_PAGE = 7001, IDC_APERCU_IMPRIMER = 7002, IDC_APERCU_SUIVANTE = 7003,
              IDC_APERCU_PRECEDENTE = 7004, IDC_APERCU_FERMER = 7005;                 // preview

// Strings.
constexpr unsigned IDS_LIBRE_INVALIDE = 1008, IDS_LIBRE = 1009, IDS_MEMOIRE = 1012, IDS_PAS_CONTEXTE = 4000,
                   IDS_PAS_IMPRIMANTE = 4001;

// The document template's string: its parts split at '\n' (window title,
// document name, file type name, filter name, extension, file type id, ...).
extern const char* const kTemplateTexte;

// A dialog template of the program; an empty one for an unknown id.
ui::DialogTemplate modele(int id);
// A string of the program ("" for an unknown id).
const char* chaine(unsigned id);
// The status line's text of a command; null when the string table has none.
const char* texteStatut(int id);

// Menu 1 (no document open) and menu 2 (a document open).
ui::Menu menuSansDocument();
ui::Menu menuDocument();

struct Bouton {
    int id;  // 0: a separator
    const char* texte;
};
// The toolbar's 17 entries, in order.
const std::vector<Bouton>& barreOutils();
// The status bar's five panes, in order.
const std::vector<int>& volets();

// The accelerators: a key with its modifiers (ui::kCtrl, kShift, kAlt).
struct Raccourci {
    unsigned touche;
    unsigned modifs;
    int commande;
};
const std::vector<Raccourci>& raccourcis();

}  // namespace tavikpad
