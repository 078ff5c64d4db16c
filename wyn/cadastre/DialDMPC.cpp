// The DMPC dialog's window: template 232, the data exchange with the saved
// state, the integration of both sides, the commune and section read from
// the cadastre sheet, the layer switch and the saved views, the menu
// "Calculs/Sorties >>", and the commands SDMPC and SDMPCCMDE.
#include "wyn/cadastre/DialDMPC.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Layouts.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/messages.h"
#include "tavikgen/office/CChoixCommune.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/XData.h"
#include "wyn/zones/GestionZone.h"

using namespace cadastre;
using fundal::formatC;

// The macros of the dialog go out through this pointer, SendMenuCommand by default, so another
// sender can be put in place without touching the callers.
int (*dmpc_envoi)(const char* macro, int pause) = SendMenuCommand;
// Last control seen under the cursor, kept up to date by windowProc on WM_SETCURSOR; 0 until the
// mouse has passed over one.
ui::Hwnd dmpc_dernier_survol = 0;

namespace {

// The dialogs hidden for the time of a pick.
struct Masque {
    // Filled by the constructor and read back by the destructor, so the dialogs return on every
    // way out of the scope, early returns included.
    masque_dialogues m;
    explicit Masque(ui::Hwnd h) { dial_masque(m, static_cast<sys::Hwnd>(h)); }
    ~Masque() { dial_restaure(m); }
};

void premier_plan() { MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow())); }

const char* const kEchelles[] = {"200", "500", "1000", "1250", "2000", "2500", "5000"};

// Builds the window's template in code. The texts carry the id -1 because no code reaches them,
// except the state line, which doDataExchange rewrites. The "saisie" combos accept typed text, the
// "liste" ones only a choice from the list, and the "bascule" boxes look like buttons that stay
// down. The order of the vector is also the tab order.
ui::DialogTemplate modele()
{
    using namespace ui;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t edit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    const std::uint32_t bascule = BS_PUSHLIKE | WS_TABSTOP;
    // Made apart from the others because its list is fixed and travels with the template; the
    // other combos are filled at run time.
    ControlSpec echelle = comboBox(IDC_DMPC_ECHELLE, 214, 20, 44, 100, saisie);
    for (const char* e : kEchelles) echelle.items.emplace_back(e);
    std::vector<ControlSpec> c = {
        label(-1, "Geomètre:", 4, 6, 36, 9),
        comboBox(IDC_DMPC_GEOMETRE, 42, 4, 240, 120, saisie),
        label(-1, "Commune:", 4, 22, 34, 9),
        editBox(IDC_DMPC_COMMUNE, 42, 20, 110, 12, edit),
        label(-1, "S:", 156, 22, 8, 9),
        editBox(IDC_DMPC_SECTION, 166, 20, 22, 12, edit),
        label(-1, "Ech. 1/", 190, 22, 24, 9),
        echelle,
        pushButton(IDC_DMPC_COMMUNE_SECTION, "<<", 262, 20, 20, 12),
        checkBox(IDC_DMPC_BASCULE, "Cadastre<> Arpentage", 4, 38, 80, 13, bascule),
        pushButton(IDC_DMPC_ON, "* ON", 86, 38, 26, 13),
        checkBox(IDC_DMPC_VUE_CADASTRE, "Vue Cadastre", 114, 38, 56, 13, bascule),
        checkBox(IDC_DMPC_VUE_ARPENTAGE, "Vue Arpentage", 172, 38, 60, 13, bascule),
        checkBox(IDC_DMPC_DOLLAR, "$*", 234, 38, 20, 13, bascule),
        label(-1, "Zone Cadastre:", 4, 57, 50, 9),
        comboBox(IDC_DMPC_ZONE, 56, 55, 110, 120, saisie),
        pushButton(IDC_DMPC_FONCTIONS, "Fonctions >>", 170, 55, 54, 13),
        pushButton(IDC_DMPC_SAISIE, "Saisie>>", 228, 55, 54, 13),
        checkBox(IDC_DMPC_NUMEROTER, "Numéroter", 4, 74, 50, 10, WS_TABSTOP),
        label(-1, "1er No:", 60, 75, 26, 9),
        editBox(IDC_DMPC_PREMIER_NO, 88, 73, 40, 12, edit),
        groupBox(-1, "Données de départ et d'intégration", 4, 90, 278, 86),
        checkBox(IDC_DMPC_HELMERT, "Helmert sur Arpentage", 10, 102, 90, 10, WS_TABSTOP),
        label(-1, "Données:", 104, 103, 32, 9),
        comboBox(IDC_DMPC_DONNEES, 138, 101, 138, 120, liste),
        label(-1, "PRJ Cadastre:", 10, 120, 48, 9),
        comboBox(IDC_DMPC_PRJ_CADASTRE, 60, 118, 160, 120, saisie),
        pushButton(IDC_DMPC_INTEGRE_CADASTRE, "<INTEGRE>", 224, 118, 52, 13),
        label(-1, "PRJ Arpentage:", 10, 138, 48, 9),
        comboBox(IDC_DMPC_PRJ_ARPENTAGE, 60, 136, 160, 120, saisie),
        pushButton(IDC_DMPC_INTEGRE_ARPENTAGE, "<INTEGRE>", 224, 136, 52, 13),
        label(IDC_DMPC_ETAT, "", 10, 158, 266, 9),
        label(-1, "Coef.Tol.:", 4, 184, 34, 9),
        editBox(IDC_DMPC_COEF_TOL, 40, 182, 36, 12, edit),
        label(-1, "Présentation:", 82, 184, 46, 9),
        comboBox(IDC_DMPC_PRESENTATION, 130, 182, 152, 120, liste),
        label(-1, "Traitement Sur:", 4, 202, 52, 9),
        comboBox(IDC_DMPC_TRAITEMENT, 58, 200, 140, 120, liste),
        pushButton(IDC_DMPC_CALCULS, "Calculs/Sorties >>", 202, 200, 80, 13),
        defPushButton(IDOK, "TERMINE", 4, 220, 60, 14),
        pushButton(IDC_DMPC_AIDE, "AIDE", 68, 220, 40, 14),
    };
    return dialogTemplate(CDialDMPC::IDD, "Création Modification Edition DMPC", 286, 238,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU, std::move(c));
}

