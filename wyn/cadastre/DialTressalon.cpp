// The client-firm dialog: template, construction, settings in the drawing
// and the chantier file, data exchange, title-bar help, popup menu, the
// collection of centroids and the error markers; STRESSALON.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <locale.h>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/RemembParcelles.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "fundal/system/DOS.h"
#include "wyn/cadastre/TressalonIndex.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Owns the one dialog of the module. STRESSALON makes it on first use and tressalon_supprime
// destroys it, so a pointer taken from tressalon_dialogue() must not be kept across that call.
std::unique_ptr<CDialTressalon> dialogue;

constexpr std::uint32_t kAideContexte = 0x400;  // the title bar's "?" button
constexpr const char* kSection = "DIAL_TRESSALON";
constexpr const char* kPageAide = "DIAL_TRESSALON";

using D = CDialTressalon;

// Builds the window from code instead of a resource. The scale, series and centroid lists get
// their entries here. The project, data mode, centroid mode, error layer and calculation type
// lists start empty and are filled by doDataExchange, which recognises them by their zero count.
ui::DialogTemplate modele()
{
    using namespace ui;
    // A drop-down list accepts its own entries only, while the plain drop-down of the next line
    // also accepts typed text. That is why the centroid name, project, scale, series and error
    // layer can hold values that are in no list.
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t texte = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    ControlSpec echelle = comboBox(D::IDC_ECHELLE, 200, 60, 58, 100, saisie);
    echelle.items = {"0", "200", "500", "1000", "2000", "2500", "5000", "10000"};
    ControlSpec erreurs = comboBox(D::IDC_ERREURS, 40, 92, 70, 60, saisie);
    ControlSpec serie = comboBox(D::IDC_SERIE, 200, 28, 58, 80, saisie);
    // The leading " " entry is the blank series. doDataExchange trims a stored blank to an empty
    // text when it first loads the controls.
    serie.items = {" ", "EXCE", "OT", "DIV01", "DIV02"};
    ControlSpec centro = comboBox(D::IDC_CENTRO, 40, 28, 70, 60, saisie);
    centro.items = {"1TERTRES", "1TEREXCE", "1TERQPN"};
    std::vector<ControlSpec> c = {
        label(-1, "Titre:", 6, 6, 30, 9),
        editBox(D::IDC_TITRE, 40, 4, 218, 12, texte),
        label(-1, "Centro:", 6, 30, 30, 9),
        centro,
        label(-1, "Sélection:", 116, 30, 36, 9),
        comboBox(D::IDC_MODE_CENTROS, 150, 28, 44, 80, liste),
        label(-1, "No:", 196, 18, 14, 9),
        serie,
        label(-1, "Projet d'intégration:", 6, 46, 80, 9),
        comboBox(D::IDC_PROJET, 90, 44, 168, 120, saisie),
        pushButton(D::IDC_INTEGRE, "<INTEGRE>", 6, 60, 50, 14),
        comboBox(D::IDC_MODE_DONNEES, 60, 61, 100, 80, liste),
        label(-1, "Ech.:", 170, 62, 26, 9),
        echelle,
        label(D::IDC_INFO_BASE, "Base Vide", 6, 78, 252, 9),
        label(-1, "Erreurs:", 6, 94, 32, 9),
        erreurs,
        pushButton(D::IDC_SELECT, "Select", 114, 91, 36, 14),
        pushButton(D::IDC_EFFACE, "Efface", 152, 91, 36, 14),
        label(-1, "Coef.Tol:", 192, 94, 32, 9),
        editBox(D::IDC_COEF_TOL, 226, 92, 32, 12, texte),
        checkBox(D::IDC_NUMEROTER, "Numéroter", 6, 110, 50, 10),
        label(-1, "1er No:", 60, 111, 28, 9),
        editBox(D::IDC_PREMIER_NO, 90, 109, 40, 12, texte),
        label(-1, "Confusion:", 136, 111, 40, 9),
        editBox(D::IDC_TOL_CONFUSION, 180, 109, 78, 12, texte),
        label(-1, "DWG Contrôle:", 6, 127, 52, 9),
        editBox(D::IDC_DWG_CONTROLE, 60, 125, 198, 12, texte),
        comboBox(D::IDC_TYPE_CALCUL, 6, 141, 150, 60, liste),
        checkBox(D::IDC_LISTING, "Listing Complet (Doc.Arpentage)", 160, 142, 98, 10),
        pushButton(D::IDC_RECALCUL, "Recalcul du Parcellaire", 6, 158, 124, 14),
        pushButton(D::IDC_REFERENCES, "5ZA&&123 de 1PARC* >> 1TERTRES", 134, 158, 124, 14),
        pushButton(D::IDC_SYNCHRO, "Synchronise Centros avec ACCESS", 6, 175, 124, 14),
        pushButton(D::IDC_GESTION_IR, "Attributs IR (Gestion)", 134, 175, 124, 14),
        pushButton(D::IDC_NOS_PARC, "Recalcul des Nos Parcellaires", 6, 192, 124, 14),
        pushButton(D::IDC_NOS_TERRIERS, "Recalcul des Nos de TERRIERS", 134, 192, 124, 14),
        pushButton(D::IDC_BLOQUE, "Bloque/Débloque Surfaces (E1.)", 6, 209, 124, 14),
        pushButton(D::IDC_ETAT, "Etat Parcellaire", 134, 209, 60, 14),
        pushButton(D::IDC_ETAT_SEL, "Etat Parcellaire SEL", 196, 209, 62, 14),
        pushButton(D::IDC_ACCESS, "ACCESS", 6, 226, 60, 14),
        pushButton(D::IDC_PARCELLE_ACCESS, "Parcelle Access", 70, 226, 60, 14),
        pushButton(D::IDC_MENU, "Menu Autres traitements >>>", 134, 226, 124, 14),
        defPushButton(D::IDC_TERMINE, "TERMINE", 6, 256, 80, 14),
        pushButton(D::IDC_AIDE, "AIDE", 178, 256, 80, 14),
    };
    DialogTemplate t = dialogTemplate(D::IDD, "Création Modification Edition DMPC", 265, 276,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, std::move(c));
    // Windows shows the "?" button only on a caption without minimize or maximize boxes, so adding
    // either of those styles above would remove it. A click on a control in that mode arrives as
    // WM_HELP, handled in the constructor.
    t.exStyle |= kAideContexte;
    return t;
}

