// CRecordButton: a record navigator drawn in one owner-drawn push button:
// " Enr:", first and previous, the record number in a small edit, next and
// last, optionally a new-record button, and " sur %d" with the count. It
// shows and moves the current row of a linked editable list, which keeps
// its numbers up to date whenever it paints.
//   Zones from the button's left edge: 26-43 first, 44-61 previous,
//   130-147 next, 148-165 last, 166-183 new record (with m_nNewButton).
//   Numbers are kept from 1 to the count (0 when there are no records);
//   a number typed in the edit and Enter moves there.
//   Threads: the window's thread.
#pragma once

#include "platform/ui/Controls.h"
#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class CAdoListCtrl;
class CEditListCtrl;

class WIDGAL_API CRecordButton : public ui::Button {
public:
    CRecordButton();
    ~CRecordButton() override;

    // ---- own virtual operations, in slot order
    virtual int onChange(int number);
    virtual int onNew(int number);
    virtual void LinkAdoListCtrl(CAdoListCtrl* list);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DrawItem(const DRAWITEMSTRUCT* item);
    void OnEnChangeEdit();

    // The list's numbers, told by the list when it paints; repaints when
    // they changed.
    void Synchronise(int current, int count);

    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }
    bool drawItem(const DRAWITEMSTRUCT& item) final
    {
        DrawItem(&item);
        return true;
    }
    std::string_view typeName() const override { return "CRecordButton"; }

    // ---- members
    CEditListCtrl* m_pList = nullptr;  // not owned
    ui::Edit m_Edit;                   // id 2000, made at the first drawing
    int m_nCurrent = 0;
    int m_nCount = 0;
    int m_nNewButton = 0;
};
