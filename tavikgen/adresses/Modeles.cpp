#include "tavikgen/adresses/Modeles.h"

#include "platform/ui/Controls.h"

namespace {

using namespace ui;

ControlSpec avecEntrees(ControlSpec c, std::vector<std::string> items)
{
    c.items = std::move(items);
    return c;
}

constexpr std::uint32_t kListe = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr std::uint32_t kEdit = WS_BORDER | ES_AUTOHSCROLL;

std::vector<std::string> champs(const char* premier, const char* numero)
{
    std::vector<std::string> v{premier, numero};
    for (const char* c : {"CODE", "NOM", "VILLE", "ADR1", "ADR2", "CP", "MEMO", "TEL", "FAX", "EMAIL", "TCLI",
                          "TACTIV", "PRENOM", "BUREAU"})
        v.push_back(c);
    return v;
}

}  // namespace

bool adressesTemplate(int id, DialogTemplate& out)
{
    switch (id) {
    case IDD_PASSWORD:
        out = dialogTemplate(id, "Mot de PASSE", 160, 44, kModalDialogStyle,
                             {editBox(IDC_MOTDEPASSE, 8, 8, 144, 12, kEdit | ES_PASSWORD),
                              defPushButton(IDOK, "OK", 30, 26, 45, 14), pushButton(IDCANCEL, "Annuler", 85, 26, 45, 14)});
        return true;
    case IDD_DADRESSES:
        out = dialogTemplate(
            id, "Recherche ,Saisie ,Modification d'adresses et de personnes", 520, 320,
            kModalDialogStyle | WS_THICKFRAME,
            {editBox(IDC_VALEUR1, 6, 6, 90, 12, kEdit),
             avecEntrees(comboBox(IDC_CHAMP1, 100, 6, 80, 200, CBS_DROPDOWNLIST | WS_VSCROLL),
                         champs("*AdrNo+Code+Nom+Prenom+Adr+Memo*", "ADRNO")),
             pushButton(IDC_OUET, "OU", 184, 5, 24, 14),
             editBox(IDC_VALEUR2, 212, 6, 90, 12, kEdit),
             avecEntrees(comboBox(IDC_CHAMP2, 306, 6, 80, 200, CBS_DROPDOWNLIST | WS_VSCROLL),
                         champs("*PersNo+Code+Nom+Prenom+Adr+Memo*", "PERSNO")),
             pushButton(IDC_RECHERCHE, "RECHERCHE", 390, 5, 56, 14),
             label(-1, "Bureau:", 6, 24, 30, 9),
             comboBox(IDC_BUREAU, 38, 22, 100, 150, CBS_DROPDOWNLIST | WS_VSCROLL),
             pushButton(IDC_TOUT, "Afficher Tout", 142, 21, 60, 14),
             pushButton(IDC_NOUVELLE, "NOUVELLE", 206, 21, 46, 14),
             pushButton(IDC_MODIFIER, "MODIFIER COURANTE", 256, 21, 80, 14),
             pushButton(IDC_AUTORISER, "Autoriser les Modifications", 340, 21, 100, 14),
             pushButton(IDC_SUPPRIMER, "SUPRIMER COURANTE", 6, 38, 80, 14),
             pushButton(IDC_EMAIL, "EMAIL", 90, 38, 40, 14),
             pushButton(IDC_VALIDER, "VALIDER", 400, 38, 50, 14),
             pushButton(IDC_ANNULER, "ANNULER", 454, 38, 50, 14),
             listView(IDC_LISTEADRESSES, 6, 56, 508, 170, kListe),
             listView(IDC_LISTEPERSONNES, 6, 230, 508, 84, kListe)});
        return true;
    case IDD_MODIFADRESSE:
        out = dialogTemplate(
            id, "Saisie Modification d'une ADRESSE", 400, 300, kModalDialogStyle,
            {groupBox(-1, "ADRESSE", 4, 2, 392, 170),
             label(-1, "Code :", 10, 14, 40, 9), editBox(IDC_A_CODE, 52, 12, 90, 12, kEdit),
             label(-1, "NOM :", 150, 14, 30, 9), editBox(IDC_A_NOM, 182, 12, 208, 12, kEdit),
             editBox(IDC_A_ADR1, 52, 28, 338, 12, kEdit), editBox(IDC_A_ADR2, 52, 44, 338, 12, kEdit),
             editBox(IDC_A_CP, 52, 60, 40, 12, kEdit),
             comboBox(IDC_A_VILLE, 96, 60, 180, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
             label(-1, "MAIL", 10, 78, 40, 9), editBox(IDC_A_EMAIL, 52, 76, 180, 12, kEdit),
             editBox(IDC_A_TEL, 240, 76, 70, 12, kEdit), editBox(IDC_A_FAX, 316, 76, 70, 12, kEdit),
             label(-1, "T.Client", 10, 94, 40, 9),
             comboBox(IDC_A_TCLI, 52, 92, 120, 150, CBS_DROPDOWNLIST | WS_VSCROLL),
             label(-1, "T.Activ", 180, 94, 40, 9),
             comboBox(IDC_A_TACTIV, 222, 92, 120, 150, CBS_DROPDOWNLIST | WS_VSCROLL),
             label(-1, "N° TVA", 10, 110, 40, 9), editBox(IDC_A_TVA, 52, 108, 80, 12, kEdit),
             label(-1, "N° Siret:", 140, 110, 40, 9), editBox(IDC_A_SIRET, 182, 108, 90, 12, kEdit),
             label(-1, "BUREAU", 280, 110, 40, 9),
             comboBox(IDC_A_BUREAU, 320, 108, 70, 150, CBS_DROPDOWNLIST | WS_VSCROLL),
             editBox(IDC_A_MEMO, 10, 126, 380, 40, WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN),
             groupBox(-1, "PERSONNE", 4, 176, 392, 100),
             editBox(IDC_P_NOM, 52, 188, 150, 12, kEdit),
             label(-1, "TITRE:", 210, 190, 30, 9),
             comboBox(IDC_P_TITRE, 242, 188, 80, 150, CBS_DROPDOWNLIST | WS_VSCROLL),
             editBox(IDC_P_PRENOM, 52, 204, 150, 12, kEdit),
             editBox(IDC_P_TEL, 52, 220, 70, 12, kEdit), editBox(IDC_P_TEL1, 126, 220, 70, 12, kEdit),
             editBox(IDC_P_FAX, 200, 220, 70, 12, kEdit), editBox(IDC_P_EMAIL, 274, 220, 116, 12, kEdit),
             editBox(IDC_P_ADR1, 52, 236, 338, 12, kEdit),
             editBox(IDC_P_MEMO, 52, 252, 338, 20, WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN),
             defPushButton(IDOK, "VALIDER", 10, 282, 50, 14),
             pushButton(IDC_NOUVELLEADRESSE, "Nouvelle Adresse", 64, 282, 70, 14),
             pushButton(IDC_PRECEDENTE, "<<", 138, 282, 24, 14), pushButton(IDC_SUIVANTE, ">>", 166, 282, 24, 14),
             pushButton(IDC_NOUVELLEPERSONNE, "Nouvelle Personne", 194, 282, 76, 14),
             pushButton(IDC_EFFACERPERSONNE, "Effacer Personne", 274, 282, 70, 14),
             pushButton(IDCANCEL, "Annuler", 348, 282, 44, 14)});
        return true;
    case IDD_SELPERSONNE:
        out = dialogTemplate(id, "Selection d'un Client / Donneur d'ordre", 360, 240, kModalDialogStyle,
                             {label(-1, "Partie Du Nom :", 6, 8, 60, 9), editBox(IDC_SP_FILTRE, 68, 6, 160, 12, kEdit),
                              pushButton(IDC_SP_FILTRER, "FILTRER", 232, 5, 50, 14),
                              listView(IDC_SP_LISTE, 6, 24, 348, 120, kListe),
                              editBox(IDC_SP_DETAILS, 6, 148, 348, 66,
                                      WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL),
                              defPushButton(IDOK, "VALIDER", 120, 220, 50, 14),
                              pushButton(IDCANCEL, "Annuler", 190, 220, 50, 14)});
        return true;
    default:
        return false;
    }
}
