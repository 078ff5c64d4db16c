// The thematic maps dialog: its template, data exchange and handlers, the
// project and file choices, the default output names and the integration;
// SRTHEMA.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CDchantier.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/TxtToHtml.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/zones/GestionZone.h"

namespace {

// One row of the theme list: the text shown and the suffixes put after a base path to make the
// default result and legend names. A null legende marks a theme without a legend, and OnTheme must
// then not append it, since adding a null pointer to a std::string is undefined.
struct Theme {
    const char* texte;
    const char* resultat;
    const char* legende;
};
// The row number is the value of m_TypeTheme, and the code tests it as a number: 0 for classes, 1
// and 2 for operators, 3 and 4 for accounts, 5 and up for the ACCESS contours. Among 1 to 6, odd
// rows are old parcels and even rows new ones. Moving or inserting a row changes the meaning of
// those tests in OnTheme, Centroide, BlocIlot and Groupe.
constexpr Theme kThemes[] = {
    {"Thématique des CLASSES", "CCL", "CLL"},
    {"EXPLOITANTS Parcelles ANCIENNES", "EXA", "EXL"},
    {"EXPLOITANTS Parcelles NOUVELLES", "EXN", "EXL"},
    {"COMPTES Parcelles ANCIENNES", "PRA", "PRL"},
    {"COMPTES Parcelles NOUVELLES", "PRN", "PRL"},
    {"Contours ACCESS PAPPORT(__$N3)", "$N3", nullptr},
    {"Contours ACCESS PNOUVELLES(__$N8)", "$N8", nullptr},
};
// The position is the value of m_TypeListe, which RemplitListe and ThemeListe switch on: 0 leaves
// the list disabled, 1 lists operators, 2 accounts, 3 the schema entries of type VIEW and 4 those
// of type TABLE.
const char* const kTypesListe[] = {
    "RIEN", "EXPLOITANTS", "COMPTES", "REQUETE C/A=Table ou Requete ,Priorité Compte ou Parc.Anciennes ",
    "REQUETE E/N=Table ou Requete ,Priorité Exploitant ou Parc.Nouvelles"};

int boite(const char* texte) { return sys::messageBox(0, texte, "Wyn", sys::MB_OK); }

// Builds the template in memory. The controls that need items are prepared first and then placed
// in the vector at their position among the others. The database list and its two buttons start
// disabled, and RemplitListe enables them once a list type is chosen and the database is open.
ui::DialogTemplate modele()
{
    using namespace ui;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // Unlike the fixed lists above, these combos accept typed text, which the file, project and
    // group fields need because their value may be absent from the list.
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t double_ligne = BS_MULTILINE;
    // The first group choice is an empty text, which Centroide reads as 0 with atoi and takes as
    // "no group filter". The loop below adds the digits 1 to 9.
    std::vector<std::string> themes, types, groupes = {""};
    for (const Theme& t : kThemes) themes.emplace_back(t.texte);
    for (const char* t : kTypesListe) types.emplace_back(t);
    for (char c = '1'; c <= '9'; ++c) groupes.emplace_back(1, c);
    ControlSpec theme = comboBox(IDC_THEMA_THEME, 70, 180, 180, 120, liste);
    theme.items = themes;
    ControlSpec groupe = comboBox(IDC_THEMA_GROUPE, 300, 196, 40, 120, saisie);
    groupe.items = groupes;
    ControlSpec type = comboBox(IDC_THEMA_TYPE_LISTE, 10, 224, 200, 100, liste);
    type.items = types;
    std::vector<ControlSpec> c = {
        groupBox(-1, "Données de départ et d'intégration", 4, 4, 348, 62),
        label(-1, "Données:", 10, 18, 34, 9),
        comboBox(IDC_THEMA_MODE_INTEG, 46, 16, 150, 120, liste),
        label(-1, "WAU:", 202, 18, 20, 9),
        comboBox(IDC_THEMA_WAU, 224, 16, 122, 120, saisie | CBS_SORT),
        pushButton(IDC_THEMA_INTEGRE, "<INTEGRE>", 10, 34, 60, 14),
        label(-1, "PROJET:", 76, 36, 30, 9),
        comboBox(IDC_THEMA_PROJET, 108, 34, 170, 120, saisie | CBS_SORT),
        pushButton(IDC_THEMA_INSERE_CHT, "INSERE CHT", 284, 34, 62, 14),
        label(IDC_THEMA_ETAT_BASE, "", 10, 52, 336, 9),
        groupBox(-1, "RESULTATS (Fichiers ou Zone Autocad)", 4, 70, 348, 50),
        label(-1, "Fichier:", 10, 84, 30, 9),
        comboBox(IDC_THEMA_RESULTAT, 42, 82, 270, 120, saisie | CBS_SORT),
        pushButton(IDC_THEMA_CHOIX_RESULTAT, "....", 316, 82, 30, 13),
        checkBox(IDC_THEMA_LEGENDE, "Légende", 10, 102, 34, 10),
        comboBox(IDC_THEMA_FICHIER_LEGENDE, 46, 100, 266, 120, saisie | CBS_SORT),
        pushButton(IDC_THEMA_CHOIX_LEGENDE, "....", 316, 100, 30, 13),
        groupBox(-1, "Plans et légendes Selon les Entités Graphiques ", 4, 124, 348, 90),
        pushButton(IDC_THEMA_CREER, "CREER THEMATIQUE", 10, 140, 56, 24, double_ligne),
        theme,
        label(-1, "Données:", 70, 198, 34, 9),
        comboBox(IDC_THEMA_MODE_DONNEES, 106, 196, 150, 120, liste),
        label(-1, "Groupe:", 266, 198, 30, 9),
        groupe,
        groupBox(-1, "Plans et légendes Selon La Base ACCESS", 4, 216, 348, 70),
        type,
        checkBox(IDC_THEMA_TRI_NOMS, "Tri par NOMS", 216, 226, 60, 10),
        groupBox(-1, "FILTRE", 280, 218, 68, 24),
        editBox(IDC_THEMA_FILTRE, 284, 228, 60, 12),
        listView(IDC_THEMA_LISTE, 10, 242, 270, 42, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_DISABLED),
        pushButton(IDC_THEMA_ANCIENNES, "THEMATIQUE PARCELLES ANCIENNES", 284, 244, 64, 19, double_ligne | WS_DISABLED),
        pushButton(IDC_THEMA_NOUVELLES, "THEMATIQUE PARCELLES NOUVELLES", 284, 265, 64, 19, double_ligne | WS_DISABLED),
        defPushButton(ui::IDOK, "TERMINE", 4, 292, 60, 14),
        pushButton(IDC_THEMA_AIDE, "AIDE", 68, 292, 40, 14),
        label(IDC_THEMA_BILAN, "", 114, 295, 238, 9),
    };
    return dialogTemplate(IDD_REMEMB_THEMA, "THEMATIQUE de PARCELLES selon les COMPTES ou EXPLOITANTS", 356, 311,
                          kModalDialogStyle, std::move(c));
}

// Drive, folder and name of a path, without its extension.
std::string sans_extension(const std::string& chemin)
{
    if (chemin.empty()) return {};
    char lecteur[1000] = {}, dossier[1000] = {}, nom[1000] = {}, ext[1000] = {};
    DOS::Controle_chemin(chemin.c_str(), lecteur, dossier, nom, ext, 0);
    return std::string(lecteur) + dossier + nom;
}

}  // namespace

