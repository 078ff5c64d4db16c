// The file-list dialog: the platform's file dialog with the list's own
// template below it (folders and their files, marks, titles, renaming,
// extension changes, saved lists), its keyboard hook and the folder box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/cad/Selection.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/messages.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/ModuleState.h"
#include "widgal/recent/Cfichder.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/Erreurs.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/Dtitre.h"

namespace {

// Command numbers of the two context menus. onCommand handles them all, including those sent by
// the Delete key.
enum : int {
    ID_LISTE = 32786, ID_DETAIL = 32787, ID_DETAIL_TITRES = 32792, ID_EXPORTE = 40035, ID_EXPLORE = 32801,
    ID_EXPLORE_CHANTIER = 32802, ID_RETIRE_TOUS = 32796, ID_RETIRE_SELECTION = 32793, ID_RENOMME = 32790,
    ID_MARQUE = 32798, ID_DEMARQUE = 32800, ID_CHANGE_TYPE = 32791, ID_EDITE_TITRE = 32789,
    ID_RETIRE_DOSSIER = 32794, ID_VIDE_TOUT = 32797, ID_RENOMME_DOSSIER = 32795,
};
// The image of a file item is also its state. On saving, the marked image gives "F=" and either of
// the others gives "f=".
constexpr int kImageMarque = 0, kImageNonMarque = 1, kImageAbsent = 2;
constexpr int kTailleImage = 10;
// The file dialog's own ids: its name label, its file view.
constexpr int kLabelNom = 1090, kVueFichiers = 1120;

// One hook serves the dialog on screen; OnInitDialog installs it and WM_DESTROY removes it.
sys::Hhook s_Hook = 0;

ui::DialogTemplate modele142()
{
    using namespace ui;
    std::vector<ControlSpec> c;
    c.push_back(label(-1, "Directory CHANTIER", 4, 3, 70, 9));
    c.push_back(comboBox(DListFich::IDC_DOSSIER, 76, 1, 250, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL));
    c.push_back(groupBox(DListFich::IDC_COMPTE,
                         "Fichiers sélectionnés  (Vous pouvez glisser vos fichiers dans cette fenêtre ) ", 4, 15,
                         412, 150));
    c.push_back(label(DListFich::IDC_REP_COURANT, "Directory en Cours :", 10, 25, 330, 9));
    c.push_back(pushButton(DListFich::IDC_MENU, " >>..", 380, 23, 30, 12));
    c.push_back(listView(DListFich::IDC_LISTE_REP, 10, 37, 120, 124,
                         LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    c.push_back(listView(DListFich::IDC_LISTE_FICH, 134, 37, 276, 124,
                         LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    c.push_back(pushButton(DListFich::IDC_OK, "OK", 4, 169, 40, 14));
    c.push_back(pushButton(DListFich::IDC_LISTES, "Charger autre liste / Sauver Sous", 48, 169, 116, 14));
    c.push_back(pushButton(DListFich::IDC_VIDER, "Vider la Liste  (RAZ) ", 168, 169, 76, 14));
    ControlSpec sauve = pushButton(DListFich::IDC_SAUVER, "", 248, 169, 168, 30, BS_MULTILINE);
    // Created hidden: EchangeListes shows this button when the list has a name and a chantier is
    // open.
    sauve.style &= ~WS_VISIBLE;
    c.push_back(sauve);
    c.push_back(label(1119, "", 4, 218, 10, 9));
    struct Cache {
        int id;
        const char* texte;
        int x, y, cx;
    } caches[] = {
        {DListFich::IDC_LECTURE, "Charger Lecture", 4, 186, 60},
        {DListFich::IDC_INTERACTIF, "Charger Interactif", 68, 186, 64},
        {DListFich::IDC_CADRES_LISTE, "Sélection Cadres/LISTE", 136, 186, 80},
        {DListFich::IDC_CADRES_FILTRE, "Sélection Cadre/FILTRE", 4, 202, 80},
        {DListFich::IDC_BUFFER, "Entités Buffer AUTOCAD", 88, 202, 80},
    };
    // These five buttons also start hidden. OnInitDialog shows the first four for load types 1 and
    // 2, and the buffer button for type 4 when a selection exists.
    for (const Cache& b : caches) {
        ControlSpec s = pushButton(b.id, b.texte, b.x, b.y, b.cx, 14);
        s.style &= ~WS_VISIBLE;
        c.push_back(s);
    }
    c.push_back(pushButton(DListFich::IDC_AIDE, "AIDE", 248, 202, 40, 14));
    c.push_back(pushButton(DListFich::IDC_CHANTIER, "Chantier Courant", 292, 202, 70, 14));
    DialogTemplate t = dialogTemplate(DListFich::IDD, "", 420, 220, WS_CHILD | WS_VISIBLE, std::move(c));
    t.font = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

bool modeleListe(int id, ui::DialogTemplate& t)
{
    // Answers for this one template and refuses any other number, leaving t untouched.
    if (id != DListFich::IDD) return false;
    t = modele142();
    return true;
}
const char* aucuneChaine(unsigned) { return nullptr; }
bool aucuneRessource(std::string_view, std::string_view, std::string&) { return false; }
// Ties the dialog to the template above; the string and resource lookups have nothing to offer.
// DoModal makes it the current module state for its run.
const AFX_MODULE_STATE g_EtatListe{"WynListe", modeleListe, aucuneChaine, aucuneRessource};

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool estDossier(const std::string& e) { return e.size() >= 2 && e[0] == 'D' && e[1] == '='; }
bool estFichier(const std::string& e) { return e.size() >= 2 && e[1] == '=' && (e[0] == 'F' || e[0] == 'f'); }

// The items of a list view selected, in order.
std::vector<int> selection(const ui::ListView& l)
{
    std::vector<int> r;
    // The search starts at -1 and ends on a negative result. The indexes come out in rising order,
    // so callers that delete items go through them backwards.
    for (int i = l.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = l.nextItem(i, ui::LVNI_SELECTED)) r.push_back(i);
    return r;
}

// An item's name without its "|" text.
std::string sansTexte(const std::string& t)
{
    // "A.DWG|P1" gives "A.DWG"; a text without a bar comes back whole.
    const size_t p = t.find('|');
    return p == std::string::npos ? t : t.substr(0, p);
}

// The explorer on a folder, the folder as one argument; a quote refused.
void explorateur(std::string dossier)
{
    while (dossier.size() > 3 && (dossier.back() == '\\' || dossier.back() == '/')) dossier.pop_back();
    // Trailing separators are gone by now, except that a text of three characters such as "C:\"
    // keeps its own, which a drive root needs.
    if (dossier.find('"') != std::string::npos) return;
    sys::startProcess({"explorer", dossier}, {}, sys::START_DETACHED);
}

sys::LResult hookClavierListe(int code, sys::WParam w, sys::LParam l);

}  // namespace

// --- The dialog's run.

std::intptr_t DListFich::DoModal()
{
    // The base result is ignored, because Ferme and onCancel both end the dialog with IDCANCEL.
    // The real answer is in m_Resultat, preset to 2 for any other way out.
    AFX_MANAGE_STATE(&g_EtatListe);
    aide_fonction_def(u"DListFich", "VEK", "DListFich");
    m_ofn.hInstance = &g_EtatListe;
    m_Resultat = 2;
    CFileDialog::DoModal();
    return m_Resultat;
}

bool DListFich::OnInitDialog()
{
    s_Ouvert = this;
    m_Resultat = 2;
    s_TexteDossier.clear();
    // A hook still installed from an earlier dialog is removed first, since the handle is about to
    // be replaced.
    if (s_Hook) sys::unhookWindowsHookEx(s_Hook);
    s_Hook = sys::setWindowsHookEx(sys::WH_KEYBOARD, hookClavierListe, sys::getCurrentThreadId());
    // The file dialog's own controls as this list uses them.
    setItemText(ui::IDOK, "Ajouter");
    if (const ui::Hwnd annule = item(ui::IDCANCEL)) ui::Window(annule).show(sys::SW_HIDE);
    if (item(kLabelNom)) setItemText(kLabelNom, "Zone(s) ou Fichiers :");
    if (m_TypeCharge == 1 || m_TypeCharge == 2) {
        for (int id : {IDC_OK, IDC_LECTURE, IDC_INTERACTIF, IDC_CADRES_LISTE, IDC_CADRES_FILTRE})
            if (ui::Dialog* m = GetTemplateDialog()) ui::Window(m->item(id)).show(sys::SW_SHOW);
    } else if (m_TypeCharge == 4) {
        int32_t n = 0;
        // The buffer button appears only if the selection is not a pair of zeros and its length
        // can be read.
        if ((d_canaux.selection[0] || d_canaux.selection[1]) && cad::ssLength(d_canaux.selection, n) == cad::RTNORM)
            if (ui::Dialog* m = GetTemplateDialog()) ui::Window(m->item(IDC_BUFFER)).show(sys::SW_SHOW);
    }
    setExStyle(exStyle() | ui::WS_EX_ACCEPTFILES);
    // The right margins are measured while the layout is still that of the template. m_Mesure is
    // set after this, so no WM_SIZE uses margins that have not been measured.
    Dimensionne(true);
    m_Mesure = true;
    m_ListeRep.setImageHeight(16);
    m_ListeFich.setImageHeight(kTailleImage);
    // The same object may run its dialog again, so the history of an earlier run is freed. The
    // folder box is attached before the new history, which works on that box, reads its list.
    delete m_pFichder;
    m_Dossier.subclass(item(IDC_DOSSIER));
    m_pFichder = new Cfichder("chtder", &m_Dossier, 20);
    m_pFichder->ReadList();

    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_vek("DListFich", nullptr); });
    handleCommand(IDC_LISTES, ui::BN_CLICKED, [this] { OnDialVarCht(); });
    handleCommand(IDC_MENU, ui::BN_CLICKED, [this] { MenuFichiers(); });
    handleCommand(IDC_OK, ui::BN_CLICKED, [this] { Ferme(1); });
    handleCommand(IDC_LECTURE, ui::BN_CLICKED, [this] {
        m_TypeCharge = 2;
        Ferme(1);
    });
    handleCommand(IDC_INTERACTIF, ui::BN_CLICKED, [this] {
        m_TypeCharge = 1;
        Ferme(1);
    });
    handleCommand(IDC_BUFFER, ui::BN_CLICKED, [this] {
        // The sign reports that the buffer was chosen: type 4 becomes -4. Through abs, a value
        // already negative stays negative.
        m_TypeCharge = -std::abs(m_TypeCharge);
        Ferme(1);
    });
    handleCommand(IDC_CADRES_LISTE, ui::BN_CLICKED, [this] { CadresListe(); });
    handleCommand(IDC_CADRES_FILTRE, ui::BN_CLICKED, [this] { CadresFiltre(); });
    handleCommand(IDC_SAUVER, ui::BN_CLICKED, [this] {
        Sauve();
        // The list goes to the chantier after the save, so what is stored matches the screen.
        chtdef.Setvar(m_Liste);
        Recharge();
    });
    handleCommand(IDC_VIDER, ui::BN_CLICKED, [this] {
        // Saving keeps only folders present in the folder view, so emptying that view and saving
        // removes every entry and leaves the header.
        m_ListeRep.deleteAllItems();
        Sauve();
        m_RepCourant.clear();
        Recharge();
    });
    // The template's button shares its id with the name box: a click only.
    handleCommand(IDC_CHANTIER, ui::BN_CLICKED, [this] {
        if (chtdef.m_NomCht.size() < 2) return;
        // Setting the text does not by itself change folder, so ChangeRepertoire is called here.
        // The remembered text is cleared afterwards so that names can be added again.
        m_Dossier.setText(chtdef.m_NomCht);
        ChangeRepertoire();
        s_TexteDossier.clear();
    });
    // The text is noted when the box gets the focus, so ChangeRepertoire can see on leaving
    // whether it was changed.
    handleCommand(IDC_DOSSIER, ui::CBN_SETFOCUS, [this] { s_TexteDossier = m_Dossier.text(); });
    handleCommand(IDC_DOSSIER, ui::CBN_KILLFOCUS, [this] {
        ChangeRepertoire();
        s_TexteDossier.clear();
    });
    auto choisi = [this] {
        const int i = m_Dossier.curSel();
        if (i >= 0) m_Dossier.setText(m_Dossier.lbText(i));
        // Moving the focus out of the box brings the kill-focus handler, and that is what changes
        // folder.
        if (ui::Dialog* m = GetTemplateDialog()) gotoControl(m->item(IDC_OK));
    };
    handleCommand(IDC_DOSSIER, ui::CBN_SELCHANGE, choisi);
    handleCommand(IDC_DOSSIER, ui::CBN_DBLCLK, choisi);

    handleNotify(IDC_LISTE_FICH, ui::NM_CLICK, [this](const ui::NmHdr& h) -> ui::LResult {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        ui::LvHitTestInfo hit;
        hit.pt = a.ptAction;
        const int i = m_ListeFich.subItemHitTest(hit);
        // Only a click on the icon of the first column changes the mark. A missing file has the
        // third image and is left alone.
        if (i >= 0 && hit.iSubItem == 0 && (hit.flags & ui::LVHT_ONITEMICON)) {
            const int image = m_ListeFich.itemImage(i);
            if (image == kImageMarque || image == kImageNonMarque)
                m_ListeFich.setItemImage(i, image == kImageMarque ? kImageNonMarque : kImageMarque);
        }
        return 0;
    });
    handleNotify(IDC_LISTE_FICH, ui::NM_RCLICK, [this](const ui::NmHdr&) -> ui::LResult {
        MenuFichiers();
        return 0;
    });
    handleNotify(IDC_LISTE_REP, ui::NM_RCLICK, [this](const ui::NmHdr&) -> ui::LResult {
        MenuDossiers();
        return 0;
    });
    handleNotify(IDC_LISTE_REP, ui::NM_CLICK, [this](const ui::NmHdr& h) -> ui::LResult {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        if (a.iItem < 0) return 0;
        const std::string dossier = m_ListeRep.itemText(a.iItem, 0);
        if (dossier == m_RepCourant) return 0;
        // The file view still shows the old folder, so it is saved before the refill replaces it.
        Sauve();
        m_RepCourant = dossier;
        Recharge();
        return 0;
    });
    handleNotify(IDC_LISTE_FICH, ui::LVN_ENDLABELEDIT, [this](const ui::NmHdr& h) -> ui::LResult {
        FinEditionFichier(reinterpret_cast<const ui::NmLvDispInfo&>(h));
        return 0;
    });
    handleNotify(IDC_LISTE_REP, ui::LVN_ENDLABELEDIT, [this](const ui::NmHdr& h) -> ui::LResult {
        FinEditionDossier(reinterpret_cast<const ui::NmLvDispInfo&>(h));
        return 0;
    });
    handleNotify(IDC_LISTE_FICH, ui::LVN_KEYDOWN, [this](const ui::NmHdr& h) -> ui::LResult {
        const auto& k = reinterpret_cast<const ui::NmLvKeyDown&>(h);
        if (k.wVKey == ui::VK_DELETE) {
            // Goes through onCommand so that the key and the menu share the same removal and
            // count.
            onCommand(ID_RETIRE_SELECTION, ui::BN_CLICKED, 0);
        } else if (k.wVKey == 'A' && (ui::getKeyState(ui::VK_CONTROL) & 0x8000)) {
            // Item -1 stands for all items of a list view.
            m_ListeFich.setItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        }
        return 0;
    });
    handleNotify(IDC_LISTE_REP, ui::LVN_KEYDOWN, [this](const ui::NmHdr& h) -> ui::LResult {
        if (reinterpret_cast<const ui::NmLvKeyDown&>(h).wVKey == ui::VK_DELETE) RetireDossiers();
        return 0;
    });
    MajCompte(0);
    return true;
}

bool DListFich::onCommand(int id, unsigned code, ui::Hwnd control)
{
    switch (id) {
    case ID_LISTE:
        m_Affichage = 0;
        // The plain list: the name column alone.
        while (m_ListeFich.columnCount() > 1) m_ListeFich.deleteColumn(m_ListeFich.columnCount() - 1);
        return true;
    case ID_DETAIL:
    case ID_DETAIL_TITRES:
        // The refill rebuilds the file view from m_Liste, so changes made on screen are saved
        // before the columns change.
        Sauve();
        m_Affichage = id == ID_DETAIL ? 1 : 2;
        Recharge();
        return true;
    case ID_EXPORTE:
        ExporteListe();
        return true;
    case ID_EXPLORE:
    case ID_EXPLORE_CHANTIER:
        Explore(id == ID_EXPLORE_CHANTIER);
        return true;
    case ID_RETIRE_TOUS:
        m_ListeFich.deleteAllItems();
        return true;
    case ID_RETIRE_SELECTION: {
        const std::vector<int> s = selection(m_ListeFich);
        // Items go from the last to the first, because each deletion shifts the ones after it.
        for (auto i = s.rbegin(); i != s.rend(); ++i) {
            m_ListeFich.deleteItem(*i);
            MajCompte(-1);
        }
        return true;
    }
    case ID_RENOMME:
        if (m_ListeFich.selectedCount() == 1) m_ListeFich.editLabel(m_ListeFich.nextItem(-1, ui::LVNI_SELECTED));
        return true;
    case ID_RENOMME_DOSSIER:
        if (m_ListeRep.selectedCount() == 1) m_ListeRep.editLabel(m_ListeRep.nextItem(-1, ui::LVNI_SELECTED));
        return true;
    case ID_MARQUE:
    case ID_DEMARQUE:
        for (int i : selection(m_ListeFich)) {
            // Only items in the opposite state are switched, so missing files keep their own
            // image.
            const int de = id == ID_MARQUE ? kImageNonMarque : kImageMarque;
            if (m_ListeFich.itemImage(i) == de)
                m_ListeFich.setItemImage(i, id == ID_MARQUE ? kImageMarque : kImageNonMarque);
        }
        return true;
    case ID_EDITE_TITRE:
        EditeTitre();
        return true;
    case ID_CHANGE_TYPE:
        ChangeType();
        return true;
    case ID_RETIRE_DOSSIER:
        RetireDossiers();
        return true;
    case ID_VIDE_TOUT:
        m_ListeRep.deleteAllItems();
        Sauve();
        m_RepCourant.clear();
        Recharge();
        return true;
    default:
        return CFileDialog::onCommand(id, code, control);
    }
}

void DListFich::doDataExchange(ui::DataExchange& dx)
{
    // The list views are attached to their controls here and attached again when the control
    // behind the number has changed, as in a new run. The contents are exchanged after that.
    for (auto [id, liste] : {std::pair{IDC_LISTE_REP, &m_ListeRep}, std::pair{IDC_LISTE_FICH, &m_ListeFich}})
        if (!liste->isWindow() || liste->hwnd() != item(id)) {
            if (liste->isWindow()) liste->unsubclass();
            liste->subclass(item(id));
        }
    EchangeListes(dx.saving());
}

void DListFich::Dimensionne(bool mesure)
{
    ui::Dialog* m = GetTemplateDialog();
    if (!m) return;
    const ui::Rect cadre = m->clientRect();
    int* marges[3] = {&m_MargeFich, &m_MargeCompte, &m_MargeSauve};
    const int ids[3] = {IDC_LISTE_FICH, IDC_COMPTE, IDC_SAUVER};
    for (int k = 0; k < 3; ++k) {
        ui::Window w(m->item(ids[k]));
        if (!w.isWindow()) continue;
        const ui::Rect r = w.windowRect();
        // When measuring, the distance to the right edge is stored; otherwise the control keeps
        // its left, top and height, and its right edge follows the frame. The width does not fall
        // below 1.
        if (mesure) *marges[k] = cadre.right - r.right;
        else w.move(ui::Rect{r.left, r.top, std::max(r.left + 1, cadre.right - *marges[k]), r.bottom});
    }
}

LRESULT DListFich::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ui::WM_HELP:
        aide_vek("DListFich", nullptr);
        return 1;
    case ui::WM_SIZE: {
        // The base class handles the new size first, so the template is measured as it will stand.
        const LRESULT r = CFileDialog::WindowProc(message, wParam, lParam);
        if (m_Mesure) Dimensionne(false);
        return r;
    }
    case ui::WM_DESTROY:
        m_Mesure = false;
        // The hook goes with the window, so hookClavierListe is no longer called for a dialog that
        // is gone.
        if (s_Hook) sys::unhookWindowsHookEx(s_Hook);
        s_Hook = 0;
        if (s_Ouvert == this) s_Ouvert = nullptr;
        m_Dossier.unsubclass();
        break;
    default:
        break;
    }
    if (message == ui::WM_DROPFILES) {
        // Files on screen are saved before the dropped ones are appended, because the refill shows
        // m_Liste alone. The drop is released below even when it held no file.
        Sauve();
        if (AjouteDeposes(wParam) > 0) {
            TrieListe();
            Recharge();
        }
        ui::dragFinish(wParam);
        return 0;
    }
    return CFileDialog::WindowProc(message, wParam, lParam);
}

void DListFich::Ferme(int resultat)
{
    m_Resultat = resultat;
    // The save needs the controls, so it comes before the dialog ends. IDCANCEL closes the file
    // dialog without asking it for a valid name; m_Resultat carries the answer.
    Sauve();
    endDialog(ui::IDCANCEL);
}

void DListFich::onCancel()
{
    // Nothing is saved here, so changes on screen since the last save do not reach m_Liste.
    m_Resultat = 2;
    endDialog(ui::IDCANCEL);
}

// --- The entries and the lists.

void DListFich::EchangeListes(bool sauve)
{
    // Moves the entries between m_Liste and the two views: true reads the views back, false fills
    // them. Before the views exist it does nothing, so the list survives an early call.
    if (!m_ListeRep.isWindow() || !m_ListeFich.isWindow()) return;
    if (sauve) {
        std::vector<std::string> dossiers;
        // The folders still in view decide what is kept: a folder the user removed goes, and its
        // files with it.
        for (int i = 0; i < m_ListeRep.itemCount(); ++i) dossiers.push_back(m_ListeRep.itemText(i, 0));
        auto connu = [&](const std::string& d) {
            return std::any_of(dossiers.begin(), dossiers.end(),
                               [&](const std::string& x) { return sys::equalsNoCase(x, d); });
        };
        CStringArray r(m_Liste.begin(), m_Liste.begin() + std::min<size_t>(3, m_Liste.size()));
        // The three header texts are kept, and a short list is padded so that entries still begin
        // at 3.
        r.resize(3);
        bool garde = false;  // the file entries after the last folder entry stay
        bool courantFait = false;
        for (size_t i = 3; i < m_Liste.size(); ++i) {
            const std::string& e = m_Liste[i];
            if (estDossier(e)) {
                const std::string d = e.substr(2);
                garde = false;
                if (!connu(d)) continue;
                r.push_back(e);
                // The current folder's entry is the one its item stands for:
                // a renamed folder may share its text with another.
                if (!courantFait && i == m_PositionCourant) {
                    courantFait = true;
                    for (int k = 0; k < m_ListeFich.itemCount(); ++k)
                        r.push_back(std::string(m_ListeFich.itemImage(k) == kImageMarque ? "F=" : "f=") +
                                    m_ListeFich.itemText(k, 0));
                } else {
                    garde = true;
                }
                continue;
            }
            // "X=" entries are neither folders nor files here and are dropped, so paths must be
            // added after a save and sorted before the next one.
            if (estFichier(e) && garde) r.push_back(e);
        }
        // An empty folder goes, unless it ends the list.
        for (size_t i = 3; i + 1 < r.size();) {
            // With "D=A", "D=B", "F=1", the entry "D=A" goes. The index does not advance after an
            // erase, so a run of several empty folders is removed entirely.
            if (estDossier(r[i]) && estDossier(r[i + 1])) r.erase(r.begin() + static_cast<long>(i));
            else ++i;
        }
        m_Liste = std::move(r);
        return;
    }
    // A mode still set means SelectionMep has added "X=" entries, which need sorting before they
    // can be shown. The mode is then finished.
    if (m_Mode != 0) TrieListe();
    m_Mode = 0;
    if (ui::Dialog* m = GetTemplateDialog()) {
        ui::Window bouton(m->item(IDC_SAUVER));
        // Saving needs both an open chantier and a list name, so the button is hidden when either
        // is missing.
        if (chtdef.m_NomCht.size() >= 1 && m_Liste.size() > 1 && !m_Liste[1].empty()) {
            char t[1200];
            std::snprintf(t, sizeof t, "SAUVER : %s\r\nTitre : %s\r\nCHANTIER :%s", m_Liste[1].c_str(),
                          m_Liste.size() > 2 ? m_Liste[2].c_str() : "", chtdef.m_NomCht.c_str());
            bouton.setText(t);
            bouton.show(sys::SW_SHOW);
        } else {
            bouton.show(sys::SW_HIDE);
        }
    }
    m_ListeRep.deleteAllItems();
    if (m_ListeRep.columnCount() == 0) m_ListeRep.insertColumn(0, "Directory", ui::LVCFMT_LEFT, 170);
    int choisi = -1;
    for (size_t i = 3; i < m_Liste.size(); ++i)
        if (estDossier(m_Liste[i])) {
            const int k = m_ListeRep.insertItem(m_ListeRep.itemCount(), m_Liste[i].substr(2), 0);
            // The item carries the index of its entry in m_Liste, so it can still be traced after
            // the view is sorted.
            m_ListeRep.setItemData(k, i);
            if (m_Liste[i].substr(2) == m_RepCourant) choisi = k;
        }
    // When the current folder is no longer listed, the first one takes its place. If two entries
    // share its text, the loop above settles on the last.
    if (choisi < 0 && m_ListeRep.itemCount() > 0) choisi = 0;
    size_t position = 0;
    m_PositionCourant = 0;
    if (choisi >= 0) {
        m_ListeRep.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        m_ListeRep.setItemState(choisi, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        m_RepCourant = m_ListeRep.itemText(choisi, 0);
        position = m_ListeRep.itemData(choisi);
        m_PositionCourant = position;
    }
    if (ui::Dialog* m = GetTemplateDialog()) m->setItemText(IDC_REP_COURANT, "Directory en Cours : " + m_RepCourant);
    m_ListeFich.deleteAllItems();
    while (m_ListeFich.columnCount() > 0) m_ListeFich.deleteColumn(0);
    // The layer's list views have no plain list style: the name column
    // alone stands for it.
    m_ListeFich.insertColumn(0, "Nom Fichiers|PARAM", ui::LVCFMT_LEFT, m_Affichage ? 110 : 400);
    if (m_Affichage) {
        m_ListeFich.setExtendedStyle(m_ListeFich.extendedStyle() | ui::LVS_EX_HEADERDRAGDROP);
        m_ListeFich.insertColumn(1, "Type", ui::LVCFMT_LEFT, 45);
        m_ListeFich.insertColumn(2, "Date Modif", ui::LVCFMT_LEFT, 100);
        if (m_Affichage == 2) m_ListeFich.insertColumn(3, "Titre du Fichier", ui::LVCFMT_LEFT, 500);
    }
    // 0 stands for no folder, since real entries begin at 3. The walk stops at the next folder
    // entry.
    if (position >= 3)
        for (size_t i = position + 1; i < m_Liste.size() && !estDossier(m_Liste[i]); ++i) {
            const std::string& e = m_Liste[i];
            if (!estFichier(e)) continue;
            const std::string corps = e.substr(2);
            const size_t barre = corps.find('|');
            // The part after the name keeps its bar, so it can be put back unchanged behind the
            // name found: "A|P1" may show as "A.DWG|P1".
            const std::string texte = barre == std::string::npos ? std::string() : corps.substr(barre);
            std::string chemin = m_RepCourant + sansTexte(corps);
            sys::FileInfo info;
            const bool trouve = TrouveFichier(chemin, &info) != 0;
            const std::string nom = std::string(DOS::GetPName(chemin.c_str(), "NE")) + texte;
            // A missing file is shown with its own image whatever its mark.
            const int image = !trouve ? kImageAbsent : e[0] == 'F' ? kImageMarque : kImageNonMarque;
            const int k = m_ListeFich.insertItem(m_ListeFich.itemCount(), nom, image);
            m_ListeFich.setItemData(k, i);
            // The plain list needs no further columns, and a missing file gets its type but no
            // date or title.
            if (!m_Affichage) continue;
            std::string ext = DOS::GetPName(chemin.c_str(), "E");
            if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
            m_ListeFich.setItemText(k, 1, ext);
            if (!trouve) continue;
            const std::time_t t = static_cast<std::time_t>(info.modified);
            std::tm l{};
            localtime_r(&t, &l);
            char d[40];
            std::strftime(d, sizeof d, "20%y/%m/%d %H:%M", &l);
            m_ListeFich.setItemText(k, 2, d);
            // Reading a title opens the file through a channel, so it is done only in the display
            // that has the column.
            if (m_Affichage == 2) m_ListeFich.setItemText(k, 3, GetTitre(chemin.c_str()));
        }
    // Sorting comes after the fill, and the order on screen is the one the next save writes for
    // the current folder.
    m_ListeRep.SortColum(m_ListeRep.m_ColSort);
    m_ListeFich.SortColum(m_ListeFich.m_ColSort);
    MajCompte(0);
}

// --- The name box, the folder box and the keyboard.

int DListFich::OnFileNameOK()
{
    // A result other than 0 keeps the dialog open. With a folder text pending nothing is added,
    // since the OK then belongs to the change of folder.
    if (!s_TexteDossier.empty()) return 1;
    // CadresFiltre has asked for the dialog to end with its names; SelectionMep reads them
    // afterwards.
    if (m_Mode == 2) return 0;
    const std::string boite = itemText(IDC_NOM);
    const std::vector<CString> choisis = GetPathNames();
    std::vector<std::string> pris;
    // Several names picked in the view: taken as they are, as quoted names.
    if (boite.find('"') != std::string::npos || (boite.empty() && choisis.size() > 1)) {
        for (const CString& c : choisis) pris.push_back(c);
    } else {
        std::string premier = choisis.empty() ? std::string(GetPathName()) : std::string(choisis.front());
        // A single name is tried first as a path. With a comma, or when no file is found, the box
        // is read as a series of parts.
        if (premier.find(',') == std::string::npos && TrouveFichier(premier)) {
            pris.push_back(premier);
        } else {
            const std::string base = DOS::GetPName(chtdef.m_NomCht.c_str(), "URN");
            size_t debut = 0;
            for (;;) {
                const size_t v = boite.find(',', debut);
                std::string partie = boite.substr(debut, v == std::string::npos ? std::string::npos : v - debut);
                // Each part is put directly behind the chantier's base: if that base is "C:\CH\P",
                // the text "01,02" looks for "C:\CH\P01" and "C:\CH\P02". TrouveFichier supplies
                // the extension, and parts without a file are skipped.
                std::string chemin = base + partie;
                if (!partie.empty() && TrouveFichier(chemin)) pris.push_back(chemin);
                if (v == std::string::npos) break;
                debut = v + 1;
            }
        }
    }
    if (!pris.empty()) {
        // The save comes before the "X=" entries are added because it would drop them. They are
        // then sorted into folders and files, and shown.
        Sauve();
        for (const std::string& p : pris) m_Liste.push_back("X=" + p);
        TrieListe();
        Recharge();
        setItemText(IDC_NOM, "");
        if (ui::Dialog* m = GetTemplateDialog()) gotoControl(m->item(m_TypeCharge ? IDC_INTERACTIF : IDC_OK));
        // The focus has just moved to a button, and the release of the same Return arrives there.
        // The time lets the hook ignore it.
        s_DernierAjout = ui::getTickCount();
    }
    return 1;
}

void ValideDossierDialogue(CFileDialog& dialogue, const std::string& chemin)
{
    // The path is entered and confirmed twice. In between, messages are handled for up to a
    // second, until a paint or message 1024 arrives, so the dialog can act on the first round.
    for (int fois = 0; fois < 2; ++fois) {
        dialogue.setItemText(DListFich::IDC_NOM, chemin);
        dialogue.send(ui::WM_COMMAND, ui::makeWParam(ui::IDOK, ui::BN_CLICKED), 0);
        if (fois) break;
        const std::uint32_t debut = ui::getTickCount();
        bool fini = false;
        // The unsigned difference stays right when the tick counter wraps round to 0.
        while (!fini && ui::getTickCount() - debut < 1000) {
            sys::Msg m;
            if (!sys::peekMessage(m)) {
                ui::sleep(10);
                continue;
            }
            fini = m.message == ui::WM_PAINT || m.message == 1024;
            if (!ui::preTranslate(m)) {
                ui::translateMessage(m);
                sys::dispatchMessage(m);
            }
        }
    }
}

void DListFich::ChangeRepertoire()
{
    std::string texte = m_Dossier.text();
    // Leaving the box without a change must not move the dialog to another folder.
    if (texte == s_TexteDossier) return;
    std::string chemin = texte;
    if (chemin.find_first_of("\\/") == std::string::npos) {
        char dossier[1000] = "";
        // A text without a separator is taken as a chantier name and looked up. When the lookup
        // fails the dialog stays in its folder.
        if (Cchantier::Serv_dir(chemin.c_str(), dossier) <= 0) {
            s_TexteDossier = texte;
            return;
        }
        chemin = dossier;
        if (!chemin.empty() && chemin.back() == '\\') chemin.pop_back();
    }
    // The extension of the filter selected (its first one when it has none).
    std::string motif = "*";
    {
        const size_t i = m_ofn.nFilterIndex >= 1 ? static_cast<size_t>(m_ofn.nFilterIndex - 1) : 0;
        const std::string f = i < m_Filtres.size() ? majuscules(m_Filtres[i].second) : std::string();
        std::string ext = m_Extensions.empty() ? std::string() : m_Extensions[0];
        for (const std::string& e : m_Extensions)
            if (f.find(majuscules(e)) != std::string::npos) {
                ext = e;
                break;
            }
        motif += ext;
    }
    // A path that already has a wildcard is used as typed. Otherwise a last part with a dot counts
    // as a file and only its folder goes on, while "C:\A" becomes "C:\A\" followed by the mask.
    if (chemin.find_first_of("*?") == std::string::npos) {
        const size_t sep = chemin.find_last_of("\\/");
        const std::string nom = sep == std::string::npos ? chemin : chemin.substr(sep + 1);
        if (nom.find('.') != std::string::npos) {
            setItemText(IDC_NOM, chemin);
            chemin = DOS::GetPName(chemin.c_str(), "UR");
        } else if (chemin.empty() || (chemin.back() != '\\' && chemin.back() != '/')) {
            chemin += '\\';
        }
        chemin += motif;
    }
    ValideDossierDialogue(*this, chemin);
    s_TexteDossier = texte;
}

namespace {

sys::LResult hookClavierListe(int code, sys::WParam w, sys::LParam l)
{
    DListFich* d = DListFich::s_Ouvert;
    // Bit 31 of the key data is set when the key is released, so each Return acts once and not
    // while it is held down.
    const bool relache = (static_cast<std::uint32_t>(l) & 0x80000000u) != 0;
    if (code == sys::HC_ACTION && d && !d->ended() && w == ui::VK_RETURN && relache) {
        const ui::Hwnd focus = sys::getFocus();
        const int id = focus ? sys::getDlgCtrlID(focus) : 0;
        ui::Dialog* m = d->GetTemplateDialog();
        // The template and the file dialog share some control numbers, so the parent window tells
        // them apart.
        const bool dansModele = m && focus && sys::getParent(focus) == m->hwnd();
        if (!dansModele && (id == DListFich::IDC_NOM || id == 1152)) {
            std::string t = ui::Window(focus).text();
            // A mask without a dot is completed from the filter before the dialog uses it, as
            // "PLAN*" to "PLAN*.dwg".
            if (!t.empty() && t.find('.') == std::string::npos && d->DevelopeMasque(t) > 0)
                ui::Window(focus).setText(t);
        } else if (DListFich::s_TexteDossier.size() >= 2) {
            // A folder text is pending: taking the focus from the folder box starts the change of
            // folder.
            d->gotoControl(d->item(ui::IDOK));
        } else if (dansModele &&
                   (id == DListFich::IDC_OK || id == DListFich::IDC_LECTURE || id == DListFich::IDC_INTERACTIF) &&
                   ui::getTickCount() - DListFich::s_DernierAjout > 90) {
            // Posted, not sent, so the dialog closes after the hook has returned and not from
            // inside it.
            d->post(ui::WM_COMMAND, ui::makeWParam(static_cast<unsigned>(id), ui::BN_CLICKED),
                    static_cast<ui::LParam>(focus));
        }
    }
    return sys::callNextHookEx(s_Hook, code, w, l);
}

}  // namespace

// --- Menus and item edits.

void DListFich::MenuFichiers()
{
    ui::Menu m;
    const std::pair<int, const char*> articles[] = {
        {ID_LISTE, "Affichage Liste"},
        {ID_DETAIL, "Affichage Détail"},
        {ID_DETAIL_TITRES, "Affichage Détail + Titres"},
        {0, nullptr},
        {ID_EXPORTE, "Exporter/Imprimmer Cette LISTE"},
        {ID_EXPLORE, "Explorer Directory "},
        {ID_EXPLORE_CHANTIER, "Explorer Chantier Courant"},
        {0, nullptr},
        {ID_RETIRE_TOUS, "Retirer Tous ces Fichiers"},
        {ID_RETIRE_SELECTION, "Retirer la sélection"},
        {ID_RENOMME, "Renommer"},
        {ID_MARQUE, "Marquer la sélection"},
        {ID_DEMARQUE, "Démarquer la sélection"},
        {ID_CHANGE_TYPE, "Changer Type (DXF/DWG...)"},
        {ID_EDITE_TITRE, "Editer Titre"},
    };
    for (const auto& [id, texte] : articles) {
        // An entry with number 0 is a separator.
        if (id) m.appendItem(ui::MF_STRING, id, texte);
        else m.appendItem(ui::MF_SEPARATOR);
    }
    const ui::Point p = ui::getCursorPos();
    // The menu returns the chosen command, or 0 when it is dismissed, so the choice is passed on
    // by hand.
    if (const int c = ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd()))
        onCommand(c, ui::BN_CLICKED, 0);
}

void DListFich::MenuDossiers()
{
    ui::Menu m;
    const std::pair<int, const char*> articles[] = {
        {ID_RETIRE_DOSSIER, "Retirer Directory"},     {ID_VIDE_TOUT, "Tout Vider"},
        {ID_RENOMME_DOSSIER, "Renommer Directory"},    {ID_EXPLORE, "Explorer Directory "},
        {ID_EXPLORE_CHANTIER, "Explorer Chantier Courant"},
    };
    for (const auto& [id, texte] : articles) m.appendItem(ui::MF_STRING, id, texte);
    const ui::Point p = ui::getCursorPos();
    // The same scheme as the file menu: the returned number goes to onCommand, and 0 does nothing.
    if (const int c = ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd()))
        onCommand(c, ui::BN_CLICKED, 0);
}

