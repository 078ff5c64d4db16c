// The cartographic parameters' dialog (template 114) and the commands that
// show it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "widgal/widgets/TxtToHtml.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"

// Runs the dialog that edits a dialcarto record, for the screen parameters and for the stereo
// ones. Each command creates its global record on first use and hands it to montre, which shows
// the dialog and stores the record under the command's key on OK. doDataExchange carries values
// between controls and record in both directions; some handlers also write fields directly when
// focus leaves a control. Actions that need the current input call updateData(true) first and stop
// if it is refused. This pointer is what JeuParametres calls to let the user pick or save a
// parameter set.
int (*dialcarto_modif_var)(Cchantier*, std::vector<std::string>&, const char*) = DialModifVar;

namespace {

// These numbers tie the template, the handlers, the data exchange and the help lookup together, so
// a control must use the same one in all four.
enum : int {
    IDD_DIALCARTO = 114,
    IDC_NOM_WAU = 1032, IDC_USER_WAU = 1033, IDC_NOM_LGN = 1034, IDC_USER_LGN = 1035,
    IDC_UTILISE_WAU = 1038, IDC_UTILISE_LGN = 1041, IDC_PARALLELES = 1040, IDC_EPAISSEURS = 1045,
    IDC_PROXY = 1050, IDC_ECHELLE = 1043, IDC_HACHURES = 1044, IDC_REPRESENTATION = 1049,
    IDC_ORDRE = 1053, IDC_USER_ORDRE = 1037,
    IDC_EPAISSEUR_ZERO = 1048, IDC_EPAISSEUR_AJOUT = 1001, IDC_COULEUR = 1003, IDC_ORDRE_COULEURS = 1002,
    IDC_GISEMENT = 1051, IDC_COULEUR_HAUTE = 1004, IDC_COULEUR_MASQUE = 1005, IDC_DIST_HACHURE = 1089,
    IDC_CHARGER = 1042, IDC_REGEN = 1054, IDC_MAJ_TLIGNES = 1148, IDC_JEU = 1171, IDC_AIDE = 1036,
};
// Labels and group boxes share this id; textesAide has nothing for it, so help on them falls back
// to the general page.
constexpr int kSansId = -1;

constexpr const char* kTitre = "*** TAVIK CARTO Parametres d'affichage et d'impression";
// Opened by the AIDE button, and by Aide when no pop-up text could be shown.
constexpr const char* kPageAide = "DialCarto";

// Suggestions only: the scale field accepts typing, so another scale of up to 31 characters may be
// entered.
const char* const kEchelles[] = {"1/50", "1/100", "1/200", "1/500", "1/1000", "1/1250", "1/2000", "1/2500",
                                 "1/5000", "1/10000", "1/20000", "1/25000", "1/50000", "1/100000", "1/200000",
                                 "1/250000"};
// The position in the list is the value kept in hachures, 0 to 2, so reordering the entries
// changes what a record means.
const char* const kHachures[] = {"Pas de Hachure", "Hachures ", "Hach.même ouvert"};
// The position is the value kept in representation, 0 to 8. ChoixRepresentation treats entries
// from "Type Lignes ACAD" (4) onward as needing the LTACAD user, so inserting one before it shifts
// that limit.
const char* const kRepresentations[] = {"Decompos LIGNES/ARCS", "Decompos 3DPOLYMAILLE", "Decompos LWPOLYLINE",
                                        "Decompos TAVIKPOLY", "Type Lignes ACAD", "Lignes + HATCH ACAD",
                                        "L+HATCH+évide Textes", "L+HATCH Associatives", "L+HATCH Assoc+évide"};
// Position 0 is the inactive choice; Regen tests ordre_entites against zero to decide whether
// SREGEN is sent.
const char* const kOrdres[] = {"Innactif", "Selon Type entités", "Selon USER"};

// The help texts, and the controls whose texts follow their own.
constexpr const char* kAide1002 =
    "Ordre des priorités des couleurs.\nZ=Zones;E=entité;I=imprécis;W=définition dans la WAU\nC=définition dans la "
    "LGN ; L=?";
constexpr const char* kAide1032 =
    "On indique ici le users de la table WAU qui est pris en compte\npour le traitement de la CARTO.\nPar défaut on "
    "aura CARTO";
constexpr const char* kAide1033 = "Information sur la table WAU à utiliser et le/les Users à utiliser";
constexpr const char* kAide1034 = "Information sur la table graphique à mettre en ligne et le/les Users à utiliser";
constexpr const char* kAide1038 = "Active/désactive la prise en compte des tables correspondantes";
constexpr const char* kAide1040 = "Si Active, on aura une représentation cartographique à l'écran des parallèles.";
constexpr const char* kAide1044 =
    "Active le dessin des parallèles,épaisseurs et hachures\nSi non cochés le dessin est plus rapide";
constexpr const char* kAide1050 =
    "Si Actif, Lors d'une sauvegarde en DWG,\nécriture pour chaque entité, de sa représentation cartographique.\n"
    "Cette option est interressante pour la livraison à un système n'ayant pas\nle module CARTO. Il pourra "
    "visualiser les entités sans toutefois les modifier.";
constexpr const char* kAide1048 = "Epaisseur de départ de la TAVIKPOLY (Ecran).";
constexpr const char* kAide1001 = "Epaisseur à rajouter à l'épaisseur de départ (TAVIKPOLY Ecran).";
constexpr const char* kAide1043 = "Echelle de travail.. (Agit sur les TAVIKPOLY au REGEN)";
constexpr const char* kAide1051 = "Gisement du bas de la feuille pour l'orientation des textes.";
constexpr const char* kAide1037 = "users utilisé pour gérer les niveaux d'entités (contient la commande df=}";

// Holds plain pointers to string literals, so nothing here is owned or freed.
struct TexteAide {
    const char* texte;
    const char* avec;  // shown with it (a second line), or null
};

// The pop-up texts of a control, in the order they are tried.
std::vector<TexteAide> textesAide(int id)
{
    const std::vector<TexteAide> suite1050{{kAide1050, nullptr}};
    // Turns a list of texts into entries that have no second line.
    auto chaine = [](std::initializer_list<const char*> t) {
        std::vector<TexteAide> v;
        for (const char* x : t) v.push_back({x, nullptr});
        return v;
    };
    // The texts after the first are fallbacks, not additions: Aide stops at the first one that is
    // shown. An id without a case gives an empty list, which sends Aide to the general page.
    switch (id) {
    case IDC_ORDRE_COULEURS: return chaine({kAide1002, kAide1048, kAide1001, kAide1043, kAide1051, kAide1037, kAide1050});
    case IDC_NOM_WAU: return chaine({kAide1032});
    case IDC_USER_WAU: return {{kAide1033, "Noms de Tables"}};
    case IDC_NOM_LGN:
    case IDC_USER_LGN: return chaine({kAide1034});
    case IDC_UTILISE_WAU:
    case IDC_UTILISE_LGN: return chaine({kAide1038});
    case IDC_PARALLELES: return chaine({kAide1040});
    case IDC_HACHURES:
    case IDC_EPAISSEURS: return chaine({kAide1044});
    case IDC_PROXY: return suite1050;
    case IDC_EPAISSEUR_ZERO: return chaine({kAide1048, kAide1001, kAide1043, kAide1051, kAide1037, kAide1050});
    case IDC_EPAISSEUR_AJOUT: return chaine({kAide1001, kAide1043, kAide1051, kAide1037, kAide1050});
    case IDC_ECHELLE: return chaine({kAide1043, kAide1051, kAide1037, kAide1050});
    case IDC_GISEMENT: return chaine({kAide1051, kAide1037, kAide1050});
    case IDC_USER_ORDRE: return chaine({kAide1037, kAide1050});
    default: return {};
    }
}

// Builds the template in code, positions and sizes being given in the order x, y, width, height.
// The IDC_JEU button starts without a caption because onInitDialog writes the current set's texts
// on it.
ui::DialogTemplate modele()
{
    using namespace ui;
    // saisie lets the user type a value that is not listed, and is exchanged as text; liste,
    // below, allows only listed entries and is exchanged as a position.
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t champ = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    std::vector<ControlSpec> c = {
        groupBox(kSansId, "Table WAU", 5, 3, 160, 64),
        label(kSansId, "NOM Table --.WAU", 10, 13, 100, 9),
        comboBox(IDC_NOM_WAU, 10, 23, 100, 90, saisie),
        checkBox(IDC_UTILISE_WAU, "Exploiter", 115, 24, 45, 10),
        label(kSansId, "USER --.WAU", 10, 39, 100, 9),
        comboBox(IDC_USER_WAU, 10, 49, 150, 90, saisie),
        groupBox(kSansId, "Table LGN", 170, 3, 160, 64),
        label(kSansId, "NOM Table --.LGN", 175, 13, 100, 9),
        comboBox(IDC_NOM_LGN, 175, 23, 100, 90, saisie),
        checkBox(IDC_UTILISE_LGN, "Exploiter", 280, 24, 45, 10),
        label(kSansId, "USER --.LGN", 175, 39, 100, 9),
        comboBox(IDC_USER_LGN, 175, 49, 150, 90, saisie),
        label(kSansId, "ECHELLE Plan", 10, 71, 70, 9),
        comboBox(IDC_ECHELLE, 10, 81, 70, 120, saisie),
        label(kSansId, "Hachures", 85, 71, 80, 9),
        comboBox(IDC_HACHURES, 85, 81, 80, 60, liste),
        label(kSansId, "Représentation", 170, 71, 100, 9),
        comboBox(IDC_REPRESENTATION, 170, 81, 100, 120, liste),
        checkBox(IDC_PARALLELES, "Paralleles", 275, 70, 55, 10),
        checkBox(IDC_EPAISSEURS, "Epaisseurs", 275, 82, 55, 10),
        checkBox(IDC_PROXY, "Proxy", 275, 94, 55, 10),
        groupBox(kSansId, "Ordre des entités", 5, 100, 160, 40),
        comboBox(IDC_ORDRE, 10, 121, 70, 60, liste),
        label(kSansId, "USER ORDRE", 85, 111, 75, 9),
        comboBox(IDC_USER_ORDRE, 85, 121, 75, 60, saisie),
        label(kSansId, "Epaisseur de départ", 10, 147, 75, 9),
        editBox(IDC_EPAISSEUR_ZERO, 90, 145, 45, 12, champ),
        label(kSansId, "Epaisseur ajoutée", 10, 162, 75, 9),
        editBox(IDC_EPAISSEUR_AJOUT, 90, 160, 45, 12, champ),
        label(kSansId, "Couleur de départ", 10, 177, 75, 9),
        editBox(IDC_COULEUR, 90, 175, 45, 12, champ),
        label(kSansId, "Ordre des couleurs", 10, 192, 75, 9),
        editBox(IDC_ORDRE_COULEURS, 90, 190, 45, 12, champ),
        label(kSansId, "Gisement bas feuille", 175, 147, 80, 9),
        editBox(IDC_GISEMENT, 260, 145, 45, 12, champ),
        label(kSansId, "Couleur plume haute", 175, 162, 80, 9),
        editBox(IDC_COULEUR_HAUTE, 260, 160, 45, 12, champ),
        label(kSansId, "Couleur de masque", 175, 177, 80, 9),
        editBox(IDC_COULEUR_MASQUE, 260, 175, 45, 12, champ),
        label(kSansId, "Hachure pleine (mm)", 175, 192, 80, 9),
        editBox(IDC_DIST_HACHURE, 260, 190, 45, 12, champ),
        pushButton(IDC_CHARGER, "C H A R G E R  les  T A B L E S", 5, 210, 115, 14),
        pushButton(IDC_REGEN, "REGEN", 125, 210, 40, 14),
        pushButton(IDC_MAJ_TLIGNES, "Mise a jour TLigne ACAD", 170, 210, 100, 14),
        pushButton(IDC_AIDE, "AIDE", 275, 210, 55, 14),
        groupBox(kSansId, "Sélection/sauvegarde jeu de paramètres", 5, 228, 325, 28),
        pushButton(IDC_JEU, "", 10, 239, 315, 13),
        defPushButton(IDOK, "OK", 200, 262, 60, 14),
        pushButton(IDCANCEL, "Annuler", 270, 262, 60, 14),
    };
    return dialogTemplate(IDD_DIALCARTO, kTitre, 335, 282, kModalDialogStyle, std::move(c));
}

// Takes the text by value, so the capitals do not reach the caller's string.
std::string majuscules(std::string t)
{
    STR::Majuscules(t.data());
    return t;
}

// The size comes from the array itself, so this accepts char arrays but not pointers. Longer text
// is cut to N - 1 bytes, and the last byte is set to zero because strncpy writes no terminator
// when it fills its count.
template <size_t N>
void copieChamp(char (&champ)[N], const std::string& v)
{
    std::strncpy(champ, v.c_str(), N - 1);
    champ[N - 1] = '\0';
}

// A users text without any "LTACAD," (below 4), or with "LTACAD," in front
// when it holds none (from 4 on).
std::string usersLtacad(const std::string& users, bool avec)
{
    // The test ignores the comma, so a lone or final LTACAD counts as present: "CARTO" becomes
    // "LTACAD,CARTO", while "CARTO,LTACAD" is returned as it is.
    if (avec) return users.find("LTACAD") == std::string::npos ? "LTACAD," + users : users;
    std::string t = users;
    // Searches again from the start after each erase, so repeated entries go too: "LTACAD,CARTO"
    // becomes "CARTO". The comma is part of the match, so a final LTACAD without one stays.
    for (size_t p; (p = t.find("LTACAD,")) != std::string::npos;) t.erase(p, 7);
    return t;
}

}  // namespace

