/*
 * Shows the records of a CLinesBuf as list rows, edits them and prints them as HTML. Fill puts the
 * table's record pointers in the rows and keeps its change counter; cell reads then pass through
 * each column's code list to the record. Once the counters differ, cells read as stale until the
 * next Fill, so the commands here that add or remove records take the new counter themselves.
 * Menus, clicks and the bulk edit all work on the selected rows, and both print methods share
 * imprime, which reads cells through the same record-level GetValue as the screen.
 */
#include "geomesure/windows/VAdudListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CRapportHtml.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "geomesure/windows/CDialListCodes.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "widgal/widgets/VekListColum.h"

namespace {

// Loads the code table before searching it and gives the type letter of a code, or 0 when the code
// is not in the table. SetValue uses it to recognise yes/no fields.
char typeDeCode(int code)
{
    g_VAdudCodes.Load();
    const int k = g_VAdudCodes.Find(code);
    return k >= 0 ? g_VAdudCodes.GetType(k) : 0;
}

}  // namespace

// The base list sorts through this pointer; Compare needs the list itself as its third argument to
// know the sort column.
VAdudListCtrl::VAdudListCtrl() { m_pfnPtrCompare = Compare; }

void VAdudListCtrl::Fill(CLinesBuf* table)
{
    // Forgetting the table here makes estStation gather the names again, even if the same table
    // comes back with the same counter.
    m_StationsDe = nullptr;
    DeleteStoreAllItems(1);
    m_pLinesBuf = table;
    if (table) {
        std::vector<void*> lignes;
        lignes.reserve(static_cast<std::size_t>(table->GetSize()));
        // The rows hold the table's own record pointers, not copies, so an edit made through a row
        // changes the table directly.
        for (int i = 0; i < table->GetSize(); ++i) lignes.push_back(table->GetAt(i));
        AddItems(lignes.data(), static_cast<int>(lignes.size()));
    }
    // Taken once the rows match the table; from here on a differing counter means that records
    // came or went. The selection is restored last because it needs the rows in place.
    m_Compteur = table ? table->m_Compteur : 0;
    fRestaureSelectedItems();
}

void VAdudListCtrl::SetColumnCodes(int col, const std::vector<int>& codes)
{
    VekListColum* c = GetMyListHeader(col);
    if (!c) return;
    // The block belongs to the column and is replaced whole, so a pointer obtained earlier from
    // ColumnCodes must not be kept across this call.
    std::free(c->pExtra);
    // The extra element stays zero from calloc and ends the list: two codes take three ints.
    auto* t = static_cast<int*>(std::calloc(codes.size() + 1, sizeof(int)));
    for (std::size_t i = 0; i < codes.size(); ++i) t[i] = codes[i];
    c->pExtra = t;
}

const int* VAdudListCtrl::ColumnCodes(int col)
{
    VekListColum* c = GetMyListHeader(col);
    const int* t = c ? static_cast<const int*>(c->pExtra) : nullptr;
    // An empty list answers null just like a missing column, so callers need a single test and may
    // read codes[0] freely afterwards.
    return t && *t ? t : nullptr;
}

char VAdudListCtrl::ColumnType(int col)
{
    VekListColum* c = GetMyListHeader(col);
    return c ? static_cast<char>(c->FtypeData) : 0;
}

CLineBuf* VAdudListCtrl::Record(int row) const
{
    if (row < 0 || row >= m_Array.GetSize()) return nullptr;
    return static_cast<CLineBuf*>(m_Array.GetAt(row));
}

std::vector<CLineBuf*> VAdudListCtrl::Rows() const
{
    std::vector<CLineBuf*> rows;
    for (int i = 0; i < m_Array.GetSize(); ++i)
        if (CLineBuf* r = Record(i)) rows.push_back(r);
    return rows;
}

// Counts no more rows than both the table and the control hold, and repaints when that number
// changes or is zero. The stored count is also the position where ajouteLigne appends.
int VAdudListCtrl::UpdateItemCount()
{
    const int n = m_pLinesBuf ? std::min(m_pLinesBuf->GetSize(), itemCount()) : 0;
    if (n != m_nItems || n == 0) invalidate();
    m_nItems = n;
    return n;
}

bool VAdudListCtrl::isModifyAddDelete() const
{
    return m_pLinesBuf && m_pLinesBuf->m_Compteur != m_Compteur;
}

// Goes through the column's codes in order and stops at the first one giving a non-empty text. If
// none does, the result of the last code is returned, so a caller has to test the text as well as
// the number.
int VAdudListCtrl::GetValue(int row, int col, CString& value)
{
    value.clear();
    // With the counters apart, a row may point to a record the table no longer has, so the record
    // is not touched at all.
    if (isModifyAddDelete()) return kStale;
    CLineBuf* r = Record(row);
    const int* codes = r ? ColumnCodes(col) : nullptr;
    if (!codes) return 0;
    int reponse = 0;
    for (; *codes; ++codes) {
        reponse = GetValue(r, *codes, value);
        if (reponse > 0 && !value.empty()) return reponse;
    }
    return reponse;
}

