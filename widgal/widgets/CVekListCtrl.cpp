/*
 * Keeps a report list whose column descriptions are heap objects hung on the lParam of the header
 * items. Window messages enter through WindowProc, which hooks the header first and then turns its
 * notifications into sorting, dragging limits, column fitting and the popup menu. A sort runs from
 * SortColum through SortItemsPosit to VekSortCompareProc, which reads cell texts with GetValue.
 * Several of these steps count rows with m_nItems, which is refreshed by UpdateItemCount and not
 * by inserting or deleting. On WM_DESTROY the layout is saved before the descriptions it reads are
 * freed.
 */
#include "widgal/widgets/CVekListCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/widgets/CDialColonnes.h"

// One value for all lists: constructing a list, or resetting one with Initialize(1), zeroes it for
// the others too.
int CVekListCtrl::m_nCancel = 0;

namespace {

// Menu commands of the header.
enum { kTriDecroissant = 9, kPasDeTri = 10, kTriCroissant = 11, kChoisir = 20, kToutes = 21 };

}  // namespace

// An empty name gives an empty path, which LoadHeadFromReg takes as having no layout. A name with
// a backslash is used whole, so "Suite\Points" is its own path, while "Points" lands under the
// common CVekListCtrl key.
std::string vekListKeyPath(const std::string& name)
{
    if (name.empty()) return {};
    if (name.find('\\') != std::string::npos) return name;
    return std::string(g_RegTAVIK_32) + "\\CVekListCtrl\\" + name;
}

CVekListCtrl::CVekListCtrl()
{
    m_HeaderCtrl.m_nSortIndicator = 0;
    m_HeaderCtrl.m_nHeight = 0;
    m_nCancel = 0;
}

CVekListCtrl::~CVekListCtrl()
{
    // Destroying the window here still reaches this class's WindowProc, so a named list saves its
    // layout. Parts added by a derived class are already gone, and its overrides no longer run.
    if (hwnd_) destroy();
    freeDescriptions();
}

std::string CVekListCtrl::RegKeyPath() const
{
    return vekListKeyPath(m_strRegName);
}

// Does nothing before the list window exists or once the header is hooked, so it is cheap to call
// from many places. The first success runs Initialize(1): options, sort code or row height set
// before that moment go back to their defaults.
void CVekListCtrl::attachHeader()
{
    if (m_HeaderCtrl.hwnd() || !hwnd_) return;
    const HWND h = header();
    if (h && m_HeaderCtrl.subclass(h)) Initialize(1);
}

// The descriptions belong to the header items, so they can be released only while the header
// window exists.
void CVekListCtrl::freeDescriptions()
{
    if (!m_HeaderCtrl.isWindow()) return;
    for (int i = 0; i < m_HeaderCtrl.itemCount(); ++i) {
        ui::HdItem it;
        it.mask = ui::HDI_LPARAM;
        // An lParam below kVekListColumMin is not taken for a pointer, so zero or small values are
        // left alone.
        if (!m_HeaderCtrl.getItem(i, it) || it.lParam < kVekListColumMin) continue;
        delete reinterpret_cast<VekListColum*>(it.lParam);
        // The cleared lParam keeps a second pass from deleting the same description again; both
        // WM_DESTROY and the destructor call this method.
        it.lParam = 0;
        m_HeaderCtrl.setItem(i, it);
    }
}

RECT CVekListCtrl::GetFocusedPos(int item)
{
    if (item < 0) item = nextItem(-1, ui::LVNI_FOCUSED);
    if (item < 0) item = m_nCurItem;
    RECT r{};
    if (item < 1) return r;
    item = std::min(item, itemCount() - 1);
    itemRect(item, r, ui::LVIR_BOUNDS);
    return r;
}

