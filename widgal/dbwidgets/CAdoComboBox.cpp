#include "widgal/dbwidgets/CAdoComboBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "widgal/dbwidgets/Critere.h"

namespace {

std::string cleCombo(const std::string& name)
{
    return std::string(g_RegTAVIK_32) + "\\CadoListCtrl\\" + name;
}

bool position(const char* text)
{
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (!std::strchr("+-.0123456789", *p)) return false;
    return true;
}

// The one text every box's GetValue answers in.
CString& valeurPartagee()
{
    static CString text;
    return text;
}

}  // namespace

CAdoComboBox::CAdoComboBox() = default;

CAdoComboBox::~CAdoComboBox()
{
    delete m_pDialList;
    m_pDialList = nullptr;
}

int CAdoComboBox::Initialise()
{
    if (!m_pDialList) {
        m_pDialList = new CDialAdoList(nullptr);
        m_pDialList->createModeless(hwnd_, false);
        m_pDialList->m_pOwner = this;
    }
    return 1;
}

MyRecordsetPtr* CAdoComboBox::SetRecordSet(MyRecordsetPtr* recordset)
{
    Initialise();
    m_pRecordset = recordset;
    MyRecordsetPtr* r = m_pDialList->m_List.SetRecordSet(recordset);
    SetColumLink(nullptr, nullptr);
    return r;
}

int CAdoComboBox::OpenRecordSet(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                                LockTypeEnum lock)
{
    Initialise();
    CAdoListCtrl& list = m_pDialList->m_List;
    const int r = list.OpenRecordSet(source, std::move(connection), options, cursor, lock);
    if (r == 0) {
        m_pRecordset = list.GetRecordSet();
        list.SetRecordSet(m_pRecordset);
        SetColumLink(nullptr, nullptr);
        if (m_pRecordset->GetFieldCount() != list.m_nColumns) SetColumns();
    }
    return r;
}

int CAdoComboBox::SetColumns()
{
    Initialise();
    CAdoListCtrl& list = m_pDialList->m_List;
    const int n = list.SetColumns();
    list.m_nColumns = n;
    if (GetDroppedWidth() <= windowRect().right - windowRect().left) {
        RECT row{};
        int width = list.GetColumsWidth();
        if (list.itemCount() > 0 && list.itemRect(0, row, ui::LVIR_BOUNDS)) width = row.right - row.left;
        SetDroppedWidth(std::min(width, 400));
    }
    return n;
}

const char* CAdoComboBox::getColumName(const char* column)
{
    if (!HasRecordset()) return nullptr;
    const char* text = column ? column : "";
    int field = 0;
    if (position(text)) field = std::atoi(text);
    else if (*text) field = m_pRecordset->GetIndexFromName(text);
    if (field < 0 || field >= m_pRecordset->GetFieldCount()) field = 0;
    return m_pRecordset->GetFieldName(field);
}

void CAdoComboBox::SetColumLink(const char* link, const char* display)
{
    if (link) m_strColumLink = m_strColumDisplay = link;
    if (display) m_strColumDisplay = display;
    if (!HasRecordset()) {
        m_strColumLink.clear();
        m_strColumDisplay.clear();
        return;
    }
    m_strColumLink = getColumName(m_strColumLink.c_str());
    m_strColumDisplay = getColumName(m_strColumDisplay.c_str());
}

bool CAdoComboBox::Trouve(const std::string& criterion, const char* label)
{
    if (!HasRecordset() || criterion.empty()) return false;
    try {
        db::Recordset& rs = *m_pRecordset->m_pRecordset;
        rs.moveFirst();
        rs.find(criterion, 0, db::adSearchForward);
        return !rs.eof();
    } catch (const _com_error& e) {
        m_pRecordset->Erreur(e, label);
        return false;
    }
}