// The combo of a mode letter list: the letter of its text, and the text
// of a letter selected.
struct ComboModes {
    // The small set of calls that CSourceInteg::RemplitCombo makes on a combo, passed on to the
    // platform's control. Every method is const because the state lives in the control, not here.
    ui::ComboBox c;
    std::string texte() const { return c.text(); }
    void vide() const { c.resetContent(); }
    void poseTexte(const std::string& t) const { c.setText(t); }
    void ajoute(const std::string& t) const { c.addString(t); }
    void choisit(int i) const { c.setCurSel(i); }
};

// Exchanges a mode held as one letter with a combo whose texts begin with that letter. Saving
// takes the selected item, or the typed text when nothing is selected, and keeps its first
// character; an empty text leaves the letter as it was. Loading selects the first item with the
// same first character and leaves the selection alone when none matches.
void echange_mode(ui::DataExchange& dx, int id, CString& lettre)
{
    if (dx.failed()) return;
    const ui::Hwnd h = dx.prepare(id);
    if (!h) return;
    ui::ComboBox c(h);
    if (dx.saving()) {
        const std::string t = c.curSel() >= 0 ? c.lbText(c.curSel()) : c.text();
        if (!t.empty()) lettre = t.substr(0, 1);
        return;
    }
    if (lettre.empty()) return;
    for (int i = 0; i < c.count(); ++i)
        if (c.lbText(i).compare(0, 1, lettre, 0, 1) == 0) {
            c.setCurSel(i);
            return;
        }
}

// The DMPC settings of a key.
std::string reglage(const char* nom, const std::string& cle, int* resultat = nullptr)
{
    // One byte more than the size passed to gets_ini, so a full buffer still ends with a zero. The
    // returned string is cut at the first zero. A result of 0 or less gives an empty string;
    // resultat receives the raw number, which lets the caller tell -1 from an empty value.
    std::string t(5001, '\0');
    const int n = gets_ini(nom, "DMPC", "LR", cle.c_str(), t.data(), 5000);
    if (resultat) *resultat = n;
    return n > 0 ? std::string(t.c_str()) : std::string();
}

// The viewport the user works in (CVPORT) in the paper space, or null.
cad::ObjectId fenetre_courante(cad::Database* db)
{
    int numero = 0;
    // CVPORT is 1 when the sheet itself is current, so only numbers from 2 up mean a viewport the
    // user has entered. A null id comes back in the other cases, and callers must test the object
    // opened from it.
    if (!db || !cad::getVarInt(u"CVPORT", numero) || numero < 2) return {};
    cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Read);
    if (!ps) return {};
    for (cad::ObjectId id : ps->entityIds()) {
        cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Read);
        if (v && v->number() == numero) return id;
    }
    return {};
}

// Case is ignored here, as layer names may differ in case from the zone typed; contient below does
// respect case. An empty debut matches every text.
bool commence(const std::string& texte, const std::string& debut)
{
    return texte.size() >= debut.size() && strncasecmp(texte.c_str(), debut.c_str(), debut.size()) == 0;
}

bool contient(const std::string& texte, const char* motif) { return texte.find(motif) != std::string::npos; }

// A named view made current: 1, 0 when there is none of that name.
int vue_restaure(const char* nom)
{
    cad::Database* db = cad::workingDatabase();
    if (!db) return 0;
    cad::ObjectPtr<cad::SymbolTable> t(db->viewTableId(), cad::OpenMode::Read);
    cad::ObjectId id;
    // A missing name isn't an error: BasculeCalques asks for views that the user may not have
    // saved yet.
    if (!t || t->getAt(sys::toUtf16(nom), id) != cad::eOk) return 0;
    cad::ObjectPtr<cad::ViewTableRecord> v(id, cad::OpenMode::Read);
    return v ? ut_vue_applique(v.get()) : 0;
}

}  // namespace

// --- The window.