sys::Hwnd principale() { return static_cast<sys::Hwnd>(cad::mainWindow()); }

// The name of a path without folder and extension.
std::string nom_seul(const std::string& chemin)
{
    // The folder is cut first, so a dot in a folder name is not taken for the extension.
    // "C:\JOBS.1\VILLE.CHT" gives "VILLE.CHT", then "VILLE"; a name with two dots loses only its
    // last part.
    const size_t d = chemin.find_last_of("\\/:");
    std::string n = d == std::string::npos ? chemin : chemin.substr(d + 1);
    const size_t p = n.find_last_of('.');
    if (p != std::string::npos) n.resize(p);
    return n;
}

// Removes spaces at both ends; tabs and inner spaces stay. For " OT " the first kept index is 1
// and the last is 2, so two characters are taken: "OT". A text made of spaces gives an empty
// string.
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

}  // namespace

// --- The single dialog.

CDialTressalon* tressalon_dialogue() { return dialogue.get(); }
// Deleting the object also drops its members. The next STRESSALON builds a new dialog, which reads
// its settings again from the drawing or the chantier file.
void tressalon_supprime() { dialogue.reset(); }

// The command has three cases: a visible or hidden window that is enabled has its controls read
// back, a missing window is created, and a disabled window is just shown again. The last case
// leaves the members untouched while something else holds the dialog disabled.
void STRESSALON()
{
    if (!dialogue) dialogue = std::make_unique<CDialTressalon>();
    CDialTressalon* d = dialogue.get();
    if (d->hwnd() && sys::isWindowEnabled(d->hwnd())) {
        // The result is not used: a control that does not convert leaves the saved settings as
        // they were, and the window is shown in any case.
        d->LitControles();
    } else if (!d->hwnd()) {
        // The host's main window is the parent. The final argument is false and the window is
        // shown explicitly at the end, the same way as a hidden one that comes back.
        d->createModeless(static_cast<ui::Hwnd>(principale()), false);
        MyForegroundWindow(principale());
    }
    if (d->hwnd()) sys::showWindow(d->hwnd(), sys::SW_SHOW);
}

// --- Construction.

