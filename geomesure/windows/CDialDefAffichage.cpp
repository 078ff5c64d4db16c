/*
 * Holds the display settings of a table list and lets the user edit, name and store them.
 * GetConfigString and SetConfigString turn the members into one ';' text and back; ConfigSave and
 * ConfigLoad exchange that text with the settings store, with a description in front. The column
 * layout within it is read from a list by ListColumnsToASCII and built into one by
 * ListColumnsFromASCII. In the dialog, nomLu brings the controls into the members before a load,
 * save or delete, and the buttons that change members then show them again.
 */
#include "geomesure/windows/CDialDefAffichage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/Ressources.h"
#include "platform/ui/Controls.h"
#include "widgal/widgets/CVekListCtrl.h"

// The first character of each entry is the type letter kept in m_TypesCaches, and the position is
// the row in the dialog's type list. The loops over this table use a fixed 15, so a new entry
// means changing them too.
const char* const g_TypesEnregistrement[15] = {
    "0:Texte Comment.", "Q:A.Qualité", "*:Dévalidés", "S:Stations", "V:Visées",
    "P:Point(GPS),Geocodif", "D:Divers,Geocodif", "F:pts Fixes", "C:pts Calculés", "A:Approchés",
    "I:Inconnus", "R:Rayonnés", "X:Verticale", "?:Non Déterminé", "N:Nothing(pas de Calcul)"};

namespace {

constexpr const char* kTopo = "TOPO";
constexpr const char* kTitre = "Gestion d'Affichage de table";
constexpr const char* kReseau = "**** RESEAU ****";

using geomesure::decoupe;

std::string sansBlancs(const std::string& t)
{
    const std::size_t a = t.find_first_not_of(" \t");
    // A text of blanks alone ends here; otherwise npos would go to substr, which throws.
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

// A stored value of one store ("L" or "R"), empty when absent.
std::string valeurStockee(const char* family, const char* store, const char* name)
{
    // The buffer has room for 2000 characters and an ending zero. It is then cut at the first
    // zero, so that size() gives the length of the value and not of the buffer.
    std::string v(2001, '\0');
    const int n = gets_ini(kTopo, family, store, name, v.data(), 2001);
    if (n <= 0) return {};
    v.resize(std::strlen(v.c_str()));
    return v;
}

std::vector<std::string> clesStockees(const char* family, const char* store)
{
    std::string v(20001, '\0');
    std::vector<std::string> cles;
    // A null name asks for the family's keys instead of one value; they come back as a single text
    // separated by ';'.
    if (gets_ini(kTopo, family, store, nullptr, v.data(), 20001) <= 0) return cles;
    for (std::string& c : decoupe(v.c_str(), ';'))
        if (!c.empty()) cles.push_back(std::move(c));
    return cles;
}

// The layout field of a stored value "description;Nmin;Nmax;Cmin;Cmax;types;layout;..."
std::string affichageDe(const std::string& stored)
{
    const std::vector<std::string> f = decoupe(stored, ';');
    // The layout is field 6 here but field 5 in SetConfigString, because a stored value has the
    // description in front.
    return f.size() > 6 ? f[6] : std::string();
}

}  // namespace

CDialDefAffichage::CDialDefAffichage(CWnd* parent)
    : Dialog(geomesureTemplate(IDD_DEFAFFICHAGE), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_CHARGER, ui::BN_CLICKED, [this] { OnCharger(); });
    handleCommand(IDC_SAUVER, ui::BN_CLICKED, [this] { OnSauver(); });
    handleCommand(IDC_SUPPRIMER, ui::BN_CLICKED, [this] { OnSupprimer(); });
    handleCommand(IDC_DEFAUT, ui::BN_CLICKED, [this] { OnDefaut(); });
    handleCommand(IDC_CONFIG, ui::CBN_DROPDOWN, [this] { OnListeConfigs(); });
    handleCommand(IDC_CONFIG, ui::CBN_SELCHANGE, [this] { OnChoixConfig(); });
    handleNotify(IDC_TYPES, ui::NM_RCLICK, [this](const ui::NmHdr&) -> LRESULT {
        OnMenuTypes();
        return 1;
    });
}

// The buttons and exchanges write straight into the members, so the settings are kept as text
// beforehand and put back unless the dialog ends with OK. Configurations already saved or deleted
// in the store are not undone.
std::intptr_t CDialDefAffichage::DoModal()
{
    const CString avant = GetConfigString();
    const std::intptr_t r = doModal();
    if (r != ui::IDOK) SetConfigString(avant.c_str());
    return r;
}

