// CRetEdit: an edit field in which Enter and Tab move the focus to the
// next control of the dialog, as in a form (WM_NEXTDLGCTL to the window
// that last received it, else the field's parent, else its top-level
// window). It asks the dialog for every key. The built-in cell editor of
// the editable lists.
#pragma once

#include "platform/ui/Controls.h"
#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CRetEdit : public ui::Edit {
public:
    UINT OnGetDlgCode();
    void OnChar(UINT c, UINT repeat, UINT flags);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CRetEdit"; }

    HWND m_pTarget = 0;  // the window that last received the move
};

// CMyButton: a push button drawn by the program: its face in m_crBack (1:
// the device context's background colour), its text in m_crText (1:
// unchanged), drawn pushed while pressed or when m_nState bit 0 is set.
class WIDGAL_API CMyButton : public ui::Button {
public:
    void PreSubclassWindow();
    virtual void DrawItem(const DRAWITEMSTRUCT* item);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void preSubclassWindow() final { PreSubclassWindow(); }
    bool drawItem(const DRAWITEMSTRUCT& item) final
    {
        DrawItem(&item);
        return true;
    }
    std::string_view typeName() const override { return "CMyButton"; }

    COLORREF m_crBack = 1;
    COLORREF m_crText = 1;
    int m_nState = 0;
};
