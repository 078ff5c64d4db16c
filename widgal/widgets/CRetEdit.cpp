/*
 * Turns Enter and Tab in an edit field into a move to the next control, and paints a button with
 * its own colours. CRetEdit claims the keys through its dialog code, so that they arrive as
 * characters OnChar can redirect. CMyButton makes itself owner-drawn when subclassed and then
 * paints its whole face in DrawItem.
 */
#include "widgal/widgets/CRetEdit.h"

#include "platform/sys/window.h"

UINT CRetEdit::OnGetDlgCode()
{
    return ui::DLGC_WANTALLKEYS;
}

void CRetEdit::OnChar(UINT c, UINT repeat, UINT flags)
{
    if (c == ui::VK_RETURN || c == ui::VK_TAB) {
        // The remembered window may have been destroyed since the last move, so it is checked
        // before reuse.
        HWND target = sys::isWindow(m_pTarget) ? m_pTarget : 0;
        if (!target) target = parent();
        if (!target) target = sys::getRootWindow(hwnd_);
        if (target && sys::isWindow(target)) {
            m_pTarget = target;
            sys::sendMessage(target, ui::WM_NEXTDLGCTL, 0, 0);
            return;
        }
    }
    // Repeat count and flags are packed back into the lParam that windowProc split.
    defaultProc(ui::WM_CHAR, c, static_cast<LPARAM>(repeat | (flags << 16)));
}

LRESULT CRetEdit::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_GETDLGCODE) return OnGetDlgCode();
    if (message == ui::WM_CHAR) {
        OnChar(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
        return 0;
    }
    return ui::Edit::windowProc(message, wParam, lParam);
}

void CMyButton::PreSubclassWindow()
{
    // The mask clears bits 0, 1 and 3, so the old button type does not mix with BS_OWNERDRAW.
    const std::uint32_t kept = buttonStyle() & 0xF4;
    setButtonStyle(kept | ui::BS_OWNERDRAW, true);
}

LRESULT CMyButton::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    // Reporting the background as erased avoids flicker, as DrawItem covers it.
    if (message == ui::WM_ERASEBKGND) return 1;
    return ui::Button::windowProc(message, wParam, lParam);
}

void CMyButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->dc) return;
    CDC& dc = *item->dc;
    const COLORREF text = dc.textColor();
    const COLORREF back = dc.bkColor();
    const int mode = dc.setBkMode(ui::TRANSPARENT);
    RECT r = item->rcItem;
    const bool pushed = (item->itemState & ui::ODS_SELECTED) || (m_nState & 1);
    dc.drawFrameControl(r, ui::DFC_BUTTON, ui::DFCS_BUTTONPUSH | (pushed ? ui::DFCS_PUSHED : 0u));
    r.left += 2;
    r.top += 2;
    r.right -= 2;
    r.bottom -= 2;
    dc.fillRect(r, m_crBack == 1 ? dc.bkColor() : m_crBack);
    if (m_crText != 1) dc.setTextColor(m_crText);
    dc.drawText(this->text(), r, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    // The device context belongs to the caller, so its colours and mode are put back.
    dc.setTextColor(text);
    dc.setBkMode(mode);
    dc.setBkColor(back);
}
