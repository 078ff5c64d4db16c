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
    case IDD_POINTS:
    case IDD_CARNET: {
        const int liste = id == IDD_POINTS ? IDC_LIST_POINTS : IDC_LIST_CARNET;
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
    case IDD_CALCULS:
        return dialogTemplate(id, "Calculs", 400, 220, WS_CHILD | WS_VISIBLE, {});
    case IDD_GEOMESURE:
        return dialogTemplate(id, "VEK Geomesure", 420, 260,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              {tabControl(IDC_TAB_GEOMESURE, 0, 0, 420, 260),
                               pushButton(IDC_NOM_FICHIER_COURANT, "Nom du fichier", 200, 0, 220, 12)});
    case IDD_ABOUTBOX:
        return dialogTemplate(id, "A propos de Geomesure", 220, 70, kModalDialogStyle,
                              {label(-1, "Geomesure : calculs topographiques et tables de levés", 10, 10, 200, 9),
                               label(-1, "Tavik", 10, 22, 200, 9), label(IDC_VERSION, "", 10, 34, 200, 9),
                               defPushButton(IDOK, "OK", 160, 50, 50, 14)});
    default:
        break;
    }
    DialogTemplate t;
    t.id = id;
    return t;
}

namespace {

struct Entree {
    int id;  // 0 separator
    const char* texte;
};

Menu sousMenu(std::initializer_list<Entree> entrees)
{
    Menu m;
    for (const Entree& e : entrees) {
        if (e.id) m.appendItem(MF_STRING, e.id, e.texte);
        else m.appendItem(MF_SEPARATOR);
    }
    return m;
}

}  // namespace

ui::Menu geomesureMenu(int id)
{
    Menu barre;
    if (id != IDR_MENU_GEOMESURE) return barre;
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
    barre.appendPopup("Points", sousMenu({{ID_POINTS_OUVRIR, "Ouvrir Fichier --.Points"},
                                          {ID_POINTS_CLORE, "Clore --.Points Courant"},
                                          {ID_POINTS_AJOUTER, "Ajouter Autre  --.Points par écrasement"},
                                          {ID_POINTS_COMPLETER, "Ajouter Autre  --.Points par Complètement"},
                                          {ID_POINTS_SAUVER, "Sauver Fichier Points"},
                                          {ID_POINTS_SAUVER_SOUS, "Sauver Sous Fichier Points"},
                                          {ID_POINTS_TABLE_SOUS, "Sauver Tableau Courant sous "},
                                          {ID_POINTS_EDIT, "Edit --.Points Courant"}}));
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
    barre.appendPopup("Fonctions", sousMenu({{ID_FUNC_PROJECTION, "Changement de Systeme de Projection (recalcul XY)"},
                                             {ID_FUNC_GEOMETRIE, "Ouvrir une fenêtre 'Géométrie'"},
                                             {ID_FUNC_REPERE, "Ouvrir une fenêtre 'Changement de repère'"},
                                             {ID_FUNC_GPS, "Démarer GPS Portable"},
                                             {ID_FUNC_REINIT_CALCUL, "Remettre à zéro le calcul"},
                                             {ID_FUNC_DESSIN, "Dessin des entitées AutoCAD"}}));
    barre.appendPopup("?", sousMenu({{ID_MENU_AIDE, "Aide"}, {ID_ABOUT, "About"}}));
    return barre;
}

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
    if (id != IDI_GEOMESURE) return 0;
    static const ui::Icon icone = ui::createIcon(std::string_view(kCible, sizeof kCible - 1), 32);
    return icone;
}
