#include "widgal/dbwidgets/CDialAdoList.h"

#include "platform/sys/msgbox.h"
#include "widgal/dbwidgets/CAdoComboBox.h"
#include "widgal/widgets/Ressources.h"

namespace {

constexpr unsigned WM_WINDOWPOSCHANGED = 0x0047, WM_SIZING = 0x0214;
constexpr unsigned LVN_HOTTRACK = static_cast<unsigned>(-121);

}  // namespace

CDialAdoList::CDialAdoList(CWnd* parent) : Dialog(widgalTemplate(IDD_DIALADOLIST), parent ? parent->hwnd() : 0)
{
    m_List.m_nFirstDataCol = 1;
}

void CDialAdoList::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_ADOLIST, m_List);
}

bool CDialAdoList::onInitDialog()
{
    Dialog::onInitDialog();
    m_List.Initialize(0);
    m_List.setExtendedStyle(0xC538);
    OnWindowPosChanged();
    return true;
}

void CDialAdoList::OnWindowPosChanged()
{
    if (!m_List.isWindow()) return;
    const RECT w = windowRect();
    m_List.move(RECT{0, 0, w.right - w.left - 6, w.bottom - w.top - 6});
}

void CDialAdoList::onOK()
{
    m_List.MoveRecordset(m_List.m_nCurItem);
    CAdoComboBox* owner = m_pOwner;
    if (owner) {
        CString shown;
        if (owner->m_pRecordset) owner->m_pRecordset->GetValue(owner->m_strColumDisplay.c_str(), shown);
        owner->SetWindowText(shown.c_str());
        owner->onSelChange();
        if (const HWND parent = owner->parent()) {
            const CWnd p(parent);
            p.post(ui::WM_COMMAND, ui::makeWParam(static_cast<unsigned>(owner->id()), ui::CBN_SELCHANGE),
                   static_cast<LPARAM>(owner->hwnd()));
            p.post(ui::WM_COMMAND, ui::makeWParam(static_cast<unsigned>(owner->id()), ui::CBN_SELENDOK),
                   static_cast<LPARAM>(owner->hwnd()));
        }
        owner->SaveHeadToReg(nullptr, -1);
    }
    m_pOwner = nullptr;
    show(sys::SW_HIDE);
}

void CDialAdoList::onCancel()
{
    if (m_pOwner) m_pOwner->SaveHeadToReg(nullptr, -1);
    show(sys::SW_HIDE);
    m_pOwner = nullptr;
}

LRESULT CDialAdoList::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ui::WM_KEYDOWN:
        if (wParam == ui::VK_CANCEL || wParam == ui::VK_ESCAPE) show(sys::SW_HIDE);
        break;
    case WM_SIZING:
        if (m_pOwner && lParam) {
            const auto* r = reinterpret_cast<const RECT*>(lParam);
            m_pOwner->SetDroppedWidth(r->right - r->left);
            m_pOwner->SetDroppedHeight(r->bottom - r->top);
        }
        break;
    case WM_WINDOWPOSCHANGED:
    case ui::WM_SIZE:
        OnWindowPosChanged();
        break;
    case ui::WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (!nm || nm->hwndFrom != m_List.hwnd()) break;
        if (nm->code == ui::NM_KILLFOCUS) {
            if (isVisible()) {
                if (m_pOwner) {
                    m_pOwner->m_nCloseTime = ui::getTickCount();
                    m_pOwner->SaveHeadToReg(nullptr, -1);
                }
                show(sys::SW_HIDE);
                m_pOwner = nullptr;
            } else if (m_pOwner) {
                m_pOwner->m_nCloseTime = 0;
            }
        } else if (nm->code == LVN_HOTTRACK) {
            const int row = reinterpret_cast<const ui::NmListView*>(lParam)->iItem;
            if (row >= 0 && row != m_List.m_nCurItem) {
                m_List.setItemState(row, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
                m_List.ensureVisible(row > m_List.m_nCurItem ? row + 1 : std::max(row - 1, 0));
                m_List.m_nCurItem = row;
                m_List.invalidate();
            }
        } else if (nm->code == ui::NM_CLICK) {
            const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
            if (row >= 0) m_List.m_nCurItem = row;
            onOK();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return Dialog::windowProc(message, wParam, lParam);
}