// Builds the cell's text and its result bits for one code. Depending on the display mode, a record
// of type Q or S may answer with its whole line instead of the field, which tells the printing
// code to let that cell run over the rest of the row.
int VAdudListCtrl::GetValue(CLineBuf* record, int code, CString& value)
{
    value.clear();
    if (!record) return 0;
    const int mode = m_pDefAffichage ? m_pDefAffichage->m_ModeAffichage : 0;
    const char type = record->m_Type[0];
    // These three codes keep their own value in every display mode, so their columns stay readable
    // beside a whole-line cell.
    const bool fixe = code == CODE("OK") || code == CODE("ID") || code == CODE("TY");
    if (type == 'Q' && (mode & 3) && !fixe) {
        record->VerifyTypeElem();
        record->ToString(value, ';');
        // 17 is 16 + 1: whole line, found.
        return 17;
    }
    // Stations also keep their own cells for "02", "05" and "No"; the other codes receive the
    // line, written with the table's separator or ";" when there is no table.
    if (type == 'S' && (mode & 2) && !fixe && code != CODE("02") && code != CODE("05") && code != CODE("No")) {
        record->ToString(value, m_pLinesBuf ? m_pLinesBuf->m_Separ : ';');
        // 25 is 16 + 8 + 1: whole line, station, found.
        return 25;
    }
    int bits = 0;
    // Only a type that is exactly "S" counts here; a type with a second letter falls to the
    // field-book test below, which compares names.
    if (record->m_Type[0] == 'S' && !record->m_Type[1]) {
        bits |= 8;
        CString g;
        if (record->GetValue(CODE("mG"), g) > 0 && !g.empty()) bits |= 32;
    } else if (m_pLinesBuf && m_pLinesBuf->GetTypeLinesBuf() == 3 && estStation(record)) {
        bits |= 64;
    }
    if (record->m_Flags & 16) bits |= 2;
    const int r = record->GetValue(code, value);
    // The marks are added to a positive result only, so 0 and negative results keep their meaning.
    // A plain station with a non-empty "mG" and a field result of 1 gives 1 | 8 | 32 = 41.
    return r > 0 ? r | bits : r;
}

// Tells whether the record's name is also the name of a station line in the book. The caller must
// have checked that the table is bound and of type 3, since the table is read and the record is
// cast to CLineCarnet without another test.
bool VAdudListCtrl::estStation(CLineBuf* record)
{
    // The names of the book's station lines, gathered once per fill, edit
    // or change of the table rather than by a scan per cell.
    if (m_StationsDe != m_pLinesBuf || m_StationsCompteur != m_pLinesBuf->m_Compteur) {
        m_Stations.clear();
        for (int i = 0; i < m_pLinesBuf->GetSize(); ++i) {
            auto* l = static_cast<CLineBuf*>(m_pLinesBuf->GetAt(i));
            if (l->GetTypeLineBuf() == 3 && l->m_Type[0] == 'S') m_Stations.insert(static_cast<CLineCarnet*>(l)->m_Nom);
        }
        m_StationsDe = m_pLinesBuf;
        m_StationsCompteur = m_pLinesBuf->m_Compteur;
        // The remembered answer came from the old set of names, so it is dropped together with it.
        m_StationDerniere = nullptr;
    }
    // The cells of one row ask one after the other.
    if (record != m_StationDerniere) {
        m_StationDerniere = record;
        m_StationReponse = m_Stations.count(static_cast<CLineCarnet*>(record)->m_Nom) != 0;
    }
    return m_StationReponse;
}

// Writes to the first code for which the record already has a value, the same one the cell
// displays. When no code has a value, it picks a target from the column's codes and the record's
// type. Returns 0 only when the row or the column's codes are missing.
int VAdudListCtrl::SetValue(int row, int col, CString value)
{
    // The edit may rename a station or change a line's type without moving the table's counter, so
    // the gathered names are dropped first.
    m_StationsDe = nullptr;
    CLineBuf* r = Record(row);
    const int* codes = r ? ColumnCodes(col) : nullptr;
    if (!codes) return 0;
    // Yes/no fields hold only "0" or "1": any text other than "0", even an empty one, is stored as
    // "1".
    if (typeDeCode(codes[0]) == 'Y' && value != "0") value = "1";
    int n = 0;
    for (const int* c = codes; *c; ++c, ++n) {
        CString actuel;
        if (r->GetValue(*c, actuel) > 0 && !actuel.empty()) {
            // An unchanged value is not written again, but the call still counts as done.
            if (actuel != value) r->SetValue(*c, value.c_str());
            return 1;
        }
    }
    int cible = codes[0];
    // Reached only when no code had a value, so n is the full number of codes. With three or more,
    // the third one is taken if it suits the type: "03" or "13" for an S record, "06" or "07" for
    // a V record; otherwise the first code receives the value.
    if (n >= 3) {
        const int t = codes[2];
        const char type = r->m_Type[0];
        if ((type == 'S' && (t == CODE("03") || t == CODE("13"))) ||
            (type == 'V' && (t == CODE("06") || t == CODE("07"))))
            cible = t;
    }
    r->SetValue(cible, value.c_str());
    return 1;
}

