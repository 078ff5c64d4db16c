/*
 * Builds the survey program's dialogs, main menu bar, one string and one icon in code instead of
 * reading them from a compiled resource script. Each function takes a numeric id from Ressources.h
 * and answers with a ready value, or with a bare or empty one when the id is not its own.
 * Templates are lists of control descriptions with position and size, and menus are put together
 * from small tables of id and text. The functions don't call one another and can be called in any
 * order; the only state kept between calls is the icon, created once and then reused.
 */
#include "geomesure/windows/Ressources.h"

using namespace ui;

// Each known id leads to its own return, so control gets past the switch only for an unknown id.
// Positions and sizes are given as x, y, width, height in the dialog's own units. Decorative
// labels and frames share the id -1, so code can't address one of them by id; a text that has to
// change at run time needs an id of its own, as IDC_STATUS and IDC_VERSION have.
ui::DialogTemplate geomesureTemplate(int id)
{
    switch (id) {
    // The configuration name is an editable CBS_DROPDOWN, so a name not yet in the list can be
    // typed before saving, whereas the filter and display mode are CBS_DROPDOWNLIST and accept
    // only listed entries. A combo's height includes its dropped list: IDC_CONFIG is 120 high at y
    // 6, yet the row below starts at y 22 without a clash.
    case IDD_DEFAFFICHAGE:
        return dialogTemplate(id, "Gestion d'Affichage de table", 330, 236, kModalDialogStyle,
                              {label(-1, "Configuration :", 6, 8, 60, 9),
                               comboBox(IDC_CONFIG, 68, 6, 150, 120, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                               pushButton(IDC_CHARGER, "Charger", 222, 5, 32, 13),
                               pushButton(IDC_SAUVER, "Sauver", 256, 5, 32, 13),
                               pushButton(IDC_SUPPRIMER, "Supprimer", 290, 5, 36, 13),
                               label(-1, "Description :", 6, 24, 60, 9),
                               editBox(IDC_DESCRIPTION, 68, 22, 258, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Colonnes :", 6, 40, 60, 9),
                               editBox(IDC_AFFICHAGE, 68, 38, 258, 24,
                                       WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL),
                               pushButton(IDC_DEFAUT, "Affichage par Défaut", 6, 50, 58, 13),
                               listView(IDC_TYPES, 6, 68, 120, 140, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER),
                               groupBox(-1, "Filtres", 132, 66, 194, 62),
                               label(-1, "No/Nom Min :", 138, 78, 46, 9),
                               editBox(IDC_NOMIN, 186, 76, 44, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Max :", 234, 78, 20, 9),
                               editBox(IDC_NOMAX, 256, 76, 44, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Code Min :", 138, 94, 46, 9),
                               editBox(IDC_CODEMIN, 186, 92, 44, 12, WS_BORDER | ES_AUTOHSCROLL),
                               label(-1, "Max :", 234, 94, 20, 9),
                               editBox(IDC_CODEMAX, 256, 92, 44, 12, WS_BORDER | ES_AUTOHSCROLL),
                               comboBox(IDC_FILTRE, 138, 110, 160, 80, CBS_DROPDOWNLIST | WS_VSCROLL),
                               label(-1, "Affichage :", 132, 136, 50, 9),
                               comboBox(IDC_MODE, 186, 134, 140, 60, CBS_DROPDOWNLIST | WS_VSCROLL),
                               label(-1, "Lignes/page :", 132, 154, 50, 9),
                               comboBox(IDC_LIGNESPAGE, 186, 152, 140, 60, CBS_DROPDOWN | WS_VSCROLL),
                               defPushButton(IDOK, "OK", 210, 214, 54, 14),
                               pushButton(IDCANCEL, "Annuler", 270, 214, 54, 14)});
    // Here the default button is IDC_INSERER and there is no IDOK control. Pressing Enter
    // therefore has to be handled under IDC_INSERER, and a handler written for IDOK alone would
    // not see a click on the insert button.
    case IDD_LISTCODES:
        return dialogTemplate(id, "Colonne(s) à INSERER", 260, 230, kModalDialogStyle,
                              {label(-1, "Groupe :", 6, 8, 34, 9),
                               comboBox(IDC_GROUPES, 42, 6, 120, 120, CBS_DROPDOWNLIST | WS_VSCROLL),
                               checkBox(IDC_UTILISES, "Codes utilisés seulement", 168, 7, 88, 10, BS_AUTOCHECKBOX),
                               listView(IDC_CODES, 6, 22, 248, 180, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER),
                               defPushButton(IDC_INSERER, "INSERER", 140, 208, 54, 14),
                               pushButton(IDCANCEL, "Annuler", 200, 208, 54, 14)});
    // The braces give this case its own scope. Without them the later case labels would jump past
    // the initialisation of the local constant, which C++ rejects; they also let other cases reuse
    // the name with a different value.
    case IDD_EXPORTTOPO: {
        // Shared by the five format combos. CBS_DROPDOWN leaves the text editable, so the user can
        // type a format of his own, and CBS_AUTOHSCROLL lets it run past the width of the box.
        constexpr std::uint32_t liste = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
        // The frames enclose the export rows (y 4 to 82) and the import rows (y 86 to 144),
        // leaving the OK and cancel buttons at y 150 outside both. Rows stand 16 units apart
        // although the combos are declared 100 high, because that height takes in the dropped
        // list. Each action has its own button, so exporting points, exporting the field book and
        // importing are told apart by control id.
        return dialogTemplate(id, "Import/Export de Points et de carnet", 300, 170, kModalDialogStyle,
                              {groupBox(-1, "Format d'EXPORT ASCII: %ID(taille). Taille < 0 si à droite", 4, 4, 292, 78),
                               label(-1, "Points:", 10, 18, 40, 9), comboBox(IDC_EXPORT_POINT, 52, 16, 240, 100, liste),
                               label(-1, "Station:", 10, 34, 40, 9), comboBox(IDC_EXPORT_STATION, 52, 32, 240, 100, liste),
                               label(-1, "Visées:", 10, 50, 40, 9), comboBox(IDC_EXPORT_VISEE, 52, 48, 240, 100, liste),
                               pushButton(IDC_BEXPORT_POINTS, "Exporter Points", 52, 64, 70, 14),
                               pushButton(IDC_BEXPORT_CARNET, "Exporter Carnet", 128, 64, 70, 14),
                               groupBox(-1, "Format d'IMPORT ASCII:Liste des Codes. Vide si colonne inutile", 4, 86, 292, 58),
                               label(-1, "Points:", 10, 100, 40, 9), comboBox(IDC_IMPORT_POINT, 52, 98, 240, 100, liste),
                               label(-1, "SEPARATEUR:", 10, 118, 46, 9), comboBox(IDC_SEPARATEUR, 58, 116, 60, 80, liste),
                               pushButton(IDC_BIMPORT_POINTS, "IMPORTER Points", 128, 115, 70, 14),
                               defPushButton(IDOK, "OK", 180, 150, 54, 14), pushButton(IDCANCEL, "Annuler", 240, 150, 54, 14)});
    }
    // The points and field-book pages share one layout and differ only in title and list id. A
    // control added here appears on both pages, so both windows must be ready for its id.
    case IDD_POINTS:
    case IDD_CARNET: {
        // The two lists keep different ids, so a notification can be traced to its table:
        // IDD_POINTS gives 1003 and IDD_CARNET gives 1000.
        const int liste = id == IDD_POINTS ? IDC_LIST_POINTS : IDC_LIST_CARNET;
        // WS_CHILD makes this a page living inside another window, not a dialog with its own
        // frame. LVS_OWNERDATA means the list stores no rows: the owner sets the row count and
        // supplies the content on request, so the count must follow the data. LVS_OWNERDRAWFIXED
        // also leaves the painting of each row to the owner, and it works only in report view. The
        // list starts at y 18 and is 202 high, which fills the page to its 220 units.
        return dialogTemplate(id, id == IDD_POINTS ? "Points" : "Carnet", 400, 220, WS_CHILD | WS_VISIBLE,
                              {label(IDC_STATUS, "", 4, 4, 240, 10),
                               pushButton(IDC_BAFFICHAGE, "Affichage", 250, 2, 44, 13),
                               pushButton(IDC_SAUVER_TOUT, "Sauver Tout", 298, 2, 46, 13),
                               checkBox(IDC_CHECK_MODIF, "Modif Cellules:Off", 348, 2, 50, 13,
                                        BS_AUTOCHECKBOX | BS_PUSHLIKE),
                               listView(liste, 0, 18, 400, 202,
                                        LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS |
                                            WS_BORDER)});
    }
    // Four buttons (G0, Z0, Pts.Ray. and Paramètres) carry the ids of menu commands, so button and
    // menu item send the same command. Preparation, approximate points and block computation have
    // ids of their own instead: the button sends IDC_BLOC, 1081, while the menu sends
    // ID_CALCULS_BLOC, 32788. A change to one of these three actions therefore has two ids to
    // consider.
    case IDD_CALCULS:
        // The two lists stand side by side: the points take x 0 to 150, the sightings 152 to 400,
        // and both run from y 42 to 220. Both are owner-data and owner-drawn, as on the points and
        // field-book pages, so their rows come from the window and not from the control.
        // IDC_STATUS and IDC_CHECK_MODIF are the same ids as on those pages, which lets common
        // code reach them on all three.
        return dialogTemplate(
            id, "Calculs", 400, 220, WS_CHILD | WS_VISIBLE,
            {pushButton(IDC_PREPARATION, "Préparation", 2, 2, 44, 13),
             pushButton(IDC_APPROCHES, "Pts. Approchés XYZ", 48, 2, 64, 13),
             pushButton(IDC_BLOC, "Calcul en Bloc XYZ", 114, 2, 64, 13),
             pushButton(IDC_CONTROLES, "Contrôles", 180, 2, 38, 13),
             pushButton(ID_CALCULS_G0, "G0", 220, 2, 16, 13), pushButton(ID_CALCULS_Z0, "Z0", 238, 2, 16, 13),
             pushButton(ID_CALCULS_RAYONNES, "Pts.Ray.", 256, 2, 32, 13),
             pushButton(ID_CALCULS_PARAMETRES, "Paramètres", 290, 2, 42, 13),
             pushButton(IDC_VISU, "Visu.", 334, 2, 24, 13),
             pushButton(IDC_DEV, "Dev", 360, 2, 18, 13),
             pushButton(IDC_AFF_POINTS, "Aff. Points", 2, 17, 44, 12),
             pushButton(IDC_AFF_CARNET, "Aff. Carnet", 48, 17, 44, 12),
             checkBox(IDC_CHECK_MODIF, "Modifs:Off", 94, 17, 40, 12, BS_AUTOCHECKBOX | BS_PUSHLIKE),
             pushButton(IDC_SAUVER_TOUT_CALC, "Sauver Tout", 136, 17, 44, 12),
             progressBar(IDC_PROGRESS, 182, 18, 216, 10), label(IDC_STATUS, "", 2, 31, 396, 9),
             listView(IDC_LIST_CALC_POINTS, 0, 42, 150, 178,
                      LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER),
             listView(IDC_LIST_VISEES, 152, 42, 248, 178,
                      LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER)});
    case IDD_PARAMS: {
        // Unlike the constant of the same name in the import/export dialog, this one is
        // CBS_DROPDOWNLIST, so projection, calculation type and the two method combos accept no
        // free text. The decimals and the stop factor ask for CBS_DROPDOWN explicitly and stay
        // editable.
        constexpr std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL;
        constexpr std::uint32_t saisie = WS_BORDER | ES_AUTOHSCROLL;
        // The controls go into a named vector, not straight into the call, because two combos get
        // their choices afterwards. WS_GROUP on IDC_P_COORD1 and IDC_P_TACHEO1 starts a new radio
        // group at each pair; without the second one, all four buttons would form a single group
        // and choosing a method for the measurements would clear the choice made for the
        // coordinates. The six emq fields use IDC_P_EMQXY + 0 to + 5, in the order XY, Z, AH, AV,
        // Di, DZ, so AV is 1033.
        std::vector<ControlSpec> c = {
            label(-1, "Titre :", 6, 8, 40, 9), editBox(IDC_P_TITRE, 50, 6, 250, 12, saisie),
            label(-1, "Projection :", 6, 24, 40, 9), comboBox(IDC_P_PROJECTION, 50, 22, 190, 120, liste),
            pushButton(IDC_P_NOUVEAU, "NOUVEAU", 246, 21, 54, 14),
            groupBox(-1, "Décimales", 6, 40, 140, 58),
            label(-1, "Coordonnées :", 12, 52, 56, 9), comboBox(IDC_P_DECXYZ, 72, 50, 40, 100, CBS_DROPDOWN | WS_VSCROLL),
            label(-1, "Distances :", 12, 66, 56, 9), comboBox(IDC_P_DECDIST, 72, 64, 40, 100, CBS_DROPDOWN | WS_VSCROLL),
            label(-1, "Angles :", 12, 80, 56, 9), comboBox(IDC_P_DECANGLE, 72, 78, 40, 100, CBS_DROPDOWN | WS_VSCROLL),
            label(-1, "Facteur d'arrêt :", 152, 44, 60, 9), comboBox(IDC_P_ARRET, 214, 42, 50, 120, CBS_DROPDOWN | WS_VSCROLL),
            label(-1, "Calcul :", 152, 60, 60, 9), comboBox(IDC_P_TYPECALCUL, 214, 58, 86, 60, liste),
            label(-1, "Z Moyen :", 152, 76, 60, 9), editBox(IDC_P_ZMOYEN, 214, 74, 50, 12, saisie),
            groupBox(-1, "Emq coordonnées", 6, 100, 294, 44),
            radioButton(IDC_P_COORD1, "Méthode :", 12, 112, 46, 10, WS_GROUP),
            comboBox(IDC_P_METH_COORD, 60, 110, 120, 80, liste),
            radioButton(IDC_P_COORD2, "Personnalisé", 186, 112, 60, 10),
            label(-1, "XY :", 12, 128, 20, 9), editBox(IDC_P_EMQXY, 34, 126, 50, 12, saisie),
            label(-1, "Z :", 90, 128, 14, 9), editBox(IDC_P_EMQXY + 1, 106, 126, 50, 12, saisie),
            groupBox(-1, "Emq mesures", 6, 146, 294, 60),
            radioButton(IDC_P_TACHEO1, "Méthode :", 12, 158, 46, 10, WS_GROUP),
            comboBox(IDC_P_METH_TACHEO, 60, 156, 120, 80, liste),
            radioButton(IDC_P_TACHEO2, "Personnalisé", 186, 158, 60, 10),
            label(-1, "AH :", 12, 174, 20, 9), editBox(IDC_P_EMQXY + 2, 34, 172, 44, 12, saisie),
            label(-1, "AV :", 82, 174, 20, 9), editBox(IDC_P_EMQXY + 3, 104, 172, 44, 12, saisie),
            label(-1, "Di :", 152, 174, 20, 9), editBox(IDC_P_EMQXY + 4, 174, 172, 44, 12, saisie),
            label(-1, "DZ :", 12, 190, 20, 9), editBox(IDC_P_EMQXY + 5, 34, 188, 44, 12, saisie),
            label(-1, "Pointé :", 82, 190, 26, 9), editBox(IDC_P_EMQPOINTE, 110, 188, 44, 12, saisie),
            label(-1, "Tolérance XY :", 6, 212, 50, 9), editBox(IDC_P_TOLXY, 58, 210, 44, 12, saisie),
            label(-1, "Z :", 108, 212, 14, 9), editBox(IDC_P_TOLZ, 124, 210, 44, 12, saisie),
            checkBox(IDC_P_DZXYAV, "Calcul de DZ à partir de XY et AV (si Di=0)", 6, 228, 294, 10, BS_AUTOCHECKBOX),
            checkBox(IDC_P_REPETEES, "Dévalider deux mesures du même point faites à la suite dans le même cercle", 6, 240,
                     294, 10, BS_AUTOCHECKBOX),
            checkBox(IDC_P_G0, "Supprimer les G0 enregistrés par l'appareil", 6, 252, 294, 10, BS_AUTOCHECKBOX),
            checkBox(IDC_P_CONTROLE, "Convertir les points de contrôle 100XXX en XXX", 6, 264, 294, 10, BS_AUTOCHECKBOX),
            defPushButton(IDOK, "OK", 186, 280, 54, 14), pushButton(IDCANCEL, "Annuler", 246, 280, 54, 14)};
        // The loop goes by reference so that the items land in the vector itself; a copy would be
        // filled and then dropped. Controls are found by id, not by position, so inserting or
        // moving one in the list above doesn't disturb this.
        for (ControlSpec& s : c) {
            // The selection index follows this order: 0 is XYZ, 1 is Z only, 2 is XY only.
            // Reordering the texts would change the meaning of an index held elsewhere.
            if (s.id == IDC_P_TYPECALCUL) s.items = {"XYZ", "Z uniquement", "XY uniquement"};
            // Twelve suggested values in rising order. The combo is editable, so a reader of this
            // field must also expect a typed value such as 75, or text that is no number.
            if (s.id == IDC_P_ARRET) s.items = {"10", "20", "30", "40", "50", "60", "80", "100", "200", "500", "1000", "10000"};
        }
        // The vector is moved, since it isn't used again after this call.
        return dialogTemplate(id, "Paramètres", 306, 300, kModalDialogStyle, std::move(c));
    }
    // The fields are arranged by the route the calculation takes. The ellipsoid comes first, by a
    // and either b, e or 1/f; then each parameter row has its own button, IDC_L_TANGENTE beside
    // Phi0 and K0, IDC_L_SECANTE beside Phi1 and Phi2. The results n, C, Xs and Ys stand below,
    // then the name under which the projection is saved.
    case IDD_LAMBERT: {
        constexpr std::uint32_t saisie = WS_BORDER | ES_AUTOHSCROLL;
        // Style of the four result fields n, C, Xs and Ys, kept under its own name so that their
        // look can be changed without touching the input fields.
        constexpr std::uint32_t resultat = WS_BORDER | ES_AUTOHSCROLL;
        // IDC_L_DEFINITION alone adds ES_READONLY: its text can be selected and copied but not
        // typed over. At the bottom, the two arrow buttons occupy x 150 to 174, between the origin
        // frame ending at 146 and the new projection frame starting at 178; IDC_L_VERS points from
        // X1, Y1 to X2, Y2 and IDC_L_DEPUIS points back. The default button is IDOK, so Enter
        // means OK and not one of the calculations.
        return dialogTemplate(
            id, "Calcul de projection LAMBERT (Les cases encadrées correspondent aux résultat)", 330, 250,
            kModalDialogStyle,
            {label(-1, "Ellipsoïde :", 6, 8, 44, 9),
             comboBox(IDC_L_ELLIPSOIDE, 52, 6, 110, 120, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
             label(-1, "a:", 6, 24, 20, 9), editBox(IDC_L_A, 28, 22, 70, 12, saisie),
             label(-1, "ou b:", 104, 24, 20, 9), editBox(IDC_L_B, 126, 22, 70, 12, saisie),
             label(-1, "e:", 6, 40, 20, 9), editBox(IDC_L_E, 28, 38, 70, 12, saisie),
             label(-1, "ou 1/f:", 104, 40, 22, 9), editBox(IDC_L_INVF, 126, 38, 70, 12, saisie),
             pushButton(IDC_L_CALCUL, "CALCUL", 202, 22, 50, 13), pushButton(IDC_L_SAVE, "SAVE", 202, 38, 50, 13),
             label(-1, "Phi0:", 6, 60, 20, 9), editBox(IDC_L_PHI0, 28, 58, 70, 12, saisie),
             label(-1, "K0:", 104, 60, 20, 9), editBox(IDC_L_K0, 126, 58, 70, 12, saisie),
             pushButton(IDC_L_TANGENTE, "Calculer AVEC Phi0,K0", 202, 57, 100, 13),
             label(-1, "Phi1:", 6, 76, 20, 9), editBox(IDC_L_PHI1, 28, 74, 70, 12, saisie),
             label(-1, "Phi2:", 104, 76, 20, 9), editBox(IDC_L_PHI2, 126, 74, 70, 12, saisie),
             pushButton(IDC_L_SECANTE, "Calculer AVEC Phi1 et Phi2", 202, 73, 100, 13),
             label(-1, "Long0:", 6, 92, 20, 9), editBox(IDC_L_LON0, 28, 90, 70, 12, saisie),
             label(-1, "X0:", 6, 108, 20, 9), editBox(IDC_L_X0, 28, 106, 70, 12, saisie),
             label(-1, "Y0:", 104, 108, 20, 9), editBox(IDC_L_Y0, 126, 106, 70, 12, saisie),
             label(-1, "n:", 6, 126, 20, 9), editBox(IDC_L_N, 28, 124, 70, 12, resultat),
             label(-1, "C:", 104, 126, 20, 9), editBox(IDC_L_C, 126, 124, 70, 12, resultat),
             label(-1, "Xs:", 6, 142, 20, 9), editBox(IDC_L_XS, 28, 140, 70, 12, resultat),
             label(-1, "Ys:", 104, 142, 20, 9), editBox(IDC_L_YS, 126, 140, 70, 12, resultat),
             label(-1, "Nom :", 6, 160, 20, 9),
             comboBox(IDC_L_NOM, 28, 158, 168, 120, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
             editBox(IDC_L_DEFINITION, 6, 176, 318, 12, saisie | ES_READONLY),
             pushButton(IDC_L_SAVE_RESEAU, "ENREGISTRER Réseau", 202, 157, 70, 13),
             pushButton(IDC_L_EDITER, "Editer Fichier", 274, 157, 50, 13),
             groupBox(-1, "XY Origine", 6, 192, 140, 34), editBox(IDC_L_X1, 10, 204, 64, 12, saisie),
             editBox(IDC_L_Y1, 78, 204, 64, 12, saisie), pushButton(IDC_L_VERS, ">>>", 150, 198, 24, 12),
             pushButton(IDC_L_DEPUIS, "<<<", 150, 212, 24, 12), groupBox(-1, "XY Nouvelle projection", 178, 192, 146, 34),
             editBox(IDC_L_X2, 182, 204, 66, 12, saisie), editBox(IDC_L_Y2, 252, 204, 66, 12, saisie),
             defPushButton(IDOK, "OK", 210, 232, 54, 14), pushButton(IDCANCEL, "Annuler", 270, 232, 54, 14)});
    }
    // Seven independent check boxes, one for each data check, so any combination can be chosen.
    // Only the angle and distance comparisons have tolerances, and their fields are indented
    // beneath the box they belong to (x 16 against 6). BS_AUTOCHECKBOX makes each box toggle
    // itself, so the window only has to read the states.
    case IDD_CONTROLE: {
        constexpr std::uint32_t saisie = WS_BORDER | ES_AUTOHSCROLL;
        return dialogTemplate(
            id, "Contrôles", 250, 170, kModalDialogStyle,
            {checkBox(IDC_CTRL_ANGLES, "Comparaison des mesures d'angle redondantes", 6, 6, 238, 10, BS_AUTOCHECKBOX),
             label(-1, "Tol.AH :", 16, 20, 30, 9), editBox(IDC_CTRL_TOLAH, 48, 18, 40, 12, saisie),
             label(-1, "AV :", 96, 20, 20, 9), editBox(IDC_CTRL_TOLAV, 118, 18, 40, 12, saisie),
             checkBox(IDC_CTRL_SEGMENTS, "Comparaison des mesures de distances redondantes", 6, 36, 238, 10,
                      BS_AUTOCHECKBOX),
             label(-1, "Tol Dist:", 16, 50, 30, 9), editBox(IDC_CTRL_TOLDIST, 48, 48, 40, 12, saisie),
             label(-1, "DZ :", 96, 50, 20, 9), editBox(IDC_CTRL_TOLDZ, 118, 48, 40, 12, saisie),
             checkBox(IDC_CTRL_PARITE, "Parité des mesures CG/CD", 6, 66, 238, 10, BS_AUTOCHECKBOX),
             checkBox(IDC_CTRL_SELFST, "Stations qui se visent elles-mêmes", 6, 80, 238, 10, BS_AUTOCHECKBOX),
             checkBox(IDC_CTRL_HPVIDE, "Hauteurs de canne vides", 6, 94, 238, 10, BS_AUTOCHECKBOX),
             checkBox(IDC_CTRL_PTSCAR, "Correspondance entre Points et Carnet", 6, 108, 238, 10, BS_AUTOCHECKBOX),
             checkBox(IDC_CTRL_PTSFIXES, "Points Fixes et EMQ", 6, 122, 238, 10, BS_AUTOCHECKBOX),
             defPushButton(IDOK, "OK", 130, 150, 54, 14), pushButton(IDCANCEL, "Annuler", 190, 150, 54, 14)});
    }
    // WS_THICKFRAME and the maximise box make this window resizable, so the 420 by 260 layout is
    // only the starting size and the window must resize the tab control and pages itself. The file
    // name button lies over the right half of the tab row (x 200 to 420, 12 high), so a longer row
    // of tabs would run beneath it. No menu is named in the template; it comes separately from
    // geomesureMenu.
    case IDD_GEOMESURE:
        return dialogTemplate(id, "VEK Geomesure", 420, 260,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              {tabControl(IDC_TAB_GEOMESURE, 0, 0, 420, 260),
                               pushButton(IDC_NOM_FICHIER_COURANT, "Nom du fichier", 200, 0, 220, 12)});
    // IDC_VERSION is created blank and has an id so that its text can be set at run time. The
    // other two labels are fixed and use -1.
    case IDD_ABOUTBOX:
        return dialogTemplate(id, "A propos de Geomesure", 220, 70, kModalDialogStyle,
                              {label(-1, "Geomesure : calculs topographiques et tables de levés", 10, 10, 200, 9),
                               label(-1, "Tavik", 10, 22, 200, 9), label(IDC_VERSION, "", 10, 34, 200, 9),
                               defPushButton(IDOK, "OK", 160, 50, 50, 14)});
    default:
        break;
    }
    // Reached only for an id that has no case above. The result carries the requested id and
    // otherwise the default member values, with no control added: asking for 999 gives a template
    // whose id is 999 and nothing else set.
    DialogTemplate t;
    t.id = id;
    return t;
}

namespace {

// One line of a popup menu, used only while the menu is being built. The text is a plain pointer
// that the struct doesn't own; the tables below pass string literals, which live as long as the
// program.
struct Entree {
    int id;  // 0 separator
    const char* texte;
};

// Turns a table into a popup, keeping the order of its entries. Giving the table in braces at the
// point of call is sound because its temporary array lives until the call has finished. An empty
// table would give an empty menu.
Menu sousMenu(std::initializer_list<Entree> entrees)
{
    Menu m;
    for (const Entree& e : entrees) {
        // Zero is reserved as the separator mark, so no command may have the id 0. The text of a
        // separator entry is ignored, and the tables give it as "".
        if (e.id) m.appendItem(MF_STRING, e.id, e.texte);
        else m.appendItem(MF_SEPARATOR);
    }
    return m;
}

}  // namespace

// Builds a fresh menu bar on every call and keeps nothing, so ticks or greyed items set on one
// result don't carry over to the next. The popups sit at positions 0 to 5 in the order they are
// appended, which matters to code that finds a popup by position and not by command id.
ui::Menu geomesureMenu(int id)
{
    Menu barre;
    if (id != IDR_MENU_GEOMESURE) return barre;
    // An ampersand marks the following letter as the keyboard mnemonic; S, O and E are taken in
    // this popup, so a new one should use another letter. The separators count as positions too:
    // they stand at 4 and 10, and the quit item at 11.
    barre.appendPopup("Projet", sousMenu({{ID_PROJET_SAVEALL, "&Sauver tout"},
                                          {ID_OPEN_CHT, "&Ouvrir/Changer Chantier"},
                                          {ID_EXPLORE_CHT, "&Explorer le Dossier Courant"},
                                          {ID_REINIT_ALL, "Réinitialiser"},
                                          {0, ""},
                                          {ID_IMPORT_EXPORT, "Importer/Exporter ASCII"},
                                          {ID_EXPORT_DXF, "Exporter DXF (Visu)"},
                                          {ID_OPEN_TAVIKPAD, "Fenetre de Tracage des Calculs"},
                                          {ID_PRINT_HTML, "Imprimer Tableau Courant (HTML)"},
                                          {ID_PRINT_PRETTY_HTML, "Imprimer Tableau Courant (new HTML)"},
                                          {0, ""},
                                          {ID_PROJET_QUITTER, "Quitter"}}));
    // Two items bring in a second points file and must keep separate ids, because their labels
    // promise different results: ID_POINTS_AJOUTER overwrites, while ID_POINTS_COMPLETER fills in.
    barre.appendPopup("Points", sousMenu({{ID_POINTS_OUVRIR, "Ouvrir Fichier --.Points"},
                                          {ID_POINTS_CLORE, "Clore --.Points Courant"},
                                          {ID_POINTS_AJOUTER, "Ajouter Autre  --.Points par écrasement"},
                                          {ID_POINTS_COMPLETER, "Ajouter Autre  --.Points par Complètement"},
                                          {ID_POINTS_SAUVER, "Sauver Fichier Points"},
                                          {ID_POINTS_SAUVER_SOUS, "Sauver Sous Fichier Points"},
                                          {ID_POINTS_TABLE_SOUS, "Sauver Tableau Courant sous "},
                                          {ID_POINTS_EDIT, "Edit --.Points Courant"}}));
    // The separator divides the file commands from those that alter the measurements. The item for
    // saving the current table has the same text as in the points popup but another id, 32798
    // against 32802, so the command tells which table is meant. The drift correction is paired
    // with a command that cancels it.
    barre.appendPopup("Carnet", sousMenu({{ID_CARNET_OUVRIR, "Ouvrir Fichier --.Carnet"},
                                          {ID_CARNET_CLORE, "Clore --.Carnet Courant"},
                                          {ID_CARNET_AJOUTER, "Ajouter Autre  --.Carnet à la Suite"},
                                          {ID_CARNET_SYNCHRO, "Synchroniser Autre  --.Carnet par l'ID"},
                                          {ID_CARNET_SAUVER, "Sauver Fichier --.Carnet"},
                                          {ID_CARNET_SAUVER_SOUS, "Sauver Fichier Sous  --.Carnet"},
                                          {ID_CARNET_TABLE_SOUS, "Sauver Tableau Courant sous "},
                                          {ID_CARNET_EDIT, "Edit --.Carnet Courant"},
                                          {0, ""},
                                          {ID_CARNET_HMIRES, "Compléter les Hauteurs de mires manquantes"},
                                          {ID_CARNET_DERIVE, "Corriger la Dérive des instruments"},
                                          {ID_CARNET_ANNULER_DERIVE, "Annuler les corrections de Dérive"}}));
    // Preparation, approximate points and block compensation are listed in working order: the
    // first adds the points that are lacking, the second gives them approximate values, and a
    // block adjustment starts from such values.
    barre.appendPopup("Calculs", sousMenu({{ID_CALCULS_PARAMETRES, "Paramètres de Calcul"},
                                           {ID_FILTRE_A_CALCULER, "Filtre Points à Calculer"},
                                           {ID_FILTRE_DERNIER_CALCUL, "Filtre Dernier Calcul"},
                                           {0, ""},
                                           {ID_CALCULS_PREPARATION, "Préparation des calculs (ajout points manquants)"},
                                           {ID_CALCULS_APPROCHES, "Calcul automatique des points Approchés"},
                                           {ID_CALCULS_BLOC, "Compensation en bloc des points"},
                                           {ID_CALCULS_RAYONNES, "Calcul des Points Rayonnés"},
                                           {ID_CALCULS_G0, "Calcul des Gisements Origines (G0)"},
                                           {ID_CALCULS_Z0, "Calcul des Altitudes Libres (Z0)"}}));
    // ID_FUNC_REINIT_CALCUL here concerns the calculation, whereas ID_REINIT_ALL in the first
    // popup is a separate command; the similar labels shouldn't lead to one handler serving both.
    barre.appendPopup("Fonctions", sousMenu({{ID_FUNC_PROJECTION, "Changement de Systeme de Projection (recalcul XY)"},
                                             {ID_FUNC_GEOMETRIE, "Ouvrir une fenêtre 'Géométrie'"},
                                             {ID_FUNC_REPERE, "Ouvrir une fenêtre 'Changement de repère'"},
                                             {ID_FUNC_GPS, "Démarer GPS Portable"},
                                             {ID_FUNC_REINIT_CALCUL, "Remettre à zéro le calcul"},
                                             {ID_FUNC_DESSIN, "Dessin des entitées AutoCAD"}}));
    barre.appendPopup("?", sousMenu({{ID_MENU_AIDE, "Aide"}, {ID_ABOUT, "About"}}));
    return barre;
}

// Never returns null, so the result can be used without a check; an unknown id gives "". Both
// results are string literals, which the caller must neither modify nor free.
const char* geomesureString(int id)
{
    return id == 101 ? "&A propos de Geomesure..." : "";
}

ui::Icon geomesureIcon(int id)
{
    // A survey target: a disc quartered in blue and yellow, black rim, red centre.
    static const char kCible[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x20\x00\x00\x00\x20"
    "\x08\x06\x00\x00\x00\x73\x7a\x7a\xf4\x00\x00\x00\xb9\x49\x44\x41\x54\x78\xda\xed\xd7\x3d\x0a\x80"
    "\x30\x0c\x05\xe0\x1e\xa2\x73\x67\x0f\xe1\x61\x3d\x8e\xb3\xc7\x71\x51\x14\x04\xe9\x5f\x92\x67\x62"
    "\x15\x5a\xc8\xda\xf7\x95\x8a\x4d\x9c\xfb\xd3\xf2\xde\x6f\x9c\x6a\x12\x6a\x82\x89\x37\x0b\xe3\x94"
    "\xd4\xba\x0c\x49\xa9\x20\xa8\xe0\x1a\x20\x07\x31\x09\xa7\x00\x10\x82\x1b\xcc\x05\xc4\x10\xb5\x93"
    "\xa3\x80\x22\x02\x09\x97\x00\x48\x04\x12\x2e\x05\x54\xaf\xa2\x29\x00\x0d\x47\x00\x59\x44\x07\xa0"
    "\x80\x39\x84\xb3\x9a\x00\xae\x70\x04\x51\x04\x48\x36\x89\x01\x12\xbc\x0a\xe0\x8e\x90\x5e\x9d\x1a"
    "\xe0\x28\xe4\xc3\xed\x80\xea\xdf\xd0\x1a\x40\xbe\x05\xcd\x01\x52\x04\x12\xce\xea\x09\xb4\x01\xec"
    "\xd6\xcc\x1a\x20\x6e\x4a\x9f\x02\x54\x3a\x63\x14\xa0\x3a\x1b\x94\x20\x54\xb0\xfa\x74\xf4\xea\x68"
    "\xf6\x89\xe1\xd4\x7a\xed\x1d\x46\x3a\x93\x90\xba\xf8\xdd\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82";
    // The test comes before the static below, so asking for another id doesn't create the icon.
    if (id != IDI_GEOMESURE) return 0;
    // Created on the first matching call and kept until the program ends; later calls return the
    // same value, so one caller destroying the icon would take it from the others. The length is
    // passed explicitly because the data contains zero bytes, at which a view made from the
    // pointer alone would stop. The minus one leaves out the terminator that the compiler adds to
    // the literal.
    static const ui::Icon icone = ui::createIcon(std::string_view(kCible, sizeof kCible - 1), 32);
    return icone;
}