// The template is set anew before each run; the result is the id given to endDialog, which montre
// compares with IDOK.
std::intptr_t dialcarto::doModal()
{
    setTemplate(modele());
    return ui::Dialog::doModal();
}

// Fills the fixed lists and installs the handlers before the base class's own initialisation,
// called last: a list position can be selected only once its entries exist.
bool dialcarto::onInitDialog()
{
    auto remplit = [this](int id, const char* const* textes, size_t n) {
        ui::ComboBox c(item(id));
        c.resetContent();
        for (size_t i = 0; i < n; ++i) c.addString(textes[i]);
    };
    remplit(IDC_ECHELLE, kEchelles, std::size(kEchelles));
    remplit(IDC_HACHURES, kHachures, std::size(kHachures));
    remplit(IDC_REPRESENTATION, kRepresentations, std::size(kRepresentations));
    remplit(IDC_ORDRE, kOrdres, std::size(kOrdres));
    // These limits match the maximum lengths checked in doDataExchange (80, 80, 20 and 10), so
    // typing stops where validation would refuse.
    ui::ComboBox(item(IDC_USER_WAU)).limitText(80);
    ui::ComboBox(item(IDC_USER_LGN)).limitText(80);
    ui::ComboBox(item(IDC_USER_ORDRE)).limitText(20);
    ui::Edit(item(IDC_ORDRE_COULEURS)).limitText(10);
    // Bit 0 hides the load and REGEN buttons. montre sets affichage to 0, so both commands show
    // them.
    if (affichage & 1) {
        sys::showWindow(item(IDC_CHARGER), sys::SW_HIDE);
        sys::showWindow(item(IDC_REGEN), sys::SW_HIDE);
    }
    char texte[400];
    // The set may have fewer than three entries, so each one is tested before use; text beyond the
    // buffer is cut.
    std::snprintf(texte, sizeof texte, "%s  :  %s", jeu_parametres.size() > 1 ? jeu_parametres[1].c_str() : "",
                  jeu_parametres.size() > 2 ? jeu_parametres[2].c_str() : "");
    setItemText(IDC_JEU, texte);

    // The focus handlers write to the record at once, without waiting for OK. What waits for OK is
    // the storing under the key, done in montre.
    handleCommand(IDC_NOM_WAU, ui::CBN_KILLFOCUS, [this] { QuitteTable(IDC_NOM_WAU); });
    handleCommand(IDC_NOM_LGN, ui::CBN_KILLFOCUS, [this] { QuitteTable(IDC_NOM_LGN); });
    handleCommand(IDC_USER_LGN, ui::CBN_KILLFOCUS, [this] { QuitteUsersLgn(); });
    handleCommand(IDC_USER_WAU, ui::CBN_KILLFOCUS,
                  [this] { copieChamp(wau_users, ui::ComboBox(item(IDC_USER_WAU)).text()); });
    handleCommand(IDC_USER_ORDRE, ui::CBN_KILLFOCUS, [this] {
        copieChamp(user_ordre, ui::ComboBox(item(IDC_USER_ORDRE)).text());
        // Set whenever focus leaves the field, even if the text is the same. Regen reads any
        // nonzero value of changements as a reason to send SREGEN.
        changements |= 16;
    });
    handleCommand(IDC_ORDRE, ui::CBN_SELCHANGE, [this] { changements |= 2; });
    handleCommand(IDC_REPRESENTATION, ui::CBN_SELCHANGE, [this] { ChoixRepresentation(); });
    // The file and user lists are refilled each time they are opened, so they follow the folders
    // and the tables as they are at that moment.
    handleCommand(IDC_NOM_WAU, ui::CBN_DROPDOWN, [this] { remplitFichiers(IDC_NOM_WAU, "*.WAU"); });
    handleCommand(IDC_NOM_LGN, ui::CBN_DROPDOWN, [this] { remplitFichiers(IDC_NOM_LGN, "*.LGN"); });
    handleCommand(IDC_USER_WAU, ui::CBN_DROPDOWN, [this] { remplitUsersWau(); });
    handleCommand(IDC_USER_LGN, ui::CBN_DROPDOWN, [this] { remplitUsersLgn(); });
    handleCommand(IDC_CHARGER, ui::BN_CLICKED, [this] {
        const int n = ChargeTables();
        if (n == 0) sys::messageBox(hwnd(), "*** Aucune Ligne Carto Chargée ***", "TAVIK CARTO", sys::MB_ICONWARNING);
        else {
            char t[80];
            std::snprintf(t, sizeof t, " Chargement de %d Lignes Carto ", n);
            sys::messageBox(hwnd(), t, "TAVIK CARTO", sys::MB_OK);
        }
    });
    handleCommand(IDC_REGEN, ui::BN_CLICKED, [this] { Regen(); });
    handleCommand(IDC_MAJ_TLIGNES, ui::BN_CLICKED, [] { SMAJTL(); });
    handleCommand(IDC_JEU, ui::BN_CLICKED, [this] { JeuParametres(); });
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_affiche(kPageAide, nullptr, 0); });
    // The message carries the id of the control concerned, which selects the help text. Returning
    // 1 marks the message as handled.
    handleMessage(ui::WM_HELP, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        const auto* h = reinterpret_cast<const ui::HelpInfo*>(l);
        if (h) Aide(h->ctrlId);
        return 1;
    });
    return ui::Dialog::onInitDialog();
}