bool CDialDMPC::onInitDialog()
{
    handleCommand(IDC_DMPC_COMMUNE_SECTION, ui::BN_CLICKED, [this] { OnCommuneSection(); });
    // Mode 4 shows the survey and 5 the cadastre: bit 1 follows the button, and bit 4 keeps the
    // $DIVE and $NOSEMI layers on in both. The -1 makes BasculeCalques read the "$*" button
    // itself.
    handleCommand(IDC_DMPC_BASCULE, ui::BN_CLICKED,
                  [this] { BasculeCalques(4 + (isButtonChecked(IDC_DMPC_BASCULE) ? 1 : 0), -1); });
    handleCommand(IDC_DMPC_ON, ui::BN_CLICKED, [] { dmpc_envoi("^C^Cploff7", 0); });
    handleCommand(IDC_DMPC_VUE_CADASTRE, ui::BN_CLICKED, [this] { SauveVue(0); });
    handleCommand(IDC_DMPC_VUE_ARPENTAGE, ui::BN_CLICKED, [this] { SauveVue(1); });
    // Mode 8 limits the switch to layers whose name starts with '$'; the others keep their state.
    handleCommand(IDC_DMPC_DOLLAR, ui::BN_CLICKED,
                  [this] { BasculeCalques(8, isButtonChecked(IDC_DMPC_DOLLAR) ? 1 : 0); });
    // The list is filled when it opens, not at start. Until then the combo holds at most the saved
    // zone put there by doDataExchange. The wrapper is attached just for the fill and detached
    // before it goes out of scope.
    handleCommand(IDC_DMPC_ZONE, ui::CBN_DROPDOWN, [this] {
        CComboBox c;
        c.subclass(item(IDC_DMPC_ZONE));
        c.setDroppedWidth(400);
        GestionZone::RemplitCombo(c, "%s$ %s");
        c.unsubclass();
    });
    for (int id : {IDC_DMPC_PRJ_CADASTRE, IDC_DMPC_PRJ_ARPENTAGE}) {
        handleCommand(id, ui::CBN_DROPDOWN, [this, id] {
            CComboBox c;
            c.subclass(item(id));
            prj_combo_remplit(&c);
            c.unsubclass();
        });
        // Choosing a project from the list reads all the controls at once, which also saves the
        // state through doDataExchange when the exchange succeeds.
        handleCommand(id, ui::CBN_SELENDOK, [this] { LitControles(); });
    }
    handleCommand(IDC_DMPC_FONCTIONS, ui::BN_CLICKED, [this] { OnFonctions(); });
    handleCommand(IDC_DMPC_SAISIE, ui::BN_CLICKED, [this] { OnSaisie(); });
    handleCommand(IDC_DMPC_INTEGRE_CADASTRE, ui::BN_CLICKED, [this] { OnIntegreCadastre(); });
    handleCommand(IDC_DMPC_INTEGRE_ARPENTAGE, ui::BN_CLICKED, [this] { OnIntegreArpentage(); });
    handleCommand(IDC_DMPC_CALCULS, ui::BN_CLICKED, [this] { OnCalculsSorties(); });
    handleCommand(IDC_DMPC_AIDE, ui::BN_CLICKED, [] { aide_vek("DIAL_DMPC", nullptr); });
    handleMessage(ui::WM_HELP, [](ui::WParam, ui::LParam l) -> ui::LResult {
        // Either the id matches directly, or the item is the inner edit, whose parent is the
        // combo; hence the second test. The other controls get the general help page, and the
        // built-in text when aide_vek returns 0 or less. Returning 1 marks the message as handled.
        const auto* info = reinterpret_cast<const ui::HelpInfo*>(l);
        // The combo's edit field holds the focus inside it.
        if (info && (info->ctrlId == IDC_DMPC_GEOMETRE ||
                     (info->item && sys::getDlgCtrlID(sys::getParent(info->item)) == IDC_DMPC_GEOMETRE))) {
            aide_affiche("Mettez le nom du géomètre habilité à signer ces DMPC\nUne lites peut être mise en "
                         "'TAVIK.DEF/[DMPC]/NOMGEOM1=Nom/Adr1/Adr2..",
                         nullptr, 14);
            return 1;
        }
        if (aide_vek("DIAL_DMPC", nullptr) <= 0) aide_affiche("DIAL_DMPC", nullptr, 0);
        return 1;
    });
    // The base class comes last, once all the handlers are in place, so that a notification raised
    // during its start finds its handler.
    return ui::Dialog::onInitDialog();
}

