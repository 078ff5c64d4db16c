// CAdoListCtrl: the editable list turned into a view of a recordset: one
// row per record, one column per field (column 0 is a blank row button,
// column c shows field c - 1; with bit 0 of m_nStyle a column shows the
// field named by its heading). The list holds no data: it is an owner-data
// list whose cells are read on demand through a read-only clone of the
// recordset, each row tied to its record by the record's bookmark (the
// bookmark cache). Edits, additions and deletions go straight to the
// recordset, one record at a time.
//
//   Add mode: bit 0 of m_nAddFlags keeps an empty row at the end, bit 1
//   marks a new record being entered there; the recordset's own new record
//   starts with the first value changed on that row.
//   Sorts: codes as m_ColSort; the text form "field [DESC]", or
//   "[field name] [DESC|ASC]" as a sort is saved (the name may hold
//   blanks), takes a field of the recordset only, and every sort is built
//   from the field's name, never from the text as typed.
//   Layout: under g_RegTAVIK_32 "\CadoListCtrl\" m_strRegName (or the name
//   itself when it holds a backslash), the base's values plus "ColSort".
//   Failures: platform errors never leave the list; messages "Erreur de
//   données:%s", "Problème de Données sur '%s'", "CAdoListCtrl::UpdateEdit",
//   "Manque le Falg 'OWNERDATA' Sur la ListCtrl", console reports labelled
//   "MyRecordsetPtr::Update" and "CAdoListCtrl::Clone ".
//   Threads: the window's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "widgal/api.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/widgets/CEditListCtrl.h"

class WIDGAL_API CAdoListCtrl : public CEditListCtrl {
public:
    CAdoListCtrl();
    ~CAdoListCtrl() override;

    // ---- own virtual operations, in slot order
    virtual int SortColum(const char* sortText);
    virtual int Find(const char* criteria, int skip, int fromFirst);
    virtual int CurRecordSetIsUpdated();
    virtual int GetItemFromRecordset();
    virtual int MoveRecordset(int item);
    virtual int OnRecordsetAddNew();
    virtual int SetColumns();
    virtual CWnd* SetEditCombo(CWnd* editor, int col);
    virtual MyRecordsetPtr* SetRecordSet(MyRecordsetPtr* recordset);
    virtual MyRecordsetPtr* SetDataSource(const char* source);
    virtual int OpenRecordSet(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                              LockTypeEnum lock);

    // ---- overridden
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int Initialize(int reset) override;
    int UpdateItemCount() override;
    int SortColum(int code) override;
    int DeleteItem(int item) override;
    int GetValue(int item, int col, CString& text) override;
    int SaveHeadToReg(const char* name, HKEY* key) override;
    int LoadHeadFromReg(const char* name, int flags, HKEY* key) override;
    int DataBaseIsEmpty() override;
    int UpdateMove(int item, int prevColumn) override;
    int GetSubItemValue(int col, CString& text) override;
    int SetSubItemValue(int col, CString text) override;
    int UpdateBookmarks() override;
    int CancelUpdate() override;
    int AddNew() override;
    int UpdateEdit(int mode) override;

    // The editor of the named field's column; null when there is no such field.
    CWnd* SetEditCombo(CWnd* editor, const char* field);

    MyRecordsetPtr* GetRecordSet() const { return m_pRecordset; }
    // The bookmark cache: its capacity in entries and an entry (0 outside).
    int BookmarkCapacity() const { return static_cast<int>(m_Bookmarks.size()); }
    double Bookmark(int row) const;
    // The registry key of the layout; empty without a name.
    std::string AdoKeyPath() const;

    CString m_strDateField;  // set: the date field stamped at each write

    std::string_view typeName() const override { return "CAdoListCtrl"; }

protected:
    void SynchRecordPaint();
    // The pending edit committed (UpdateEdit -1); false when refused.
    bool CommitPending();
    void HideEditor();
    bool HasRecordset() const { return m_pRecordset && m_pRecordset->m_pRecordset; }
    void GrowCache(int entries);
    // The field a column shows: by position, or by heading under name binding.
    bool ReadField(MyRecordsetPtr& rs, int col, int headingCol, CString& text);

    MyRecordsetPtr* m_pRecordset = nullptr;                // the edit recordset, not always owned
    std::unique_ptr<MyRecordsetPtr> m_pOwnedRecordset;     // made by OpenRecordSet
    std::unique_ptr<MyRecordsetPtr> m_pEmptyRecordset;     // SetRecordSet(null)
    std::unique_ptr<MyRecordsetPtr> m_pPaintRecordset;     // the read-only clone
    std::vector<double> m_Bookmarks;                       // one entry per row; its size is the capacity
};