CDialTressalon::CDialTressalon(ui::Hwnd parent) : Dialog(modele(), parent)
{
    // Defaults come first because LitReglages starts from the current members: if nothing was
    // saved, or the saved texts are rejected, these values are the ones the user sees.
    titre = chtdef.m_Titre;
    if (Projet* p = ::etat_base.courant) projet_cadastre = p->titre;
    nom_centro = "1TERTRES";
    // The control drawing is named after the chantier file: "VILLE.CHT" gives "VILLECEMPRISE".
    dwg_controle = nom_seul(chtdef.m_NomCht) + "CEMPRISE";
    echelle_plan = 2000.0;
    coef_tol = 1.3;
    numeroter = 0;
    premier_no = 1;

    std::vector<std::string> v;
    // The drawing's own settings win. The chantier file is consulted only when the drawing holds
    // none, so a new drawing of the same job starts with the settings last saved for that job.
    DicrvarTab(kSection, v);
    if (v.empty() && !chtdef.m_NomCht.empty()) {
        CStringArray champs;
        // Getvar returns the section and key as the first two fields, the same two that
        // EcritReglages puts in front. They are dropped here so that both sources give LitReglages
        // the same list.
        if (chtdef.Getvar(kSection, "CALCPARC", 20, champs) > 0 && champs.size() >= 2)
            v.assign(champs.begin() + 2, champs.end());
    }
    LitReglages(v);

    handleCommand(IDC_TERMINE, ui::BN_CLICKED, [this] { onOK(); });
    handleCommand(IDC_INTEGRE, ui::BN_CLICKED, [this] { OnIntegre(); });
    handleCommand(IDC_REFERENCES, ui::BN_CLICKED, [this] { MajReferences(); });
    handleCommand(IDC_SELECT, ui::BN_CLICKED, [this] { SelectErreurs(); });
    handleCommand(IDC_EFFACE, ui::BN_CLICKED, [this] { EffaceErreurs(); });
    handleCommand(IDC_RECALCUL, ui::BN_CLICKED, [this] { RecalculParcellaire(); });
    handleCommand(IDC_SYNCHRO, ui::BN_CLICKED, [this] { SynchroAccess(); });
    handleCommand(IDC_GESTION_IR, ui::BN_CLICKED, [this] { GestionIR(); });
    handleCommand(IDC_NOS_PARC, ui::BN_CLICKED, [this] { RenumeroteTerriers(1); });
    handleCommand(IDC_NOS_TERRIERS, ui::BN_CLICKED, [this] { OnNosTerriers(); });
    // Here and for the two ACCESS buttons the work is left to a host command sent as a menu macro.
    // The leading ^C^C cancels a command still running, which would otherwise take the text as its
    // own input.
    handleCommand(IDC_BLOQUE, ui::BN_CLICKED, [] { SendMenuCommand("^C^CSCENTBLOQUE", 0); });
    handleCommand(IDC_ETAT, ui::BN_CLICKED, [this] { EtatParcellaire(); });
    handleCommand(IDC_ACCESS, ui::BN_CLICKED, [] { SendMenuCommand("^C^CSFICHEXE;;", 0); });
    handleCommand(IDC_PARCELLE_ACCESS, ui::BN_CLICKED, [] { SendMenuCommand("^C^CSPA", 0); });
    handleCommand(IDC_ETAT_SEL, ui::BN_CLICKED, [this] { EtatParcellaireSel(); });
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_affiche(kPageAide, nullptr, 0); });
    // The item numbers are the contract with MenuAutres: a new entry needs the same number in its
    // switch. TPM_RETURNCMD makes the menu return the chosen number instead of posting a command
    // message, and closing it without a choice returns 0, which MenuAutres ignores.
    handleCommand(IDC_MENU, ui::BN_CLICKED, [this] {
        ui::Menu m;
        m.appendItem(ui::MF_STRING, 1, "Terrier/Folio ACCESS > ACAD (Suite à un importSCRIB)");
        m.appendItem(ui::MF_STRING, 2, "MAJ Nouveaux Nos parc (Attrib DANUM) grace aux centros 1PARCDA");
        m.appendItem(ui::MF_STRING, 3, "MAJ DANUM et Graphique AUTOCAD en Exploitant les DMPC saisis dans ACCESS");
        m.appendItem(ui::MF_STRING, 10, "NUMEROTATION bornes (Attrib:NO) en fonction du Z pris sur une TAVIKPOLY (Axe)");
        m.appendItem(ui::MF_SEPARATOR);
        m.appendItem(ui::MF_STRING, 21,
                     "Creer des parcelles ACCESS à partir de Centros 1PARC* ou de Contours EDIGEO");
        m.appendItem(ui::MF_SEPARATOR);
        m.appendItem(ui::MF_STRING, 50, "Traitement Provisoire 1TERTRES pour Nos DP = Nos DP+200");
        const ui::Point p = ui::getCursorPos();
        const int choix = ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_NONOTIFY, p.x, p.y, hwnd());
        MenuAutres(choix);
    });
    // The series follows the centroid name. At this notification the edit part may still show the
    // previous name, so the text is taken from the selected list entry and the edit text serves
    // only when no entry is selected.
    handleCommand(IDC_CENTRO, ui::CBN_SELENDOK, [this] {
        ui::ComboBox c(item(IDC_CENTRO));
        const int i = c.curSel();
        setItemText(IDC_SERIE, SerieDuNom(i >= 0 ? c.lbText(i) : itemText(IDC_CENTRO)));
    });
    // Typing a name sends no selection notification, so the series is derived again at each edit.
    // This overwrites a series the user entered by hand before changing the name.
    handleCommand(IDC_CENTRO, ui::CBN_EDITCHANGE,
                  [this] { setItemText(IDC_SERIE, SerieDuNom(itemText(IDC_CENTRO))); });
    // The Select button first tries its own topic in the help file. If that does not open, it
    // falls through to the dialog's page like the other controls. A result of 0 reports that no
    // help was shown.
    handleMessage(ui::WM_HELP, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        const auto* h = reinterpret_cast<const ui::HelpInfo*>(l);
        if (h && h->ctrlId == IDC_SELECT && DOS::Aide(aide_fichier_chm(), "Texte d'aide", 0) > 0) return 1;
        if (aide_affiche(kPageAide, nullptr, 0) > 0) return 1;
        return 0;
    });
}

