/*
 * Lets the user pick codes and puts them into the column layout of the list m_pList. The sign and
 * size of m_Colonne choose the mode: negative merges into that column, a number past the last
 * column appends, anything else inserts. Remplir shows the codes that pass the group and "used"
 * filters and records them in m_Affiches; OnValider maps the selected rows back through it and
 * hands the codes to Applique. Applique edits the layout as text, in pieces ending with '!', and
 * has the list rebuilt from it.
 */
#include "geomesure/windows/CDialListCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudListsCodes.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/Controls.h"

namespace {

// A code written 12 with a width of 80 gives "12:0080!"; an unknown code or a zero width gives
// "12!", without a width.
std::string piece(int code)
{
    const int k = g_VAdudCodes.Find(code);
    const int w = k >= 0 ? g_VAdudCodes.GetWidth(k) : 0;
    char b[64];
    if (w) std::snprintf(b, sizeof b, "%s:%04d!", __CodeStr(code), w);
    else std::snprintf(b, sizeof b, "%s!", __CodeStr(code));
    return b;
}

}  // namespace

CDialListCodes::CDialListCodes(CWnd* parent) : Dialog(geomesureTemplate(IDD_LISTCODES), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_GROUPES, ui::CBN_SELCHANGE, [this] { Remplir(); });
    handleCommand(IDC_UTILISES, ui::BN_CLICKED, [this] { Remplir(); });
    handleCommand(IDC_INSERER, ui::BN_CLICKED, [this] { OnValider(); });
}