void DListFich::FinEditionFichier(const ui::NmLvDispInfo& info)
{
    if (info.cancelled || info.iItem < 0) return;
    // Only the text in the view changes, not the file on disk; m_Liste receives it at the next
    // save.
    m_ListeFich.setItemText(info.iItem, 0, info.text);
}

void DListFich::FinEditionDossier(const ui::NmLvDispInfo& info)
{
    if (info.cancelled || info.iItem < 0 || info.text.size() < 2) return;
    std::string t = majuscules(info.text);
    // The folder is brought to the form used in the entries, upper case with a final backslash:
    // "c:\plans/" becomes "C:\PLANS\". File names are appended to it directly.
    if (t.back() == '/') t.back() = '\\';
    if (t.back() != '\\') t += '\\';
    const std::string ancien = m_ListeRep.itemText(info.iItem, 0);
    if (sys::equalsNoCase(t, ancien)) return;
    const size_t position = m_ListeRep.itemData(info.iItem);
    // The entry and the item must change together before the save, which drops any folder whose
    // text is not in the view, along with its files.
    if (position >= 3 && position < m_Liste.size()) m_Liste[position] = "D=" + t;
    m_ListeRep.setItemText(info.iItem, 0, t);
    if (ancien == m_RepCourant) m_RepCourant = t;
    Sauve();
    TrieListe();
    Recharge();
}

