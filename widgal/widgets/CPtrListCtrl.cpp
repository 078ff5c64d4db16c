/*
 * Keeps the rows as pointers in m_Array, with m_nItems as the number of rows in use and the list
 * view told only the count. Sorting reads the pointers into a CTri and writes them back in order.
 * Around a sort or refill, fStoreSelectedItems records the selected pointers and the current one,
 * fRestaureSelectedItems looks them up in the new order, and fDeleteSelectedItems ends that
 * record. The store must come before the rows change, since it reads pointers through row indexes.
 */
#include "widgal/widgets/CPtrListCtrl.h"

#include "widgal/sort/CTri.h"

int tri_fct_DWORD_PTR(const void* a, const void* b, const void*)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    // Comparing instead of subtracting avoids squeezing a pointer-sized difference into an int.
    return x < y ? -1 : x > y ? 1 : 0;
}

CPtrListCtrl::CPtrListCtrl()
{
    m_pfnSortCompare = nullptr;
}

CPtrListCtrl::~CPtrListCtrl()
{
    // The window is destroyed while this class's overrides can still answer; once the base
    // destructor runs, virtual calls no longer reach them.
    if (hwnd_) destroy();
    delete m_pStoredSel;
}

void CPtrListCtrl::raiseRowCount()
{
    // The count is only raised here; lowering it is left to DeleteItem and DeleteStoreAllItems.
    if (itemCount() < m_Array.GetSize()) setItemCount(m_Array.GetSize());
}

int CPtrListCtrl::SetValue(int, int, CString&)
{
    return 0;
}

int CPtrListCtrl::GetValue(int, int, CString& text)
{
    text = " ";
    return 0;
}

int CPtrListCtrl::InsertItem(int item, DWORD_PTR pointer)
{
    if (item < 0 || item > m_nItems) return -1;
    // The array may be longer than m_nItems. With 3 rows in use and 5 entries, a row added at 3
    // goes before the two surplus entries.
    if (item == m_nItems && item >= m_Array.GetSize()) m_Array.Add(reinterpret_cast<void*>(pointer));
    else m_Array.InsertAt(item, reinterpret_cast<void*>(pointer));
    ++m_nItems;
    raiseRowCount();
    invalidate();
    return item;
}

int CPtrListCtrl::AddItems(void* const* pointers, int count)
{
    for (int k = 0; pointers && k < count; ++k) {
        if (m_nItems >= m_Array.GetSize()) m_Array.Add(pointers[k]);
        else m_Array.InsertAt(m_nItems, pointers[k]);
        ++m_nItems;
    }
    if (count > 0) {
        raiseRowCount();
        invalidate();
    }
    return m_nItems;
}

int CPtrListCtrl::InsertItem(int item, const char* text)
{
    // The address of the text itself becomes the row pointer; no copy is made, so the text must
    // live as long as the row uses it.
    return InsertItem(item, reinterpret_cast<DWORD_PTR>(text));
}

int CPtrListCtrl::SetItemData(int item, DWORD_PTR pointer)
{
    if (item < 0 || item > m_nItems) return 0;
    // Setting the row just past the end appends it; further out the call is refused with 0.
    if (item == m_nItems && item >= m_Array.GetSize()) {
        m_Array.Add(reinterpret_cast<void*>(pointer));
        m_nItems = m_Array.GetSize();
    } else if (item < m_Array.GetSize()) {
        m_Array.SetAt(item, reinterpret_cast<void*>(pointer));
    } else {
        return 0;
    }
    raiseRowCount();
    return 1;
}

DWORD_PTR CPtrListCtrl::GetItemData(int item) const
{
    if (item < 0 || item >= m_nItems || item >= m_Array.GetSize()) return 0;
    return reinterpret_cast<DWORD_PTR>(m_Array.GetAt(item));
}

int CPtrListCtrl::DeleteItem(int item)
{
    const int r = deleteItem(item) ? 1 : 0;
    if (item >= 0 && item < m_Array.GetSize()) m_Array.RemoveAt(item);
    if (m_nItems > 0) --m_nItems;
    return r;
}

int CPtrListCtrl::SortItems(PFNLVCOMPARE, DWORD_PTR)
{
    return 0;
}

int CPtrListCtrl::SortItemsPosit(PFNLVCOMPARE, DWORD_PTR)
{
    return 0;
}

int CPtrListCtrl::SortItems(PtrCompare compare, void* context)
{
    if (!compare) return 0;
    if (m_ColSort == 0) m_ColSort = 2;
    struct Call {
        PtrCompare compare;
        void* context;
    } call{compare, context};
    CTri tri([](const void* record, const void* cle, const void* param) {
        const auto* c = static_cast<const Call*>(param);
        return c->compare(const_cast<void*>(record), const_cast<void*>(cle), c->context);
    });
    tri.param = &call;
    const int rows = itemCount();
    // Each pointer is read into the tree before the first is written back, as SetItemData
    // overwrites the same array. Rows must hold non-null pointers, because null ends the loop
    // below.
    for (int i = 0; i < rows; ++i) tri.Insert(reinterpret_cast<void*>(GetItemData(i)), 0, 1);
    int i = 0;
    for (void* p = tri.Next(TRI_DEBUT); p; p = tri.Next(nullptr)) SetItemData(i++, reinterpret_cast<DWORD_PTR>(p));
    invalidate();
    return 1;
}