const char* CAdoComboBox::GetValue()
{
    CString& buffer = valeurPartagee();
    buffer.clear();
    if (!m_pRecordset) return buffer.c_str();
    GetWindowText(buffer);
    if (m_strColumDisplay.empty() || buffer.empty() || !HasRecordset()) return buffer.c_str();
    const CString typed = buffer;
    CString shown;
    try {
        if (!m_pRecordset->m_pRecordset->eof() && !m_pRecordset->m_pRecordset->bof() &&
            m_pRecordset->GetValue(m_strColumDisplay.c_str(), shown) && sys::equalsNoCase(shown, typed)) {
            m_pRecordset->GetValue(m_strColumLink.c_str(), buffer);
            return buffer.c_str();
        }
    } catch (const _com_error&) {
    }
    if (Trouve(widgal::critere(*m_pRecordset, m_strColumDisplay, "=", typed), "CAdoComboBox::GetValue ")) {
        CString link;
        m_pRecordset->GetValue(m_strColumLink.c_str(), link);
        buffer = link;
    }
    return buffer.c_str();
}

void CAdoComboBox::SetValue(const char* value)
{
    CString shown = value ? value : "";
    if (!shown.empty() && HasRecordset()) {
        bool bare = false;
        try {
            const int t = m_pRecordset->m_pRecordset->field(m_strColumLink).type();
            bare = (t < 64 && t != 8) || t == 139;
        } catch (const _com_error&) {
        }
        try {
            db::Recordset& rs = *m_pRecordset->m_pRecordset;
            const std::string c = widgal::critere(*m_pRecordset, m_strColumLink, "=", shown, bare);
            if (!c.empty()) {
                rs.moveFirst();
                rs.find(c, 0, db::adSearchForward);
                if (!rs.eof()) m_pRecordset->GetValue(m_strColumDisplay.c_str(), shown);
            }
        } catch (const _com_error&) {
        }
    }
    SetWindowText(shown.c_str());
}

int CAdoComboBox::SetItemHeight(int height)
{
    if (!m_pDialList) return 0;
    return m_pDialList->m_List.SetItemHeight(height);
}

int CAdoComboBox::SetDroppedHeight(int height)
{
    m_nDroppedHeight = std::clamp(height, 10, 800);
    return m_nDroppedHeight;
}

int CAdoComboBox::GetDroppedHeight()
{
    if (m_nDroppedHeight < 0 || m_nDroppedHeight > 750) m_nDroppedHeight = 400;
    return m_nDroppedHeight;
}

int CAdoComboBox::SetDroppedWidth(int width)
{
    return setDroppedWidth(std::clamp(width, 20, 800));
}

int CAdoComboBox::GetDroppedWidth()
{
    return std::clamp(droppedWidth(), 20, 800);
}

void CAdoComboBox::onSelChange() {}

int CAdoComboBox::SaveHeadToReg(const char* name, int flags)
{
    if (name && *name) m_strRegName = name;
    if (m_strRegName.empty()) return 0;
    int r = 1;
    if ((flags & 15) && m_pDialList && m_pDialList->isWindow()) {
        r = m_pDialList->m_List.SaveHeadToReg(cleCombo(m_strRegName).c_str(), nullptr);
        m_pDialList->m_List.m_strRegName.clear();
    }
    HKEY key;
    if (HKEY::open(sys::RegRoot::CurrentUser, cleCombo(m_strRegName), key) == sys::kErrorSuccess) {
        key.setDword("ComboWidth", static_cast<std::uint32_t>(GetDroppedWidth()));
        key.setDword("ComboHeigth", static_cast<std::uint32_t>(GetDroppedHeight()));
    }
    return r;
}

