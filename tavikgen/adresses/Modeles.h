// The dialog templates of the address book, the client chooser and the
// password prompt, by the ids their dialogs use (served through
// tavikgenTemplate).
#pragma once

#include "platform/ui/Dialog.h"

constexpr int IDD_DADRESSES = 147;
constexpr int IDD_MODIFADRESSE = 148;
constexpr int IDD_PASSWORD = 149;
constexpr int IDD_SELPERSONNE = 151;

constexpr int IDC_MOTDEPASSE = 1000;

// CDadresses.
constexpr int IDC_VALEUR1 = 1037, IDC_CHAMP1 = 1048, IDC_VALEUR2 = 1027, IDC_CHAMP2 = 1049, IDC_OUET = 1041,
              IDC_RECHERCHE = 1038, IDC_BUREAU = 1133, IDC_TOUT = 1106, IDC_LISTEADRESSES = 1105,
              IDC_LISTEPERSONNES = 1046, IDC_NOUVELLE = 1058, IDC_MODIFIER = 1059, IDC_AUTORISER = 1060,
              IDC_SUPPRIMER = 1061, IDC_EMAIL = 1089, IDC_VALIDER = 1139, IDC_ANNULER = 1140;

// CmodifAdresse.
constexpr int IDC_A_CODE = 1057, IDC_A_NOM = 1058, IDC_A_ADR1 = 1065, IDC_A_ADR2 = 1066, IDC_A_CP = 1067,
              IDC_A_VILLE = 1087, IDC_A_EMAIL = 1071, IDC_A_TEL = 1069, IDC_A_FAX = 1070, IDC_A_TCLI = 1048,
              IDC_A_TACTIV = 1049, IDC_A_TVA = 1072, IDC_A_SIRET = 1079, IDC_A_BUREAU = 1099, IDC_A_MEMO = 1091,
              IDC_P_NOM = 1060, IDC_P_TITRE = 1082, IDC_P_PRENOM = 1073, IDC_P_TEL = 1074, IDC_P_TEL1 = 1076,
              IDC_P_FAX = 1075, IDC_P_EMAIL = 1077, IDC_P_ADR1 = 1078, IDC_P_MEMO = 1092,
              IDC_NOUVELLEADRESSE = 1086, IDC_PRECEDENTE = 1080, IDC_SUIVANTE = 1081,
              IDC_NOUVELLEPERSONNE = 1085, IDC_EFFACERPERSONNE = 1088;

// CSelPersonne.
constexpr int IDC_SP_FILTRE = 1125, IDC_SP_FILTRER = 1124, IDC_SP_LISTE = 1121, IDC_SP_DETAILS = 1123;

bool adressesTemplate(int id, ui::DialogTemplate& out);
