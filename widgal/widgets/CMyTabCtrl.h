// CMyTabCtrl: a tab control whose pages are dialogs (each tab's
// application value is its page): the pages are laid out under the tabs
// and the page of the selected tab is shown.
#pragma once

#include "platform/ui/TabControl.h"
#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CMyTabCtrl : public ui::TabControl {
public:
    // With templateId non-zero the page is made here, a modeless child of
    // this control, from its own template. The new tab's index.
    int AddPage(CDialog* page, UINT templateId, const char* title);
    CDialog* GetDialog(int index);
    void SetRectangle();
    virtual void OnTcnSelchange(NMHDR* header, LRESULT* result);
    bool onChildNotify(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    std::string_view typeName() const override { return "CMyTabCtrl"; }

    int m_nCurPage = 0;
};