int CAdoComboBox::LoadHeadFromReg(const char* name, int flags)
{
    if (name && *name) m_strRegName = name;
    if (m_strRegName.empty()) return 0;
    int r = 0;
    if (m_pDialList) {
        r = m_pDialList->m_List.LoadHeadFromReg(cleCombo(m_strRegName).c_str(), flags, nullptr);
        // The combo saves the list's layout itself when the drop-down closes.
        m_pDialList->m_List.m_strRegName.clear();
    }
    HKEY key;
    if (HKEY::open(sys::RegRoot::CurrentUser, cleCombo(m_strRegName), key) == sys::kErrorSuccess) {
        std::uint32_t v = 0;
        if ((flags & 16) && key.getDword("ComboWidth", v) == sys::kErrorSuccess && v) SetDroppedWidth(static_cast<int>(v));
        if ((flags & 32) && key.getDword("ComboHeigth", v) == sys::kErrorSuccess && v) SetDroppedHeight(static_cast<int>(v));
    }
    return r;
}

void CAdoComboBox::OpenDropDown()
{
    CDialAdoList& drop = *m_pDialList;
    CAdoListCtrl& list = drop.m_List;
    if (drop.isVisible() && drop.m_pOwner == this) {
        drop.show(sys::SW_HIDE);
        drop.m_pOwner = nullptr;
        SaveHeadToReg(nullptr, -1);
        return;
    }
    if (m_nCloseTime && ui::getTickCount() - m_nCloseTime <= 100) return;
    LoadHeadFromReg(nullptr, -1);
    if (const HWND p = parent())
        CWnd(p).send(ui::WM_COMMAND, ui::makeWParam(static_cast<unsigned>(id()), ui::CBN_DROPDOWN),
                     static_cast<LPARAM>(hwnd_));
    const int width = std::max(GetDroppedWidth(), 20);
    int height = GetDroppedHeight();
    const RECT box = screenRect();
    RECT r = droppedControlRect();
    r.top = box.bottom;
    r.right = r.left + width;
    if (height > 20) {
        r.bottom = box.bottom + height;
    } else if (height < 20 && HasRecordset()) {
        if (list.ItemHeight() == 0) list.SetItemHeight(-1);
        const int rows = std::min(std::max(m_pRecordset->GetRecordCount(), 0) + 3, 20);
        height = std::max(rows * list.ItemHeight(), 40);
        SetDroppedHeight(height);
        r.bottom = r.top + height;
    }
    height = r.bottom - r.top;
    if (g_pSystemVar) {
        const CSystemVar::Rectangle& screen = g_pSystemVar->Ecran;
        if (r.bottom > screen.bottom - 2) {
            r.top = box.top - height;
            r.bottom = box.top;
        }
        if (r.right > screen.right - 2) {
            r.left = box.right - width;
            r.right = box.right;
        }
    }
    drop.m_pOwner = nullptr;
    drop.move(r);
    drop.show(sys::SW_SHOW);
    CString typed;
    GetWindowText(typed);
    if (!typed.empty() && HasRecordset()) {
        std::string pattern = typed;
        std::replace(pattern.begin(), pattern.end(), '*', '%');
        const bool like = pattern.find('%') != std::string::npos;
        int row = -1;
        if (!m_strColumDisplay.empty() &&
            Trouve(widgal::critere(*m_pRecordset, m_strColumDisplay, like ? "LIKE" : "=", pattern), "MyRecordsetPtr::Find"))
            row = list.GetItemFromRecordset();
        if (row < 0 && !m_strColumLink.empty() && !sys::equalsNoCase(m_strColumLink, m_strColumDisplay) &&
            Trouve(widgal::critere(*m_pRecordset, m_strColumLink, "=", pattern), "MyRecordsetPtr::Find"))
            row = list.GetItemFromRecordset();
        list.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        list.SetCurrentSubItem(row >= 0 ? row : list.m_nCurItem, 0, nullptr);
        if (row >= 0) list.setItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    }
    list.setFocus();
    drop.m_pOwner = this;
}

LRESULT CAdoComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK:
        if (m_pDialList) OpenDropDown();
        return 1;
    case ui::WM_DESTROY:
        if (m_pDialList) {
            if (!m_strRegName.empty()) SaveHeadToReg(nullptr, -1);
            delete m_pDialList;
            m_pDialList = nullptr;
            m_pRecordset = nullptr;
        }
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}
