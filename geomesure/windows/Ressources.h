// The survey library's dialog templates, by the ids its windows use.
#pragma once

#include "widgal/widgets/uitypes.h"

// Template 132: the display configuration (CDialDefAffichage).
constexpr int IDD_DEFAFFICHAGE = 132;
// These three continue from the standard IDOK (1) and IDCANCEL (2). Windows also names 3, 4 and 5
// IDABORT, IDRETRY and IDIGNORE, so in this dialog those standard names would mean load, save and
// delete.
constexpr int IDC_CHARGER = 3;
constexpr int IDC_SAUVER = 4;
constexpr int IDC_SUPPRIMER = 5;
// Control ids need to be unique only within one dialog, and many are reused here: 1009 is also
// IDC_SAUVER_TOUT and IDC_AFF_POINTS. A handler must therefore know which window sent the id.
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
// Same number as IDC_CHECK_MODIF on the page templates, so it means the group combo only inside
// template 133.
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

// Template 100: the about box (CAboutDlg).
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_VERSION = 1123;

// Template 102: the main window (CDialGeomesure), its menu 129, icon 159.
constexpr int IDD_GEOMESURE = 102;
constexpr int IDR_MENU_GEOMESURE = 129;
constexpr int IDI_GEOMESURE = 159;
constexpr int IDC_TAB_GEOMESURE = 1001;
constexpr int IDC_NOM_FICHIER_COURANT = 1117;
// The about item belongs to the system menu, where Windows uses the low four bits of the command
// itself. An id there must have those bits clear and stay below 0xF000; 16 is 0x10, so masking
// with 0xFFF0 leaves it unchanged.
constexpr int IDM_ABOUTBOX = 16;

// Templates 130 (points page) and 131 (field-book page).
constexpr int IDD_POINTS = 130;
constexpr int IDD_CARNET = 131;
constexpr int IDC_LIST_CARNET = 1000;
constexpr int IDC_LIST_POINTS = 1003;
// Template 138 also uses this id and IDC_CHECK_MODIF, so a change of value here reaches all three
// pages.
constexpr int IDC_STATUS = 1004;
constexpr int IDC_BAFFICHAGE = 1008;
constexpr int IDC_SAUVER_TOUT = 1009;
constexpr int IDC_CHECK_MODIF = 1027;

// Template 138: the computations page (CDialCalculs).
constexpr int IDD_CALCULS = 138;
constexpr int IDC_LIST_VISEES = 1076;
constexpr int IDC_LIST_CALC_POINTS = 1077;
constexpr int IDC_PREPARATION = 1078;
constexpr int IDC_APPROCHES = 1079;
constexpr int IDC_CONTROLES = 1080;
constexpr int IDC_BLOC = 1081;
constexpr int IDC_PROGRESS = 1087;
// This and the next two overlap with other templates: 1008 is IDC_BAFFICHAGE and 1009 is
// IDC_SAUVER_TOUT on the points and field-book pages. Handling shared by the pages can't rely on
// these numbers, since 1009 saves on one page and shows points on another.
constexpr int IDC_AFF_CARNET = 1008;
constexpr int IDC_AFF_POINTS = 1009;
constexpr int IDC_SAUVER_TOUT_CALC = 1010;
constexpr int IDC_VISU = 1108;
constexpr int IDC_DEV = 1109;

// Template 134: the computation parameters (VAdudParams' dialog).
constexpr int IDD_PARAMS = 134;
constexpr int IDC_P_PROJECTION = 1029;
// The template computes the other five ids from this one, so 1031 to 1035 must stay free in this
// dialog and the order must not change. IDC_P_EMQPOINTE follows at 1036, which leaves no room for
// a seventh value.
constexpr int IDC_P_EMQXY = 1030;  // to 1035: XY, Z, AH, AV, Di, DZ
constexpr int IDC_P_EMQPOINTE = 1036;
constexpr int IDC_P_TITRE = 1037;
constexpr int IDC_P_ZMOYEN = 1038;
constexpr int IDC_P_ARRET = 1039;
constexpr int IDC_P_DECXYZ = 1040;
constexpr int IDC_P_DZXYAV = 1041;
constexpr int IDC_P_DECDIST = 1042;
constexpr int IDC_P_DECANGLE = 1043;
constexpr int IDC_P_TYPECALCUL = 1044;
constexpr int IDC_P_REPETEES = 1045;
constexpr int IDC_P_G0 = 1046;
constexpr int IDC_P_CONTROLE = 1047;
constexpr int IDC_P_TOLXY = 1048;
constexpr int IDC_P_TOLZ = 1049;
constexpr int IDC_P_NOUVEAU = 1070;
constexpr int IDC_P_METH_COORD = 1082;
constexpr int IDC_P_METH_TACHEO = 1083;
// Each radio pair has consecutive ids, 1122 and 1123, then 1124 and 1125. That suits calls such as
// CheckRadioButton, which take the first and last id of a range.
constexpr int IDC_P_COORD1 = 1122;
constexpr int IDC_P_COORD2 = 1123;
constexpr int IDC_P_TACHEO1 = 1124;
constexpr int IDC_P_TACHEO2 = 1125;