// Runs in both directions between the controls and the members. On loading it first fills the
// lists that are still empty, because the exchanges below can only select an item that exists. The
// count tests make each fill happen once, so repeated calls of EcritControles don't double the
// entries.
void CDialDMPC::doDataExchange(ui::DataExchange& dx)
{
    bool zone_remplie = false;
    if (!dx.saving()) {
        ComboModes donnees{ui::ComboBox(item(IDC_DMPC_DONNEES))};
        if (donnees.c.count() == 0) CSourceInteg().RemplitCombo(donnees, 'C', nullptr);
        ComboModes traitement{ui::ComboBox(item(IDC_DMPC_TRAITEMENT))};
        if (traitement.c.count() == 0) CSourceInteg().RemplitCombo(traitement, 'S', "AVCS");
        ui::ComboBox geometres(item(IDC_DMPC_GEOMETRE));
        if (geometres.count() == 0) {
            geometres.setDroppedWidth(500);
            // Reads NOMGEOM0 to NOMGEOM20 from the first settings name, then from the second. A
            // result of -1 ends the series only past index 2, so numbering may start at 0, 1, 2 or
            // 3. Texts under two characters and names already listed are skipped. The first valid
            // name becomes the default when none was saved.
            for (const char* nom : {"TAVIK", "DMPC00"})
                for (int d = 0; d <= 20; ++d) {
                    int lu = 0;
                    const std::string g = reglage(nom, formatC("NOMGEOM%d", d), &lu);
                    if (lu == -1 && d > 2) break;
                    if (g.size() < 2) continue;
                    if (geometre.empty()) geometre = g;
                    if (geometres.findString(-1, g) < 0) geometres.addString(g);
                }
        }
        ui::ComboBox presentations(item(IDC_DMPC_PRESENTATION));
        if (presentations.count() == 0) {
            // The layouts offered are those of the template drawing chosen for the commune, read
            // into a separate database that is released at the end of the block. When the template
            // can't be found or read, the list stays empty and the next load tries again.
            CString chemin;
            dmpc_chemin_template(commune.c_str(), chemin);
            auto db = std::make_unique<cad::Database>(false);
            if (!chemin.empty() && db_lit_dwg(db.get(), chemin.c_str(), 1, 0) == 0) {
                CStringArray noms;
                noms_presentations(db.get(), &noms, nullptr);
                presentations.resetContent();
                for (const std::string& n : noms) presentations.addString(n);
                presentations.setCurSel(0);
            }
        }
        ProjetDMPC(0, 0);
        setItemText(IDC_DMPC_ETAT,
                    nb_vecteurs == 0 ? std::string("Base Vide")
                                     : formatC("Base Contenant %d Vecteurs intégrés", nb_vecteurs));
        // The saved zone is added as the only entry, so it shows without building the full list.
        // This happens on the first load that finds the combo empty, and it is what triggers the
        // Helmert preparation at the end.
        ui::ComboBox zones(item(IDC_DMPC_ZONE));
        if (!zone_cadastre.empty() && zones.count() == 0) {
            zones.setCurSel(zones.addString(zone_cadastre));
            zone_remplie = true;
        }
    }
    ui::ddxCBString(dx, IDC_DMPC_GEOMETRE, geometre);
    ui::ddxText(dx, IDC_DMPC_COMMUNE, commune);
    ui::ddxText(dx, IDC_DMPC_SECTION, section);
    ui::ddxText(dx, IDC_DMPC_ECHELLE, echelle_plan);
    ui::ddxCheck(dx, IDC_DMPC_VUE_CADASTRE, vue_cadastre);
    ui::ddxCheck(dx, IDC_DMPC_VUE_ARPENTAGE, vue_arpentage);
    ui::ddxCBString(dx, IDC_DMPC_ZONE, zone_cadastre);
    ui::ddxCheck(dx, IDC_DMPC_NUMEROTER, numeroter);
    ui::ddxText(dx, IDC_DMPC_PREMIER_NO, premier_no);
    ui::ddxCheck(dx, IDC_DMPC_HELMERT, helmert);
    echange_mode(dx, IDC_DMPC_DONNEES, source_integ);
    ui::ddxCBString(dx, IDC_DMPC_PRJ_CADASTRE, projet_cadastre);
    ui::ddxCBString(dx, IDC_DMPC_PRJ_ARPENTAGE, projet_arpentage);
    ui::ddxText(dx, IDC_DMPC_COEF_TOL, coef_tol);
    echange_mode(dx, IDC_DMPC_TRAITEMENT, source_traitement);
    // The state is written only after every exchange has succeeded, so a bad entry in one field
    // can't save a half-read set of values.
    if (dx.saving() && !dx.failed()) EcritEtat();
    // Placed after the exchanges, so that PrepareHelmert runs once the controls show the saved
    // values. zone_remplie stays false when saving and on later loads, which keeps it from running
    // again each time.
    if (zone_remplie && helmert) PrepareHelmert(1);
}

ui::LResult CDialDMPC::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    // A null region removes any clipping shape from the window and, with true, redraws it at its
    // new size.
    if (message == ui::WM_SIZE && hwnd()) ui::setWindowRgn(hwnd(), {}, true);
    if (message == ui::WM_SETCURSOR) {
        const auto sous = static_cast<ui::Hwnd>(wParam);
        // wParam is the window under the cursor. The parent's id is tested too, because the edit
        // field inside a combo has its own window. The dialog's own surface is passed over, so the
        // last real control stays remembered.
        if (sous && sous != hwnd() &&
            (sys::getDlgCtrlID(sous) >= 1 || sys::getDlgCtrlID(sys::getParent(sous)) >= 1))
            dmpc_dernier_survol = sous;
    }
    return ui::Dialog::windowProc(message, wParam, lParam);
}

// The window is hidden, not destroyed, so SDMPC can show it again with its contents. A failed
// exchange leaves it open for the user to correct the field.
void CDialDMPC::onOK()
{
    if (!LitControles()) return;
    show(sys::SW_HIDE);
}

// Hides without reading the controls: what was typed since the last exchange stays in the fields
// but isn't copied to the members here.
void CDialDMPC::onCancel() { show(sys::SW_HIDE); }

// Without a window there is nothing to read, and the members count as valid: the answer is then
// true. False means that the exchange failed.
bool CDialDMPC::LitControles() { return !hwnd() || updateData(true); }

void CDialDMPC::EcritControles()
{
    if (hwnd()) updateData(false);
}

// --- Integration.

namespace {

// Integrates a selection into the project of one side: cote 0 is the cadastre, 1 the survey. The
// controls are read first, so the mode and project used are those on screen. The dialogs are
// hidden while the user picks, and come back when the function ends, after the source is closed
// and released.
void integre(CDialDMPC& d, int cote)
{
    d.LitControles();
    arret_traitement = 0;
    premier_plan();
    // Without a project the function leaves before anything is hidden or emptied.
    Projet* p = d.ProjetDMPC(1, cote);
    if (!p) return;
    Masque masque(d.hwnd());
    prj_origine_auto(p, cote == 0 ? 1 : 0);
    CSourceInteg source;
    const char mode = d.source_integ.empty() ? 'C' : d.source_integ[0];
    if (source.Prepare(mode, "\nEntités à Intégrer ? :", nullptr) <= 0) {
        sys::messageBox(0, "Problème de données", "Wyn", sys::MB_OK);
    } else {
        auto* appli = static_cast<Application*>(p->integration);
        d.ChargeSemis(cote);
        // The former contents are released only once the source has answered with data, so a
        // cancelled pick leaves the base as it was. The count goes to zero along with it and is
        // set again at the end.
        va_libere(appli, 1);
        d.nb_vecteurs = 0;
        progression(source.Compte(), "Integration:");
        int pas = 0;
        _UENT* e = nullptr;
        source.Rembobine();
        while (source.FichierSuivant()) {
            int lu;
            while ((lu = source.EntiteSuivante(&e)) != 0) {
                // For sources 'D' and 'L' the progress bar follows the position in the source; for
                // the others it counts entities one by one. The total passed to the start call
                // comes from source.Compte().
                progression(source.mode == 'D' || source.mode == 'L' ? static_cast<int>(source.Position()) : ++pas,
                            nullptr);
                // A negative result still moves the progress on, but the entity isn't integrated;
                // 0 ends the current source and moves to the next one.
                if (lu > 0 && e) vc_integre_entite(e, appli);
            }
        }
        // The same record pointer is handed to EntiteSuivante on every turn, so one release after
        // the loops is enough.
        e_libere(&e);
        progression(-1, nullptr);
        // Cleaning runs once all entities are in, and before the count, so the number shown is
        // that of the vectors left after it.
        vc_epure(appli, 0, 0, 5, INT_MAX);
        // The cadastre side needs both of its applications, the survey side only one. When one is
        // missing, the count stays at 0 and the state line reads "Base Vide".
        const bool applis = cote == 0 ? (d.app_pardmpc && d.app_lotdmpc) : d.app_lot_arpentage != nullptr;
        if (applis) {
            d.nb_vecteurs = vc_compte(appli, 0, 0);
            _print("\n %d Vecteurs Intégrés \n", d.nb_vecteurs);
        }
    }
    // Loading the controls again refreshes the state line with the new number of vectors. It is
    // also done after a failed selection.
    d.EcritControles();
    source.Ferme();
}

}  // namespace