// Takes the starting values from the current state: the WAU of the map dialog when there is one,
// the current project, and a result name made from the site path plus "CCL", the result suffix of
// theme 0. It then binds the handlers, whose lambdas capture this and so rely on the dialog object
// staying in place.
CDialRemembThema::CDialRemembThema(ui::Hwnd parent) : ui::Dialog(modele(), parent)
{
    if (dialcarto_ecran) m_NomWau = dialcarto_ecran->wau;
    if (Projet* p = prj_cherche(0)) m_Projet = p->titre;
    m_FichierResultat = sans_extension(chtdef.m_NomCht) + "CCL";

    handleCommand(IDC_THEMA_WAU, ui::CBN_DROPDOWN, [this] {
        std::string avant;
        combo_wau_.GetWindowText(avant);
        ComboFich(&combo_wau_, "*.WAU", DOS::chemins_WAU, 1);
        std::string apres;
        combo_wau_.GetWindowText(apres);
        // The former text comes back only when the refill left the field empty, so a text set by
        // ComboFich is kept.
        if (apres.empty() && !avant.empty()) combo_wau_.SetWindowText(avant.c_str());
    });
    handleCommand(IDC_THEMA_PROJET, ui::CBN_DROPDOWN, [this] {
        std::string avant;
        combo_projet_.GetWindowText(avant);
        combo_projet_.ResetContent();
        prj_combo_remplit(&combo_projet_);
        // Emptying the combo also clears its edit field, so the text saved above is put back after
        // the refill. The two file combos below do the same.
        combo_projet_.SetWindowText(avant.c_str());
    });
    handleCommand(IDC_THEMA_PROJET, ui::CBN_SELCHANGE, [this] { updateData(true); });
    handleCommand(IDC_THEMA_MODE_DONNEES, ui::CBN_SELCHANGE, [this] { updateData(true); });
    handleCommand(IDC_THEMA_THEME, ui::CBN_SELCHANGE, [this] { OnTheme(); });
    handleCommand(IDC_THEMA_CHOIX_RESULTAT, ui::BN_CLICKED, [this] { ChoisitFichier(IDC_THEMA_RESULTAT); });
    handleCommand(IDC_THEMA_CHOIX_LEGENDE, ui::BN_CLICKED, [this] { ChoisitFichier(IDC_THEMA_FICHIER_LEGENDE); });
    // One loop serves both file combos. The lambda keeps a copy of the pointer, which aims at a
    // member and stays valid after the loop ends.
    for (CComboBox* c : {&combo_resultat_, &combo_legende_}) {
        handleCommand(c == &combo_resultat_ ? IDC_THEMA_RESULTAT : IDC_THEMA_FICHIER_LEGENDE, ui::CBN_DROPDOWN,
                      [c] {
                          std::string avant;
                          c->GetWindowText(avant);
                          c->ResetContent();
                          // The format begins with '$', the same mark by which OnTheme and
                          // ChoisitFichier tell a drawing zone from a file path.
                          GestionZone::RemplitCombo(*c, "$%s$ %s");
                          c->SetWindowText(avant.c_str());
                      });
    }
    const auto legende = [this] {
        updateData(true);
        if (!m_FichierResultat.empty() && !m_bLegende) {
            m_bLegende = 1;
            checkButton(IDC_THEMA_LEGENDE, 1);
        }
    };
    handleCommand(IDC_THEMA_FICHIER_LEGENDE, ui::CBN_EDITCHANGE, legende);
    handleCommand(IDC_THEMA_FICHIER_LEGENDE, ui::CBN_SELCHANGE, legende);
    handleCommand(IDC_THEMA_INSERE_CHT, ui::BN_CLICKED, [] {
        Cchantier cht;
        if (CDchantier::Dial_cht(&cht, 4, "Chantier à INSERER", nullptr) == 1) cht.PrjLoad();
    });
    handleCommand(IDC_THEMA_INTEGRE, ui::BN_CLICKED, [this] { OnIntegre(); });
    handleCommand(IDC_THEMA_CREER, ui::BN_CLICKED, [this] { OnCreerThematique(); });
    handleCommand(IDC_THEMA_TYPE_LISTE, ui::CBN_SELCHANGE, [this] { RemplitListe(); });
    handleCommand(IDC_THEMA_TRI_NOMS, ui::BN_CLICKED, [this] { RemplitListe(); });
    handleCommand(IDC_THEMA_ANCIENNES, ui::BN_CLICKED, [this] { ThemeListe(1); });
    handleCommand(IDC_THEMA_NOUVELLES, ui::BN_CLICKED, [this] { ThemeListe(2); });
    handleCommand(IDC_THEMA_AIDE, ui::BN_CLICKED, [] { aide_affiche("DIAL_THEMAPARCELLAIRE", nullptr, 0); });
    handleMessage(ui::WM_HELP, [](ui::WParam, ui::LParam) -> ui::LResult {
        return aide_affiche("DIAL_AMENAGE_THEMA", nullptr, 0) > 0 ? 1 : 0;
    });
}