// Nine fields in a fixed order, which SetConfigString reads by position. Nothing is escaped, so a
// ';' typed in a field would shift those after it. Limits 10 and 200 with one column give
// "10;200;;;;OK:40!;0;0;".
CString CDialDefAffichage::GetConfigString() const
{
    return m_NoMin + ";" + m_NoMax + ";" + m_CodeMin + ";" + m_CodeMax + ";" + m_TypesCaches + ";" + m_Affichage +
           ";" + std::to_string(m_FiltreIntelligent) + ";" + std::to_string(m_ModeAffichage) + ";" + m_LignesPage;
}

void CDialDefAffichage::SetConfigString(const char* text)
{
    const std::vector<std::string> f = decoupe(text ? text : "", ';');
    // A text with fewer than six fields is refused whole and the settings stay as they were. The
    // later fields are optional: a missing seventh or eighth becomes 0, while a missing ninth
    // keeps the current page length.
    if (f.size() < 6) return;
    m_NoMin = f[0];
    m_NoMax = f[1];
    m_CodeMin = f[2];
    m_CodeMax = f[3];
    m_TypesCaches = f[4];
    m_Affichage = f[5];
    m_FiltreIntelligent = 0;
    m_ModeAffichage = 0;
    if (f.size() > 6) m_FiltreIntelligent = std::atoi(f[6].c_str());
    if (f.size() > 7) m_ModeAffichage = std::atoi(f[7].c_str());
    if (f.size() > 8) m_LignesPage = f[8];
}

// Looks for the name in store "L" and then in "R", so a local entry hides a network one of the
// same name. The name "*" means the last configuration, or "DEFAULT" if that is absent or its
// layout has fewer than 5 characters. It returns 0 and leaves the settings alone when no usable
// value is found.
int CDialDefAffichage::ConfigLoad(const char* family, const char* name)
{
    if (!family || !name) return 0;
    std::string cle = name;
    std::string v;
    auto lit = [&](const char* k) {
        v = valeurStockee(family, "L", k);
        if (v.empty()) v = valeurStockee(family, "R", k);
    };
    if (cle == "*") {
        cle = "LASTCONFIG";
        lit(cle.c_str());
        if (v.empty() || affichageDe(v).size() < 5) {
            cle = "DEFAULT";
            lit(cle.c_str());
        }
    } else {
        lit(cle.c_str());
    }
    const std::size_t sep = v.find(';');
    // A value of nine characters or less, or without a ';', cannot be a configuration. From
    // "Vue;1;99;;;;OK:40!;0;0;" the part after the first ';' goes on to SetConfigString, with
    // "OK:40!" as its sixth field.
    if (v.size() <= 9 || sep == std::string::npos) return 0;
    m_Famille = family;
    SetConfigString(v.c_str() + sep + 1);
    return 1;
}

int CDialDefAffichage::ConfigSave(const char* family, const char* name, const char* description)
{
    if (!family || !name || !*name) return 0;
    CString d = description ? description : "";
    // A ';' in the description would shift the fields behind it, so it becomes a blank: "A;B" is
    // stored as "A B". Only store "L" is written, and ConfigLoad will then prefer that entry to
    // one in "R".
    std::replace(d.begin(), d.end(), ';', ' ');
    return sets_ini(kTopo, family, "L", name, (d + ";" + GetConfigString()).c_str()) ? 1 : 0;
}

// Writes the columns in the order shown on screen, so columns moved by the user come back in their
// new places. Each column's pExtra is a list of codes ended by 0; codes 02 and 05 at width 60 give
// "02,05:0060!". Columns before m_nFirstDataCol or without codes are left out. A null list returns
// the present layout unchanged.
CString CDialDefAffichage::ListColumnsToASCII(CVekListCtrl* list)
{
    if (!list) return m_Affichage;
    CString t;
    const std::vector<int> ordre = list->columnOrder();
    for (int c : ordre) {
        if (c < list->m_nFirstDataCol) continue;
        VekListColum* d = list->GetMyListHeader(c);
        const int* codes = d ? static_cast<const int*>(d->pExtra) : nullptr;
        if (!codes || !*codes) continue;
        for (const int* k = codes; *k; ++k) t += (k == codes ? "" : ",") + std::string(__CodeStr(*k));
        char largeur[16];
        std::snprintf(largeur, sizeof largeur, ":%04d!", std::abs(list->GetColumnWidth(c)));
        t += largeur;
    }
    m_Affichage = t;
    return t;
}

