/*
 * Hosts one dialog for each tab and shows the one at m_nCurPage. AddPage stores the dialog's
 * address as the tab's value, and GetDialog reads it back for layout and page changes. The
 * selection notification, reflected to the control, drives the switch.
 */
#include "widgal/widgets/CMyTabCtrl.h"

#include "platform/sys/window.h"

int CMyTabCtrl::AddPage(CDialog* page, UINT templateId, const char* title)
{
    if (templateId != 0 && page) {
        ui::DialogTemplate& t = page->dialogTemplate();
        // The template must become a child without caption before createModeless reads it.
        t.style = (t.style & ~ui::WS_POPUP & ~ui::WS_CAPTION) | ui::WS_CHILD;
        page->createModeless(hwnd_, false);
    }
    const int index = insertItem(itemCount(), title ? title : "", reinterpret_cast<LPARAM>(page));
    SetRectangle();
    return index;
}

CDialog* CMyTabCtrl::GetDialog(int index)
{
    LPARAM v = 0;
    if (!itemParam(index, v)) return nullptr;
    return reinterpret_cast<CDialog*>(v);
}

void CMyTabCtrl::SetRectangle()
{
    RECT first{};
    // Without a first tab there is nothing to measure, so no page is moved.
    if (!itemRect(0, first)) return;
    const RECT client = clientRect();
    // A first tab with left 2 and bottom 20 in a 200 by 100 client area gives pages (2, 21) to
    // (199, 99).
    const RECT area{first.left, first.bottom + 1, client.right - 1, client.bottom - 1};
    for (int i = 0; i < itemCount(); ++i) {
        CDialog* page = GetDialog(i);
        if (!page || !page->isWindow()) continue;
        page->move(area);
        page->show(i == m_nCurPage ? sys::SW_SHOW : sys::SW_HIDE);
    }
}

void CMyTabCtrl::OnTcnSelchange(NMHDR*, LRESULT* result)
{
    const int now = curFocus();
    // m_nCurPage still names the old page here, so that page is hidden before the index moves.
    if (now != m_nCurPage) {
        if (CDialog* old = GetDialog(m_nCurPage); old && old->isWindow()) old->show(sys::SW_HIDE);
        m_nCurPage = now;
        if (CDialog* page = GetDialog(m_nCurPage); page && page->isWindow()) {
            page->show(sys::SW_SHOW);
            page->setFocus();
        }
    }
    if (result) *result = 0;
}

bool CMyTabCtrl::onChildNotify(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == ui::WM_NOTIFY && lParam) {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm->hwndFrom == hwnd_ && nm->code == ui::TCN_SELCHANGE) {
            OnTcnSelchange(nm, result);
            return true;
        }
    }
    return ui::TabControl::onChildNotify(message, wParam, lParam, result);
}
