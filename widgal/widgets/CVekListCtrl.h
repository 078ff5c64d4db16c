// CVekListCtrl: the report-view list of the suite's windows, with an
// owner-drawn header of several-line titles, a description per column
// (VekListColum), sorting on a column's text, a header menu (sort, column
// chooser, all columns shown), Ctrl+A, and its column layout kept in the
// registry. The root of the list family: the data comes through virtual
// operations (GetValue ...) that the derived lists replace.
//
//   Sort code (m_ColSort): +(c+1) ascending on column c, -(c+1)
//   descending, 0 no sort; a header click sorts on the clicked column,
//   again on the same column reverses.
//   Hidden column: width 0 in the header; its description keeps the width
//   to show it at again, and GetColumnWidth answers it negative.
//   Layout in the registry (current user): the key m_strRegName when it
//   holds a backslash, else g_RegTAVIK_32 "\CVekListCtrl\" m_strRegName;
//   values "NCol", "m_ColSort", "ItemHeight" (above 0 only), and one
//   subkey "Col_%.03d" per header item with "Width", "Order", "Name"
//   (REG_SZ, its NUL counted), "ColStyle", "ReadOnly", "FtypeData".
//   Saved again when the window is destroyed (when the list has a name).
//   Failures: InsertColumn shows "ERROR AdoCol" when it gets no
//   description; registry failures give 0 or skip a column, silently.
//   Threads: the thread that made the window.
#pragma once

#include <string>

#include "widgal/api.h"
#include "widgal/widgets/CVekHeaderCtrl.h"
#include "widgal/widgets/VekListColum.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CVekListCtrl : public ui::ListView {
public:
    CVekListCtrl();
    ~CVekListCtrl() override;

    // ---- own virtual operations, in slot order
    virtual RECT GetFocusedPos(int item);
    virtual RECT SetFocusedPos(RECT old, int item);
    virtual int Initialize(int reset);
    virtual int UpdateItemCount();
    virtual int onSelectAll();
    virtual int SortColum(int code);
    virtual int SortItems(PFNLVCOMPARE compare, DWORD_PTR context);
    virtual int SortItemsPosit(PFNLVCOMPARE compare, DWORD_PTR context);
    virtual int SetItemData(int item, DWORD_PTR data);
    virtual DWORD_PTR GetItemData(int item) const;
    virtual int InsertItem(int item, const char* text);
    virtual int InsertItem(int item, const char* text, int image);
    virtual int DeleteItem(int item);
    virtual LRESULT OnNM_RCLICK(LVHITTESTINFO& hit, POINT& screen);
    virtual int GetValue(int item, int col, CString& text);
    virtual int SaveHeadToReg(const char* name, HKEY* key);
    virtual int LoadHeadFromReg(const char* name, int flags, HKEY* key);
    virtual int SetItemHeight(int h);
    virtual int ItemHeight();
    virtual VekListColum* InsertColumn(int col, const char* title, int format, int width, int type,
                                       int maxLen, int ignored);
    virtual int DeleteColumn(int col);
    virtual int GetColumsWidth();
    virtual int GetColumnWidth(int col);
    virtual int SetColumnWidth(int col, int w);
    // Part of the list export (ListExport.cpp).
    virtual int PrintToHtml(const char* path, int linesPerPage, CString& text, int flags);
    virtual int CopyToClipBoard(int flags);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- other members
    VekListColum* GetMyListHeader(int col);
    CVekHeaderCtrl* GetHeaderCtrl() { return &m_HeaderCtrl; }
    int UnselectAll(int keep, DWORD_PTR data);
    static int VekSortCompareProc(LPARAM a, LPARAM b, LPARAM list);
    LRESULT OnHdnDividerdblclick(const ui::NmHeader& header);

    // The key path of the layout (Data model above); empty without a name.
    std::string RegKeyPath() const;

    // ---- fields, in the Part's order
    PFNLVCOMPARE m_pfnSortCompare = VekSortCompareProc;
    CVekHeaderCtrl m_HeaderCtrl;
    int m_ColSort = 1;
    CString m_strRegName;
    int m_nOptions = 1;
    int m_nColumns = 0;
    int m_nItems = 0;
    int m_nFirstDataCol = 0;
    int m_nCurItem = -1;
    int m_nCurSubItem = -1;
    int m_nStyle = 0;
    int m_nItemHeight = 0;
    int m_bInitialized = 0;
    static int m_nCancel;

    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }
    std::string_view typeName() const override { return "CVekListCtrl"; }

protected:
    // The header subclassed by the first message that finds it.
    void attachHeader();
    void freeDescriptions();
};

// The registry key of the layout of a list named name (see above).
WIDGAL_API std::string vekListKeyPath(const std::string& name);