void DListFich::RetireDossiers()
{
    const std::vector<int> s = selection(m_ListeRep);
    for (auto i = s.rbegin(); i != s.rend(); ++i) m_ListeRep.deleteItem(*i);
    // No folder is current any more, so the refill selects the first one left.
    m_RepCourant.clear();
    Sauve();
    Recharge();
}

void DListFich::Explore(bool chantier)
{
    if (chantier) {
        const std::string d = DOS::GetPName(chtdef.m_NomCht.c_str(), "UR");
        // The length test keeps the explorer from starting on an empty or very short path when no
        // usable chantier is open.
        if (d.size() >= 3) explorateur(d);
        return;
    }
    const int i = m_ListeRep.nextItem(-1, ui::LVNI_SELECTED);
    const std::string d = i >= 0 ? m_ListeRep.itemText(i, 0) : std::string();
    if (d.size() > 2) explorateur(d);
}

void DListFich::EditeTitre()
{
    const std::vector<int> s = selection(m_ListeFich);
    if (s.empty()) return;
    Dtitre t(hwnd());
    t.m_Mode = 0;
    t.m_Titre = "Nouveau(x) Titre(s) pour ce(s) Fichier(s)";
    // The title of the first selected file is offered as the starting text.
    const std::string reference = GetTitre((m_RepCourant + sansTexte(m_ListeFich.itemText(s[0], 0))).c_str());
    t.m_Texte = reference;
    if (t.DoModal() != 1) return;
    // An unchanged text is not worth writing for one file, but with several selected it is still
    // given to all of them.
    if (t.m_Texte == reference && s.size() < 2) return;
    for (int i : s) {
        const std::string chemin = m_RepCourant + sansTexte(m_ListeFich.itemText(i, 0));
        const int c = d_libre(0, 0);
        if (c > 0 && d_ropen(c, chemin.c_str(), nullptr) > 0) {
            // The first opening only checks that the file can be read. The channel is closed
            // before EcritTitre opens the file on a channel of its own.
            d_rclose(c);
            EcritTitre(chemin.c_str(), t.m_Texte.c_str());
        }
    }
    // Other displays show no titles, so they need no refill.
    if (m_Affichage == 2) {
        Sauve();
        Recharge();
    }
}

