/*
 * Holds the program's fixed interface texts and layouts as code: dialogs, strings, status hints,
 * menus, toolbar, status panes and shortcuts. Nothing here runs a command; shared command ids tie
 * the parts together, so ID_FILE_SAVE occurs in the menu, the toolbar, the shortcuts and the
 * status texts, and a new command needs an entry in each place where it is to appear. Menus are
 * built afresh and returned by value, whereas the toolbar, pane and shortcut tables are built on
 * the first call and handed out by const reference.
 */
#include "tools/tavikpad/Ressources.h"

#include <map>

#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"

namespace tavikpad {

using namespace ui;

// Nine fields separated by newlines and told apart by position. The leading newline makes the
// first field empty; without it each later field would move up by one, and ".txt" would be fourth
// instead of fifth.
const char* const kTemplateTexte = "\nSans titre\nDocument texte\nFichiers textes (*.txt)\n.txt\nTAVIKPad.Document.4\n"
                                   "MFC 4.2 document Texte\nSPAD\nFichiers Texte";

// Builds the template for one dialog id, or an empty one for an unknown id. The four numbers of a
// control are x, y, width and height. The order of the list matters as in a Windows dialog: it is
// the tab order, and a label's & key moves the focus to the next control, so a label has to stay
// directly before its edit box.
DialogTemplate modele(int id)
{
    switch (id) {
    // WS_GROUP on the first button of each radio pair starts a new group, which keeps the header's
    // choice apart from the footer's. In the help labels && shows a single &, since a lone & would
    // underline the next letter: "&&p" reads "&p", while "%c" needs no doubling.
    case IDD_PAGESETUP:
        return dialogTemplate(id, "Mise en page", 260, 150, kModalDialogStyle,
                              {label(-1, "&Tête", 7, 9, 30, 8), editBox(IDC_TETE, 40, 7, 150, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "&Pied", 7, 27, 30, 8), editBox(IDC_PIED, 40, 25, 150, 12, WS_BORDER | ES_AUTOHSCROLL),
                               groupBox(-1, "Tête", 7, 44, 90, 36),
                               radioButton(IDC_TETE_FICHIER, "Heure Fichier", 12, 54, 80, 10, WS_GROUP | WS_TABSTOP),
                               radioButton(IDC_TETE_SYSTEME, "Heure Système", 12, 66, 80, 10),
                               groupBox(-1, "Pied", 102, 44, 90, 36),
                               radioButton(IDC_PIED_FICHIER, "Heure Fichier", 107, 54, 80, 10, WS_GROUP | WS_TABSTOP),
                               radioButton(IDC_PIED_SYSTEME, "Heure Système", 107, 66, 80, 10),
                               label(-1, "OPTIONS :", 7, 86, 180, 8),
                               label(-1, "%c > Date et Heure ; %x Date seulle", 7, 96, 180, 8),
                               label(-1, "&&p > No de page en cours", 7, 106, 180, 8),
                               label(-1, "&&f  > Nom du fichier ", 7, 116, 180, 8),
                               label(-1, "&&t  > Titre de la fenêtre", 7, 126, 180, 8),
                               defPushButton(IDOK, "OK", 203, 7, 50, 14), pushButton(IDCANCEL, "Annuler", 203, 25, 50, 14)});
    // ES_NUMBER lets only digits be typed but does not filter pasted text, so whoever reads the
    // boxes still has to check the value.
    case IDD_OPTIONS:
        return dialogTemplate(id, "Options de Configuration", 200, 60, kModalDialogStyle,
                              {label(-1, "&Tab Stops:", 7, 9, 90, 8),
                               editBox(IDC_TABSTOPS, 100, 7, 30, 12, WS_BORDER | ES_NUMBER),
                               label(-1, "&Nombre de lignes Texte:", 7, 27, 90, 8),
                               editBox(IDC_LIGNES, 100, 25, 40, 12, WS_BORDER | ES_NUMBER),
                               defPushButton(IDOK, "OK", 143, 7, 50, 14), pushButton(IDCANCEL, "Annuler", 143, 25, 50, 14)});
    case IDD_GOTO:
        return dialogTemplate(id, "Aller sur une ligne ou un Caractère", 220, 70, kModalDialogStyle,
                              {label(-1, "No de LIGNE :", 7, 9, 100, 8),
                               editBox(IDC_GOTO_LIGNE, 110, 7, 50, 12, WS_BORDER | ES_NUMBER),
                               label(-1, "Pos.CARATERE dans Fichier:", 7, 27, 100, 8),
                               editBox(IDC_GOTO_FICHIER, 110, 25, 50, 12, WS_BORDER | ES_NUMBER),
                               label(-1, "Pos.CARATERE dans Ligne:", 7, 45, 100, 8),
                               editBox(IDC_GOTO_COLONNE, 110, 43, 50, 12, WS_BORDER | ES_NUMBER),
                               defPushButton(IDOK, "OK", 163, 7, 50, 14), pushButton(IDCANCEL, "Annuler", 163, 25, 50, 14)});
    // The separator box has no ES_AUTOHSCROLL, so typing stops once its 16 units of width are
    // full.
    case IDD_DIALREPLACE:
        return dialogTemplate(id, "Paramètres de remplacement", 230, 60, kModalDialogStyle,
                              {label(-1, "Caractère de séparation", 7, 9, 100, 8),
                               editBox(IDC_SEPARATEUR, 110, 7, 16, 12, WS_BORDER),
                               checkBox(IDC_CASSE, "Distinger les Majuscules des Minuscules", 7, 25, 160, 10),
                               checkBox(IDC_VIDE, "Remplacement par une Chaine vide autorisé", 7, 39, 160, 10),
                               defPushButton(IDOK, "OK", 173, 7, 50, 14), pushButton(IDCANCEL, "Annuler", 173, 25, 50, 14)});
    // The braces give t a scope of its own; without them the later case labels would jump past its
    // initialization, which C++ rejects.
    case IDD_EDITBOX: {
        // Both edit boxes start at 0,7 and overlap. ES_WANTRETURN makes Enter insert a new line in
        // the multi-line one, where it would otherwise press the default button; in the
        // single-line box Enter still means OK.
        DialogTemplate t = dialogTemplate(
            id, "Saisie de texte (RETURN si FIN)", 238, 40, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
            {editBox(1000, 0, 7, 236, 12, WS_BORDER | ES_AUTOHSCROLL),
             editBox(1109, 0, 7, 231, 20, WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE | ES_WANTRETURN),
             defPushButton(IDOK, "O K", 1, 30, 31, 10), pushButton(1001, "A  I  D E", 35, 30, 59, 10, BS_MULTILINE)});
        t.font = "MS Sans Serif";
        t.pointSize = 10;
        return t;
    }
    // The labels with ids of their own start empty, to be filled at run time, unlike the fixed
    // ones with -1.
    case IDD_ABOUTBOX:
        return dialogTemplate(id, "A propos de TAVIKPad", 220, 90, kModalDialogStyle,
                              {pushButton(IDC_BIGICON, "", 7, 7, 40, 40, BS_OWNERDRAW),
                               label(-1, "TAVIKPad Version 2.0", 55, 10, 150, 8),
                               label(-1, "Mémoire physique :", 55, 26, 70, 8), label(IDC_MEMOIRE, "", 128, 26, 85, 8),
                               label(-1, "Espace disque :", 55, 38, 70, 8), label(IDC_DISQUE, "", 128, 38, 85, 8),
                               label(-1, "Tavik", 55, 54, 150, 8), defPushButton(IDOK, "OK", 163, 70, 50, 14)});
    // No button here bears IDOK or IDCANCEL, so the dialog's handler has to act on
    // IDC_APERCU_FERMER itself.
    case IDD_PREVIEW:
        return dialogTemplate(id, "Aperçu avant impression", 560, 800, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                              {pushButton(IDC_APERCU_IMPRIMER, "&Imprimer...", 2, 2, 50, 12),
                               pushButton(IDC_APERCU_SUIVANTE, "Page &suiv.", 54, 2, 50, 12),
                               pushButton(IDC_APERCU_PRECEDENTE, "Page &préc.", 106, 2, 50, 12),
                               pushButton(IDC_APERCU_FERMER, "&Fermer", 158, 2, 50, 12)});
    default:
        return {};
    }
}

// An unknown id gives an empty string, never null, so the result can be used as text without a
// test; texteStatut differs there and returns null.
const char* chaine(unsigned id)
{
    switch (id) {
    case IDS_LIBRE_INVALIDE: return "Invalide";
    // %lu takes one unsigned long, already scaled to KB: 2048 gives "2048 KB Libre".
    case IDS_LIBRE: return "%lu KB Libre";
    case IDS_MEMOIRE: return "%lu KB";
    case IDS_PAS_CONTEXTE: return "Contexte d'imprimante Introuvable";
    case IDS_PAS_IMPRIMANTE: return "Device d'imprimante introuvable";
    default: return "";
    }
}

// Looks up the hint for a command id. Null means that there is no text, as for ID_DEBUG, which is
// in the help menu but has no entry in the map, so callers have to test for it.
const char* texteStatut(int id)
{
    static const std::map<int, const char*> k = {
        {ID_FILE_NEW, "Creer un nouveau document"},
        {ID_FILE_OPEN, "Ouvrir un document existant"},
        {ID_FILE_CLOSE, "Fermer le document courant"},
        {ID_FILE_SAVE, "Sauver le document courant"},
        {ID_FILE_SAVE_AS, "Sauver le document courant sous un autre nom"},
        {ID_FILE_PRINT, "Imprimer le document courant"},
        {ID_FILE_PRINT_PREVIEW, "Prévisualisation de l'impression"},
        {ID_PAGE_SETUP, "Définir la page (tête, fin et marges)"},
        {ID_FILE_PRINT_SETUP, "Changer d'imprimante et ses options d'impression"},
        {ID_FILE_MRU_FILE1, "Ouvrir ce document"},
        {ID_APP_EXIT, "Quitte l'application; demande s'il faut sauvegarder"},
        {ID_EDIT_UNDO, "Annuler la derniere action"},
        {ID_EDIT_CUT, "Effacer  la selection et la mettre dans le Clipboard"},
        {ID_EDIT_COPY, "Copier la selection dans le Clipboard"},
        {ID_EDIT_PASTE, "Inserere le contenu du Clipboard"},
        {ID_EDIT_CLEAR, "Effacer le sélection"},
        {ID_EDIT_FIND, "Rechercher un texte dans cette fenetre"},
        {ID_EDIT_REPEAT, "Recherche le texte suivant"},
        {ID_EDIT_REPLACE, "remplacer le texte"},
        {ID_REMPLACE_MOTS, "Remplacement d'une série de mots (fournis par un fichier)"},
        {ID_GOTO, "Se positionner sur une ligne précise ou"},
        {ID_EDIT_SELECT_ALL, "Selectionne le document entier"},
        {ID_WORD_WRAP, "Couper lex lignes pour qu'elles soient visibles à l'écran"},
        {ID_VIEW_TOOLBAR, "Montrer ou cacher la Barre d'outils"},
        {ID_VIEW_STATUS_BAR, "Montrer ou cacher la Barre de status"},
        {ID_OPTIONS, "Options générales d'affichage (tab/stop,Nbre lignes texte)"},
        {ID_CHOOSE_FONT, "Selectionnez la fonte pour l'affichage"},
        {ID_CHOOSE_PRINT_FONT, "Fonte pour l'impression"},
        {ID_MIRROR_DISPLAY_FONT, "Utilise la même fonte pour imprimer et visualiser"},
        {ID_WINDOW_CASCADE, "Mettre les fenêtres en cascades"},
        {ID_WINDOW_TILE_HORZ, "Mettre les fenêtres en horizontal et les rendre toutes visibles"},
        {ID_WINDOW_ARRANGE, "Arranger les icones de la Barre"},
        {ID_ECRAN_GENERAL, "Mettre en fenêtre visible l'ecran texte général"},
        {ID_EFFACE_ECRAN, "Effacement complet de la vue en cours"},
        {ID_LECTURE_ECRITURE, "Basculer le mode de de la vue en cours  (EDIT<>Lecture seulle)"},
        {ID_AIDE, "Aide sur l'utilisation de tavikPAD"},
        {ID_APP_ABOUT, "Informations sur le programme"},
        {ID_VALIDE, "Valide la les données de cette fenêtre retourne au Programme appellant"},
        {ID_ZOOM_ACAD, "Zoom Autocad sur le point X,Y suivant le curseur"},
        {ID_ENVOI_ACAD, "Envoi d'une ou de plusieurs Coordonnées à Autocad (Démmarer une commande dans AUTOCAD)"},
    };
    // The map holds only the first recent-file id; the ones after it, up to ID_FILE_MRU_LAST, are
    // folded into it and share its text. Other ids pass unchanged.
    if (id > ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) id = ID_FILE_MRU_FILE1;
    const auto it = k.find(id);
    return it == k.end() ? nullptr : it->second;
}

namespace {

// Adds an enabled text item. What follows the tab in the text is shown as the shortcut but binds
// nothing: the key works through raccourcis(), so the two have to be changed together. "Ctrl+S" in
// fichier matches the row for 'S' with kCtrl there.
void article(Menu& m, int id, const char* texte)
{
    m.appendItem(MF_STRING, id, texte);
}

// Serves both menu bars: with document false, closing, saving, printing, preview and page setup
// are left out, while printer setup, the recent-file item and quitting stay.
Menu fichier(bool document)
{
    Menu m;
    article(m, ID_FILE_NEW, "&Nouveau\tCtrl+N");
    article(m, ID_FILE_OPEN, "&Ouvrir...\tCtrl+O");
    if (document) {
        article(m, ID_FILE_CLOSE, "&Fermer");
        article(m, ID_FILE_SAVE, "&Enregistrer..\tCtrl+S");
        article(m, ID_FILE_SAVE_AS, "En&registrer sous");
        m.appendItem(MF_SEPARATOR);
        article(m, ID_FILE_PRINT, "&Imprimer...\tCtrl+P");
        article(m, ID_FILE_PRINT_PREVIEW, "Pré&visualiser");
        article(m, ID_PAGE_SETUP, "&Mise en page...");
    }
    article(m, ID_FILE_PRINT_SETUP, "&Paramêtres Imprimante.");
    m.appendItem(MF_SEPARATOR);
    m.appendItem(MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
    m.appendItem(MF_SEPARATOR);
    article(m, ID_APP_EXIT, "&Quitter\tAlt+F4");
    return m;
}

Menu aide()
{
    Menu m;
    article(m, ID_AIDE, "Documentation Tavikpad");
    article(m, ID_DEBUG, "Activer/Désactiver DEBUG");
    m.appendItem(MF_SEPARATOR);
    article(m, ID_APP_ABOUT, "&A propos de TAVIKPAD..");
    return m;
}

}  // namespace

Menu menuSansDocument()
{
    Menu fenetre;
    article(fenetre, ID_ECRAN_GENERAL, "Active Ecran Texte");
    article(fenetre, ID_VIEW_TOOLBAR, "&Barre d'outils");
    article(fenetre, ID_VIEW_STATUS_BAR, "&Barre de status");
    Menu m;
    m.appendPopup("&Fichier", fichier(false));
    m.appendPopup("&Fenêtre", fenetre);
    m.appendPopup("&Aide", aide());
    return m;
}

// The popups are filled first and attached at the end, in the order of the bar. Fenêtre is at
// index 3 here but at index 1 in menuSansDocument, so code that finds a popup by position cannot
// use one number for both.
Menu menuDocument()
{
    Menu edition;
    article(edition, ID_EDIT_UNDO, "&Annuler\tCtrl+Z");
    edition.appendItem(MF_SEPARATOR);
    article(edition, ID_EDIT_CUT, "&Couper\tCtrl+X");
    article(edition, ID_EDIT_COPY, "Copi&er\tCtrl+C");
    article(edition, ID_EDIT_PASTE, "C&oller\tCtrl+V");
    article(edition, ID_EDIT_CLEAR, "&Supprimer\tDel");
    edition.appendItem(MF_SEPARATOR);
    article(edition, ID_EDIT_FIND, "&Rechercher...");
    article(edition, ID_EDIT_REPEAT, "&Suivant\tF3");
    article(edition, ID_EDIT_REPLACE, "&Remplacer...");
    article(edition, ID_REMPLACE_MOTS, "Remplacer série de mots...");
    edition.appendItem(MF_SEPARATOR);
    article(edition, ID_GOTO, "&Goto (aller à)...  \tCtrl+G");
    article(edition, ID_EDIT_SELECT_ALL, "Selectionner &Tout \tCtrl+A");
    Menu affichage;
    article(affichage, ID_WORD_WRAP, "Co&upure de ligne");
    article(affichage, ID_VIEW_TOOLBAR, "&Barre d'outils");
    article(affichage, ID_VIEW_STATUS_BAR, "&Barre de status");
    affichage.appendItem(MF_SEPARATOR);
    article(affichage, ID_OPTIONS, "&Options affichage");
    article(affichage, ID_CHOOSE_FONT, "Set &Fonte...");
    article(affichage, ID_CHOOSE_PRINT_FONT, "Set &Printer Font...");
    article(affichage, ID_MIRROR_DISPLAY_FONT, "&Mirror Display Font");
    Menu fenetre;
    article(fenetre, ID_WINDOW_CASCADE, "&Cascades");
    article(fenetre, ID_WINDOW_TILE_HORZ, "&Horizontales");
    article(fenetre, ID_WINDOW_ARRANGE, "&Arranger Icones");
    fenetre.appendItem(MF_SEPARATOR);
    article(fenetre, ID_ECRAN_GENERAL, "Active Ecran Texte");
    article(fenetre, ID_EFFACE_ECRAN, "Effacer l'ecran texte");
    article(fenetre, ID_LECTURE_ECRITURE, "Ecran texte Mode lect/ecriture");
    Menu m;
    m.appendPopup("&Fichier", fichier(true));
    m.appendPopup("&Edition", edition);
    m.appendPopup("&Affichage", affichage);
    m.appendPopup("&Fenêtre", fenetre);
    m.appendPopup("&Aide", aide());
    return m;
}

// An entry with id 0 and null text is a separator, so a reader has to test for it before using the
// text. Separators take up an index too: ID_EDIT_FIND is at index 4 yet is the fourth button.
const std::vector<Bouton>& barreOutils()
{
    static const std::vector<Bouton> k = {
        {ID_FILE_NEW, "Nouveau"}, {ID_FILE_OPEN, "Ouvrir"}, {ID_FILE_SAVE, "Enregistrer"}, {0, nullptr},
        {ID_EDIT_FIND, "Rechercher"}, {0, nullptr}, {ID_EDIT_CUT, "Couper"}, {ID_EDIT_COPY, "Copier"},
        {ID_EDIT_PASTE, "Coller"}, {0, nullptr}, {ID_FILE_PRINT, "Imprimer"}, {ID_APP_ABOUT, "A propos"},
        {0, nullptr}, {ID_VALIDE, "Valider"}, {0, nullptr}, {ID_ZOOM_ACAD, "Zoom"}, {ID_ENVOI_ACAD, "Envoi"},
    };
    return k;
}

// The order is that of the panes, so an index into this vector is a pane number: 0 is
// ID_SEPARATOR, 1 is ID_INDICATOR_LIGNE. Inserting a pane shifts the ones after it.
const std::vector<int>& volets()
{
    static const std::vector<int> k = {ID_SEPARATOR, ID_INDICATOR_LIGNE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                       ID_INDICATOR_SCRL};
    return k;
}

// Each row is a key, its modifiers and the command. Letters are in upper case because Windows
// virtual-key codes match the capitals; 'c' would be the code of 3 on the numeric pad. Some
// commands have two rows, such as Ctrl+C and Ctrl+Insert for copying. The modifiers also tell
// commands apart: 0x75 alone gives ID_NEXT_PANE, with kShift ID_PREV_PANE.
const std::vector<Raccourci>& raccourcis()
{
    static const std::vector<Raccourci> k = {
        {'A', kCtrl, ID_EDIT_SELECT_ALL},      {'C', kCtrl, ID_EDIT_COPY},  {VK_INSERT, kCtrl, ID_EDIT_COPY},
        {'G', kCtrl, ID_GOTO},                 {'N', kCtrl, ID_FILE_NEW},   {'O', kCtrl, ID_FILE_OPEN},
        {'P', kCtrl, ID_FILE_PRINT},           {'S', kCtrl, ID_FILE_SAVE},  {'V', kCtrl, ID_EDIT_PASTE},
        {VK_INSERT, kShift, ID_EDIT_PASTE},    {'X', kCtrl, ID_EDIT_CUT},   {VK_DELETE, kShift, ID_EDIT_CUT},
        {'Z', kCtrl, ID_EDIT_UNDO},            {VK_BACK, kAlt, ID_EDIT_UNDO}, {VK_F3, 0, ID_EDIT_REPEAT},
        {0x75, 0, ID_NEXT_PANE},               {0x75, kShift, ID_PREV_PANE},
    };
    return k;
}

}  // namespace tavikpad