int CPtrListCtrl::SortItemsPosit(PtrCompare compare, void* context)
{
    // The pointer is taken before sorting, since m_nCurItem may name another record afterwards.
    void* current = reinterpret_cast<void*>(GetItemData(m_nCurItem));
    // A selection stored earlier by a caller is used for the restore and left in place; one stored
    // here is deleted at the end.
    const bool stored = m_pStoredSel != nullptr;
    if ((m_nKeepSel & 1) && !stored) fStoreSelectedItems();
    const int r = SortItems(compare, context);
    if (m_nKeepSel & 1) fRestaureSelectedItems();
    else UnselectAll(-1, reinterpret_cast<DWORD_PTR>(current));
    if (!stored) fDeleteSelectedItems();
    return r;
}

int CPtrListCtrl::SortColum(int code)
{
    if (m_nEditFlags) UpdateEdit(-1);
    UpdateItemCount();
    // Codes from 0x10000 up sort again without changing m_ColSort.
    if (code < 0x10000) m_ColSort = code;
    if (m_pfnPtrCompare) SortItemsPosit(m_pfnPtrCompare, this);
    return m_pfnPtrCompare ? 1 : 0;
}

int CPtrListCtrl::DeleteStoreAllItems(int mode)
{
    const int before = m_nItems;
    // The low three bits choose when to store the selection. 1 needs rows, no earlier store and
    // m_nKeepSel bit 0; 2 ignores m_nKeepSel; 3 also replaces an earlier store; 4 to 7 store even
    // when there are no rows. Mode 9 acts as 1, since 9 & 7 is 1.
    switch (mode & 7) {
    case 0:
        break;
    case 1:
        if (before > 0 && !m_pStoredSel && (m_nKeepSel & 1)) fStoreSelectedItems();
        break;
    case 2:
        if (before > 0 && !m_pStoredSel) fStoreSelectedItems();
        break;
    case 3:
        if (before > 0) fStoreSelectedItems();
        break;
    default:
        fStoreSelectedItems();
        break;
    }
    // Only the pointers are dropped; the records they point to are not freed here.
    m_Array.RemoveAll();
    m_nItems = 0;
    m_nCurItem = -1;
    setItemCount(0);
    invalidate();
    return before;
}

int CPtrListCtrl::fStoreSelectedItems()
{
    if (!isWindow()) return 0;
    // Pointers are kept instead of indexes so that the selection can be found after rows have
    // moved.
    m_pStoredFocus = m_nCurItem >= 0 ? reinterpret_cast<void*>(GetItemData(m_nCurItem)) : nullptr;
    m_rcStoredFocus = GetFocusedPos(m_nCurItem);
    if (!m_pStoredSel) m_pStoredSel = new CTri(tri_fct_DWORD_PTR);
    m_pStoredSel->Clear();
    int stored = 0;
    for (int i = nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = nextItem(i, ui::LVNI_SELECTED))
        if (m_pStoredSel->Insert(reinterpret_cast<void*>(GetItemData(i)), 0, 1)) ++stored;
    return stored;
}

int CPtrListCtrl::fRestaureSelectedItems()
{
    if (!isWindow()) return 0;
    const int rows = itemCount();
    if (rows == 0) return -1;
    int focus = -1;
    for (int i = 0; i < rows; ++i) {
        void* p = reinterpret_cast<void*>(GetItemData(i));
        if (!p) continue;
        // The current row is set aside and handled after the loop, where it is both selected and
        // focused, even if it was not selected when stored.
        if (p == m_pStoredFocus) {
            focus = i;
        } else if (m_pStoredSel) {
            const bool on = m_pStoredSel->FindPtr(p) != nullptr;
            setItemState(i, on ? ui::LVIS_SELECTED : 0u, ui::LVIS_SELECTED);
        }
    }
    // -1 means the former current record is gone; the other rows have already had their selection
    // restored.
    if (focus < 0) return -1;
    setItemState(focus, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_nCurItem = focus;
    SetFocusedPos(m_rcStoredFocus, focus);
    return focus;
}

int CPtrListCtrl::fDeleteSelectedItems()
{
    if (!m_pStoredSel) return 0;
    delete m_pStoredSel;
    m_pStoredSel = nullptr;
    return 1;
}

bool CPtrListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    Initialize(0);
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (message == ui::WM_NOTIFY && nm && nm->hwndFrom == hwnd_ &&
        (nm->code == ui::NM_CLICK || nm->code == ui::NM_DBLCLK))
        fDeleteSelectedItems();
    return CEditListCtrl::OnChildNotify(message, wParam, lParam, result);
}