// Rebuilds all the columns from m_Affichage and returns the number of data columns made. The codes
// table is loaded first because titles, types and default widths come from it.
int CDialDefAffichage::ListColumnsFromASCII(CVekListCtrl* list)
{
    if (!list) return 0;
    g_VAdudCodes.Load();
    // Deleting from the last column down keeps the remaining indexes valid.
    for (int c = list->columnCount() - 1; c >= 0; --c) list->DeleteColumn(c);
    // Column 0 is a narrow one without codes; m_nFirstDataCol = 1 makes ListColumnsToASCII pass
    // over it.
    list->InsertColumn(0, "", ui::LVCFMT_LEFT, 20, '.', 0, 0);
    list->m_nFirstDataCol = 1;
    int n = 0;
    // The added '!' closes a layout that lacks its last one. The empty piece this can leave is
    // dropped by the length test.
    for (const std::string& morceau : decoupe(m_Affichage + "!", '!')) {
        if (morceau.size() < 2) continue;
        const std::size_t dp = morceau.find(':');
        int largeur = 0;
        // A width given in the layout is at least 2, so ":0000" still leaves a column that can be
        // seen. Without ':' it stays 0 and the widest of the codes' own widths is used further
        // down.
        if (dp != std::string::npos) largeur = std::max(2, std::atoi(morceau.c_str() + dp + 1));
        std::vector<int> codes;
        bool connu = true;
        CString titre;
        int largeurCodes = 0;
        char type = 0;
        bool aGauche = false;
        for (const std::string& texte : decoupe(morceau.substr(0, dp), ',')) {
            const std::string c = sansBlancs(texte);
            if (c.empty()) continue;
            const int k = g_VAdudCodes.Find(c.c_str());
            // One unknown code discards the whole column, not just its part of it; the other
            // columns are still built.
            if (k < 0) {
                connu = false;
                break;
            }
            codes.push_back(g_VAdudCodes.GetCode(k));
            titre += (titre.empty() ? "" : "/") + std::string(g_VAdudCodes.GetLibel(k));
            largeurCodes = std::max<int>(largeurCodes, g_VAdudCodes.GetWidth(k));
            type = g_VAdudCodes.GetType(k);
            // One text code is enough to align a joined column to the left, whereas the column's
            // type is that of its last code.
            if (!type || type == 'T' || type == 'B') aGauche = true;
        }
        if (!connu || codes.empty()) continue;
        if (!largeur) largeur = largeurCodes;
        const int col = list->columnCount();
        VekListColum* d = list->InsertColumn(col, titre.c_str(), aGauche ? ui::LVCFMT_LEFT : ui::LVCFMT_RIGHT,
                                             largeur, type ? type : 'T', 0, 0);
        if (!d) continue;
        // The extra element stays 0 and ends the list, which is how ListColumnsToASCII finds its
        // end. The block comes from calloc because pExtra is released with free.
        auto* t = static_cast<int*>(std::calloc(codes.size() + 1, sizeof(int)));
        std::copy(codes.begin(), codes.end(), t);
        std::free(d->pExtra);
        d->pExtra = t;
        ++n;
    }
    list->invalidate();
    return n;
}

// Describes the active filters for a status line; only modes 1 and 3 are named. Each part starts
// with a comma and the first is erased at the end, so limits 10 and 200 give "Nmin:10,Nmax:200".
// Limits pass through atoi, so "12A" is shown as 12.
CString CDialDefAffichage::getStringFiltres() const
{
    CString t;
    if (m_FiltreIntelligent == 3) t += ",points à calculer";
    else if (m_FiltreIntelligent == 1) t += ",dernier calcul";
    const std::pair<const char*, const CString*> limites[] = {
        {",Nmin:", &m_NoMin}, {",Nmax:", &m_NoMax}, {",Cmin:", &m_CodeMin}, {",Cmax:", &m_CodeMax}};
    for (const auto& [nom, valeur] : limites)
        if (!valeur->empty()) t += nom + std::to_string(std::atoi(valeur->c_str()));
    if (!t.empty()) t.erase(0, 1);
    return t;
}

// ---------------------------------------------------------------- dialog