void CDialDMPC::OnIntegreCadastre() { integre(*this, 0); }
void CDialDMPC::OnIntegreArpentage() { integre(*this, 1); }

// --- Commune, section and scale from the cadastre sheet.

void CDialDMPC::OnCommuneSection()
{
    LitControles();
    std::string zone = ZoneCadastre();
    // A zone of fewer than two characters counts as none and the current zone takes its place. The
    // '$' at the end makes the later prefix test stop at the whole zone name: "A$" matches
    // "A$PARC" but not "AB$PARC".
    if (zone.size() < 2) zone = vfVar.ZoneCourante;
    if (zone.empty() || zone.back() != '$') zone += '$';
    std::string code, nom, extra;
    // Takes apart the text that the last lines of the method put together. "12345:NOM/SUITE" gives
    // code 12345, nom NOM and extra SUITE: five digits, one separator skipped, then the name up to
    // the slash. Without five leading digits the whole text is taken as the name.
    bool chiffres = commune.size() >= 5;
    for (size_t i = 0; chiffres && i < 5; ++i) chiffres = commune[i] >= '0' && commune[i] <= '9';
    if (chiffres) {
        code = commune.substr(0, 5);
        nom = commune.size() > 6 ? commune.substr(6) : std::string();
    } else {
        nom = commune;
    }
    if (const size_t s = nom.find('/'); s != std::string::npos) {
        extra = nom.substr(s + 1);
        nom.erase(s);
    }
    // Rank of the object that supplied each value: 0 none yet, 1 a layer outside the zone, 2 a
    // layer of the zone. A value is replaced only by a higher rank or when it is still empty, so
    // the first object of the zone wins. The ranks carry over from the section blocks to the
    // polylines of the second filter.
    int p_echelle = 0, p_nom = 0, p_code = 0, p_section = 0;
    for (const char* filtre : {"X;0=INSERT;2=1SUBSEC*,1SECTIO*", "X;0=TAVIKPOLY,POLY*;6=LSCAC*"}) {
        cad::AdsName ss = {0, 0};
        std::vector<cad::ObjectId> ids;
        if (ss_get_filtre(filtre, ss, 0) > 0) ss_ids_visibles(ss, ids, 0);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            _UENT* r = nullptr;
            {
                // The object is closed at the end of this block; the work below uses just the
                // record r, which every path has to release.
                cad::ObjectPtr<cad::Object> objet(*it, cad::OpenMode::Read);
                if (!objet || c_entget(objet.get(), &r, 1) != 5100 || !r) {
                    e_libere(&r);
                    continue;
                }
            }
            const int priorite = commence(r->e.calque, zone) ? 2 : 1;
            char texte[4096] = "";
            if (xd_lit_texte(r, "EDIGEO", texte, sizeof texte)) {
                const std::string ed = texte;
                // A scale already set, typed or found, is kept. The attribute starting with ECH is
                // a fallback for a sheet whose EDIGEO text gave no positive scale.
                if (echelle_plan <= 0)
                    if (const size_t q = ed.find("EOR_id="); q != std::string::npos)
                        echelle_plan = fundal::atofC(ed.c_str() + q + 7);
                if (p_echelle < priorite && echelle_plan <= 0)
                    for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant)
                        if (std::strncmp(tag(a), "ECH", 3) == 0 && texte_de(a)) {
                            echelle_plan = std::atoi(texte_de(a));
                            p_echelle = priorite;
                            break;
                        }
                if (p_nom < priorite || nom.empty())
                    if (const size_t q = ed.find("NomC="); q != std::string::npos) {
                        // The value runs to the next ';' or to the end of the text. With
                        // "NomC=ABC;" at position 0 the semicolon is at 8, so 8 - 0 - 5 gives 3
                        // characters.
                        nom = ed.substr(q + 5, ed.find(';', q) == std::string::npos ? std::string::npos
                                                                                    : ed.find(';', q) - q - 5);
                        p_nom = priorite;
                    }
                if (p_code < priorite || code.empty())
                    if (const size_t q = ed.find("Dep="); q != std::string::npos) {
                        code = ed.substr(q + 4, 2);
                        p_code = priorite;
                    }
                if (const size_t q = ed.find("IDU_id="); q != std::string::npos) {
                    // Dep supplies two characters and this identifier the next three. The length
                    // test lets it complete a code that Dep has just set at the same rank. With
                    // Dep=12 and "IDU_id=123000AB", the code becomes 12123 and the section, six
                    // characters further on, is AB.
                    if (p_code < priorite || code.size() < 5) {
                        code = code.substr(0, 2) + ed.substr(q + 7, 3);
                        p_code = priorite;
                    }
                    if (p_section < priorite || section.empty()) {
                        section = q + 13 < ed.size() ? ed.substr(q + 13, 2) : std::string();
                        p_section = priorite;
                    }
                }
            }
            // Attributes are read for objects without EDIGEO data too. They come second: at equal
            // rank, a section found in the identifier stays.
            for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant)
                if (std::strncmp(tag(a), "SEC", 3) == 0 && (p_section < priorite || section.empty())) {
                    section = texte_de(a) ? texte_de(a) : "";
                    p_section = priorite;
                }
            e_libere(&r);
        }
    }
    // Only one leading zero is dropped: "0A" becomes "A".
    if (!section.empty() && section[0] == '0') section.erase(0, 1);
    if (pvg && pvg->EnLigne) {
        CString c = code, n = nom, x = extra;
        // The three parts are taken back only on OK; cancelling keeps what the sheet gave.
        if (ChoixCommune(c, &n, &x, nullptr) == ui::IDOK) code = c, nom = n, extra = x;
    }
    // Each part brings its separator only when it exists, for example "12123:NOM/" without an
    // extra part. If all three are empty, the commune keeps its former text.
    if (!code.empty() || !nom.empty() || !extra.empty())
        commune = (code.empty() ? code : code + ":") + (nom.empty() ? nom : nom + "/") + extra;
    EcritControles();
}