// The code is one-based and signed, the form Compare reads in m_ColSort: 3 is column 2 ascending,
// -3 the same column descending. Zero is left free because it could carry no direction.
int VAdudListCtrl::SortColum(int code)
{
    return CPtrListCtrl::SortColum(code);
}

// Orders two records by the first code of the sort column, not by the fallback code a cell may be
// showing. Without codes for that column the order is that of the records' index.
int VAdudListCtrl::Compare(void* a, void* b, void* list)
{
    auto* l = static_cast<VAdudListCtrl*>(list);
    auto* x = static_cast<CLineBuf*>(a);
    auto* y = static_cast<CLineBuf*>(b);
    const int col = std::abs(l->m_ColSort) - 1;
    const int* codes = l->ColumnCodes(col);
    int c = 0;
    if (codes) {
        CString vx, vy;
        const bool hx = x->GetValue(codes[0], vx) > 0 && !vx.empty();
        const bool hy = y->GetValue(codes[0], vy) > 0 && !vy.empty();
        if (hx != hy) {
            c = hx ? 1 : -1;
        } else if (hx) {
            const char t = l->ColumnType(col);
            if (t == 'N') {
                // Natural order compares the digits in point names as numbers, unlike the byte
                // comparison below.
                c = fCompareNomPoint(vx.c_str(), vy.c_str());
            } else if (t && std::strchr("RADIC", t)) {
                double dx = 0, dy = 0;
                geomesure::litReel(vx.c_str(), dx);
                geomesure::litReel(vy.c_str(), dy);
                if (t != 'C') dx = std::fabs(dx), dy = std::fabs(dy);
                c = (dx > dy) - (dx < dy);
            } else {
                c = std::strcmp(vx.c_str(), vy.c_str());
                // Reduced to -1, 0 or 1 because strcmp may return any integer and the result can
                // be negated below.
                c = (c > 0) - (c < 0);
            }
        }
    }
    // Only a real difference is reversed for a descending sort; ties fall through to the index, so
    // equal records keep the same relative order both ways.
    if (c) return l->m_ColSort < 0 ? -c : c;
    return (x->m_Index > y->m_Index) - (x->m_Index < y->m_Index);
}

std::vector<int> VAdudListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = nextItem(i, ui::LVNI_SELECTED)) rows.push_back(i);
    return rows;
}

// ------------------------------------------------------------ current row

void VAdudListCtrl::onSubItemChanged(int prevItem, int)
{
    // Moving to another column of the same row does nothing; the work below is for a change of
    // row.
    if (m_nCurItem == prevItem || m_nCurItem < 0) return;
    CLineBuf* r = Record(m_nCurItem);
    if (!r) return;
    const bool carnet = m_pLinesBuf && m_pLinesBuf->GetTypeLinesBuf() == 3;
    // While editing, a valid V line of the book has its deviations brought up to date on entry,
    // and the list is repainted to show them.
    if (m_nEditFlags && carnet && r->m_Type[0] == 'V' && r->EstValide()) {
        static_cast<CLineCarnet*>(r)->GetCurEcarts();
        invalidate();
    }
    if (!g_pVAdudAcad || !(m_Options & 2) || !r->EstValide() || !m_pLinesBuf) return;
    CLinePoint* point = nullptr;
    if (m_pLinesBuf->GetTypeLinesBuf() == 2) {
        point = static_cast<CLinePoint*>(r);
    } else if (carnet) {
        CLinesPoints* points = static_cast<CLinesCarnet*>(m_pLinesBuf)->GetLinesPoints();
        // A book line is looked up by name in the attached points table, since the coordinates
        // used here are those of a point; a record of a points table is used directly.
        if (points) point = points->Find(static_cast<CLineCarnet*>(r)->m_Nom);
    }
    // Without both x and y there is nowhere to zoom. A missing z alone is replaced by 0.
    if (!point || point->m_Pt.x == _RVIDE || point->m_Pt.y == _RVIDE) return;
    double xyz[3] = {point->m_Pt.x, point->m_Pt.y, point->m_Pt.z == _RVIDE ? 0.0 : point->m_Pt.z};
    g_pVAdudAcad->ZoomC(xyz, 0);
}

// ------------------------------------------------------------ line menu