bool CDialDefAffichage::onInitDialog()
{
    // The entries are added before the base call so that they exist when an exchange selects one
    // by index. Their order is the meaning of m_FiltreIntelligent and m_ModeAffichage: "Filtrer
    // Dernier CALCUL" is 1 and "Filtrer sur Points à calculer" is 3.
    ui::ComboBox filtre(item(IDC_FILTRE)), mode(item(IDC_MODE)), lignes(item(IDC_LIGNESPAGE));
    filtre.resetContent();
    for (const char* s : {"Pas de Filtre", "Filtrer Dernier CALCUL", "Filtrer sur Points Connus",
                          "Filtrer sur Points à calculer", "Filtrer Erreurs"})
        filtre.addString(s);
    mode.resetContent();
    for (const char* s : {"Affichage Standard", "AQ sur totalité ligne", "AQ+Station sur totalité ligne"})
        mode.addString(s);
    lignes.resetContent();
    for (const char* s : {"Pas de rupture", "55:(Portrait)", "38:(Paysage)"}) lignes.addString(s);
    m_TypesRemplis = false;
    return Dialog::onInitDialog();
}

void CDialDefAffichage::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCBString(dx, IDC_CONFIG, m_Nom);
    ui::ddxText(dx, IDC_DESCRIPTION, m_Description);
    ui::ddxText(dx, IDC_AFFICHAGE, m_Affichage);
    ui::ddxText(dx, IDC_NOMIN, m_NoMin);
    ui::ddxText(dx, IDC_NOMAX, m_NoMax);
    ui::ddxText(dx, IDC_CODEMIN, m_CodeMin);
    ui::ddxText(dx, IDC_CODEMAX, m_CodeMax);
    ui::ddxCBString(dx, IDC_LIGNESPAGE, m_LignesPage);
    ui::ddxCBIndex(dx, IDC_FILTRE, m_FiltreIntelligent);
    ui::ddxCBIndex(dx, IDC_MODE, m_ModeAffichage);
    ui::ddxControl(dx, IDC_TYPES, m_Types);
    // Done once per window, after ddxControl has attached the list and before the ticks are read
    // or set, which need the check boxes and rows. onInitDialog clears the flag because a new
    // window starts with an empty list.
    if (!m_TypesRemplis) {
        m_TypesRemplis = true;
        m_Types.setExtendedStyle(m_Types.extendedStyle() | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
        m_Types.insertColumn(0, "Type enregistrement:", ui::LVCFMT_LEFT, 160);
        for (int i = 0; i < 15; ++i) m_Types.insertItem(i, g_TypesEnregistrement[i]);
    }
    // A tick means shown, but the member keeps the hidden types: with only "*" and "N" unticked it
    // is "*N". An empty member therefore shows every type.
    if (dx.saving()) {
        m_TypesCaches.clear();
        for (int i = 0; i < 15; ++i)
            if (!m_Types.check(i)) m_TypesCaches += g_TypesEnregistrement[i][0];
    } else {
        for (int i = 0; i < 15; ++i)
            m_Types.setCheck(i, m_TypesCaches.find(g_TypesEnregistrement[i][0]) == CString::npos);
    }
}

// Reads all the controls, not just the name, so OnSauver stores what is on screen. A list entry
// such as "PLAN:Vue simple" is cut to "PLAN"; if nothing is left, a message is shown and the
// caller stops.
bool CDialDefAffichage::nomLu()
{
    updateData(true);
    const std::size_t dp = m_Nom.find(':');
    if (dp != CString::npos) m_Nom.erase(dp);
    m_Nom = sansBlancs(m_Nom);
    if (!m_Nom.empty()) return true;
    mMessageBox(0, kTitre, "%s", "Pas de NOM ni de Titre");
    return false;
}

void CDialDefAffichage::OnCharger()
{
    if (!nomLu()) return;
    ConfigLoad(m_Famille.c_str(), m_Nom.c_str());
    updateData(false);
}

void CDialDefAffichage::OnSauver()
{
    if (!nomLu()) return;
    ConfigSave(m_Famille.c_str(), m_Nom.c_str(), m_Description.c_str());
}

void CDialDefAffichage::OnSupprimer()
{
    if (!nomLu()) return;
    // Passes a null value for store "L" only. An entry of the same name in "R" is left and can
    // still be loaded.
    sets_ini(kTopo, m_Famille.c_str(), "L", m_Nom.c_str(), nullptr);
}