// --- Layers and views.

void CDialDMPC::BasculeCalques(int mode, int dollar)
{
    if (dollar < 0) dollar = hwnd() ? (isButtonChecked(IDC_DMPC_DOLLAR) ? 1 : 0) : 0;
    std::string zone = ZoneCadastre();
    cad::Database* db = cad::workingDatabase();
    const bool en_fenetre = (mode & 2) != 0;
    if (!zone.empty() && db) {
        zone += '$';
        std::unique_ptr<cad::ObjectPtr<cad::Viewport>> vp;
        if (en_fenetre) {
            // If no viewport can be opened, the pointer is cleared and no layer is touched, rather
            // than falling back on the whole drawing.
            vp = std::make_unique<cad::ObjectPtr<cad::Viewport>>(fenetre_courante(db), cad::OpenMode::Write);
            if (!*vp) vp.reset();
        } else {
            // On/off applies to the whole drawing, so the model tab is made current first.
            setvar_short(u"TILEMODE", 1);
        }
        if (!en_fenetre || vp) {
            std::vector<cad::ObjectId> gelees, degelees;
            verrou_doc verrou;
            doc_verrouille(verrou);
            cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Read);
            for (cad::ObjectId id : t ? t->recordIds() : std::vector<cad::ObjectId>{}) {
                std::string nom;
                bool eteint_avant = false;
                {
                    // Read in a block of its own: the record must be closed before it can be
                    // opened for write further down.
                    cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Read);
                    if (!l) continue;
                    nom = sys::fromUtf16(l->name());
                    eteint_avant = l->isOff();
                }
                // Layer 0 and the sheet layers belong to neither side and keep their state.
                if (nom == "0" || commence(nom, "PAPER")) continue;
                const bool de_zone = commence(nom, zone);
                const bool apart = (mode & 4) && (contient(nom, "$DIVE") || contient(nom, "$NOSEMI"));
                if (!en_fenetre) {
                    // With mode 5, the starting value is off: a layer of the zone flips to on and
                    // the others go off. With mode 4, the zone goes off and the others come on.
                    // Names starting with '$' are decided first and follow only dollar.
                    bool eteint = (mode & 1) != 0;
                    if (nom[0] == '$') eteint = !dollar;
                    else if (mode & 8) continue;
                    else if (apart) eteint = false;
                    else if (de_zone) eteint = !eteint;
                    // Layers already in the right state are never opened for write.
                    if (eteint_avant != eteint) {
                        cad::ObjectPtr<cad::LayerTableRecord> w(id, cad::OpenMode::Write);
                        if (w) w->setIsOff(eteint);
                    }
                } else if (de_zone && !apart) {
                    // In a viewport the choice is made by freezing, which leaves other views
                    // alone. A thawed layer that is off in the drawing would still be invisible,
                    // so it is turned on as well, and that does apply everywhere.
                    degelees.push_back(id);
                    if (eteint_avant) {
                        cad::ObjectPtr<cad::LayerTableRecord> w(id, cad::OpenMode::Write);
                        if (w) w->setIsOff(false);
                    }
                } else {
                    gelees.push_back(id);
                }
            }
            doc_deverrouille(verrou);
            if (vp) {
                (*vp)->thawLayersInViewport(degelees);
                (*vp)->freezeLayersInViewport(gelees);
            }
        }
    }
    premier_plan();
    if (!en_fenetre) {
        const bool cadastre = (mode & 1) != 0;
        const int id = cadastre ? IDC_DMPC_VUE_CADASTRE : IDC_DMPC_VUE_ARPENTAGE;
        // The button is read live when the window exists, since the member may be older than the
        // last click; without a window the member is used.
        const bool coche = hwnd() ? isButtonChecked(id) != 0 : (cadastre ? vue_cadastre : vue_arpentage) != 0;
        if (coche) vue_restaure(cadastre ? "V_CADASTRE" : "V_ARPENTS");
    }
}