int VAdudListCtrl::OnRClickMenu(CMenu& menu, int flags, NMITEMACTIVATE* item, const char* text, int command)
{
    // Without style bit 2, both the block on the selected lines (0x100) and the column edit entry
    // (0x200) are offered, whatever the caller asked for.
    if (!(m_nStyle & 2)) flags |= 0x300;
    const int row = item ? item->iItem : -1;
    const int col = item ? item->iSubItem : -1;
    CLineBuf* r = Record(row);
    const bool carnet = m_pLinesBuf && m_pLinesBuf->GetTypeLinesBuf() == 3;
    if (flags & 0x100) {
        menu.appendItem(ui::MF_STRING | ui::MF_GRAYED, 0, "**** Sur les Lignes selectionnés ****");
        menu.appendItem(ui::MF_STRING, ID_DEVALIDER, "Dévalider les lignes");
        menu.appendItem(ui::MF_STRING, ID_VALIDER, "Valider les lignes");
        menu.appendItem(ui::MF_STRING, ID_SUPPRIMER, "Supprimer les lignes selectionnés");
        if (m_pLinesBuf && UpdateEdit(-1)) {
            menu.appendItem(ui::MF_STRING, ID_AJOUTER, "Ajouter Nouvelle Ligne");
            if (carnet) menu.appendItem(ui::MF_STRING, ID_INSERER, "Inserer Nouvelle Ligne");
        }
    }
    if (carnet && r && r->m_Type[0] == 'S') {
        CString v0, mg;
        r->GetValue(CODE("13"), v0);
        if (v0.empty()) v0 = "0.0000";
        // A non-empty "mG" marks the orientation as fixed, so the menu proposes only the opposite
        // action.
        const bool fixe = r->GetValue(CODE("mG"), mg) > 0 && !mg.empty();
        char t[200];
        menu.appendItem(ui::MF_STRING | ui::MF_GRAYED, 0, "***** Sur la ligne Courante ****");
        if (fixe) {
            std::snprintf(t, sizeof t, "Libérer le V0=%s courant de cette Station '%s' (V0 Libre)", v0.c_str(),
                          static_cast<CLineCarnet*>(r)->m_Nom);
            menu.appendItem(ui::MF_STRING, ID_V0_LIBRE, t);
        } else {
            std::snprintf(t, sizeof t, "Imposer le V0=%s courant de cette Station '%s' (V0 Fixe)", v0.c_str(),
                          static_cast<CLineCarnet*>(r)->m_Nom);
            menu.appendItem(ui::MF_STRING, ID_V0_FIXE, t);
        }
    }
    if ((flags & 0x200) && ColumnCodes(col)) {
        char t[300];
        std::snprintf(t, sizeof t, "Modifier les %d Colonnes : \"%s\" Sélectionnées", selectedCount(),
                      columnTitle(col).c_str());
        menu.appendItem(ui::MF_STRING, ID_MODIFIER_COLONNE, t);
    }
    if (flags & 3) menu.appendItem(ui::MF_SEPARATOR);
    // The base entries; shown here when asked, so it does not show again.
    command = CEditListCtrl::OnRClickMenu(menu, flags & ~4, item, text, 0);
    if (flags & 4) {
        const POINT at = ui::getCursorPos();
        command = ui::trackPopupMenu(menu, ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD, at.x, at.y, hwnd_);
        // Numbers from 0x10000000 up belong to the base menu and go back to it with no flags set;
        // the smaller ones are handled below.
        if (command >= 0x10000000) return CEditListCtrl::OnRClickMenu(menu, 0, item, text, command);
    }
    switch (command) {
    case ID_DEVALIDER:
    case ID_VALIDER:
        for (int i : SelectedRows())
            if (CLineBuf* s = Record(i)) {
                // Bit 0 of the flags means the line is invalid. Only that bit changes, so the
                // other marks, such as 16, survive.
                if (command == ID_DEVALIDER) s->m_Flags |= 1;
                else s->m_Flags &= ~1u;
                s->SetModified(1);
            }
        invalidate();
        break;
    case ID_SUPPRIMER: {
        if (!m_pLinesBuf) break;
        // The list stays hidden while rows and table are out of step, and is shown again once both
        // counts are settled.
        show(sys::SW_HIDE);
        const std::vector<int> rows = SelectedRows();
        // Runs from the last row to the first so that the indexes still to come stay right: with
        // rows 2 and 5 selected, deleting 2 first would turn 5 into 4.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            CLineBuf* s = Record(*it);
            if (!s) continue;
            // The row goes before its record, so no row is left pointing to a record already taken
            // out of the table.
            DeleteItem(*it);
            m_pLinesBuf->Remove(s, 3);
        }
        UpdateItemCount();
        // This deletion is already reflected in the rows; without the new counter every cell would
        // read as stale.
        m_Compteur = m_pLinesBuf->m_Compteur;
        show(sys::SW_SHOW);
        invalidate();
        break;
    }
    case ID_AJOUTER:
    case ID_INSERER:
        ajouteLigne(command, row);
        break;
    case ID_V0_FIXE:
    case ID_V0_LIBRE:
        if (r) {
            if (command == ID_V0_FIXE) {
                CString v0;
                // The orientation is read before "mG" is written and put back afterwards, so the
                // station is fixed at the value the menu label showed, or at "0.0000" when it had
                // none.
                r->GetValue(CODE("13"), v0);
                r->SetValue(CODE("mG"), "0.0");
                r->SetValue(CODE("13"), v0.empty() ? "0.0000" : v0.c_str());
            } else {
                r->SetValue(CODE("mG"), nullptr);
            }
            invalidate();
        }
        break;
    case ID_MODIFIER_COLONNE: {
        CString saisie;
        // The clicked cell's text is the starting value in the input box; a negative answer from
        // the box leaves the column as it is.
        GetValue(row, col, saisie);
        const char type = ColumnType(col);
        CString titre = "Nouvelle valeur";
        // The operators are not suggested for the T, N and B types.
        if (type != 'T' && type != 'N' && type != 'B') titre += "('+=0.1' ou '*=' ou '/=')";
        if (EditStringBox(saisie, 0, titre.c_str(), 0, "DIAL_GEOMESURE.htm#RclickTable", "VEK", this) < 0) break;
        ModifieColonne(col, saisie);
        break;
    }
    default:
        break;
    }
    return command;
}

