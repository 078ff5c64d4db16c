// CEditListCtrl: the list of CVekListCtrl edited in place as a
// spreadsheet: it draws its rows (cell colours, check boxes, a button-like
// first column), keeps a current cell with an editor window on it, commits
// what was typed when the user leaves the cell (UpdateEdit 1) or the row
// (UpdateEdit 2), moves between cells with the keyboard, adds and deletes
// rows, and has a row menu (new record, deletion, HTML print, clipboard).
//
//   Editing is on while m_nEditFlags is not 0 (bit 0 set by the owner or a
//   derived class); bit 2: the row was modified; bit 3: select the
//   editor's text at its next showing.
//   Keys reach the list through one keyboard hook (WH_KEYBOARD) installed
//   for the thread that builds the first list and removed with the last;
//   lists built on another thread get no key handling.
//   Every data step is virtual with a plain default here (the list view
//   item's text); CPtrListCtrl and the database list replace them.
//   Current-cell notification: each SetCurrentSubItem that does not fail
//   routes the command 1026 (0x402) with the list's id to its parent.
//   Messages: "Problème de Données sur '%s'" (a refused value), "D'accord
//   pour Effacer %d Enregistrements" (deletion, yes or no).
//   Threads: the thread of the hook.
#pragma once

#include "platform/sys/bus.h"
#include "widgal/api.h"
#include "widgal/widgets/CRetEdit.h"
#include "widgal/widgets/CVekListCtrl.h"

class CRecordButton;

// The notification code of a current-cell change.
constexpr unsigned kNotifCelluleCourante = 1026;

// Row menu commands.
enum : int {
    ID_NOUVEL_ENREGISTREMENT = 0x10000001,
    ID_EFFACER_SELECTION = 0x10000002,
    ID_IMPRIMER_SELECTION = 0x10000010,
    ID_IMPRIMER_TOUT = 0x10000011,
    ID_COPIER_SELECTION = 0x10000012,
    ID_COPIER_TOUT = 0x10000013,
};

class WIDGAL_API CEditListCtrl : public CVekListCtrl {
public:
    CEditListCtrl();
    ~CEditListCtrl() override;

    // ---- own virtual operations, in slot order
    virtual int onSubItemChange(int item, int col);
    virtual void onSubItemChanged(int prevItem, int prevColumn);
    virtual int DataBaseIsEmpty();
    virtual int UpdateMove(int item, int prevColumn);
    virtual int GetSubItemValue(int col, CString& text);
    virtual int SetSubItemValue(int col, CString text);
    virtual int SetValue(int item, int col, CString text);
    virtual int Delete();
    virtual int UpdateBookmarks();
    virtual int CancelUpdate();
    virtual int AddNew();
    virtual int UpdateEdit(int mode);
    virtual int SetCurrentSubItemPos(int item, int position, POINT* pt);
    virtual int SetCurrentSubItem(int item, int col, POINT* pt);
    virtual int SetCurrentSubItemOffset(int n);
    virtual int SetEditSel(int start, int end);
    virtual int OnRClickMenu(CMenu& menu, int parts, NMITEMACTIVATE* item, const char* text, int command);
    virtual void LinkRecordButton(CRecordButton* button);

    // ---- overridden
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void DrawItem(const DRAWITEMSTRUCT* item);
    int Initialize(int reset) override;
    int SortColum(int code) override;

    static sys::LResult KeyboardProc(int code, sys::WParam key, sys::LParam flags);
    int KeyboardHook(CWnd* window, WPARAM key, LPARAM flags);

    // ---- fields, in the Part's order
    CRecordButton* m_pRecordButton = nullptr;
    VekListColum* m_pCurColum = nullptr;
    int m_nEditFlags = 0;
    int m_nAddFlags = 0;
    COLORREF m_crBackground = 0;
    RECT m_rcWindow{};
    CRetEdit m_Edit;
    ui::Edit m_EditRight;
    ui::Edit m_EditCenter;
    CWnd* m_pEditWnd = nullptr;

    static sys::Hhook m_WindowsHook;
    static int m_nWindowsHook;

    bool onChildNotify(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT* result) final
    {
        return OnChildNotify(message, wParam, lParam, result);
    }
    bool drawItem(const DRAWITEMSTRUCT& item) final
    {
        DrawItem(&item);
        return true;
    }
    std::string_view typeName() const override { return "CEditListCtrl"; }

protected:
    // The colour of a cell's display bits (GetValue), 0 for none.
    static COLORREF CellColor(int bits);
    // The current cell's rectangle; false when there is none.
    bool CurrentCellRect(RECT& r);
    // Toggles the current cell's check box value ("0" <-> "-1").
    void ToggleCurrentCell();
    // The column at a display position, -1 outside.
    int ColumnAt(int position);
    int PositionOf(int column);
    void NotifyCurrentCell(int prevItem, int prevColumn);
};

// The last key the hook swallowed (0 none), for its release.
WIDGAL_API extern int g_EditListLastKey;
