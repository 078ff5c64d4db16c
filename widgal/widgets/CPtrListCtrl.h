// CPtrListCtrl: the editable list whose rows are the pointers of an array
// it holds (an owner-data list: the list view knows only the row count);
// derived classes give each cell from the record a row points to. It sorts
// the pointers with the sort engine (CTri) and keeps the user's selection,
// current row and its place on the screen across sorts and refills, by
// remembering the selected pointers.
//   The usual refill: DeleteStoreAllItems, InsertItem for each pointer
//   (or AddItems for all of them), fRestaureSelectedItems.
//   The list window must have the owner-data style (LVS_OWNERDATA).
#pragma once

#include "widgal/api.h"
#include "widgal/widgets/CEditListCtrl.h"
#include "widgal/widgets/CMyPtrArray.h"

class CTri;

class WIDGAL_API CPtrListCtrl : public CEditListCtrl {
public:
    CPtrListCtrl();
    ~CPtrListCtrl() override;

    // ---- own virtual operations, in slot order
    virtual int SetValue(int item, int col, CString& text);
    virtual int InsertItem(int item, DWORD_PTR pointer);
    virtual int SortItems(PtrCompare compare, void* context);
    virtual int SortItemsPosit(PtrCompare compare, void* context);
    virtual int DeleteStoreAllItems(int mode);
    virtual int fStoreSelectedItems();
    virtual int fRestaureSelectedItems();
    virtual int fDeleteSelectedItems();

    // ---- overridden
    int GetValue(int item, int col, CString& text) override;
    int InsertItem(int item, const char* text) override;
    int SetItemData(int item, DWORD_PTR pointer) override;
    DWORD_PTR GetItemData(int item) const override;
    int DeleteItem(int item) override;
    int SortItems(PFNLVCOMPARE compare, DWORD_PTR context) override;
    int SortItemsPosit(PFNLVCOMPARE compare, DWORD_PTR context) override;
    int SortColum(int code) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    using CEditListCtrl::InsertItem;

    // Rows appended after the last one, as InsertItem at the end would,
    // but with one row count and one redraw for all of them (a refill of
    // many rows). The row count.
    int AddItems(void* const* pointers, int count);

    // ---- fields, in the Part's order
    CMyPtrArray m_Array;
    PtrCompare m_pfnPtrCompare = nullptr;
    CTri* m_pStoredSel = nullptr;
    void* m_pStoredFocus = nullptr;
    RECT m_rcStoredFocus{};
    int m_nKeepSel = 1;

private:
    // The list view's row count raised to the array's size when lower.
    void raiseRowCount();
};

// Two pointer values compared as unsigned numbers: -1, 0 or 1.
WIDGAL_C int tri_fct_DWORD_PTR(const void* a, const void* b, const void* param);