// Pressing a view button stores the current view under the name that BasculeCalques restores for
// that side; i is 0 for the cadastre. Releasing the button erases nothing, it just stops the view
// from being restored.
void CDialDMPC::SauveVue(int i)
{
    const int id = i == 0 ? IDC_DMPC_VUE_CADASTRE : IDC_DMPC_VUE_ARPENTAGE;
    const bool coche = hwnd() ? isButtonChecked(id) != 0 : (i == 0 ? vue_cadastre : vue_arpentage) != 0;
    if (!coche) return;
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    const cad::ViewTableRecord* courante = ut_vue_courante();
    const std::u16string nom = i == 0 ? u"V_CADASTRE" : u"V_ARPENTS";
    cad::ObjectPtr<cad::SymbolTable> t(db->viewTableId(), cad::OpenMode::Write);
    if (!t) return;
    cad::ObjectId ancienne;
    // The former view of that name is erased first, so the new record can take its place instead
    // of adding a second one.
    if (t->getAt(nom, ancienne) == cad::eOk) {
        cad::ObjectPtr<cad::ViewTableRecord> v(ancienne, cad::OpenMode::Write);
        if (v) v->erase();
    }
    auto* v = new cad::ViewTableRecord;
    v->setName(nom);
    v->setCenterPoint(courante->centerPoint());
    v->setHeight(courante->height());
    v->setWidth(courante->width());
    v->setViewDirection(courante->viewDirection());
    v->setTarget(courante->target());
    v->setViewTwist(courante->viewTwist());
    v->setLensLength(courante->lensLength());
    cad::ObjectId id_vue;
    // Until the table accepts the record it belongs to this method, hence the delete. Afterwards
    // the database owns it and it may only be closed.
    if (t->add(id_vue, v) != cad::eOk) {
        delete v;
        return;
    }
    v->close();
}

// --- "Calculs/Sorties >>".

namespace {

// The id is what ActionCalculs receives. 0 marks a title line, which does nothing when chosen; 2
// to 11 are also the command numbers of ExecuteCommande; values from 257 up are handled in the
// dialog alone.
struct Entree {
    int id;  // -1: a separator
    const char* texte;
};
const Entree kCalculs[] = {
    {0, "**** Sur System Levé ou Cadastre ***********"},
    {9, "Calcul + Listing des Surfaces ARPENTEES (Levé)"},
    {2, "Compensation + Listing des Surfaces CADASTRE"},
    {10, "Mise à Zéro des Surfaces ARPENTEES (Pour recalcul cadastre)"},
    {3, "Listing sans Calcul des Surfaces Compensées"},
    {260, "Plans Impression DOCARP (PARC*,NUM*)"},
    {4, "Impression des Fiches DMPC Vertes"},
    {-1, nullptr},
    {0, "**** System Feuille Cadastrale (Livraison) ******"},
    {7, "Fichier Export DMPC pour le CADASTRE"},
    {8, "Fichier Export DMPC CADASTRE en Mode Feuille Raster"},
    {11, "Export des Points de Semi (Arpentage)"},
    {-1, nullptr},
    {5, "Création de la Présentation DMPC par défaut"},
    {6, "Plot d'une sélection de Centros DMPC"},
    {257, "Bloquer/Débloquer la Fenêtre Courante"},
    {258, "Changer l'echelle de la Fenêtre Courante"},
    {-1, nullptr},
    {259, "Explorer répertoire Export Cadastre"},
};

// The folder of the project file (drive and folder), "" without one.
std::string dossier_projet()
{
    const std::string& f = chtdef.m_NomCht;
    // The last separator is kept, so a folder name can be appended directly: "D:\A\B.X" gives
    // "D:\A\".
    const size_t d = f.find_last_of("\\/:");
    return d == std::string::npos ? std::string() : f.substr(0, d + 1);
}

}  // namespace

void CDialDMPC::OnCalculsSorties()
{
    ui::Menu m;
    for (const Entree& e : kCalculs)
        if (e.id < 0) m.appendItem(ui::MF_SEPARATOR);
        else m.appendItem(ui::MF_STRING, e.id, e.texte);
    const ui::Point p = ui::getCursorPos();
    // TPM_RETURNCMD hands the chosen id back instead of posting a command. It is 0 when the menu
    // is closed without a choice, the same as a title line.
    ActionCalculs(ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd()));
}

// The number is stored before the macro goes out, because SDMPCCMDE reads it when the host runs
// it. This way the work is done inside a command and not in the button's handler.
void CDialDMPC::LanceCommande(int numero)
{
    cmde_pendante = numero;
    dmpc_envoi("^C^CSDMPCCMDE", 0);
}

void CDialDMPC::ActionCalculs(int id)
{
    switch (id) {
    case 0: break;
    case 4: FichesVertes(); break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: LanceCommande(id); break;
    case 257:
    case 258: FenetreCourante(id); break;
    case 259: {
        const std::string dossier = dossier_projet();
        if (dossier.empty()) break;
        // The folder as the explorer's one argument: no shell reads it.
        sys::startProcess({"explorer", dossier + "DMPC\\"}, {}, sys::START_DETACHED);
        break;
    }
    case 260: {
        // The two \x03 cancel a command in progress before the layer command starts.
        std::string commande = "\x03\x03_-LAYER _OFF *\r_ON\r*$PARC*,*$NUM*\r\r";
        acad_execute(commande, 0);
        break;
    }
    default: break;
    }
}