// Scrolls so that the row comes to stand where the rectangle old was, which keeps the view steady
// after the content changes. With old.top at 40 and the row now at 100, the list scrolls by 60. A
// negative item means the focused row, then m_nCurItem; without a row, old comes back unchanged.
RECT CVekListCtrl::SetFocusedPos(RECT old, int item)
{
    if (item < 0) item = nextItem(-1, ui::LVNI_FOCUSED);
    if (item < 0) item = m_nCurItem;
    if (item < 0 || itemCount() == 0) return old;
    item = std::min(item, itemCount() - 1);
    RECT now{};
    itemRect(item, now, ui::LVIR_BOUNDS);
    scroll(now.left - old.left, now.top - old.top);
    // The old place may lie partly outside the view, so the row is brought in and measured again
    // for the result.
    ensureVisible(item);
    itemRect(item, now, ui::LVIR_BOUNDS);
    return now;
}

// A non-zero reset only puts the fields back to their defaults. With 0 it prepares the window
// once: report style, cell editors hidden, row height applied. It gives 0 when there is no header
// yet, and can then be called again because m_bInitialized is still 0.
int CVekListCtrl::Initialize(int reset)
{
    if (reset) {
        m_nCurItem = -1;
        m_nCurSubItem = -1;
        m_nCancel = 0;
        m_nColumns = 0;
        m_nItems = 0;
        m_nItemHeight = 0;
        m_bInitialized = 0;
        m_ColSort = 1;
        m_nOptions = 1;
        return 1;
    }
    if (m_bInitialized || !isWindow()) return 1;
    attachHeader();
    if (!m_HeaderCtrl.isWindow()) return 0;
    std::uint32_t st = style();
    // The view types share one bit field, so it is cleared before LVS_REPORT goes in. The
    // control's own sort styles are dropped because they would place rows by their text at
    // insertion, against the order set by SortColum.
    st = (st & ~(ui::LVS_TYPEMASK | ui::LVS_SORTASCENDING | ui::LVS_SORTDESCENDING)) | ui::LVS_REPORT |
         ui::LVS_OWNERDRAWFIXED;
    setStyle(st);
    const int columns = m_HeaderCtrl.itemCount();
    for (int c = 1; c < columns; ++c) {
        ui::HdItem it;
        it.mask = ui::HDI_LPARAM;
        if (m_HeaderCtrl.getItem(c, it) && it.lParam >= kVekListColumMin) {
            VekListColum* d = reinterpret_cast<VekListColum*>(it.lParam);
            if (d->pEditWnd && d->pEditWnd->isWindow()) d->pEditWnd->show(sys::SW_HIDE);
        }
    }
    SetItemHeight(m_nItemHeight);
    m_bInitialized = 1;
    return 1;
}

// Call it after rows are added or removed: the comparison, select-all and column fitting use
// m_nItems. It repaints when the count changed or the list is empty.
int CVekListCtrl::UpdateItemCount()
{
    const int n = itemCount();
    if (n != m_nItems || n == 0) invalidate();
    m_nItems = n;
    return n;
}

int CVekListCtrl::onSelectAll()
{
    // Index -1 applies the state to all rows in one call.
    setItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    return m_nItems;
}

// Codes from 0x10000 up leave m_ColSort as it is and sort again with the current one. With code 0
// the column works out as -1, for which this class's GetValue gives no text, so all rows compare
// equal.
int CVekListCtrl::SortColum(int code)
{
    UpdateItemCount();
    if (code < 0x10000) m_ColSort = code;
    // The comparison receives item data, not row numbers, so rows need distinct values. A zero on
    // row 0 means the program stored none, and the rows are numbered from 1: three rows get 1, 2
    // and 3.
    const bool numbered = GetItemData(0) == 0;
    if (numbered)
        for (int i = 0; i < m_nItems; ++i) SetItemData(i, static_cast<DWORD_PTR>(i + 1));
    if (m_pfnSortCompare) SortItemsPosit(m_pfnSortCompare, reinterpret_cast<DWORD_PTR>(this));
    // Row 0 gets its zero back, so that the next sort again sees a list without data of its own
    // and renumbers it.
    if (numbered) SetItemData(0, 0);
    return m_pfnSortCompare ? 1 : 0;
}

int CVekListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR context)
{
    return sortItems(compare, static_cast<LPARAM>(context)) ? 1 : 0;
}

// Row numbers change during the sort, so the focused row, or else the first selected one, is
// remembered by its item data and found again afterwards. Other selected rows lose their
// selection. Data of 0 identifies no row, and the selection is then left to the control.
int CVekListCtrl::SortItemsPosit(PFNLVCOMPARE compare, DWORD_PTR context)
{
    int key = nextItem(-1, ui::LVNI_FOCUSED);
    if (key < 0) key = nextItem(-1, ui::LVNI_SELECTED);
    const DWORD_PTR data = key >= 0 ? GetItemData(key) : 0;
    const int r = SortItems(compare, context);
    if (data != 0) UnselectAll(-1, data);
    return r;
}

int CVekListCtrl::SetItemData(int item, DWORD_PTR data)
{
    return setItemData(item, data) ? 1 : 0;
}

DWORD_PTR CVekListCtrl::GetItemData(int item) const
{
    return itemData(item);
}

int CVekListCtrl::InsertItem(int item, const char* text)
{
    return insertItem(item, text ? text : "");
}

int CVekListCtrl::InsertItem(int item, const char* text, int image)
{
    return insertItem(item, text ? text : "", image);
}

int CVekListCtrl::DeleteItem(int item)
{
    return deleteItem(item) ? 1 : 0;
}