// Serves both directions; saving() is true when the controls are read into the record. A refusal
// raises a flag and does not leave the function, which is why the copies below test failed().
void dialcarto::doDataExchange(ui::DataExchange& dx)
{
    const bool lit = dx.saving();
    // Exchanges through a string copy, so a refused text never reaches the fixed array.
    // IDC_ORDRE_COULEURS is the one edit box handled here; the other ids are combo boxes.
    auto texte = [&](int id, auto& champ, int taille) {
        std::string v = champ;
        if (id == IDC_ORDRE_COULEURS) ui::ddxText(dx, id, v);
        else ui::ddxCBStringExact(dx, id, v);
        ui::ddvMaxChars(dx, v, taille);
        if (lit && !dx.failed()) copieChamp(champ, v);
    };
    texte(IDC_NOM_WAU, wau, 259);
    texte(IDC_USER_WAU, wau_users, 80);
    texte(IDC_NOM_LGN, lgn, 259);
    texte(IDC_USER_LGN, lgn_users, 80);
    texte(IDC_ECHELLE, echelle, 31);
    texte(IDC_USER_ORDRE, user_ordre, 20);
    ui::ddxCheck(dx, IDC_UTILISE_WAU, utilise_wau);
    ui::ddxCheck(dx, IDC_UTILISE_LGN, utilise_lgn);
    ui::ddxCheck(dx, IDC_PARALLELES, paralleles);
    ui::ddxCheck(dx, IDC_EPAISSEURS, epaisseurs);
    ui::ddxCheck(dx, IDC_PROXY, proxy);
    // A value the list does not hold stays as it was.
    auto index = [&](int id, std::int32_t& champ) {
        int i = champ;
        ui::ddxCBIndex(dx, id, i);
        // No selection gives a negative position, which must not overwrite the stored choice.
        if (lit && i >= 0) champ = i;
    };
    index(IDC_HACHURES, hachures);
    index(IDC_REPRESENTATION, representation);
    index(IDC_ORDRE, ordre_entites);
    auto reel = [&](int id, double& champ, double bas, double haut) {
        ui::ddxText(dx, id, champ);
        ui::ddvMinMaxDouble(dx, champ, bas, haut);
    };
    // Reads into a copy and commits it at once if nothing has failed so far, unlike the reals,
    // which wait for the end of the exchange.
    auto entier = [&](int id, std::int32_t& champ, int bas, int haut) {
        int v = champ;
        ui::ddxText(dx, id, v);
        ui::ddvMinMaxInt(dx, v, bas, haut);
        if (lit && !dx.failed()) champ = v;
    };
    // Read into copies: a refused value leaves the record as it was.
    double ez = epaisseur_zero, ea = epaisseur_ajout, gi = gisement, dh = dist_hachure;
    reel(IDC_EPAISSEUR_ZERO, ez, 0, 100);
    reel(IDC_EPAISSEUR_AJOUT, ea, 0, 100);
    entier(IDC_COULEUR, couleur_depart, 1, 256);
    texte(IDC_ORDRE_COULEURS, ordre_couleurs, 10);
    reel(IDC_GISEMENT, gi, -400, 401);
    entier(IDC_COULEUR_HAUTE, couleur_haute, -1, 256);
    entier(IDC_COULEUR_MASQUE, couleur_masque, -1, 256);
    reel(IDC_DIST_HACHURE, dh, 0, 10);
    // The four reals are committed together, after the last check. Text and integer fields that
    // passed before a later refusal have already been stored.
    if (lit && !dx.failed()) {
        epaisseur_zero = ez;
        epaisseur_ajout = ea;
        gisement = gi;
        dist_hachure = dh;
    }
}