// 257 locks or unlocks the current viewport, 258 sets its scale. tilemode starts at 1, so if the
// variable can't be read, the method stops as it does on the model tab.
void CDialDMPC::FenetreCourante(int id)
{
    cad::Database* db = cad::workingDatabase();
    int tilemode = 1;
    cad::getVarInt(u"TILEMODE", tilemode);
    // The model tab has no viewport of a sheet.
    if (!db || tilemode != 0) return;
    if (id == 257) {
        // The model space of the current viewport: the first one when the
        // sheet itself is current.
        int cvport = 0;
        cad::getVarInt(u"CVPORT", cvport);
        if (cvport < 2) {
            cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Read);
            int premier = 0;
            for (cad::ObjectId e : ps ? ps->entityIds() : std::vector<cad::ObjectId>{}) {
                cad::ObjectPtr<cad::Viewport> v(e, cad::OpenMode::Read);
                // Keeps the lowest number from 2 up, as the entities may come in any order. CVPORT
                // is then set to it, and fenetre_courante below reads it again. For 258 nothing is
                // chosen: with the sheet current, the method ends without a change.
                if (v && v->number() >= 2 && (premier == 0 || v->number() < premier)) premier = v->number();
            }
            if (premier) cad::setVarInt(u"CVPORT", premier);
        }
    }
    {
        // Open for write until the end of this block, so the viewport is closed again before
        // RemplitCartouche runs.
        cad::ObjectPtr<cad::Viewport> v(fenetre_courante(db), cad::OpenMode::Write);
        if (!v) return;
        if (id == 257) {
            const std::string nom = sys::fromUtf16(cad::currentLayoutName(db));
            if (v->isLocked()) {
                v->setUnlocked();
                // The state is read back because the request may not have taken effect; the
                // message reports what the viewport really says.
                if (v->isLocked()) _print("Problème de débloquage de Fenêtre \n");
                else _print("Fenetre :%s Débloquée \n", nom.c_str());
            } else {
                v->setLocked();
                if (!v->isLocked()) _print("Problème de Bloquage de Fenêtre \n");
                else _print("Fenetre :%s Bloquée \n", nom.c_str());
            }
        } else {
            CDialCombo c(static_cast<sys::Hwnd>(hwnd()));
            c.m_Titre = "ECHELLE désirée pour Le DESSIN";
            c.m_Items = {"200", "500", "1000", "1250", "2000", "2500", "5000"};
            if (c.doModal() != 1 || c.m_Choix.empty()) return;
            // A text that isn't a number reads as 0 and is raised to 50, which also avoids a
            // division by zero. A choice of 500 gives 1000 / 500 = 2: two sheet units per drawing
            // unit, that is 1/500 for a sheet in millimetres and a drawing in metres.
            const double e = std::max(50.0, fundal::atofC(c.m_Choix.c_str()));
            v->setCustomScale(1000 / e);
        }
    }
    RemplitCartouche();
}

// Runs one numbered task and returns its number, or 0 when it is unknown. The numbers are shared
// by the menu table and the prompt of SDMPCCMDE, so the three must change together. Number 1 is
// offered by the prompt only.
int CDialDMPC::ExecuteCommande(int numero)
{
    switch (numero) {
    case 1: CreeCentrosDMPC(); break;
    case 2: CalculSurfaces(15); break;
    case 3: CalculSurfaces(12); break;
    case 4: FichesVertes(); break;
    case 5: Presentation(1); break;
    case 6: Presentation(2); break;
    case 7: ExportDMPC(2); break;
    case 8: ExportDMPC(3); break;
    case 9: CalculSurfaces(24); break;
    case 10: RazSurfacesArpentees(); break;
    case 11:
        _print("\nExport des point semi d'arpentage : ");
        ExportPointsSemi(nullptr, nullptr, nullptr, -1);
        break;
    default: return 0;
    }
    return numero;
}

// --- The commands.

void SDMPC()
{
    [[maybe_unused]] CTemporaryResourceOverride ressources;
    // The dialog object is made on the first call and kept until dial_dmpc_supprime, so its
    // members outlive a hidden window. If creating the window fails, the object remains and the
    // next call tries again.
    if (!g_pDialDMPC) g_pDialDMPC = new CDialDMPC;
    CDialDMPC& d = *g_pDialDMPC;
    d.texte_a = "DMPC";
    if (d.hwnd()) {
        d.LitControles();
    } else {
        const auto principale = static_cast<ui::Hwnd>(cad::mainWindow());
        d.setTemplate(modele());
        if (!d.createModeless(principale, false)) return;
        if (principale) MyForegroundWindow(static_cast<sys::Hwnd>(principale));
    }
    d.show(sys::SW_SHOW);
}

void SDMPCCMDE()
{
    // Without an earlier SDMPC there is no object to work on, and the command ends silently.
    CDialDMPC* d = g_pDialDMPC;
    if (!d) return;
    int numero = d->cmde_pendante;
    // Cleared before the work starts, so the number serves once: the same command typed later asks
    // for a choice instead of repeating the last one.
    d->cmde_pendante = 0;
    if (numero == 0) {
        int v = 0;
        if (get_int_defaut(u"(1)Créer 1PARDMPC;(2)Calcul+Listing;(3)Listing;(4)Fiche Verte;(5)Présentation "
                           u"Defaut;(6)Plot;(7)Export;(8)Export type Scan;(9)Calcul Arpentage,(10)Raz "
                           u"Surf.Arpent,(11)Export pt Semi. ? : ",
                           v) != cad::RTNORM)
            return;
        if (v < 1 || v > 11) return;
        numero = v;
    }
    d->ExecuteCommande(numero);
}

void dial_dmpc_supprime()
{
    CDialDMPC* d = g_pDialDMPC;
    // The global is cleared before the delete, so code reached from the destructor finds no dialog
    // instead of one half destroyed. Calling it twice is harmless, since deleting null does
    // nothing.
    g_pDialDMPC = nullptr;
    delete d;
}