// Selects and focuses the row numbered keep and the rows whose data matches, and clears the
// others. Data of 0 matches nothing, and keep of -1 leaves the choice to data alone. The last
// match becomes the current row and is returned, or -1 without a match.
int CVekListCtrl::UnselectAll(int keep, DWORD_PTR data)
{
    int last = -1;
    const int n = itemCount();
    for (int i = 0; i < n; ++i) {
        if (i == keep || (data != 0 && GetItemData(i) == data)) {
            setItemState(i, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
            m_nCurItem = i;
            m_nCurSubItem = -1;
            last = i;
        } else {
            setItemState(i, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        }
    }
    if (last >= 0) ensureVisible(last);
    invalidate();
    return last;
}

// a and b are item data, turned back into row numbers by a scan of the list, so a sort costs a
// full scan per comparison. If values repeat, the last row holding one counts.
int CVekListCtrl::VekSortCompareProc(LPARAM a, LPARAM b, LPARAM list)
{
    auto* l = reinterpret_cast<CVekListCtrl*>(list);
    if (!l) return 0;
    // The sort code splits into direction and column: -3 gives -1 and column 2.
    const int direction = l->m_ColSort < 0 ? -1 : 1;
    const int column = std::abs(l->m_ColSort) - 1;
    int ra = 0, rb = 0;
    for (int i = 0; i < l->m_nItems; ++i) {
        const DWORD_PTR d = l->GetItemData(i);
        if (d == static_cast<DWORD_PTR>(a)) ra = i;
        if (d == static_cast<DWORD_PTR>(b)) rb = i;
    }
    CString ta, tb;
    l->GetValue(ra, column, ta);
    l->GetValue(rb, column, tb);
    // The order is by bytes, so "10" comes before "9" and capitals before small letters. A list
    // that needs numeric order must set its own m_pfnSortCompare.
    const int c = std::strcmp(ta.c_str(), tb.c_str());  // unsigned bytes, as strcmp compares
    return (c < 0 ? -1 : c > 0 ? 1 : 0) * direction;
}

LRESULT CVekListCtrl::OnNM_RCLICK(LVHITTESTINFO& hit, POINT& screen)
{
    CMenu menu;
    menu.appendItem(ui::MF_STRING, kTriCroissant, "Tri Croissant");
    menu.appendItem(ui::MF_STRING, kTriDecroissant, "Tri Décroissant");
    menu.appendItem(ui::MF_STRING, kPasDeTri, "Pas de Tri");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, kChoisir, "Choisir les colonnes");
    menu.appendItem(ui::MF_STRING, kToutes, "Afficher toutes les colonnes");
    const int command = ui::trackPopupMenu(menu, ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD, screen.x, screen.y, hwnd_);
    switch (command) {
    case kTriDecroissant:
    case kPasDeTri:
    case kTriCroissant:
        // The command numbers 9, 10 and 11 lie around 10 so that the difference is the direction:
        // descending on column 2 is (9 - 10) * 3 = -3, and "Pas de Tri" gives 0 for any column.
        if (hit.flags & ui::LVHT_ONITEMLABEL) SortColum((command - 10) * (hit.iSubItem + 1));
        break;
    case kChoisir:
        if (hit.flags & (ui::LVHT_NOWHERE | ui::LVHT_ONITEMLABEL)) {
            CDialColonnes dialog(this);
            dialog.m_pList = this;
            dialog.m_nFirstCol = m_nFirstDataCol + 1;
            dialog.DoModal();
        }
        break;
    case kToutes: {
        const int columns = columnCount();
        // A hidden column answers its kept width as a negative number, so -80 becomes 80 and shows
        // again. The floor of 10 keeps a column with no usable width from staying invisible.
        // Columns up to m_nFirstDataCol are left out.
        for (int c = m_nFirstDataCol + 1; c < columns; ++c) SetColumnWidth(c, std::max(std::abs(GetColumnWidth(c)), 10));
        invalidate();
        break;
    }
    default:
        break;
    }
    return 0;
}

// Derived lists replace this to supply their data. The export also reads the result as bits for
// colour and alignment, and the plain 1 given here sets none of those. On a refusal text keeps its
// former content, so callers pass a fresh string.
int CVekListCtrl::GetValue(int item, int col, CString& text)
{
    if (col < 0 || item < 0 || item > m_nItems) return 0;
    text = itemText(item, col);
    return 1;
}

// Returns the number of columns written. An open key passed in is written to directly; otherwise
// the list's own key is made anew and, if key is given, handed back through it.
int CVekListCtrl::SaveHeadToReg(const char* name, HKEY* key)
{
    if (name && *name) m_strRegName = name;
    // This test also guards the deleteTree below: a non-empty name gives a non-empty path, so the
    // deletion stays within the list's own key.
    if (m_strRegName.empty()) return 0;
    const std::string path = RegKeyPath();
    HKEY list;
    if (key && key->isOpen()) {
        list = *key;
    } else {
        HKEY root;
        // The old tree goes first, or the subkeys of columns that have since been removed would
        // remain.
        if (HKEY::open(sys::RegRoot::CurrentUser, "", root) == sys::kErrorSuccess) root.deleteTree(path);
        if (HKEY::create(sys::RegRoot::CurrentUser, path, list) != sys::kErrorSuccess) return 0;
    }
    const int columns = m_HeaderCtrl.isWindow() ? m_HeaderCtrl.itemCount() : 0;
    list.setDword("NCol", static_cast<std::uint32_t>(columns));
    list.setDword("m_ColSort", static_cast<std::uint32_t>(m_ColSort));
    if (m_nItemHeight > 0) list.setDword("ItemHeight", static_cast<std::uint32_t>(m_nItemHeight));
    int written = 0;
    for (int i = 0; i < columns; ++i) {
        char sub[16];
        std::snprintf(sub, sizeof sub, "Col_%.03d", i);
        HKEY col;
        if (HKEY::create(list.root(), list.path() + "\\" + sub, col) != sys::kErrorSuccess) continue;
        ui::HdItem it;
        it.mask = ui::HDI_TEXT | ui::HDI_ORDER;
        if (!m_HeaderCtrl.getItem(i, it)) continue;
        // A hidden column is saved negative: -80 is stored as 0xFFFFFFB0 and read back as -80,
        // which hides the column again while keeping its width.
        col.setDword("Width", static_cast<std::uint32_t>(GetColumnWidth(i)));
        col.setDword("Order", static_cast<std::uint32_t>(it.iOrder));
        const std::string title = it.text.substr(0, 255);
        col.setValue("Name", sys::kRegSz, std::string_view(title.c_str(), title.size() + 1));
        if (VekListColum* d = GetMyListHeader(i)) {
            col.setDword("ColStyle", static_cast<std::uint32_t>(d->ColStyle));
            col.setDword("ReadOnly", static_cast<std::uint32_t>(d->ReadOnly));
            col.setDword("FtypeData", static_cast<std::uint32_t>(d->FtypeData));
        }
        ++written;
    }
    if (key) *key = list;
    return written;
}

// Flag 1 finds columns by title and accepts a different column count, flag 2 takes the saved
// widths, flag 4 the saved order. Without flag 2 or 4 a saved value is used only where the
// header's own is 0 or less. Returns the columns applied. The sort code is restored, but no sort
// is run.
int CVekListCtrl::LoadHeadFromReg(const char* name, int flags, HKEY* key)
{
    if (name && *name) m_strRegName = name;
    const std::string path = RegKeyPath();
    HKEY list;
    if (key && key->isOpen()) list = *key;
    else if (path.empty() || HKEY::open(sys::RegRoot::CurrentUser, path, list) != sys::kErrorSuccess) return 0;
    std::uint32_t v = 0;
    if (list.getDword("ItemHeight", v) == sys::kErrorSuccess && v != 0) SetItemHeight(static_cast<int>(v));
    std::uint32_t saved = 0;
    list.getDword("NCol", saved);
    if (list.getDword("m_ColSort", v) == sys::kErrorSuccess) m_ColSort = static_cast<int>(v);
    const int columns = m_HeaderCtrl.isWindow() ? m_HeaderCtrl.itemCount() : 0;
    const int nCol = static_cast<int>(saved);
    int loaded = 0;
    if (columns > 0 && nCol > 0 && ((flags & 1) || columns == nCol)) {
        for (int i = 0; i < nCol; ++i) {
            char sub[16];
            std::snprintf(sub, sizeof sub, "Col_%.03d", i);
            HKEY col;
            if (HKEY::open(list.root(), list.path() + "\\" + sub, col) != sys::kErrorSuccess) continue;
            int j = i;
            ui::HdItem it;
            it.mask = ui::HDI_TEXT | ui::HDI_WIDTH | ui::HDI_ORDER;
            bool have = m_HeaderCtrl.getItem(j, it);
            std::string title;
            const bool named = col.getString("Name", title) == sys::kErrorSuccess;
            if (named) title = title.substr(0, 255);
            // The column at the saved index is tried first, ignoring case. Only if its title
            // differs is the whole header searched, for an exact match; a saved column with no
            // match is skipped.
            if ((flags & 1) && named && (!have || !sys::equalsNoCase(title, it.text))) {
                j = -1;
                for (int k = 0; k < columns && j < 0; ++k) {
                    ui::HdItem other;
                    other.mask = ui::HDI_TEXT;
                    if (m_HeaderCtrl.getItem(k, other) && other.text == title) j = k;
                }
                if (j < 0) continue;
                it = ui::HdItem{};
                it.mask = ui::HDI_TEXT | ui::HDI_WIDTH | ui::HDI_ORDER;
                have = m_HeaderCtrl.getItem(j, it);
            }
            if (!have) continue;
            if (named) it.text = title;
            bool failed = false;
            if ((flags & 2) || it.cxy <= 0) {
                std::uint32_t w = 0;
                if (col.getDword("Width", w) == sys::kErrorSuccess) {
                    SetColumnWidth(j, static_cast<int>(w));
                    // The setItem below writes the width too, so the item must carry the new one
                    // or the old width would come back.
                    it.cxy = columnWidth(j);
                } else {
                    failed = true;
                }
            }
            if ((flags & 4) || it.iOrder <= 0) {
                std::uint32_t order = 0;
                if (col.getDword("Order", order) == sys::kErrorSuccess) it.iOrder = static_cast<int>(order);
                else failed = true;
            }
            if (failed) continue;
            it.mask = ui::HDI_TEXT | ui::HDI_WIDTH | ui::HDI_ORDER;
            m_HeaderCtrl.setItem(j, it);
            ++loaded;
        }
    }
    if (key) *key = list;
    // The restored titles may have another number of lines, which changes the header's height.
    if (loaded > 0) m_HeaderCtrl.CalculHeight();
    return loaded;
}

// Heights outside 1 to 99 are ignored. When row 0 exists its real rectangle decides: a row
// measuring 21 pixels is recorded as 20. In an empty list the requested value stands.
int CVekListCtrl::SetItemHeight(int h)
{
    if (h != m_nItemHeight && h >= 1 && h <= 99) {
        setImageHeight(h);
        m_nItemHeight = h;
    }
    RECT r{};
    if (itemRect(0, r, ui::LVIR_BOUNDS)) m_nItemHeight = r.bottom - r.top - 1;
    return m_nItemHeight;
}

int CVekListCtrl::ItemHeight()
{
    return m_nItemHeight;
}

// The returned description stays owned by the column and is deleted with it, so callers may fill
// it in but must not free or keep it past DeleteColumn. A null means no window, a negative col or
// a failed insertion.
VekListColum* CVekListCtrl::InsertColumn(int col, const char* title, int format, int width, int type, int maxLen,
                                         int)
{
    if (!isWindow() || col < 0) return nullptr;
    attachHeader();
    const int at = insertColumn(col, title ? title : "", format | ui::HDF_OWNERDRAW, width);
    if (at < 0) return nullptr;
    VekListColum* d = GetMyListHeader(at);
    if (!d) {
        sys::messageBox(hwnd_, "ERROR AdoCol", "", sys::MB_OK);
        return nullptr;
    }
    d->FtypeData = type;
    d->nMaxLen = maxLen;
    if (d->ColStyle == 0 && type == 'B') d->ColStyle = 3;
    return d;
}

int CVekListCtrl::DeleteColumn(int col)
{
    ui::HdItem it;
    it.mask = ui::HDI_LPARAM;
    if (m_HeaderCtrl.isWindow() && m_HeaderCtrl.getItem(col, it) && it.lParam >= kVekListColumMin)
        delete reinterpret_cast<VekListColum*>(it.lParam);
    return deleteColumn(col) ? 1 : 0;
}

int CVekListCtrl::GetColumsWidth()
{
    const int n = m_HeaderCtrl.isWindow() ? m_HeaderCtrl.itemCount() : 0;
    if (n == 0) return 0;
    return m_HeaderCtrl.itemRect(n - 1).right - m_HeaderCtrl.itemRect(0).left;
}

// Widths 0 and 1 both count as hidden. The abs is needed because the description may itself hold a
// negative width, stored when a column was hidden by one.
int CVekListCtrl::GetColumnWidth(int col)
{
    const int w = columnWidth(col);
    if (w == 0 || w == 1) {
        ui::HdItem it;
        it.mask = ui::HDI_LPARAM;
        if (m_HeaderCtrl.isWindow() && m_HeaderCtrl.getItem(col, it) && it.lParam >= kVekListColumMin)
            return -std::abs(reinterpret_cast<VekListColum*>(it.lParam)->Width);
    }
    return w;
}

// A negative w hides the column and remembers the width: -80 sets the control to 0 and the
// description to -80. A w of 0 hides it and leaves the remembered width alone.
int CVekListCtrl::SetColumnWidth(int col, int w)
{
    setColumnWidth(col, w > 0 ? (w & 0xFFFF) : 0);
    ui::HdItem it;
    it.mask = ui::HDI_LPARAM;
    if (!m_HeaderCtrl.isWindow() || !m_HeaderCtrl.getItem(col, it) || it.lParam < kVekListColumMin) return 0;
    VekListColum* d = reinterpret_cast<VekListColum*>(it.lParam);
    if (w != 0) d->Width = w;
    return d->Width;
}

// Gives the column's description, making one when the item has none, so a null means there is no
// such column. It also refreshes m_nColumns.
VekListColum* CVekListCtrl::GetMyListHeader(int col)
{
    attachHeader();
    // Asked for every cell drawn: the header's own state answers, and a
    // header that is gone has no items (no window-table lookup here).
    m_nColumns = m_HeaderCtrl.itemCount();
    if (col < 0 || col >= m_nColumns) return nullptr;
    ui::HdItem it;
    it.mask = ui::HDI_LPARAM;
    if (!m_HeaderCtrl.getItem(col, it)) return nullptr;
    if (it.lParam < kVekListColumMin) {
        it.lParam = reinterpret_cast<LPARAM>(new VekListColum);
        m_HeaderCtrl.setItem(col, it);
    }
    return reinterpret_cast<VekListColum*>(it.lParam);
}

LRESULT CVekListCtrl::OnHdnDividerdblclick(const ui::NmHeader& header)
{
    const int col = header.iItem;
    int width = GetColumnWidth(col);
    int widest = 0;
    for (int i = 0; i < m_nItems; ++i) {
        CString text;
        GetValue(i, col, text);
        widest = std::max(widest, ui::textWidth(text));
    }
    // The widest text gets 15 pixels of margin, so 85 becomes 100. With no text in the column the
    // former width stays.
    if (widest > 0) width = widest + 15;
    SetColumnWidth(col, width);
    return 0;
}

LRESULT CVekListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message of a window, too late to hook a header.
    if (message != ui::WM_NCDESTROY) attachHeader();
    switch (message) {
    case ui::WM_DESTROY:
        if (!m_strRegName.empty()) SaveHeadToReg(nullptr, nullptr);
        freeDescriptions();
        Initialize(1);
        break;
    case ui::WM_KEYDOWN:
        if ((m_nOptions & 1) && wParam == 'A' && ui::getKeyState(ui::VK_CONTROL) < 0) onSelectAll();
        break;
    case ui::WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const ui::NmHeader*>(lParam);
        if (!nm || !m_HeaderCtrl.hwnd() || nm->hdr.hwndFrom != m_HeaderCtrl.hwnd()) break;
        switch (nm->hdr.code) {
        case ui::HDN_BEGINDRAG:
            // A result of 1 refuses the drag, which fixes the first column in its place.
            return nm->iItem <= 0 ? 1 : 0;
        case ui::HDN_ENDDRAG: {
            const POINT p = m_HeaderCtrl.screenToClient(ui::getCursorPos());
            // A drop left of the first column's right edge is refused as well, or another column
            // could be put before it.
            if (p.x < m_HeaderCtrl.itemRect(0).right) return 1;
            invalidate();
            return 0;
        }
        case ui::HDN_ITEMCLICKW: {
            // The base class sees the click first, and a non-zero answer from it cancels the sort.
            const LRESULT r = ui::ListView::windowProc(message, wParam, lParam);
            if (r) return r;
            int code = nm->iItem + 1;
            // A click on column 2 gives 3; if 3 is already the sort code it becomes -3, and the
            // next click brings 3 back.
            if (std::abs(m_ColSort) == code) code = -m_ColSort;
            return SortColum(code);
        }
        case ui::HDN_DIVIDERDBLCLICKA:
        case ui::HDN_DIVIDERDBLCLICKW:
            return OnHdnDividerdblclick(*nm);
        case ui::NM_RCLICK: {
            POINT screen = ui::getCursorPos();
            LVHITTESTINFO hit;
            hit.pt = screenToClient(screen);
            subItemHitTest(hit);
            const LRESULT r = OnNM_RCLICK(hit, screen);
            if (r) return r;
            break;
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return ui::ListView::windowProc(message, wParam, lParam);
}