// Creates a record, gives it to the table and then adds a matching row. The table goes first
// because it decides whether the record is accepted. Needs a bound table.
void VAdudListCtrl::ajouteLigne(int command, int row)
{
    CLineBuf* n = m_pLinesBuf->NewLineBuf(0);
    if (!n) return;
    const int genre = m_pLinesBuf->GetTypeLinesBuf();
    if (genre == 2 || genre == 3) {
        n->SetValue(CODE("05"), "nn");
        n->SetValue(CODE("TY"), "V");
    }
    if (genre == 2) n->SetValue(CODE("TY"), "??");
    CLineBuf* pris = nullptr;
    int at = m_nItems;
    CLineBuf* avant = command == ID_INSERER ? Record(row) : nullptr;
    if (avant) {
        // The table position is the record's index and the list position is the row; the two
        // differ as soon as the list is sorted.
        pris = m_pLinesBuf->InsertAt(avant->m_Index, n, 3);
        at = row;
    } else {
        pris = m_pLinesBuf->Add(n, 9);
    }
    // Only a record handed back unchanged gets a row. On null the table did not take it, so it is
    // deleted here.
    if (pris != n) {
        if (!pris) delete n;
        return;
    }
    CPtrListCtrl::InsertItem(at, reinterpret_cast<DWORD_PTR>(n));
    UpdateItemCount();
    // Must come before the new row becomes current, because its cells read as stale while the
    // counters differ.
    m_Compteur = m_pLinesBuf->m_Compteur;
    SetCurrentSubItem(at, 1, nullptr);
    invalidate();
}

// Works in two passes, first computing every new value and then writing them, so a refused
// operation leaves the column untouched. For an arithmetic operation the cells without a readable
// number are skipped; a plain text goes to every selected row.
int VAdudListCtrl::ModifieColonne(int col, CString saisie)
{
    const std::size_t debut = saisie.find_first_not_of(" =");
    // Leading spaces and equal signs are dropped, so "=5" becomes the plain value "5", while
    // "+=0.1" keeps its operator.
    saisie.erase(0, debut == CString::npos ? saisie.size() : debut);
    char op = 0;
    double operande = 0;
    if (saisie.size() > 2 && std::strchr("+-*/", saisie[0]) && saisie[1] == '=') {
        op = saisie[0];
        std::string propre;
        if (!geomesure::nombreEntier(saisie.substr(2), false, propre) ||
            !geomesure::litReel(propre.c_str(), operande)) {
            mMessageBox(0, "!Modification de colonne", "'%s' n'est pas un nombre : aucune valeur modifiée",
                        saisie.c_str() + 2);
            return -1;
        }
    }
    const char type = ColumnType(col);
    // Decimals written for a computed value: 5 for type A, none for B, I, T and N, 4 otherwise.
    // The test on type matters because strchr would find a zero letter at the end of the string.
    const int decimales = type == 'A' ? 5 : (type && std::strchr("BITN", type)) ? 0 : 4;
    // Every result first: one that is not finite changes nothing.
    std::vector<std::pair<int, CString>> ecrits;
    for (int row : SelectedRows()) {
        if (!op) {
            ecrits.emplace_back(row, saisie);
            continue;
        }
        CString cellule;
        double v = 0;
        if (GetValue(row, col, cellule) <= 0 || cellule.empty() || !geomesure::litReel(cellule.c_str(), v)) continue;
        switch (op) {
        case '+': v += operande; break;
        case '-': v -= operande; break;
        case '*': v *= operande; break;
        default: v /= operande; break;
        }
        // Catches a division by zero as well as an overflow, before any cell has been written.
        if (!std::isfinite(v)) {
            mMessageBox(0, "!Modification de colonne",
                        "Opération '%s' : résultat non fini sur la ligne %d, aucune valeur modifiée", saisie.c_str(),
                        row + 1);
            return -1;
        }
        ecrits.emplace_back(row, geomesure::fixe(v, decimales));
    }
    for (const auto& [row, valeur] : ecrits) SetValue(row, col, valeur);
    invalidate();
    return static_cast<int>(ecrits.size());
}

// ------------------------------------------------------------ column menu