CDialTressalon::~CDialTressalon() = default;

void CDialTressalon::MenuAutres(int commande)
{
    switch (commande) {
    case 1: TerrierFolioAccess(); break;
    case 2: MajDanum(); break;
    case 3: ImportDMPCAccess(); break;
    case 10: NumeroteBornes(); break;
    case 21:
        // The dialog is hidden while parcels are created from entities of the drawing. Masque and
        // Montre work as a pair on masque_, so an early exit between them would leave the dialog
        // hidden.
        Masque();
        rememb_cree_parcelles();
        Montre();
        break;
    case 50: ProvisoireDP(); break;
    default: break;
    }
}

// Derives the series from a centroid name, ignoring case: "1TEREXCE" gives "EXCE", while
// "1TERTRES", "1TERQPN" and names without the "1TER" prefix give an empty series. The prefix test
// comes first, so substr(4) is reached only with at least four characters.
std::string CDialTressalon::SerieDuNom(const std::string& nom)
{
    if (strncasecmp(nom.c_str(), "1TER", 4) != 0 || strcasecmp(nom.c_str(), "1TERTRES") == 0 ||
        strcasecmp(nom.c_str(), "1TERQPN") == 0)
        return {};
    return nom.substr(4);
}

// --- Settings.

namespace {

// Copies the members into the record that is turned into texts. A new setting has to be added here
// and in LitReglages, otherwise it is saved but not restored, or the reverse.
tressalon_reglages reglages_de(const CDialTressalon& d)
{
    tressalon_reglages r;
    r.nom_centro = d.nom_centro;
    // The values are matched by position with the fields of the record, so their order must follow
    // its declaration. Two numbers swapped here would still compile and be saved under each
    // other's place.
    r.nombres = {d.numeroter, d.premier_no, d.listing_complet, d.echelle_plan, d.coef_tol, d.type_calcul,
                 d.tol_confusion};
    r.titre = d.titre;
    r.dwg_controle = d.dwg_controle;
    r.texte_a = d.texte_a;
    r.projet_cadastre = d.projet_cadastre;
    r.texte_b = d.texte_b;
    return r;
}

}  // namespace

std::vector<std::string> CDialTressalon::Reglages() const { return tressalon_reglages_textes(reglages_de(*this)); }

void CDialTressalon::LitReglages(const std::vector<std::string>& v)
{
    // The record starts as a copy of the current settings, so a field the parser leaves alone
    // keeps its value. When the parser refuses the list, the members are not touched at all.
    tressalon_reglages r = reglages_de(*this);
    if (!tressalon_reglages_lit(v, r)) return;
    nom_centro = r.nom_centro;
    numeroter = r.nombres.numeroter;
    premier_no = r.nombres.premier_no;
    listing_complet = r.nombres.listing_complet;
    echelle_plan = r.nombres.echelle_plan;
    coef_tol = r.nombres.coef_tol;
    type_calcul = r.nombres.type_calcul;
    tol_confusion = r.nombres.tol_confusion;
    titre = r.titre;
    dwg_controle = r.dwg_controle;
    texte_a = r.texte_a;
    projet_cadastre = r.projet_cadastre;
    texte_b = r.texte_b;
}

