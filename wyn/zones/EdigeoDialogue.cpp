// The EDIGEO import dialog and its command.
#include <cstring>
#include <strings.h>

#include "fundal/console/Tavipad.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DropFiles.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/TxtToHtml.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/zones/CDialEdigeo.h"
#include "wyn/zones/Edigeo.h"

// One instance serves each run of SEDIGEO, so the values its members hold outlive the window and
// are offered again next time.
CDialEdigeo dial_edigeo(0);

namespace {

constexpr int kSansId = -1;
// The order is a contract: the row's index becomes sortie, and onOK takes 1 as output to zones and
// 2 as a move into the cadastre base.
constexpr const char* kModeles[] = {"Sortie Repertoire Origine", "Sortie en ZONES", "Déplacer en Base Cadastre ULME"};

ui::DialogTemplate modele()
{
    using namespace ui;
    std::vector<ControlSpec> c = {
        label(kSansId,
              "Faites GLISSER vos Fichiers *.THF dans la Zonz d'édition ci dessous ou collez Une liste de fichiers.",
              5, 4, 330, 18),
        editBox(IDC_EDI_LISTE, 5, 24, 330, 120,
                ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        label(kSansId, "DEPARTEMENT : ", 5, 152, 60, 9),
        editBox(IDC_EDI_DEP, 65, 150, 20, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        comboBox(IDC_EDI_SORTIE, 95, 150, 130, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        checkBox(IDC_EDI_MAJ, "Mise à Jour base cadastre", 235, 151, 100, 10),
        label(kSansId, "Table :", 5, 170, 30, 9),
        comboBox(IDC_EDI_TABLE, 40, 168, 120, 90, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP),
        label(kSansId, "Projection :", 170, 170, 45, 9),
        comboBox(IDC_EDI_PROJ, 215, 168, 120, 120, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP),
        defPushButton(IDOK, "TRAITER", 205, 188, 60, 14),
        pushButton(IDCANCEL, "Annuler", 275, 188, 60, 14),
    };
    return dialogTemplate(IDD_EDIGEO, "EDIGEO", 340, 208, kModalDialogStyle, std::move(c));
}

// Help text for a control, shown in the title bar by windowProc; null leaves the title as it was.
const char* aide(int id)
{
    switch (id) {
    case IDC_EDI_DEP: return "No de département (2 chiffres ou '*' si recherche Automatique)";
    case IDC_EDI_PROJ: return "_AUTO pour une recherche Automatique dans EDIGEO";
    case IDC_EDI_MAJ: return "Pour mettre à Jour la base ACCESS Cadastre (Centros+Limites de feuilles)";
    case IDC_EDI_SORTIE: return "Déplacer les Fichiers EDIGEO en Base Cadastre ULME";
    default: return nullptr;
    }
}

// Compares the last four characters whatever their case, so "a.thf" passes.
bool extension_thf(const std::string& f)
{
    return f.size() >= 4 && strcasecmp(f.c_str() + f.size() - 4, ".THF") == 0;
}

// A setting from the GESULME section, or an empty string when it is missing or empty. The buffer
// has one byte more than the length asked for, for the final zero.
std::string reglage(const char* cle)
{
    char t[5001] = "";
    if (DOS::Gets_ini("TAVIK", "GESULME", "LR", cle, t, 5000) < 1) return std::string();
    return t;
}

}  // namespace

CDialEdigeo::CDialEdigeo(ui::Hwnd parent) : ui::Dialog({}, parent) {}

CDialEdigeo::~CDialEdigeo() = default;

std::intptr_t CDialEdigeo::doModal()
{
    setTemplate(modele());
    // Window handles belong to one run; forgetting the last hovered one lets the first hover of
    // this run show its help.
    survole_ = 0;
    return ui::Dialog::doModal();
}

bool CDialEdigeo::onInitDialog()
{
    ui::ComboBox s(item(IDC_EDI_SORTIE));
    s.resetContent();
    // The rows must exist before ddxCBIndex can select one by its index.
    for (const char* m : kModeles) s.addString(m);
    // Without this style the window gets no WM_DROPFILES, which windowProc turns into list lines.
    ui::setExStyle(hwnd(), ui::getExStyle(hwnd()) | ui::WS_EX_ACCEPTFILES);
    ui::Edit(item(IDC_EDI_LISTE)).limitText(10000000);
    handleCommand(IDC_EDI_TABLE, ui::CBN_DROPDOWN, [this] { OnDropdownTable(); });
    return ui::Dialog::onInitDialog();
}

void CDialEdigeo::doDataExchange(ui::DataExchange& dx)
{
    if (!dx.saving()) {
        CComboBox p;
        p.subclass(item(IDC_EDI_PROJ));
        // Filled only while empty, and before ddxCBString puts the projection in below. The
        // wrapper is local, so it is detached before it goes out of scope.
        if (p.GetCount() < 1) {
            Cchantier::UpdateComboProjection("*A", &p);
            p.setDroppedWidth(350);
        }
        p.unsubclass();
    }
    ui::ddxText(dx, IDC_EDI_DEP, departement);
    ui::ddvMaxChars(dx, departement, 2);
    ui::ddxCBIndex(dx, IDC_EDI_SORTIE, sortie);
    ui::ddxCBString(dx, IDC_EDI_TABLE, table);
    ui::ddxCBString(dx, IDC_EDI_PROJ, projection);
    ui::ddxCheck(dx, IDC_EDI_MAJ, maj_cadastre);
}

void CDialEdigeo::OnDropdownTable()
{
    // The list of tables is rebuilt each time it drops. Filling it may clear the edit part, so the
    // text that was there is kept and put back if nothing replaced it.
    CComboBox c;
    c.subclass(item(IDC_EDI_TABLE));
    std::string avant;
    c.GetWindowText(avant);
    c.setDroppedWidth(300);
    ComboFich(&c, "*.EDIGEO", DOS::chemins_WAU ? DOS::chemins_WAU : "", 1);
    std::string apres;
    c.GetWindowText(apres);
    if (apres.empty() && !avant.empty()) c.SetWindowText(avant.c_str());
    c.unsubclass();
}

ui::LResult CDialEdigeo::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == ui::WM_DROPFILES) {
        const ui::WParam depot = wParam;
        // Dropped files add to the text already typed; a path whose text is already found there is
        // not added twice.
        std::string liste = itemText(IDC_EDI_LISTE);
        for (const std::string& f : ui::droppedFiles(depot))
            if (extension_thf(f) && liste.find(f) == std::string::npos) liste += f + "\r\n";
        // Frees the drop handle, so it must come after the names are read.
        ui::dragFinish(depot);
        setItemText(IDC_EDI_LISTE, liste);
        return 0;
    }
    if (message == ui::WM_SETCURSOR) {
        const auto controle = static_cast<ui::Hwnd>(wParam);
        // WM_SETCURSOR comes with each mouse move; survole_ limits the title change to the moment
        // another control is entered.
        if (controle && controle != hwnd() && controle != survole_) {
            survole_ = controle;
            // The edit part of a drop-down combo is a child of the combo, so the parent's id is
            // tried first. A plain control falls back on its own id.
            int id = sys::getDlgCtrlID(sys::getParent(controle));
            if (id <= 0) id = sys::getDlgCtrlID(controle);
            if (const char* a = aide(id)) setText(a);
        }
    }
    return ui::Dialog::windowProc(message, wParam, lParam);
}

void CDialEdigeo::onOK()
{
    if (!updateData(true)) return;
    std::string liste = itemText(IDC_EDI_LISTE) + "\r\n";
    CEdigeo e;
    std::string nom_table = ui::ComboBox(item(IDC_EDI_TABLE)).text();
    if (nom_table.empty()) nom_table = "EToCadastre.EDIGEO";
    e.departement = departement;
    // 3 is centroids (1) plus sheet extents (2); LitJeu adds 4 itself while it reads the T files.
    e.options = maj_cadastre ? 3 : 0;
    e.projection = projection;
    std::string base = reglage("DIRCADASTRE");
    if (base.size() > 2) {
        // Ends the folder with exactly one backslash and turns the slashes round: "C:/CAD/"
        // becomes "C:\CAD\". The output pattern and majMinMax both rely on that ending.
        if (base.back() == '/' || base.back() == '\\') base.pop_back();
        base += '\\';
        for (char& c : base)
            if (c == '/') c = '\\';
    }
    e.base_cadastre = base;
    e.ChargeWau(nom_table.c_str());
    if (g_pSpadG) g_pSpadG->Text(1);
    const std::string donnees = reglage("DataCadastre");
    if (e.options && donnees.size() > 2) {
        // Database updates need a projection to convert from, so a missing one stops here, before
        // any set is read.
        if (projection.size() < 2) {
            sys::messageBox(hwnd(), "Vous devez renseigner la projection des fichiers EDIGEO", "EDIGEO", sys::MB_OK);
            return;
        }
        Database d;
        e.connexion = d.OpenDB(donnees.c_str(), 0, db::adUseClient);
    }
    // Without a connection the database steps are switched off, and the drawings are still made.
    if (!e.connexion) e.options = 0;
    // Bits for LitJeu, which add up: "_AUTO", an empty department and the move to the base give 1
    // + 2 + 4 = 7.
    int mode = 0;
    if (projection.compare(0, 5, "_AUTO") == 0) mode |= 1;
    if (departement.empty() || departement[0] == '*') mode |= 2;
    if (sortie == 2) mode |= 4;
    int total = 0;
    for (size_t debut = 0; debut < liste.size();) {
        // Lines are cut at '\r'; the '\n' left at the head of the next one goes with the leading
        // blanks, all characters below '!'.
        size_t fin = liste.find('\r', debut);
        if (fin == std::string::npos) fin = liste.size();
        std::string ligne = liste.substr(debut, fin - debut);
        debut = fin + 1;
        size_t i = 0;
        while (i < ligne.size() && (unsigned char)ligne[i] < '!') ++i;
        ligne.erase(0, i);
        // A line starting with an apostrophe is a remark. Messages in the report use this form, so
        // they are skipped if the list is run again.
        if (ligne.size() < 2 || ligne[0] == '\'') continue;
        switch (sortie) {
        case 1: e.modele_sortie = "%C%%S%$"; break;
        case 2: e.modele_sortie = base + "%Dep%\\%N%\\%S%(%M%-%Y%)\\Edigeo_%Dep%%C%_%S%.DWG"; break;
        default: e.modele_sortie.clear();
        }
        if (!extension_thf(ligne)) continue;
        _print("\n Traite le fichier THF:%s", ligne.c_str());
        const int n = e.LitJeu(ligne.c_str(), mode);
        _print("\n %d Entités en :%s", n, ligne.c_str());
        // Negative results are error codes, not counts, and stay out of the total.
        if (n > 0) total += n;
    }
    // The report replaces the list. It holds the header path of a set refused for its projection
    // or department on a line of its own, so a second TRAITER retries those sets. The dialog
    // closes only when the report is empty.
    setItemText(IDC_EDI_LISTE, e.rapport);
    _print("\n %d Entités Créées ", total);
    if (e.rapport.empty()) endDialog(ui::IDOK);
}

void SEDIGEO()
{
    CTemporaryResourceOverride ressources(wyn_module);
    dial_edigeo.setParentWindow(static_cast<ui::Hwnd>(cad::mainWindow()));
    dial_edigeo.doModal();
}
