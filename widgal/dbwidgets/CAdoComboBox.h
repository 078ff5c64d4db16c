// CAdoComboBox: a combo box whose drop-down is a database-bound list of
// every field of a recordset (CDialAdoList). A click on the box opens it on
// the record matching the typed text (a "*" in the text looks up with
// LIKE); the box shows the picked record's display column and answers its
// link column as its value.
//   Columns are named by field name or position ("2" is field 2); an
//   unknown name or a negative position is field 0.
//   Look-ups are criteria built from a checked field and the typed text as
//   one quoted literal (Critere.h): a text holding quotes or words of the
//   criterion language is only ever compared.
//   Layout: the drop-down list's under g_RegTAVIK_32 "\CadoListCtrl\" name,
//   with "ComboWidth" and "ComboHeigth" (32-bit) of the drop-down.
//   Automatic height: record count + 3 rows, at most 20, at least 40 pixels.
//   Failures: finds report "MyRecordsetPtr::Find" or "CAdoComboBox::GetValue "
//   on the console and count as not found.
//   Threads: the window's thread.
#pragma once

#include <cstdint>
#include <string>

#include "widgal/api.h"
#include "widgal/dbwidgets/CDialAdoList.h"
#include "widgal/mfc/CComboBox.h"

class WIDGAL_API CAdoComboBox : public CComboBox {
public:
    CAdoComboBox();
    ~CAdoComboBox() override;

    // ---- own virtual operations, in slot order
    virtual int OpenRecordSet(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                              LockTypeEnum lock);
    virtual int SaveHeadToReg(const char* name, int flags);
    virtual int SetItemHeight(int height);
    virtual int SetDroppedHeight(int height);
    virtual int SetDroppedWidth(int width);
    virtual int GetDroppedHeight();
    virtual int GetDroppedWidth();
    virtual void onSelChange();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    int Initialise();
    MyRecordsetPtr* SetRecordSet(MyRecordsetPtr* recordset);
    int SetColumns();
    void SetColumLink(const char* link, const char* display);
    int LoadHeadFromReg(const char* name, int flags);
    const char* GetValue();
    void SetValue(const char* value);

    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }
    std::string_view typeName() const override { return "CAdoComboBox"; }

    // ---- members, in order
    CDialAdoList* m_pDialList = nullptr;  // owned
    CString m_strColumLink;
    CString m_strColumDisplay;
    CString m_strRegName;
    MyRecordsetPtr* m_pRecordset = nullptr;  // the drop-down list's
    std::uint32_t m_nCloseTime = 0;
    int m_nDroppedHeight = 0;

protected:
    const char* getColumName(const char* column);
    bool HasRecordset() const { return m_pRecordset && m_pRecordset->m_pRecordset; }
    // Goes to the first record and finds forward; true when found.
    bool Trouve(const std::string& criterion, const char* label);
    void OpenDropDown();
};