bool CDialListCodes::onInitDialog()
{
    // Without a list the count is 0, so any non-negative m_Colonne shows the "add" wording.
    const int colonnes = m_pList ? m_pList->ColumnCount() : 0;
    const char* titre = "Colonne(s) à INSERER";
    const char* bouton = "INSERER";
    if (m_Colonne < 0) titre = "Colonne(s) à Fusionner", bouton = "FUSIONNER";
    else if (m_Colonne >= colonnes) titre = "Colonne(s) à Ajouter", bouton = "AJOUTER";
    setText(titre);
    setItemText(IDC_INSERER, bouton);
    m_Codes.subclass(item(IDC_CODES));
    m_Codes.setExtendedStyle(m_Codes.extendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_Codes.insertColumn(0, "", ui::LVCFMT_LEFT, 10);
    m_Codes.insertColumn(1, "Code", ui::LVCFMT_LEFT, 40);
    m_Codes.insertColumn(2, "Libellé", ui::LVCFMT_LEFT, 120);
    m_Codes.insertColumn(3, "Titre", ui::LVCFMT_LEFT, 200);
    ui::ComboBox groupes(item(IDC_GROUPES));
    g_VAdudListsCodes.Load();
    for (int i = 0; i < g_VAdudListsCodes.GetSize(); ++i) groupes.addString(g_VAdudListsCodes.GetAt(i)->nom);
    groupes.setCurSel(0);
    Dialog::onInitDialog();
    // Called by hand because setCurSel sends no notification; the columns and the group choice
    // must be in place first.
    Remplir();
    return true;
}

// Row i of the list and m_Affiches[i] must stay the same code, so both are emptied together and
// filled in step, each row being appended at the end. Sorting the rows alone would make OnValider
// return the wrong codes.
void CDialListCodes::Remplir()
{
    g_VAdudCodes.Load();
    const int g = ui::ComboBox(item(IDC_GROUPES)).curSel();
    // No selection falls back to the first group, and a null group filters nothing.
    const VAdudListsCodes::Groupe* groupe = g_VAdudListsCodes.GetAt(g < 0 ? 0 : g);
    CCodeArray utilises;
    const bool seulement = isButtonChecked(IDC_UTILISES) != 0;
    if (seulement && m_pList && m_pList->m_pLinesBuf) m_pList->m_pLinesBuf->AddListCodes(utilises);
    m_Codes.deleteAllItems();
    m_Affiches.clear();
    for (int i = 0; i < g_VAdudCodes.GetSize(); ++i) {
        const int code = g_VAdudCodes.GetCode(i);
        if (groupe && !groupe->Contient(code)) continue;
        if (seulement && utilises.Find(__CodeStr(code)) < 0) continue;
        const int row = m_Codes.insertItem(m_Codes.itemCount(), "");
        m_Codes.setItemText(row, 1, __CodeStr(code));
        m_Codes.setItemText(row, 2, g_VAdudCodes.GetLibel(i));
        m_Codes.setItemText(row, 3, g_VAdudCodes.GetTitre(i));
        m_Affiches.push_back(code);
    }
}

// Codes are taken in row order, not in the order they were clicked. The dialog stays open when
// Applique changes nothing.
void CDialListCodes::OnValider()
{
    std::vector<int> codes;
    for (int i = m_Codes.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Codes.nextItem(i, ui::LVNI_SELECTED))
        if (i < static_cast<int>(m_Affiches.size())) codes.push_back(m_Affiches[static_cast<std::size_t>(i)]);
    if (Applique(codes)) endDialog(ui::IDOK);
}

bool CDialListCodes::Applique(const std::vector<int>& codes)
{
    if (!m_pList || codes.empty()) return false;
    g_VAdudCodes.Load();
    // A list without a layout object of its own borrows this temporary one for the duration of the
    // call.
    CDialDefAffichage propre;
    CDialDefAffichage* def = m_pList->m_pDefAffichage ? m_pList->m_pDefAffichage : &propre;
    const CString avant = def->ListColumnsToASCII(m_pList);
    // The layout's pieces belong to the data columns with codes, in display order.
    std::vector<std::string> pieces;
    std::vector<int> colonnes;
    for (const std::string& p : geomesure::decoupe(avant, '!'))
        if (!p.empty()) pieces.push_back(p + "!");
    for (int c : m_pList->DisplayColumns())
        if (c >= m_pList->m_nFirstDataCol && m_pList->ColumnCodes(c)) colonnes.push_back(c);
    // The sign only carries the mode; the absolute value is the column. The rank of that column
    // among the coded ones is also the index of its piece.
    const int cible = std::abs(m_Colonne);
    const auto at = std::find(colonnes.begin(), colonnes.end(), cible);
    const std::size_t rang = static_cast<std::size_t>(at - colonnes.begin());
    if (m_Colonne < 0) {
        if (at == colonnes.end() || rang >= pieces.size()) return false;
        // The codes are joined with commas and the widest width wins, not the sum: "1:0050!"
        // merged with code 2 of width 80 becomes "1,2:0080!". The final '!' is removed first and
        // put back with the width, which is written even when it is 0.
        std::string& p = pieces[rang];
        p.pop_back();
        const std::size_t dp = p.find(':');
        std::string liste = p.substr(0, dp);
        int largeur = dp == std::string::npos ? 0 : std::atoi(p.c_str() + dp + 1);
        for (int code : codes) {
            liste += std::string(",") + __CodeStr(code);
            const int k = g_VAdudCodes.Find(code);
            if (k >= 0) largeur = std::max<int>(largeur, g_VAdudCodes.GetWidth(k));
        }
        char b[16];
        std::snprintf(b, sizeof b, ":%04d!", largeur);
        p = liste + b;
    } else {
        std::string ajout;
        for (int code : codes) ajout += piece(code);
        // The new pieces go in as one block: at the front for a target at or before the first data
        // column, before the target's piece when it is found, else at the end. With coded columns
        // 2, 3, 4 and target 4 the rank is 2, so the block lands before the third piece.
        std::size_t ou = pieces.size();
        if (cible <= m_pList->m_nFirstDataCol) ou = 0;
        else if (at != colonnes.end()) ou = std::min(rang, pieces.size());
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(ou), ajout);
    }
    CString apres;
    for (const std::string& p : pieces) apres += p;
    if (apres == avant) return false;
    // The text must be stored first, since ListColumnsFromASCII is given only the list.
    def->m_Affichage = apres;
    def->ListColumnsFromASCII(m_pList);
    return true;
}