// Refused input leaves the dialog open. Normalise must come before endDialog, because montre
// writes the record out as soon as the dialog returns.
void dialcarto::onOK()
{
    if (!updateData(true)) return;
    Normalise();
    // The stereo record loads its tables here if it has none yet; existing ones are kept, and a
    // reload is left to the load button.
    if (this == dialcarto_stereo && !table_lignes) ChargeTables();
    endDialog(ui::IDOK);
}

// Completes and records the table name, then looks for the file. A name that is not found brings a
// warning but stays in the record.
void dialcarto::QuitteTable(int id)
{
    const bool estWau = id == IDC_NOM_WAU;
    ui::ComboBox c(item(id));
    std::string nom = c.text();
    // An empty name clears the field without a warning and leaves the other table alone.
    if (nom.empty()) {
        copieChamp(estWau ? wau : lgn, nom);
        return;
    }
    // The extension is added only when the name holds no dot: "VILLE" becomes "VILLE.WAU" or
    // "VILLE.LGN", depending on the field.
    if (nom.find('.') == std::string::npos) {
        nom += estWau ? ".WAU" : ".LGN";
        c.setText(nom);
    }
    copieChamp(estWau ? wau : lgn, nom);
    char trouve[260];
    const std::string dossiers = chtdef.GetPathWau(1, nullptr);
    // Only success matters here: the path placed in trouve is not used, and the record keeps the
    // name as entered.
    if (DOS::Localise_fichier(trouve, nom.c_str(), dossiers.c_str(), 1)) {
        // The other table of the pair takes the same name when it has none.
        char* autre = estWau ? lgn : wau;
        if (!*autre) {
            // Replaces what follows the last dot: "VILLE.WAU" proposes "VILLE.LGN". The proposed
            // file is not itself looked for.
            std::string n = nom.substr(0, nom.rfind('.')) + (estWau ? ".LGN" : ".WAU");
            // autre is a pointer, so its own sizeof would give the pointer's size. Using lgn for
            // both directions relies on wau and lgn having the same length.
            std::strncpy(autre, n.c_str(), sizeof lgn - 1);
            ui::ComboBox(item(estWau ? IDC_NOM_LGN : IDC_NOM_WAU)).setText(n);
        }
        return;
    }
    const std::string message = " *** Table :" + nom + "  NON TROUVEE ***";
    sys::messageBox(hwnd(), message, "TAVIK CARTO", sys::MB_ICONWARNING);
}