LRESULT VAdudListCtrl::OnNM_RCLICK(LVHITTESTINFO&, POINT& screen)
{
    if (m_Options & 1) return 1;
    int col = m_HeaderCtrl.isWindow() ? m_HeaderCtrl.hitTest(m_HeaderCtrl.screenToClient(screen)) : -1;
    // A click beyond the last header gets a column number far past the layout: sorting, deleting
    // and merging then do nothing, while inserting still opens its dialog.
    if (col < 0) col = 1000;
    CMenu menu;
    menu.appendItem(ui::MF_STRING, ID_TRI_CROISSANT, "Tri Croissant");
    menu.appendItem(ui::MF_STRING, ID_TRI_DECROISSANT, "Tri Décroissant");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_SUPPRIMER_COLONNE, "Supprimer cette Colonne");
    menu.appendItem(ui::MF_STRING, ID_INSERER_COLONNES, "Insérer Colonne(s)");
    menu.appendItem(ui::MF_STRING, ID_FUSIONNER_COLONNES, "Fusionner Colonnes");
    const int command = ui::trackPopupMenu(menu, ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD, screen.x, screen.y, hwnd_);
    const bool dedans = col < ColumnCount();
    switch (command) {
    case ID_TRI_CROISSANT:
    case ID_TRI_DECROISSANT:
        if (dedans) SortColum(command == ID_TRI_CROISSANT ? col + 1 : -(col + 1));
        break;
    case ID_SUPPRIMER_COLONNE:
        if (!dedans) break;
        DeleteColumn(col);
        invalidate();
        // After a change of columns the display definition reads the layout back from the list, so
        // the two stay in agreement.
        if (m_pDefAffichage) m_pDefAffichage->ListColumnsToASCII(this);
        break;
    case ID_INSERER_COLONNES:
    case ID_FUSIONNER_COLONNES: {
        if (command == ID_FUSIONNER_COLONNES && !dedans) break;
        CDialListCodes choix(this);
        choix.m_pList = this;
        choix.m_Colonne = command == ID_FUSIONNER_COLONNES ? -col : col;
        if (choix.DoModal() == ui::IDOK) {
            invalidate();
            if (m_pDefAffichage) m_pDefAffichage->ListColumnsToASCII(this);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

// ------------------------------------------------------------ notifications

bool VAdudListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (message == ui::WM_NOTIFY && nm && nm->hwndFrom == hwnd_) {
        if (nm->code == ui::LVN_GETINFOTIP) {
            // The tip text is an output field of the notification, hence the cast away from const.
            auto* tip = const_cast<NMLVGETINFOTIP*>(reinterpret_cast<const NMLVGETINFOTIP*>(lParam));
            GetListInfoTip(tip, Record(tip->iItem));
            if (result) *result = 0;
            return true;
        }
        if (nm->code == ui::NM_CLICK && !m_nEditFlags) {
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            const int* codes = ColumnCodes(click->iSubItem);
            CLineBuf* r = Record(click->iItem);
            if (r && codes && codes[0] == CODE("OK") && ColumnType(click->iSubItem) == 'B') {
                // The clicked line decides for the whole selection: if it is valid, all selected
                // lines become invalid, and the reverse. A mixed selection therefore ends up
                // uniform instead of each line flipping.
                const bool devalide = r->EstValide();
                for (int i : SelectedRows())
                    if (CLineBuf* s = Record(i)) {
                        if (devalide) s->m_Flags |= 1;
                        else s->m_Flags &= ~1u;
                        s->SetModified(1);
                    }
                invalidate();
            }
        }
    }
    // A click goes on to the base class even after the toggle; only the tip request is fully
    // answered above.
    return CPtrListCtrl::OnChildNotify(message, wParam, lParam, result);
}

// Returns 0 and leaves the tip alone when the row has no record.
int VAdudListCtrl::GetListInfoTip(NMLVGETINFOTIP* tip, CLineBuf* record)
{
    if (!tip || !record) return 0;
    CString ligne;
    record->ToString(ligne, ';');
    tip->text = ligne;
    return 1;
}

// ------------------------------------------------------------ files

int fGetDateFichier(const char* path, std::int64_t& time)
{
    sys::FileInfo info;
    if (!path || !*path || !sys::fileInfo(path, info) || info.isDirectory) return 0;
    time = info.modified;
    return 1;
}

// Asks only when the file is newer than a known time above 10; a smaller known time just means
// none was recorded, and the file's time is stored silently. With known at 1000 and the file at
// 1500 it asks once and stores 1500, so a No is not asked again for that same change.
int fFichierModifie(const char* path, std::int64_t& known)
{
    static bool dedans = false;
    // The message box lets other messages run, which could call this again; the flag stops a
    // second question from opening over the first.
    if (dedans) return 0;
    std::int64_t t = 0;
    if (!fGetDateFichier(path, t)) return 0;
    dedans = true;
    int recharger = 0;
    if (known > 10 && t > known)
        recharger = mMessageBox(0, "?Geomesure", "Fichier : '%s' Modifié\nLe Recharger ?", path) == sys::IDYES;
    known = t;
    dedans = false;
    return recharger;
}

// ------------------------------------------------------------ HTML

namespace {

// Goes on after the inserted text, so a replacement that contains the searched text does not loop:
// "\n" can become "\r\n". The searched text must not be empty, as it would match forever.
void remplace(std::string& s, std::string_view de, std::string_view par)
{
    for (std::size_t at = s.find(de); at != std::string::npos; at = s.find(de, at + par.size()))
        s.replace(at, de.size(), par);
}

const char kStyle[] =
    "\n<style>\ntable{ TABLE-LAYOUT:fixed;white-space:nowrap;overflow:hidden;line-height:15px;padding:0px;"
    "border:black 1px solid; margin: 0px;text-align:right; word-spacing: 0;BORDER-COLLAPSE:collapse;}"
    "\nTR {height:18px;}"
    "\nTR.rose {background-color:#ffd8d8;height:18px;}"
    "\nTR.jaune {background-color:#d8d864;height:18px;}"
    "\nTD {white-space:nowrap;overflow:hidden;font-family:Courier New;font-size:14px;border:black 1px solid;"
    "border-top-width:0px;vertical-align:top;padding:0px;}\n</style>";
// Only the row colours are set here; the pretty table takes its borders and spacing from the
// attributes on its table tag.
const char kStyleJoli[] = "\n<style>"
                          "\nTR.rose {background-color:#ffd8d8;height:18px;}"
                          "\nTR.jaune {background-color:#d8d864;height:18px;}"
                          "\n</style>";

struct Colonne {
    int index;
    // Borrowed from the column's own block, so it holds only while the layout stays unchanged
    // during one print.
    const int* codes;
    char align;  // 'C', 'R', 'L'
};

}  // namespace

int VAdudListCtrl::PrintToHtml(const char* path, int rowsPerPage, CString& text, int flags)
{
    return imprime(path, rowsPerPage, text, flags, false);
}

int VAdudListCtrl::PrintToPrettyHtml(const char* path, int rowsPerPage, CString& text, int flags)
{
    return imprime(path, rowsPerPage, text, flags, true);
}

// Builds the whole page in memory: a heading template filled once, a table opening shared by all
// pages, then the rows. The result goes back in text when flag 2 is set, otherwise to a file that
// is then opened. Returns the number of rows printed.
int VAdudListCtrl::imprime(const char* path, int rowsPerPage, CString& text, int flags, bool jolie)
{
    const auto echappe = [](const std::string& t) { return CRapportHtml::Echappe(t.c_str()); };
    std::string page = jolie ? "<html><head>" : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><head>";
    page += jolie ? kStyleJoli : kStyle;
    page += "\n</head>\n<body>";

    // The page number marker is left in this template and filled in as each page starts.
    std::string entete = std::string(jolie ? "<DIV " : "<DIV CONTENTEDITABLE='true' ") +
                         "style='font-family:Times New Roman;font-size:16px' border='0'><table width='98%' "
                         "style='border:black 0px solid'><tr><td  align='left' style='border:black 0px solid;"
                         "font-family:Times New Roman;font-size:12px'>#SOCIETY#</td><td width='110' align='right' "
                         "style='border:black 0px solid;'> Page:#PAGE#</td></tr></table>"
                         "\n#TITLE# <br>Affaire:#SERVICE#/#AFFAIRE#;Listé le :#DATE# ;Poste:#COMPUTER#<br>"
                         "Fichier:#FILENAME#</DIV>";
    std::string titre;
    if (m_pLinesBuf && !m_pLinesBuf->m_LigneTitre.empty()) {
        const std::size_t eq = m_pLinesBuf->m_LigneTitre.find('=');
        // Keeps what follows the first "=": "A=B=C" gives "B=C". A title line without the sign is
        // used whole.
        titre = eq == CString::npos ? m_pLinesBuf->m_LigneTitre : m_pLinesBuf->m_LigneTitre.substr(eq + 1);
    }
    // One byte longer than the field and zeroed, so the copy ends properly even when the field is
    // filled to its last character.
    char societe[sizeof vfVar.CodSoc + 1] = {};
    std::memcpy(societe, vfVar.CodSoc, sizeof vfVar.CodSoc);
    // Values first into markers no value can hold, so that one value's
    // text is never taken for another's placeholder.
    const std::pair<const char*, std::string> valeurs[] = {
        {"#TITLE#", echappe(titre)},
        {"#DATE#", echappe(VAdudParams::GetCurDate())},
        {"#FILENAME#", echappe(m_pLinesBuf ? m_pLinesBuf->m_NomFichier : "")},
        {"#SOCIETY#", echappe(societe)},
        {"#AFFAIRE#", echappe(chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "N"))},
        {"#SERVICE#", echappe(chtdef.m_Service)},
        {"#COMPUTER#", echappe(DOS::ComputerName())}};
    for (const auto& [cle, valeur] : valeurs) {
        const std::size_t at = entete.find(cle);
        if (at != std::string::npos) entete.replace(at, std::strlen(cle), valeur);
    }
    if (!text.empty()) {
        std::string extra = echappe(text);
        // The two-character line end goes first; otherwise its carriage return would remain in
        // front of the break.
        remplace(extra, "\r\n", "<br>");
        remplace(extra, "\n", "<br>");
        entete += "<br>" + extra + "<br>";
    }

    std::vector<Colonne> colonnes;
    for (int c : DisplayColumns()) {
        const int* codes = ColumnCodes(c);
        // Columns without codes, or narrowed to less than 2 pixels, are treated as hidden and not
        // printed.
        if (!codes || columnWidth(c) < 2) continue;
        const int f = columnFormat(c) & 3;
        colonnes.push_back({c, codes, f == ui::LVCFMT_CENTER ? 'C' : f == ui::LVCFMT_RIGHT ? 'R' : 'L'});
    }
    std::string debutTable = jolie ? "\n<DIV >\n<table BORDER id='tableTOPO' cellspacing='0'>\n"
                                   : "\n<DIV CONTENTEDITABLE='true'>\n<table id='tableTOPO' CONTENTEDITABLE='true'>\n";
    // A row of no height that carries the column widths: with a fixed table layout the browser
    // takes them from the first row.
    debutTable += "<tr border=0 style='height:0px;line-height:0px;'>\n";
    for (const Colonne& c : colonnes) debutTable += "<TD width='" + std::to_string(columnWidth(c.index)) + "'>";
    debutTable += "</tr>\n<tr style='height:36px;'>\n";
    for (const Colonne& c : colonnes) {
        std::string codes;
        for (const int* k = c.codes; *k; ++k) codes += (codes.empty() ? "" : ",") + std::string(__CodeStr(*k));
        debutTable += "<TD align=center>" + echappe(codes) + "<br>(" + echappe(columnTitle(c.index)) + ")</td>\n";
    }
    debutTable += "</tr>\n";

    int imprimes = 0, pages = 0, lignes = 0;
    for (int row = 0; row < m_Array.GetSize(); ++row) {
        CLineBuf* r = Record(row);
        // Records with an empty type are not printed and do not count.
        if (!r || !r->m_Type[0]) continue;
        if ((flags & 1) && !itemState(row, ui::LVIS_SELECTED)) continue;
        // Pages are opened by the first row that needs one, so a print without rows has no heading
        // and no empty last page. A limit of 0 or less puts everything on a single page.
        if (pages == 0 || (rowsPerPage > 0 && lignes >= rowsPerPage)) {
            if (pages > 0) page += "</table></DIV>\n\n<br clear='all' style='page-break-before:always'>";
            std::string h = entete;
            remplace(h, "#PAGE#", std::to_string(++pages));
            page += h + debutTable;
            // The heading counts as six lines: with 50 per page, 44 rows fit on each.
            lignes = 6;
        }
        page += (r->m_Flags & 16) ? "<tr  class='rose'>" : "<tr >";
        for (std::size_t k = 0; k < colonnes.size(); ++k) {
            const Colonne& c = colonnes[k];
            CString v;
            int bits = 0;
            for (const int* code = c.codes; *code; ++code) {
                bits = GetValue(r, *code, v);
                // Takes the first code whose result has the found bit; if none has it, the cell is
                // emptied along with its marks.
                if (bits > 0 && (bits & 1)) break;
            }
            if (bits < 0 || !(bits & 1)) bits = 0, v.clear();
            page += "<td ";
            if (c.align == 'C') page += "align='center' ";
            else if (!jolie && (c.align == 'L' || (bits & 16))) page += "align='Left' ";
            // One colour per cell, by priority: error first, then used by the computation, then
            // station.
            if (bits & 4) page += "BGCOLOR='#F06464' ";
            else if (bits & 2) page += "BGCOLOR='#F0b4b4' ";
            else if (bits & 8) page += "BGCOLOR='#F0F064' ";
            // A whole-line cell covers the columns that remain and ends the row: starting at the
            // third of six columns, it spans 4.
            if (bits & 16) page += "COLSPAN='" + std::to_string(colonnes.size() - k) + "' ";
            page += ">" + (v.empty() ? std::string("&nbsp;") : echappe(v)) + "</td>";
            if (bits & 16) break;
        }
        page += jolie ? "</tr align=center>\n" : "</tr>\n";
        ++lignes;
        ++imprimes;
    }
    if (pages > 0) page += "</table></DIV>\n";
    page += "</body></html>";
    if (flags & 2) {
        remplace(page, "\n", "\r\n");
        // The same string that brought in the extra heading text now carries the page out, with
        // Windows line ends.
        text = page;
        return imprimes;
    }
    char defaut[64];
    // The thread number in the default name keeps prints from different running threads in
    // separate files.
    std::snprintf(defaut, sizeof defaut, "C:\\TEMP\\Topo_%04x.HTM", static_cast<unsigned>(sys::getCurrentThreadId()));
    const std::string fichier = path && *path ? std::string(path) : std::string(defaut);
    // The folder is created first, and the page is opened only if it could be written.
    DOS::CreateDir(DOS::GetPName(fichier.c_str(), "UR"), 1);
    if (!sys::replaceFile(fichier, page)) return imprimes;
    sys::openDocument(fichier);
    return imprimes;
}