void CDialDefAffichage::OnDefaut()
{
    updateData(true);
    // Without a stored "DEFAULT", only the columns return to the recommended layout; the filters
    // just read from the controls are kept.
    if (!ConfigLoad(m_Famille.c_str(), "DEFAULT") && m_AffichageStandard.size() > 4)
        m_Affichage = m_AffichageStandard;
    updateData(false);
}

void CDialDefAffichage::OnListeConfigs()
{
    ui::ComboBox liste(item(IDC_CONFIG));
    // The typed text is kept aside because emptying the box may lose it, and is put back once the
    // entries are in.
    const std::string texte = liste.text();
    liste.resetContent();
    for (const char* store : {"L", "R"}) {
        if (*store == 'R') liste.addString(kReseau);
        for (const std::string& cle : clesStockees(m_Famille.c_str(), store)) {
            const std::string v = valeurStockee(m_Famille.c_str(), store, cle.c_str());
            const std::vector<std::string> f = decoupe(v, ';');
            // Values with too few fields to hold a layout are not offered. The others appear as
            // name, ':' and description, the form that OnChoixConfig and nomLu take apart.
            if (f.size() > 6) liste.addString(cle + ":" + f[0]);
        }
    }
    liste.setText(texte);
}

void CDialDefAffichage::OnChoixConfig()
{
    ui::ComboBox liste(item(IDC_CONFIG));
    const int i = liste.curSel();
    if (i < 0) return;
    const std::string ligne = liste.lbText(i);
    // The heading between the two stores is not a configuration, so choosing it changes neither
    // name nor description.
    if (ligne == kReseau) return;
    const std::size_t dp = ligne.find(':');
    setItemText(IDC_DESCRIPTION, dp == std::string::npos ? "" : ligne.substr(dp + 1));
    liste.setText(ligne.substr(0, dp));
}

void CDialDefAffichage::OnMenuTypes()
{
    CMenu menu;
    menu.appendItem(ui::MF_STRING | ui::MF_GRAYED, 1, "**** Sur les Lignes selectionnés ****");
    menu.appendItem(ui::MF_STRING, 2, "Valider l'enregistrement");
    menu.appendItem(ui::MF_STRING, 3, "Dévalider l'enregistrement");
    const POINT at = ui::getCursorPos();
    // TPM_RETURNCMD makes the menu return the chosen number instead of sending a command; closing
    // it without a choice gives 0 and nothing changes.
    const int choix = ui::trackPopupMenu(menu, ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD, at.x, at.y, hwnd_);
    if (choix != 2 && choix != 3) return;
    for (int i = m_Types.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Types.nextItem(i, ui::LVNI_SELECTED))
        m_Types.setCheck(i, choix == 2);
}

const char* CDialDefAffichage::Aide(int id)
{
    switch (id) {
    case IDC_DEFAUT: return "Affichage par défaut (ou préconisé) de la table en cours";
    case IDC_NOMIN: case IDC_NOMAX: case IDC_CODEMIN: case IDC_CODEMAX:
        return "Filtrage des lignes de la table par le No/Nom du point ou par le Code (04). Si case Vide, pas de "
               "filtrage.";
    case IDC_FILTRE:
        return "Filtrage intelligent des lignes (dernier calcul, lignes concernées par une erreurs...)";
    case IDC_CONFIG: case IDC_DESCRIPTION: case IDC_CHARGER: case IDC_SAUVER: case IDC_SUPPRIMER:
        return "Gestion d'affichages prédéfinis. Ces configurations d'affichage sont stockées dans les fichiers "
               "...\\INI\\TOPO.INI ou .DEF.";
    case IDC_TYPES: return "Type de données à afficher.)";
    default: return kTitre;
    }
}

bool CDialDefAffichage::preTranslateMessage(sys::Msg& msg)
{
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_F1) {
        DOS::Aide("VEK", "DIAL_AffichageTables", 2);
        return true;
    }
    return Dialog::preTranslateMessage(msg);
}

LRESULT CDialDefAffichage::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SETCURSOR) {
        // The control under the mouse names itself in the title.
        HWND h = static_cast<HWND>(wParam);
        int id = 0;
        // The window under the mouse may lie inside a control, such as the edit box of a combo.
        // Climbing until the parent is the dialog leaves the id of the outer control, the one Aide
        // knows. The message still goes to the base class, which handles the cursor.
        for (; h && h != hwnd_; h = CWnd(h).parent()) id = CWnd(h).id();
        setText(Aide(static_cast<HWND>(wParam) == hwnd_ ? 0 : id));
    }
    return Dialog::windowProc(message, wParam, lParam);
}