// Brings the users to the form trouve_tligne expects, capitals separated by commas: "carto+ltacad"
// becomes "CARTO,LTACAD". A '!' is replaced as well, since it separates name from user in the line
// keys.
void dialcarto::QuitteUsersLgn()
{
    ui::ComboBox c(item(IDC_USER_LGN));
    std::string u = majuscules(c.text());
    std::replace(u.begin(), u.end(), '+', ',');
    std::replace(u.begin(), u.end(), '!', ',');
    c.setText(u);
    copieChamp(lgn_users, u);
    // Advice only: the list has already been stored. Lists of one character or none are not
    // questioned.
    if (u.size() > 1 && u.find("CARTO") == std::string::npos) {
        char t[300];
        std::snprintf(t, sizeof t,
                      "Attention Des lignes ne seront pas dessinées le user :'%s,CARTO' semble plus approprié",
                      lgn_users);
        sys::messageBox(hwnd(), t, "TAVIK CARTO", sys::MB_ICONWARNING);
    }
}

// Reads the dialog first, so that representation holds the new choice and users just typed are
// kept, then changes both user lists and writes them back to the controls.
void dialcarto::ChoixRepresentation()
{
    if (!updateData(true)) return;
    const bool avec = representation >= 4;
    copieChamp(wau_users, usersLtacad(wau_users, avec));
    copieChamp(lgn_users, usersLtacad(lgn_users, avec));
    updateData(false);
}

