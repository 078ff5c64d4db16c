// The survey library's dialog templates, by the ids its windows use.
#pragma once

#include "widgal/widgets/uitypes.h"

// Template 132: the display configuration (CDialDefAffichage).
constexpr int IDD_DEFAFFICHAGE = 132;
constexpr int IDC_CHARGER = 3;
constexpr int IDC_SAUVER = 4;
constexpr int IDC_SUPPRIMER = 5;
constexpr int IDC_CONFIG = 1009;
constexpr int IDC_NOMIN = 1010;
constexpr int IDC_NOMAX = 1011;
constexpr int IDC_CODEMIN = 1012;
constexpr int IDC_CODEMAX = 1013;
constexpr int IDC_FILTRE = 1014;
constexpr int IDC_DESCRIPTION = 1015;
constexpr int IDC_AFFICHAGE = 1019;
constexpr int IDC_MODE = 1020;
constexpr int IDC_LIGNESPAGE = 1021;
constexpr int IDC_TYPES = 1025;
constexpr int IDC_DEFAUT = 1086;

// Template 133: the code-column chooser (CDialListCodes).
constexpr int IDD_LISTCODES = 133;
constexpr int IDC_CODES = 1024;
constexpr int IDC_UTILISES = 1026;
constexpr int IDC_GROUPES = 1027;
constexpr int IDC_INSERER = 1028;

// Template 135: the ASCII formats (CDialExportTopo).
constexpr int IDD_EXPORTTOPO = 135;
constexpr int IDC_BEXPORT_POINTS = 1047;
constexpr int IDC_BEXPORT_CARNET = 1048;
constexpr int IDC_IMPORT_POINT = 1049;
constexpr int IDC_BIMPORT_POINTS = 1050;
constexpr int IDC_EXPORT_POINT = 1051;
constexpr int IDC_EXPORT_STATION = 1052;
constexpr int IDC_EXPORT_VISEE = 1053;
constexpr int IDC_SEPARATEUR = 1079;

ui::DialogTemplate geomesureTemplate(int id);
