#include "widgal/dbwidgets/CRecordButton.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "widgal/dbwidgets/CAdoListCtrl.h"

namespace {

constexpr int kEditId = 2000;
constexpr std::uint32_t kEditStyle = 0x50813046u;

enum Zone { kAucune, kPremier, kPrecedent, kSuivant, kDernier, kNouveau };

struct Part {
    Zone zone;
    int from;
};
// Button rectangles from the left of the item rectangle made 1 pixel smaller.
constexpr Part kButtons[] = {{kPremier, 27}, {kPrecedent, 45}, {kSuivant, 131}, {kDernier, 149}, {kNouveau, 167}};

void triangle(CDC& dc, int left, int mid, bool toRight)
{
    std::vector<POINT> pts;
    if (toRight) pts = {{left, mid - 4}, {left + 5, mid}, {left, mid + 4}};
    else pts = {{left + 5, mid - 4}, {left, mid}, {left + 5, mid + 4}};
    dc.polygon(pts);
}

}  // namespace

CRecordButton::CRecordButton() = default;

CRecordButton::~CRecordButton()
{
    if (m_pList && m_pList->m_pRecordButton == this) m_pList->LinkRecordButton(nullptr);
}

void CRecordButton::LinkAdoListCtrl(CAdoListCtrl* list)
{
    if (m_pList && m_pList->m_pRecordButton == this) m_pList->LinkRecordButton(nullptr);
    m_pList = list;
    if (list) list->LinkRecordButton(this);
}

int CRecordButton::onChange(int number)
{
    number = std::max(number, 0);
    if (m_nCount > 0) number = std::max(number, 1);
    number = std::min(number, m_nCount);
    if (m_pList) m_pList->SetCurrentSubItem(number - 1, m_pList->m_nCurSubItem < 0 ? 0 : m_pList->m_nCurSubItem, nullptr);
    return number;
}

int CRecordButton::onNew(int)
{
    return 1;
}

void CRecordButton::Synchronise(int current, int count)
{
    if (current == m_nCurrent && count == m_nCount) return;
    m_nCurrent = current;
    m_nCount = count;
    invalidate();
}

void CRecordButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->dc) return;
    const bool clicking = (item->itemState & ui::ODS_SELECTED) && (item->itemState & ui::ODS_FOCUS);
    if (state() & ui::BST_PUSHED) setState(false);
    CDC& dc = *item->dc;
    RECT rc = item->rcItem;
    rc.left += 1;
    rc.top += 1;
    rc.right -= 1;
    rc.bottom -= 1;
    const int mid = (rc.top + rc.bottom) / 2;
    // The click, while the mouse is held down on the button.
    Zone pushed = kAucune;
    if (clicking) {
        const int x = ui::getCursorPos().x - screenRect().left;
        if (x >= 26 && x <= 43) pushed = kPremier;
        else if (x >= 44 && x <= 61) pushed = kPrecedent;
        else if (x >= 130 && x <= 147) pushed = kSuivant;
        else if (x >= 148 && x <= 165) pushed = kDernier;
        else if (x >= 166 && x <= 183 && m_nNewButton) pushed = kNouveau;
    }
    dc.saveState();
    dc.setBkMode(ui::TRANSPARENT);
    dc.drawText(" Enr:", RECT{rc.left, rc.top, rc.left + 26, rc.bottom}, ui::DT_SINGLELINE | ui::DT_VCENTER);
    dc.selectBrush(ui::Brush{ui::rgb(0, 0, 0), false});
    dc.selectPen(ui::Pen{ui::rgb(0, 0, 0), 1, false});
    int right = rc.left;
    for (const Part& p : kButtons) {
        if (p.zone == kNouveau && !m_nNewButton) continue;
        const RECT b{rc.left + p.from - 1, rc.top, rc.left + p.from - 1 + 18, rc.bottom};
        dc.drawFrameControl(b, ui::DFC_BUTTON, ui::DFCS_BUTTONPUSH | (pushed == p.zone ? ui::DFCS_PUSHED : 0u));
        switch (p.zone) {
        case kPremier:
            dc.moveTo(b.left + 5, mid - 4);
            dc.lineTo(b.left + 5, mid + 5);
            triangle(dc, b.left + 6, mid, false);
            break;
        case kPrecedent: triangle(dc, b.left + 6, mid, false); break;
        case kSuivant: triangle(dc, b.left + 6, mid, true); break;
        case kDernier:
            triangle(dc, b.left + 6, mid, true);
            dc.moveTo(b.left + 12, mid - 4);
            dc.lineTo(b.left + 12, mid + 5);
            break;
        case kNouveau: {
            triangle(dc, b.left + 2, mid, true);
            const int cx = b.left + 11;
            for (const auto& [dx, dy] : {std::pair{3, 0}, {0, 3}, {2, 2}, {2, -2}}) {
                dc.moveTo(cx - dx, mid - dy);
                dc.lineTo(cx + dx + 1, mid + dy);
            }
            break;
        }
        default: break;
        }
        right = b.right;
    }
    char text[40];
    std::snprintf(text, sizeof text, " sur %d", m_nCount);
    dc.drawText(text, RECT{right, rc.top, right + 100, rc.bottom}, ui::DT_SINGLELINE | ui::DT_VCENTER);
    dc.restoreState();
    const RECT edit{rc.left + 66, rc.top, rc.left + 66 + 60, rc.bottom};
    if (!m_Edit.isWindow()) m_Edit.create(ui::kEditClass, "", kEditStyle, edit, hwnd_, kEditId);
    m_Edit.move(edit);
    const std::string shown = std::to_string(m_nCurrent);
    if (m_Edit.text() != shown) m_Edit.setText(shown);
    if (pushed == kAucune) return;
    const int before = m_nCurrent;
    int number = before;
    switch (pushed) {
    case kPremier: number = 1; break;
    case kPrecedent: number = before - 1; break;
    case kSuivant: number = before + 1; break;
    case kDernier: number = m_nCount; break;
    default: break;
    }
    number = std::min(std::max(number, 1), m_nCount);
    if (pushed == kNouveau && onNew(m_nCount + 1)) number = m_nCount + 1;
    if (number != before) m_nCurrent = onChange(number);
}

void CRecordButton::OnEnChangeEdit()
{
    if (!m_Edit.isWindow()) return;
    const std::string text = m_Edit.text();
    if (text.find('\r') == std::string::npos) return;
    const int number = std::atoi(text.c_str());
    if (number != 0) m_nCurrent = onChange(number);
    m_Edit.setText(std::to_string(m_nCurrent));
}

LRESULT CRecordButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_LBUTTONDBLCLK) message = ui::WM_LBUTTONDOWN;
    if (message == ui::WM_COMMAND && ui::loWord(wParam) == kEditId && ui::hiWord(wParam) == ui::EN_CHANGE) {
        OnEnChangeEdit();
        return 0;
    }
    return defaultProc(message, wParam, lParam);
}