// Applies the current input without closing the dialog. The stereo record has its own regeneration
// and returns before changements is touched.
void dialcarto::Regen()
{
    if (!updateData(true)) return;
    Normalise();
    if (this == dialcarto_stereo) {
        gs_regenere();
        return;
    }
    cad::Document* doc = cad::curDocument();
    // SREGEN is sent ahead of the ordinary regen when something was changed, or whenever an entity
    // order is active, even without a change.
    if (changements || ordre_entites) {
        if (doc) cad::sendStringToExecute(doc, u"SREGEN\n", false, false, false);
    }
    // Cleared even when no document is open, so those changes do not ask for SREGEN again.
    changements = 0;
    if (doc) cad::sendStringToExecute(doc, u"_regen\n", false, false, false);
}

// Passes the record to the chooser as a list of strings: three leading entries kept from
// jeu_parametres, then one per field of the record. The answer is joined again and read back.
void dialcarto::JeuParametres()
{
    if (!updateData(true)) return;
    Normalise();
    const size_t tete = std::min<size_t>(3, jeu_parametres.size());
    // Only the three leading entries are taken, padded with empty ones if needed, since the fields
    // must start at index 3.
    std::vector<std::string> v(jeu_parametres.begin(), jeu_parametres.begin() + static_cast<std::ptrdiff_t>(tete));
    while (v.size() < 3) v.emplace_back();
    const std::string record = EcritParametres(0, nullptr);
    size_t debut = 0;
    // Empty fields are kept so that positions hold: "a;;b" adds three entries. A record with
    // fourteen separators adds fifteen, giving eighteen in all.
    for (;;) {
        const size_t fin = record.find(';', debut);
        v.push_back(record.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    const int n = dialcarto_modif_var(nullptr, v, "Choix/Sauvegarde des Paramètres de traitement DWG/DXF");
    // Fewer than four entries means there is no field to read back, so the record and the caption
    // keep their present state.
    if (n < 4 || v.size() < 4) return;
    std::string lu;
    // The reverse of the split: entries from index 3 on, with ';' between them and none at the
    // ends.
    for (size_t i = 3; i < v.size(); ++i) {
        if (i > 3) lu += ';';
        lu += v[i];
    }
    // The whole list is kept, though the next call takes just its first three entries; the fields
    // are written afresh from the record.
    jeu_parametres = v;
    LitParametres(lu.c_str());
    updateData(false);
    char texte[400];
    std::snprintf(texte, sizeof texte, "%s  :  %s", v[1].c_str(), v[2].c_str());
    setItemText(IDC_JEU, texte);
}

// Shows the first text that AideHtml accepts, or else the general page. Returns 1 if something was
// shown and 0 if not.
int dialcarto::Aide(int id)
{
    for (const TexteAide& t : textesAide(id)) {
        std::string texte = t.texte;
        // Steps over both characters just written; advancing by one would find the same '\n' again
        // and never end.
        for (size_t p = 0; (p = texte.find('\n', p)) != std::string::npos; p += 2) texte.replace(p, 1, "\r\n");
        if (DOS::AideHtml(t.avec, texte.c_str(), 14) > 0) return 1;
    }
    return aide_affiche(kPageAide, nullptr, 0) > 0 ? 1 : 0;
}

void dialcarto::remplitFichiers(int id, const char* motif)
{
    CComboBox& c = id == IDC_NOM_WAU ? combo_wau : combo_lgn;
    // Attached to the control on first use only, as this runs each time the list is opened.
    if (!c.hwnd()) c.subclass(item(id));
    std::string avant;
    c.GetWindowText(avant);
    // The same folders as QuitteTable searches, so a name picked from the list can be found again
    // there.
    const std::string dossiers = chtdef.GetPathWau(1, nullptr);
    ComboFich(&c, motif, dossiers.c_str(), 1);
    // A name typed that the list lacks stays in the field.
    std::string apres;
    c.GetWindowText(apres);
    if (apres.empty() && !avant.empty()) c.SetWindowText(avant.c_str());
}

// Lists the distinct item names of the screen parameters' WAU set, even when the stereo dialog is
// open. CARTO comes first and is offered even without a set.
void dialcarto::remplitUsersWau()
{
    ui::ComboBox c(item(IDC_USER_WAU));
    const std::string avant = c.text();
    std::vector<std::string> noms{"CARTO"};
    const wau_jeu* j = dialcarto_ecran ? dialcarto_ecran->jeu : nullptr;
    if (CTbl* t = wau_table(j, 6)) {
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i))
            for (const wau_item* z = static_cast<CWauElement*>(e)->zones; z; z = z->suivant) {
                // Titles and empty items are not users; the same test decides in Wauload which
                // items become lines.
                if (wau_item_nomme(z, "TIT") || z->lg_valeur == 0) continue;
                if (std::find(noms.begin(), noms.end(), z->nom()) == noms.end()) noms.emplace_back(z->nom());
            }
    }
    c.resetContent();
    for (const std::string& n : noms) c.addString(n);
    // Emptying the list may disturb the typed text, so it is put back as it was.
    c.setText(avant);
}