// Saves in two places: the drawing's dictionary, then the chantier file when one is open. The
// constructor reads them back in the same order of preference.
void CDialTressalon::EcritReglages()
{
    const std::vector<std::string> v = Reglages();
    Dicwvar(kSection, v);
    if (chtdef.m_NomCht.empty()) return;
    CStringArray champs = {kSection, "CALCPARC"};
    champs.insert(champs.end(), v.begin(), v.end());
    chtdef.Setvar(champs);
}

bool CDialTressalon::LitControles()
{
    // Without a window there is nothing to read, so the members are saved as they stand. With a
    // window the saving happens inside doDataExchange, and false means that a control did not
    // convert and nothing was written.
    if (!hwnd()) {
        EcritReglages();
        return true;
    }
    return updateData(true);
}

// --- Data exchange.

void CDialTressalon::doDataExchange(ui::DataExchange& dx)
{
    // The lists must be filled before the exchange lines below, which select entries in them.
    // Testing for an empty list fills each one once per window, while the line about integrated
    // vectors is refreshed at every load.
    if (!dx.saving()) {
        auto vide = [this](int id) { return ui::ComboBox(item(id)).count() == 0; };
        if (!listes_remplies_) {
            texte_b = trim(texte_b);
            listes_remplies_ = true;
        }
        if (vide(IDC_PROJET)) {
            CComboBox c;
            // prj_combo_remplit takes a CComboBox, so a local one is attached to the control for
            // the time of the call. It must be detached before the end of the block, or the
            // control would stay tied to a destroyed object.
            c.subclass(item(IDC_PROJET));
            ui::ComboBox(item(IDC_PROJET)).setDroppedWidth(400);
            prj_combo_remplit(&c);
            c.unsubclass();
        }
        if (vide(IDC_MODE_DONNEES)) {
            ui::ComboBox c(item(IDC_MODE_DONNEES));
            int choisi = -1;
            // choisi receives the index of the entry to select by default and stays -1 when there
            // is none. In that case the list keeps no selection.
            for (const std::string& t : CSourceInteg::Textes('A', nullptr, &choisi)) c.addString(t);
            if (choisi >= 0) c.setCurSel(choisi);
        }
        if (vide(IDC_MODE_CENTROS)) {
            ui::ComboBox c(item(IDC_MODE_CENTROS));
            int choisi = -1;
            for (const std::string& t : CSourceInteg::Textes('S', "AVCS", &choisi)) c.addString(t);
            if (choisi >= 0) c.setCurSel(choisi);
        }
        if (vide(IDC_ERREURS)) {
            ui::ComboBox c(item(IDC_ERREURS));
            c.addString("");
            c.addString("$ERR_TRES");
        }
        if (vide(IDC_TYPE_CALCUL)) {
            ui::ComboBox c(item(IDC_TYPE_CALCUL));
            c.addString("Calcul Parc. Commune Entière");
            c.addString("Provisoire sans Maj. Autocad");
        }
        setItemText(IDC_INFO_BASE, nb_integres == 0 ? std::string("Base Vide")
                                                     : formatC("Base Contenant %d Vecteurs intégrés", nb_integres));
    }
    ui::ddxText(dx, IDC_COEF_TOL, coef_tol);
    ui::ddxText(dx, IDC_TOL_CONFUSION, tol_confusion);
    ui::ddxText(dx, IDC_ECHELLE, echelle_plan);
    // The exchange works on an int, so the member is copied out and back. When loading, the copy
    // back changes nothing; when saving, it stores what was read. The check boxes and the
    // calculation type below follow the same pattern.
    int premier = premier_no;
    ui::ddxText(dx, IDC_PREMIER_NO, premier);
    premier_no = premier;
    ui::ddxText(dx, IDC_TITRE, titre);
    ui::ddxText(dx, IDC_DWG_CONTROLE, dwg_controle);
    int n = numeroter, l = listing_complet;
    ui::ddxCheck(dx, IDC_NUMEROTER, n);
    ui::ddxCheck(dx, IDC_LISTING, l);
    numeroter = n;
    listing_complet = l;
    ui::ddxCBString(dx, IDC_MODE_DONNEES, mode_donnees);
    ui::ddxCBString(dx, IDC_MODE_CENTROS, mode_centros);
    ui::ddxCBStringExact(dx, IDC_CENTRO, nom_centro);
    ui::ddxCBStringExact(dx, IDC_PROJET, projet_cadastre);
    ui::ddxCBStringExact(dx, IDC_ERREURS, texte_a);
    ui::ddxCBStringExact(dx, IDC_SERIE, texte_b);
    int t = type_calcul;
    ui::ddxCBIndex(dx, IDC_TYPE_CALCUL, t);
    type_calcul = t;
    // Settings are written only after a reading in which every control converted, so one bad
    // number keeps the whole previous saved state.
    if (dx.saving() && !dx.failed()) EcritReglages();
}