bool CDialRemembThema::onInitDialog()
{
    // Each opening refills the database list.
    m_bRemplirListe = 1;
    return ui::Dialog::onInitDialog();
}

// Runs in both directions. When filling the window it first rebuilds the two mode lists, because a
// text can only be selected once its entry exists, and emptying them first keeps repeated calls
// from doubling the entries. When saving, only the transfers below run.
void CDialRemembThema::doDataExchange(ui::DataExchange& dx)
{
    if (!dx.saving()) {
        for (int id : {IDC_THEMA_MODE_INTEG, IDC_THEMA_MODE_DONNEES}) {
            ui::ComboBox c(item(id));
            c.resetContent();
            for (const std::string& t : CSourceInteg::Textes(0, nullptr, nullptr)) c.addString(t);
        }
        char etat[100];
        if (m_NbVecteurs == 0) std::snprintf(etat, sizeof etat, "Base Vide");
        else std::snprintf(etat, sizeof etat, "Base Contenant %d Vecteurs intégrés", m_NbVecteurs);
        setItemText(IDC_THEMA_ETAT_BASE, etat);
        setItemText(IDC_THEMA_BILAN, m_Bilan);
        // The list types are long sentences, so the dropped part is made wider than the combo
        // itself.
        ui::Window(item(IDC_THEMA_TYPE_LISTE)).send(ui::CB_SETDROPPEDWIDTH, 400, 0);
    }
    ui::ddxCBString(dx, IDC_THEMA_MODE_INTEG, m_ModeIntegration);
    ui::ddxControl(dx, IDC_THEMA_WAU, combo_wau_);
    ui::ddxCBString(dx, IDC_THEMA_WAU, m_NomWau);
    ui::ddxControl(dx, IDC_THEMA_PROJET, combo_projet_);
    ui::ddxCBString(dx, IDC_THEMA_PROJET, m_Projet);
    ui::ddxControl(dx, IDC_THEMA_RESULTAT, combo_resultat_);
    ui::ddxCBString(dx, IDC_THEMA_RESULTAT, m_FichierResultat);
    ui::ddxCheck(dx, IDC_THEMA_LEGENDE, m_bLegende);
    ui::ddxControl(dx, IDC_THEMA_FICHIER_LEGENDE, combo_legende_);
    ui::ddxCBString(dx, IDC_THEMA_FICHIER_LEGENDE, m_FichierLegende);
    ui::ddxCBIndex(dx, IDC_THEMA_THEME, m_TypeTheme);
    ui::ddxCBString(dx, IDC_THEMA_MODE_DONNEES, m_ModeDonnees);
    ui::ddxCBString(dx, IDC_THEMA_GROUPE, m_Groupe);
    ui::ddxCBIndex(dx, IDC_THEMA_TYPE_LISTE, m_TypeListe);
    ui::ddxCheck(dx, IDC_THEMA_TRI_NOMS, m_bTriNoms);
    ui::ddxText(dx, IDC_THEMA_FILTRE, m_Filtre);
    ui::ddxControl(dx, IDC_THEMA_LISTE, m_Liste);
    ui::ddxControl(dx, IDC_THEMA_ANCIENNES, m_BtnAnciennes);
    ui::ddxControl(dx, IDC_THEMA_NOUVELLES, m_BtnNouvelles);
    // This comes last because RemplitListe uses the list and button controls bound just above. The
    // flag is cleared at once, so later refreshes, such as the one ending OnTheme, leave the list
    // and its selection alone, and onInitDialog sets it again at the next opening.
    if (!dx.saving() && m_bRemplirListe) {
        m_bRemplirListe = 0;
        RemplitListe();
    }
}

