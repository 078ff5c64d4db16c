#include "geomesure/windows/Ressources.h"

using namespace ui;

ui::DialogTemplate geomesureTemplate(int id)
{
    switch (id) {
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
    case IDD_LISTCODES:
        return dialogTemplate(id, "Colonne(s) à INSERER", 260, 230, kModalDialogStyle,
                              {label(-1, "Groupe :", 6, 8, 34, 9),
                               comboBox(IDC_GROUPES, 42, 6, 120, 120, CBS_DROPDOWNLIST | WS_VSCROLL),
                               checkBox(IDC_UTILISES, "Codes utilisés seulement", 168, 7, 88, 10, BS_AUTOCHECKBOX),
                               listView(IDC_CODES, 6, 22, 248, 180, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER),
                               defPushButton(IDC_INSERER, "INSERER", 140, 208, 54, 14),
                               pushButton(IDCANCEL, "Annuler", 200, 208, 54, 14)});
    case IDD_EXPORTTOPO: {
        constexpr std::uint32_t liste = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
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
    default:
        break;
    }
    DialogTemplate t;
    t.id = id;
    return t;
}