void CDialTressalon::onOK()
{
    // A control that does not convert keeps the window open for correction. Otherwise the window
    // is hidden and not destroyed, so hwnd() stays valid and the next STRESSALON takes its
    // read-back branch.
    if (!updateData(true)) return;
    sys::showWindow(hwnd(), sys::SW_HIDE);
}

// Closing this way reads and saves nothing. The controls keep their text, and the next STRESSALON
// reads it.
void CDialTressalon::onCancel() { sys::showWindow(hwnd(), sys::SW_HIDE); }

// --- Title-bar help.

std::string CDialTressalon::AideTitre(int id) const
{
    switch (id) {
    case IDC_TITRE: return "Titre pour les Documents";
    case IDC_MODE_CENTROS: return "Mode de sélection des Centroides à Traiter";
    case IDC_CENTRO: return "Nom des Centroides Parcellaires (1TER*)";
    case IDC_PROJET: return "Choix du projet d'intégration du Parcellaire(Parcelles+Emprises)";
    case IDC_MODE_DONNEES: return "Mode de sélection des Données à Intégrer (Parcelles+Emprises)";
    case IDC_INTEGRE: return "Intégration Parcelles+Emprises selon le projet et la selection choisis";
    case IDC_INFO_BASE: return "Infos sur la dernière intégration";
    case IDC_COEF_TOL:
        return "Coefficient de dépassement de tolérance surface (si écart suppérieur, pas de compensation)";
    case IDC_TOL_CONFUSION:
        return "Si Distance entre les contours d'emprise et les vecteurs d'emprises < cette valeurs, alors pas "
               "d'ERREUR";
    case IDC_ECHELLE: return "Echelle par défaut des feuilles Cadastrales";
    case IDC_NUMEROTER:
    case IDC_PREMIER_NO: return "Validation de la numérotation des point utilisés par les parcelles";
    case IDC_DWG_CONTROLE: return "Nom du DWG contenant les contours d'ilots (pour controle d'erreurs)";
    case IDC_ERREURS: return "Nom du calque contenant les Erreurs de calculs (Rien si Vide)";
    case IDC_EFFACE:
    case IDC_SELECT: return "Selection/Effacement des entités Erreurs";
    case IDC_TYPE_CALCUL: return "Type de calcul du parcellaire";
    case IDC_RECALCUL: return "Compensation du parcellaire et Mise à jour des centros et d'ACCESS";
    case IDC_REFERENCES:
        return "Met à jour les Attributs REFCAD des 1TER* en utilisant les centros cadastres (1PARC*)";
    case IDC_SYNCHRO: return "Mise à jour des centros 1TER* et d'ACCESS";
    case IDC_ETAT: return "Etat parcellaire selon ACCESS (Commune entière)";
    case IDC_ETAT_SEL: return "Etat parcellaire basé sur une selection de centroides 1TER*";
    case IDC_ACCESS: return "Execute ACCESS sur la database en cours";
    case IDC_PARCELLE_ACCESS: return "Infos ACCESS d'un centroide 1TER* (ACCESS doit être lancé)";
    case IDC_BLOQUE: return "Bloquage/Débloquage des surfaces de Lots relatifs à 1TER*";
    case IDC_NOS_PARC: return "Mise à Jour/Recalcul complet des Nos parcellaires";
    case IDC_NOS_TERRIERS: return "Mise à Jour/Recalcul complet des Nos de TERRIER";
    case IDC_GESTION_IR: return "Duplication des E1,E2... pour les rendre visibles à plusieurs endroits";
    // Controls without a text of their own, such as the buttons TERMINE and AIDE, show the
    // chantier's file text in the title instead.
    default: return formatC("DB:'%s'", chtdef.m_Fichiers.c_str());
    }
}