// Resolves the project field, where "**Courant**" in any letter case means the current project and
// any other text is looked up by name. A project counts only when its integration item has type
// 'R', and callers rely on this because OnIntegre casts that item to Application without a further
// test. Otherwise the result is null, with a message if bMessage is set.
Projet* CDialRemembThema::ProjetChoisi(int bMessage)
{
    Projet* p = strncasecmp(m_Projet.c_str(), "**Courant**", 11) == 0 ? prj_cherche(0)
                                                                      : prj_cherche_nom(m_Projet.c_str());
    if (p && p->integration && static_cast<ItemBase*>(p->integration)->type == 'R') return p;
    if (bMessage) boite("projet invalide ");
    return nullptr;
}

void CDialRemembThema::ChoisitFichier(int nCombo)
{
    std::string depart = itemText(nCombo);
    // A zone name or a text shorter than two characters is no use as a starting path, so the site
    // path without its extension replaces it.
    if (depart.size() < 2 || depart[0] == '$') depart = sans_extension(chtdef.m_NomCht);
    if (depart.size() > 999) depart.resize(999);
    CACADFileDialog d(1, nullptr, depart.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Tous|*.*|Fichiers DWG|*.DWG|Fichiers DXF|*.DXF||");
    if (d.DoModal() != 1) return;
    std::string chemin = d.GetPathName();
    if (chemin.empty()) chemin = nom_fichier_ligne;
    setItemText(nCombo, chemin);
    // The text was set in the control only, so this copies it into the member that the other
    // methods read.
    updateData(true);
}

// Derives default names from the chosen theme. With a site path of C:\PLANS\SUD.CHT, theme 1 gives
// C:\PLANS\SUDEXA for the result and C:\PLANS\SUDEXL for the legend. Saving the window first
// matters because the final refresh rewrites the fields from the members and would lose unsaved
// input.
void CDialRemembThema::OnTheme()
{
    updateData(true);
    if (m_TypeTheme < 0 || m_TypeTheme >= static_cast<int>(std::size(kThemes))) return;
    const Theme& t = kThemes[m_TypeTheme];
    // The ACCESS contour themes take their base from the database file instead of the site, and
    // they switch the legend off because their rows have none. Without a usable database name the
    // result field keeps its text.
    if (m_TypeTheme >= 5) {
        m_bLegende = 0;
        const std::string base = sans_extension(chtdef.m_Fichiers);
        if (base.size() < 2) boite("Vous devez avoir un fichier ACCESS en LIGNE");
        else m_FichierResultat = base + t.resultat;
    } else {
        const std::string base = sans_extension(chtdef.m_NomCht);
        // A field that starts with '$' names a drawing zone the user picked, so changing the theme
        // does not replace it. The legend field follows the same rule.
        if (m_FichierResultat.empty() || m_FichierResultat[0] != '$') m_FichierResultat = base + t.resultat;
        if (m_FichierLegende.empty() || m_FichierLegende[0] != '$') m_FichierLegende = base + t.legende;
    }
    updateData(false);
}

// Reads the chosen entities into the project's integration item, then looks up the parcel and
// class applications and the legend position that the plan methods use later.
void CDialRemembThema::OnIntegre()
{
    updateData(true);
    // The closing code is given before the work, so the early returns below also end this round
    // with THEMA_REOUVRE and SRTHEMA opens the dialog again.
    endDialog(THEMA_REOUVRE);
    Projet* p = ProjetChoisi(1);
    if (!p) return;
    CSourceInteg source;
    const char mode = m_ModeIntegration.empty() ? 0 : m_ModeIntegration[0];
    if (source.Prepare(mode, "\nEntités à Intégrer ? :", nullptr) <= 0) {
        boite("Problème de données");
        return;
    }
    auto* integ = static_cast<Application*>(p->integration);
    va_libere(integ, 0);
    prj_vc_reinit(p, nullptr, "");
    prj_origine_auto(p, 0);
    const int total = source.Compte();
    // The maximum is kept at 1 or more, so an empty count does not give the bar a zero range.
    cad::setStatusBarProgressMeter(u"Integration:", 0, total > 0 ? total : 1);
    int pas = 0;
    _UENT* e = nullptr;
    source.Rembobine();
    while (source.FichierSuivant()) {
        int lu;
        // Zero ends the current file. A negative value skips the entity without stopping the loop,
        // and only a positive one with an entity is integrated. The same pointer is handed back to
        // each call and released once after the loops.
        while ((lu = source.EntiteSuivante(&e)) != 0) {
            // In modes 'D' and 'L' the bar follows the position in the source, and in the others
            // it counts the entities read.
            cad::setStatusBarProgressMeterPos(source.mode == 'D' || source.mode == 'L'
                                                  ? static_cast<int>(source.Position())
                                                  : ++pas);
            if (lu > 0 && e) vc_integre_entite(e, integ);
        }
    }
    e_libere(&e);
    cad::restoreStatusBar();
    vc_epure(integ, 0, 0, 5, INT_MAX);

    // Tries the names in order and returns the first item of type 'R' found, so the order is a
    // priority: a project holding both "1PARCANC" and "1PARC" uses the first. Null means that none
    // exists.
    const auto cherche = [p](std::initializer_list<const char*> noms) -> Application* {
        for (const char* n : noms)
            if (ItemBase* i = vc_cherche(n, 'R', p)) return reinterpret_cast<Application*>(i);
        return nullptr;
    };
    m_pAppAnciennes = cherche({"1PARCANC", "1S212", "1PARC"});
    if (!m_pAppAnciennes) boite("Votre Projet n'a pas d'aplication Parcelle ANCIENNE(1S212 ou 1PARCANC)");
    m_pAppNouvelles = cherche({"1PARCNO", "1S213"});
    if (!m_pAppNouvelles) boite("Votre Projet n'a pas d'aplication Parcelle Nouvelles(1S213 ou 1PARCNO)");
    // A missing class application is accepted without a message, unlike the two parcel ones.
    m_pAppClasses = cherche({"1CLASSE", "1S215"});

    int32_t mini[3] = {}, maxi[3] = {};
    const int vecteurs = vc_etendue(integ, mini, maxi, 0, 0);
    double coin[3] = {};
    prj_base_vers_pt(coin, maxi, p);
    // The legend starts 100 units to the right of the extent's maximum corner, at the same height:
    // a corner at x = 5000 gives 5100.
    m_PosLegende[0] = coin[0] + 100.0;
    m_PosLegende[1] = coin[1];
    m_PosLegende[2] = coin[2];
    // A negative result is stored as 0, which the dialog shows as "Base Vide" when it opens again.
    m_NbVecteurs = vecteurs > 0 ? vecteurs : 0;
    source.Ferme();
}

// Every round runs on the same dialog object, so choices, counts and summaries held in members
// survive from one opening to the next. A handler asks for another round by ending the dialog with
// THEMA_REOUVRE, and any other result leaves the loop.
void SRTHEMA()
{
    CDialRemembThema* d = rememb_thema_de(nullptr, true);
    if (!d) return;
    d->setParentWindow(static_cast<ui::Hwnd>(cad::mainWindow()));
    while (d->doModal() == THEMA_REOUVRE) {
    }
}
