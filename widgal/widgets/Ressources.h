// The widget library's resources: its dialog templates, by the ids the
// Parts give them.
#pragma once

#include "widgal/widgets/uitypes.h"

// Template 243: the column chooser (CDialColonnes).
constexpr int IDD_DIALCOLONNES = 243;
constexpr int IDC_LISTE_COLONNES = 1025;

// Template 137: the drop-down of the database combo box (CDialAdoList).
constexpr int IDD_DIALADOLIST = 137;
constexpr int IDC_ADOLIST = 1043;
// Template 148: the calendar of the date combo (CDialComboDate).
constexpr int IDD_DIALCOMBODATE = 148;
constexpr int IDC_CALENDRIER = 1031;
// Template 241: the message box (CMessageBoxDialog), built at run time.
constexpr int IDD_MESSAGEBOX = 241;
// Template 101: the text-entry dialog (CDialEditBox).
constexpr int IDD_DIALEDITBOX = 101;
constexpr int IDC_EDIT_LIGNE = 1000;
constexpr int IDC_AIDE = 1001;
constexpr int IDC_EDIT_LIGNES = 1109;
// Template 239: the projections dialog (CDialProjections).
constexpr int IDD_DIALPROJECTIONS = 239;
constexpr int IDC_APPLIQUER = 1074;
constexpr int IDC_PROJ_ORIGINE = 1072;
constexpr int IDC_PROJ_FINALE = 1073;
constexpr int IDC_ALTI_ORIGINE = 1075;
constexpr int IDC_ALTI_FINALE = 1076;
constexpr int IDC_DELTAZ = 1134;
constexpr int IDC_CHEMIN_ORIGINE = 1141;
constexpr int IDC_CHEMIN_FINALE = 1142;
// Template 242: the table chooser (CADOSelTable).
constexpr int IDD_SELTABLE = 242;
constexpr int IDC_SOURCE = 1136;
constexpr int IDC_TABLES = 1137;
constexpr int IDC_REQUETES = 1138;
constexpr int IDC_LISTE_TABLES = 1105;
constexpr int IDC_OK_TABLE = 1140;
// Template 210: the chantier variable editor (CModifVar, Tavikgen's).
constexpr int IDD_MODIFVAR = 210;
constexpr int IDC_MV_CHEMIN = 1021, IDC_MV_TITRECHT = 1008, IDC_MV_DEFAUT = 1026, IDC_MV_FILTRE = 1025,
              IDC_MV_LISTE = 1024, IDC_MV_NOM = 1027, IDC_MV_TITRE = 1028, IDC_MV_SECTION = 1032,
              IDC_MV_VALEURS = 1031, IDC_MV_EDITER = 1033, IDC_MV_SAUVE = 1029, IDC_MV_EFFACE = 1030,
              IDC_MV_ETAT = 1034;
// The file dialog's template (CFileDialog).
constexpr int IDD_FICHIER = 1536;
constexpr int IDC_DOSSIER = 1091;
constexpr int IDC_FICHIERS = 1120;
constexpr int IDC_NOM_FICHIER = 1148;  // the name box, as the Explorer-style dialog numbers it
constexpr int IDC_TYPES = 1136;

ui::DialogTemplate widgalTemplate(int id);
// The string resources of the library ("" for an unknown id).
const char* widgalString(unsigned id);