void DListFich::ChangeType()
{
    const std::vector<int> s = selection(m_ListeFich);
    if (s.empty()) return;
    Dtitre t(hwnd());
    t.m_Mode = 1;
    t.m_Titre = "Nouvelle Extention pour ce(s) Fichier(s)";
    for (const std::string& e : m_Extensions) t.m_Items.push_back(e);
    std::string reference = DOS::GetPName(sansTexte(m_ListeFich.itemText(s[0], 0)).c_str(), "E");
    // Both the old extension and the choice lose their dot, so ".DXF" and "DXF" compare as equal.
    if (!reference.empty() && reference[0] == '.') reference.erase(0, 1);
    if (t.DoModal() != 1) return;
    std::string choix = t.m_TexteCombo;
    if (!choix.empty() && choix[0] == '.') choix.erase(0, 1);
    if (choix == reference && s.size() < 2) return;
    for (int i : s) {
        const std::string texte = m_ListeFich.itemText(i, 0);
        const size_t barre = texte.find('|');
        const std::string nom = sansTexte(texte);
        // The new name is built from the part before the first dot, and any text behind the bar is
        // put back: "PLAN.DWG|P1" with "DXF" becomes "PLAN.DXF|P1". This changes the entry, not
        // the file on disk.
        std::string n = nom.substr(0, nom.find('.')) + "." + choix;
        if (barre != std::string::npos) n += texte.substr(barre);
        m_ListeFich.setItemText(i, 0, n);
    }
    Sauve();
}