ui::LResult CDialTressalon::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    // An empty region handed over at each size change gives the window back its full rectangle.
    if (message == ui::WM_SIZE) ui::setWindowRgn(hwnd(), {}, true);
    if (message == ui::WM_SETCURSOR) {
        const auto sous = static_cast<ui::Hwnd>(wParam);
        // WM_SETCURSOR comes with each mouse move. Remembering the last window avoids rewriting
        // the title while the cursor stays on the same control, and the dialog's own background
        // leaves the last help text in place.
        if (sous && sous != hwnd() && sous != dernier_survol_) {
            // The edit part of a combo box carries its parent's id.
            int id = sys::getDlgCtrlID(sys::getParent(sous));
            // For a direct child the parent is the dialog, so the child's own number is used. For
            // the edit part of a combo box the parent is the combo, whose number was read above.
            // Labels made with -1 fail the test that follows and leave the title unchanged.
            if (id <= 0 || sys::getParent(sous) == hwnd()) id = sys::getDlgCtrlID(sous);
            if (id > 0) {
                dernier_survol_ = sous;
                setText(AideTitre(id));
            }
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}

// --- Hiding for a pick.

void CDialTressalon::Masque()
{
    // masque_ keeps what Montre needs to bring the dialog back. The host window is then brought
    // forward so that it receives the picks.
    dial_masque(masque_, static_cast<sys::Hwnd>(hwnd()));
    MyForegroundWindow(principale());
}

void CDialTressalon::Montre() { dial_restaure(masque_); }

// --- Centroids to work on.

int CDialTressalon::CollecteCentros(int drapeaux, CSourceInteg* source, CTbl* table)
{
    // Bit 1 of drapeaux demands integrated vectors, for calculations that need the base. Without
    // that bit the centroids are collected even when the base is empty.
    if ((drapeaux & 1) && nb_integres <= 0) {
        sys::messageBox(0, "Base de donnée d'intégration Vide", "Wyn", sys::MB_OK);
        return 0;
    }
    if (!source) return 0;
    Cresbuf filtre;
    // Group code 2 is the block name, so the source is limited to the inserts named by nom_centro.
    filtre.AddStr(2, nom_centro.c_str());
    // The first letter of the text chosen in the list is the mode itself; an empty text falls back
    // to 'S'.
    const char mode = mode_centros.empty() ? 'S' : mode_centros[0];
    const int n = source->Prepare(mode, nullptr, filtre.head);
    if (n <= 0 || source->mode == 'D' || source->mode == 'L') {
        sys::messageBox(0, "Pas de données à Traiter", "Wyn", sys::MB_OK);
        return 0;
    }
    // Without a table the call is just a count of what the source prepared, before any centroid is
    // read. With a table the result is the number stored, which can be lower.
    if (!table) return source->Compte();
    CCentroTRES c;
    _UENT* r = nullptr;
    int stockes = 0;
    source->Rembobine();
    while (source->FichierSuivant()) {
        int lu;
        while ((lu = source->EntiteSuivante(&r)) != 0) {
            // A negative result skips one entity and the loop goes on; only 0 ends the current
            // file.
            if (lu < 0) continue;
            if (LitCentroTRES(r, &c, nullptr)) {
                auto* e = new CETriTRES();
                e->commune = c.commune;
                tressalon_cle_pose(e, tressalon_cle_tri(c.npar, c.nter));
                copie(e->extra, std::string_view(c.folio).substr(0, 12));
                // atoi reads the leading digits: "12A" gives 12, and a text without leading digits
                // gives 0. The sort key keeps the full texts of the parcel and terrier numbers.
                e->terrier = std::atoi(c.nter);
                e->bloc = r;
                r = nullptr;  // the element's now
                // Positions start at 1 and follow each other without gaps, because stockes grows
                // only when the table accepted the element.
                if (table->Add(stockes + 1, e)) ++stockes;
            }
            // The same reading object serves for each entity, so it is cleared to keep one
            // centroid's attributes from showing up in the next.
            c.Init();
        }
    }
    // Frees the last record read when no element took it over, for example when LitCentroTRES
    // refused it.
    e_libere(&r);
    return stockes;
}

// --- Error markers.

namespace {

// The entities of colour 230 (all, or those of one layer, case ignored)
// in a selection set; their number.
int selection_erreurs(cad::AdsName ss, const std::string* calque)
{
    // Group code 62 holds an entity's own colour. Entities that merely take colour 230 from their
    // layer are not matched.
    Cresbuf f;
    const int16_t couleur = 230;
    f.AddShort(62, &couleur);
    if (cad::ssGet(u"X", nullptr, nullptr, nullptr, f.head, ss) != cad::RTNORM) return 0;
    int32_t n = 0;
    cad::ssLength(ss, n);
    // Here the set is handed over as found. As in the filtered case, a count above 0 means that
    // the caller must free it.
    if (!calque) return n;
    // Keep those of the layer only.
    std::vector<cad::ObjectId> garder;
    for (int32_t i = 0; i < n; ++i) {
        cad::AdsName e;
        cad::ObjectId id;
        if (cad::ssName(ss, i, e) != cad::RTNORM || cad::getObjectId(id, e) != cad::ErrorStatus::eOk) continue;
        cad::ObjectPtr<cad::Entity> o(id, cad::OpenMode::Read);
        if (o && strcasecmp(sys::fromUtf16(o->layer()).c_str(), calque->c_str()) == 0) garder.push_back(id);
    }
    // The first set is released before ss is used for the second, since the host has a limited
    // number of open selection sets. The entities to keep are already held as object ids, which do
    // not depend on the set.
    cad::ssFree(ss);
    ss[0] = ss[1] = 0;
    if (garder.empty()) return 0;
    // A call with two nulls creates an empty set; the loop then adds the entities to it one at a
    // time.
    cad::ssAdd(nullptr, nullptr, ss);
    for (const cad::ObjectId& id : garder) {
        cad::AdsName e;
        if (cad::getAdsName(e, id) == cad::ErrorStatus::eOk) cad::ssAdd(e, ss, ss);
    }
    return static_cast<int>(garder.size());
}

// Prints the count and returns it unchanged, so that both callers can wrap the selection in it.
int compte_imprime(int n)
{
    if (n > 0) _print("\n** %d Erreurs en Cours", n);
    else _print("\n** Pas d'erreurs en Cours (couleur 230)**");
    return n;
}

}  // namespace

void CDialTressalon::SelectErreurs()
{
    cad::AdsName ss = {0, 0};
    nb_erreurs = compte_imprime(selection_erreurs(ss, nullptr));
    if (nb_erreurs > 0) {
        Cresbuf l;
        l.AddStr(cad::RTSTR, "_SELECT");
        l.AddName(cad::RTPICKS, ss);
        // The empty text ends the prompt of _SELECT, which leaves the markers as the host's
        // previous selection. commandS has finished when it returns, so the set can be freed
        // before the zoom macro is sent.
        l.AddStr(cad::RTSTR, "");
        cad::commandS(l.head);
        cad::ssFree(ss);
        SendMenuCommand("^C^Czomsel zoment", 0);
    }
    nb_erreurs = 0;
    MyForegroundWindow(principale());
}

void CDialTressalon::EffaceErreurs()
{
    // Only the markers and error lines this module leaves on its error
    // layer: the boundary-marker blocks coloured 230 and the user's own
    // entities of that colour stay.
    if (texte_a.empty()) {
        _print("\n** Pas de calque d'erreurs : rien n'est effacé");
        nb_erreurs = 0;
        MyForegroundWindow(principale());
        return;
    }
    cad::AdsName ss = {0, 0};
    const int n = compte_imprime(selection_erreurs(ss, &texte_a));
    for (int32_t i = 0; i < n; ++i) {
        cad::AdsName e;
        cad::ObjectId id;
        if (cad::ssName(ss, i, e) != cad::RTNORM || cad::getObjectId(id, e) != cad::ErrorStatus::eOk) continue;
        cad::ObjectPtr<cad::Entity> o(id, cad::OpenMode::Write);
        // Opening for writing can fail, for instance on a locked layer. Such an entity is passed
        // over and stays in the drawing.
        if (o) o->erase();
    }
    if (n > 0) cad::ssFree(ss);
    nb_erreurs = 0;
    MyForegroundWindow(principale());
}

// Counts the error first, so nb_erreurs also covers those that get no marker. The result is 1 only
// when a point was really made in the drawing.
int CDialTressalon::MarqueErreur(_UENT* bloc)
{
    ++nb_erreurs;
    // An empty error layer name turns the markers off, as the title help of that list announces.
    if (texte_a.empty() || !present(bloc)) return 0;
    _UENT* p = e_alloc(1, nullptr);
    if (!p) return 0;
    p->type = T_POINT;
    pose_point(p, 0, point_de(bloc, 0));
    pose_nom(p, 8, texte_a);
    // The colour and the layer are the two marks by which selection_erreurs finds the point again.
    // A change of colour here must be made there too, or SelectErreurs and EffaceErreurs would
    // miss the new markers.
    const int16_t couleur = 230;
    e_write(p, 62, &couleur);
    const int r = e_make(p) > 0 ? 1 : 0;
    // The record is only the description used to make the entity, so it is freed whether or not
    // the creation succeeded.
    e_libere(&p);
    return r;
}