void dialcarto::remplitUsersLgn()
{
    ui::ComboBox c(item(IDC_USER_LGN));
    const std::string avant = c.text();
    std::vector<std::string> noms{"CARTO"};
    // The record's own table comes first; before it has one, the screen parameters' table supplies
    // the users.
    CTbl* t = table_lignes ? table_lignes : dialcarto_ecran ? dialcarto_ecran->table_lignes : nullptr;
    if (t) {
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i)) {
            const char* nom = static_cast<CEDynamique*>(e)->Nom();
            // Keys are NAME!USER as built by ajoute_tligne, so the user is what follows the first
            // '!': "LCENTRE!CARTO" gives "CARTO". Keys without a user are skipped.
            const char* bang = std::strchr(nom, '!');
            if (!bang || !bang[1]) continue;
            if (std::find(noms.begin(), noms.end(), bang + 1) == noms.end()) noms.emplace_back(bang + 1);
        }
    }
    c.resetContent();
    for (const std::string& n : noms) c.addString(n);
    c.setText(avant);
}

namespace {

// One parameters' dialog run as the commands show it: the record stored
// under the key on OK.
void montre(dialcarto* d, const char* cle)
{
    d->affichage = 0;
    // Must stay alive for the whole modal run, so that resources are taken from this module; its
    // destructor ends the override on return.
    CTemporaryResourceOverride ressources(wyn_module);
    d->setParentWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    // Any result other than IDOK leaves the stored record as it was.
    if (d->doModal() == ui::IDOK) d->EcritParametres(3, cle);
}

}  // namespace