// Template 136: the Lambert projection editor (CDialLambert).
constexpr int IDD_LAMBERT = 136;
// The numbers don't follow the order of the fields on screen, so loops over a range of ids would
// mix unrelated fields: 1059 is b and 1060 is X0.
constexpr int IDC_L_A = 1056, IDC_L_E = 1057, IDC_L_INVF = 1058, IDC_L_B = 1059, IDC_L_X0 = 1060,
              IDC_L_K0 = 1061, IDC_L_TANGENTE = 1062, IDC_L_PHI0 = 1063, IDC_L_Y0 = 1064, IDC_L_PHI2 = 1065,
              IDC_L_PHI1 = 1066, IDC_L_LON0 = 1067, IDC_L_SAVE_RESEAU = 1068, IDC_L_DEFINITION = 1069,
              IDC_L_N = 1070, IDC_L_VERS = 1071, IDC_L_C = 1072, IDC_L_XS = 1073, IDC_L_YS = 1074,
              IDC_L_EDITER = 1075, IDC_L_SECANTE = 1076, IDC_L_X1 = 1077, IDC_L_Y1 = 1078, IDC_L_X2 = 1079,
              IDC_L_Y2 = 1080, IDC_L_DEPUIS = 1081, IDC_L_ELLIPSOIDE = 1082, IDC_L_CALCUL = 1083,
              IDC_L_SAVE = 1084, IDC_L_NOM = 1085;

// Template 160: the options of the data checks (CDialControle).
constexpr int IDD_CONTROLE = 160;
// The tolerances reuse 1056 to 1059, which are the ellipsoid fields in template 136. In the
// numbering distance and DZ come before the angles, while the dialog shows the angles first.
constexpr int IDC_CTRL_TOLDIST = 1056, IDC_CTRL_TOLDZ = 1057, IDC_CTRL_TOLAH = 1058, IDC_CTRL_TOLAV = 1059,
              IDC_CTRL_ANGLES = 1109, IDC_CTRL_SEGMENTS = 1110, IDC_CTRL_SELFST = 1112, IDC_CTRL_PTSFIXES = 1113,
              IDC_CTRL_HPVIDE = 1116, IDC_CTRL_PARITE = 1117, IDC_CTRL_PTSCAR = 1118;

// Commands of menu 129.
enum : int {
    // Command ids start above 32768, well clear of the control ids, which end at 1125, and below
    // the 0xF000 range of system commands. Menu and control messages can thus share one handler
    // without confusion. The enum is unscoped so that its values convert to int on their own, as
    // the menu tables need. A new command needs a number not yet used here, and the list is not
    // strictly grouped by popup.
    ID_PROJET_SAVEALL = 32776, ID_OPEN_CHT = 32777, ID_CARNET_OUVRIR = 32778, ID_CARNET_SAUVER = 32780,
    ID_POINTS_OUVRIR = 32782, ID_POINTS_SAUVER = 32783, ID_CALCULS_APPROCHES = 32787, ID_CALCULS_BLOC = 32788,
    ID_CARNET_SAUVER_SOUS = 32789, ID_CARNET_EDIT = 32790, ID_CARNET_CLORE = 32791, ID_POINTS_CLORE = 32792,
    ID_POINTS_EDIT = 32793, ID_CARNET_AJOUTER = 32796, ID_CARNET_SYNCHRO = 32797, ID_CARNET_TABLE_SOUS = 32798,
    ID_POINTS_AJOUTER = 32800, ID_POINTS_COMPLETER = 32801, ID_POINTS_TABLE_SOUS = 32802,
    ID_PROJET_QUITTER = 32803, ID_POINTS_SAUVER_SOUS = 32804, ID_CALCULS_PREPARATION = 32808,
    ID_CALCULS_G0 = 32809, ID_CALCULS_RAYONNES = 32810, ID_CALCULS_PARAMETRES = 32812,
    ID_IMPORT_EXPORT = 32813, ID_FUNC_PROJECTION = 32815, ID_OPEN_TAVIKPAD = 32816, ID_PRINT_HTML = 32817,
    ID_EXPLORE_CHT = 32818, ID_CARNET_HMIRES = 32821, ID_FUNC_GEOMETRIE = 32842, ID_CARNET_DERIVE = 32870,
    ID_CARNET_ANNULER_DERIVE = 32873, ID_EXPORT_DXF = 32875, ID_CALCULS_Z0 = 32880,
    ID_FILTRE_DERNIER_CALCUL = 32882, ID_ABOUT = 32885, ID_MENU_AIDE = 32887, ID_FUNC_DESSIN = 32893,
    ID_REINIT_ALL = 32906, ID_FUNC_GPS = 32939, ID_FILTRE_A_CALCULER = 32942, ID_FUNC_REPERE = 32948,
    ID_PRINT_PRETTY_HTML = 32950, ID_FUNC_REINIT_CALCUL = 32955,
};

// For an id without a template, the result has that id and no controls, so an unknown id is not
// reported as an error.
ui::DialogTemplate geomesureTemplate(int id);
// Menu 129 (the main window's menu bar); an empty menu for another id.
ui::Menu geomesureMenu(int id);
// String resources (101: the about item of the system menu); "" when none.
const char* geomesureString(int id);
// Icon 159 (the main window's, 32 pixels); 0 for another id.
ui::Icon geomesureIcon(int id);
