/*
 * Answers two lookups by number for the widget library: a dialog id gives a template built in
 * code, and a string id gives a caption. Both are plain switches without shared state, so calls
 * may come in any order. A template carries the id, title, size and style of the dialog and the
 * list of its controls with their positions. The control ids come from the header, and they are
 * what ties a template to the code that runs the dialog. An id that a switch does not know gives
 * an empty result instead of an error.
 */
#include "widgal/widgets/Ressources.h"

using namespace ui;

// The template is returned by value, so a caller may change its copy without touching what the
// next call gives. After the title come width and height; a control gives left, top, width and
// height after its id or text.
ui::DialogTemplate widgalTemplate(int id)
{
    switch (id) {
    case IDD_DIALCOLONNES:
        // The list ends at 4 + 194 = 198 and the buttons run from 200 to 214, just inside the
        // height of 215. A change of the dialog's height has to move all three.
        return dialogTemplate(id, "Dialog", 108, 215, kModalDialogStyle,
                              {listView(IDC_LISTE_COLONNES, 0, 4, 106, 194, LVS_REPORT | LVS_SHOWSELALWAYS),
                               defPushButton(IDOK, "OK", 0, 200, 50, 14), pushButton(IDCANCEL, "Annuler", 52, 200, 50, 14)});
    case IDD_DIALADOLIST:
        // The list covers the whole 186 by 94 popup. With LVS_OWNERDATA it stores no rows and asks
        // its owner for them, and with LVS_OWNERDRAWFIXED the owner also paints them, so it shows
        // nothing by itself.
        return dialogTemplate(id, "", 186, 94, WS_POPUP | WS_THICKFRAME,
                              {listView(IDC_ADOLIST, 0, 0, 186, 94,
                                        LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | WS_TABSTOP)});
    case IDD_DIALCOMBODATE:
        return dialogTemplate(id, "", 123, 99, WS_POPUP | DS_MODALFRAME,
                              {monthCalendar(IDC_CALENDRIER, 0, 0, 123, 99, MCS_NOTODAYCIRCLE | MCS_NOTODAY)});
    case IDD_MESSAGEBOX:
        // The control list is empty on purpose of use at run time: text and buttons have to be
        // added before the box can say anything.
        return dialogTemplate(id, "", 186, 95, kModalDialogStyle, {});
    case IDD_DIALEDITBOX: {
        // Both edit boxes start at 0, 7 and overlap, so one of them has to be hidden before use.
        // ES_WANTRETURN makes Return start a new line in the tall one; in the single-line box
        // Return presses the default button.
        DialogTemplate t = dialogTemplate(id, "Saisie de texte (RETURN si FIN)", 238, 40, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
                              {editBox(IDC_EDIT_LIGNE, 0, 7, 236, 12, WS_BORDER | ES_AUTOHSCROLL),
                               editBox(IDC_EDIT_LIGNES, 0, 7, 231, 20,
                                       WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE | ES_WANTRETURN),
                               defPushButton(IDOK, "O K", 1, 30, 31, 10), pushButton(IDC_AIDE, "A  I  D E", 35, 30, 59, 10, BS_MULTILINE)});
        // The font is set on the finished template because the dialogTemplate call takes none; the
        // other templates keep the default.
        t.font = "MS Sans Serif";
        t.pointSize = 10;
        return t;
    }
    case IDD_DIALPROJECTIONS:
        // The origin row stands at 18 and the final row at 38, with the same columns. CBS_DROPDOWN
        // lets the user type a value that is not in the list. The default button sends
        // IDC_APPLIQUER, so Return does not arrive as IDOK.
        return dialogTemplate(id, "Choix des systemes de Projection", 330, 96, kModalDialogStyle,
                              {label(-1, "Coordonnées XY:", 80, 6, 100, 9), label(-1, "Altitudes :", 186, 6, 100, 9),
                               label(-1, "Projection Origine :", 6, 20, 72, 9),
                               comboBox(IDC_PROJ_ORIGINE, 80, 18, 100, 120, CBS_DROPDOWN | WS_VSCROLL),
                               comboBox(IDC_ALTI_ORIGINE, 186, 18, 110, 120, CBS_DROPDOWN | WS_VSCROLL),
                               pushButton(IDC_CHEMIN_ORIGINE, "..\\....", 300, 18, 24, 13),
                               label(-1, "Projection Finale :", 6, 40, 72, 9),
                               comboBox(IDC_PROJ_FINALE, 80, 38, 100, 120, CBS_DROPDOWN | WS_VSCROLL),
                               comboBox(IDC_ALTI_FINALE, 186, 38, 110, 120, CBS_DROPDOWN | WS_VSCROLL),
                               pushButton(IDC_CHEMIN_FINALE, "..\\....", 300, 38, 24, 13),
                               defPushButton(IDC_APPLIQUER, "OK / Appliquer", 6, 74, 70, 14),
                               pushButton(IDCANCEL, "Annuler", 80, 74, 50, 14),
                               label(-1, "Constante Z a Ajouter (m):", 150, 77, 100, 9),
                               editBox(IDC_DELTAZ, 252, 74, 72, 13, WS_BORDER | ES_AUTOHSCROLL)});
    case IDD_SELTABLE:
        // LBS_EXTENDEDSEL allows several tables to be picked at once. The default button has its
        // own id, IDC_OK_TABLE, and a handler for IDOK would not see it.
        return dialogTemplate(id, "Choix de Table", 179, 226, kModalDialogStyle,
                              {label(IDC_SOURCE, "", 7, 7, 163, 16), checkBox(IDC_TABLES, "Tables", 7, 23, 54, 11, BS_AUTOCHECKBOX),
                               checkBox(IDC_REQUETES, "Requêtes", 69, 23, 54, 11, BS_AUTOCHECKBOX),
                               listBox(IDC_LISTE_TABLES, 7, 36, 163, 152, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL),
                               defPushButton(IDC_OK_TABLE, "OK", 7, 205, 50, 14), pushButton(IDCANCEL, "Annuler", 59, 205, 50, 14)});
    // Some control ids here serve in other templates too: 1025 is also the column list and 1031
    // the calendar. That works because an id has to be unique only within its own dialog.
    case IDD_MODIFVAR:
        // The value lines change only through the editor (Editer le CONTENU).
        return dialogTemplate(id, "Lecture Ecriture Modification Effacement de Variables CHANTIER ---.CHT", 300, 230,
                              kModalDialogStyle,
                              {pushButton(IDC_MV_CHEMIN, "", 4, 4, 292, 14), label(IDC_MV_TITRECHT, "", 4, 22, 220, 9),
                               pushButton(IDC_MV_DEFAUT, "DEFAUT", 230, 20, 66, 30, BS_MULTILINE),
                               label(-1, "F I L T R E :", 4, 38, 50, 9),
                               editBox(IDC_MV_FILTRE, 56, 36, 70, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Sélection Nouvelle Variable en Cours", 4, 54, 150, 9),
                               comboBox(IDC_MV_LISTE, 4, 64, 292, 120, CBS_DROPDOWNLIST | WS_VSCROLL),
                               label(-1, "NOM :", 4, 84, 30, 9),
                               editBox(IDC_MV_NOM, 36, 82, 80, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "TITRE :", 122, 84, 30, 9),
                               editBox(IDC_MV_TITRE, 154, 82, 142, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(IDC_MV_SECTION, "Variable : ", 4, 100, 200, 9),
                               editBox(IDC_MV_VALEURS, 4, 110, 292, 76,
                                       WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY),
                               pushButton(IDC_MV_EDITER, "Editer le CONTENU", 4, 190, 80, 14),
                               pushButton(IDC_MV_SAUVE, "SAUVE", 88, 190, 50, 14),
                               pushButton(IDC_MV_EFFACE, "EFFACE", 142, 190, 50, 14),
                               label(IDC_MV_ETAT, "", 196, 193, 100, 9),
                               defPushButton(IDOK, "OK", 4, 210, 50, 14), pushButton(IDCANCEL, "ANNULER", 58, 210, 50, 14)});
    case IDD_FICHIER:
        // The folder box is read-only, so the folder changes through code and not by typing, while
        // the name box takes free text. WS_THICKFRAME makes the dialog resizable.
        return dialogTemplate(id, "Ouvrir", 280, 180, kModalDialogStyle | WS_THICKFRAME,
                              {label(-1, "Regarder dans :", 6, 6, 60, 9), editBox(IDC_DOSSIER, 68, 4, 206, 12, WS_BORDER | ES_READONLY),
                               listBox(IDC_FICHIERS, 6, 20, 268, 110, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL),
                               label(-1, "Nom du fichier :", 6, 136, 60, 9),
                               editBox(IDC_NOM_FICHIER, 68, 134, 150, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Type :", 6, 152, 60, 9), comboBox(IDC_TYPES, 68, 150, 150, 80, CBS_DROPDOWNLIST),
                               defPushButton(IDOK, "&Ouvrir", 224, 134, 50, 14), pushButton(IDCANCEL, "Annuler", 224, 150, 50, 14)});
    default:
        break;
    }
    // An unknown id gives a template with just its id filled in and the defaults elsewhere, so the
    // caller gets no null to test.
    DialogTemplate t;
    t.id = id;
    return t;
}

// The result points to a string literal: it stays valid for the whole run and must not be freed or
// changed. An ampersand marks the letter after it as the keyboard shortcut.
const char* widgalString(unsigned id)
{
    switch (id) {
    case 32780: return "Oui pour Tous";
    case 32781: return "Non pour Tous";
    case 32782: return "&Continue";
    case 32783: return "&Skip";
    case 32784: return "Skip &all";
    case 32785: return "&Aide";
    case 32786: return "Ne plus afficher ce Message";
    case 32787: return "Ne plus me poser la Question";
    case 32788: return "&Ok";
    case 32789: return "&Oui";
    case 32790: return "&Non";
    case 32791: return "&Annuler";
    case 32792: return "&Abort";
    case 32793: return "&Retry";
    case 32794: return "&Ignore";
    case 32795: return "Ignore &all";
    default: return "";
    }
}