// The record is created once and used again by later calls, so the dialog reopens on the values
// held in memory.
void SCARTO()
{
    commande_en_cours = 1;
    try {
        aide_fonction_def(nullptr, "DialSarto", "Scarto");
        if (!dialcarto_ecran) dialcarto_ecran = new dialcarto("dialcarto", 0);
        montre(dialcarto_ecran, "dialcarto");
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE s_scarto()");
    }
    // Reached after an exception too, because the handler above catches everything and does not
    // return.
    commande_en_cours = 0;
}

// On first use the stereo record is built in layers: a new one, then a copy of the screen
// parameters if they exist, then its own stored record if one is found. Later calls reuse it
// without reading the stored record again.
void SCARTOS()
{
    commande_en_cours = 1;
    try {
        aide_fonction_def(nullptr, "DialSarto", "Scarto");
        if (!dialcarto_stereo) {
            dialcarto_stereo = new dialcarto(nullptr);
            if (dialcarto_ecran) dialcarto_stereo->Copie(*dialcarto_ecran);
            std::string record = Dicrvar("autocad", "dialcartoStereo");
            // Anything under 11 characters is taken as no record; the settings file is then tried,
            // and the same limit decides below whether to read the result.
            if (record.size() < 11) {
                // Zeroed and one byte longer than the size passed on, so the text counted below is
                // always terminated.
                char buf[5001] = {};
                // A missing key answers the section's key list: only a record
                // (fourteen separators) is taken.
                if (gets_ini("tavik", "autocad", "B", "dialcartoStereo", buf, 5000) > 0 &&
                    std::count(buf, buf + std::strlen(buf), ';') == 14)
                    record = buf;
            }
            if (record.size() > 10) dialcarto_stereo->LitParametres(record.c_str());
        }
        // Stored under the name that Dicrvar reads above, which is how the stereo values come back
        // in a later session.
        montre(dialcarto_stereo, "dialcartoStereo");
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE c_scartoStereo()");
    }
    commande_en_cours = 0;
}
