#include "widgal/dbwidgets/CAdoListCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/dbwidgets/Critere.h"

namespace {

constexpr std::uint32_t kOwnerData = ui::LVS_REPORT | ui::LVS_OWNERDRAWFIXED | ui::LVS_OWNERDATA;
constexpr std::uint32_t kOwnSort = ui::LVS_SORTASCENDING | ui::LVS_SORTDESCENDING;

void boite(HWND owner, const char* format, const std::string& what)
{
    char text[600];
    std::snprintf(text, sizeof text, format, what.c_str());
    sys::messageBox(owner, text, "", sys::MB_OK);
}

}  // namespace

CAdoListCtrl::CAdoListCtrl()
{
    m_nFirstDataCol = 1;
}

CAdoListCtrl::~CAdoListCtrl()
{
    if (hwnd_) destroy();
}

double CAdoListCtrl::Bookmark(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_Bookmarks.size())) return 0;
    return m_Bookmarks[static_cast<std::size_t>(row)];
}

std::string CAdoListCtrl::AdoKeyPath() const
{
    if (m_strRegName.empty()) return {};
    if (m_strRegName.find('\\') != std::string::npos) return m_strRegName;
    return std::string(g_RegTAVIK_32) + "\\CadoListCtrl\\" + m_strRegName;
}

void CAdoListCtrl::GrowCache(int entries)
{
    if (entries > static_cast<int>(m_Bookmarks.size())) m_Bookmarks.resize(static_cast<std::size_t>(entries), 0.0);
}

bool CAdoListCtrl::CommitPending()
{
    return UpdateEdit(-1) != 0;
}

void CAdoListCtrl::HideEditor()
{
    SetCurrentSubItem(-1, -1, nullptr);
}

// ---------------------------------------------------------- set-up

int CAdoListCtrl::Initialize(int reset)
{
    if (reset) {
        CEditListCtrl::Initialize(1);
        if (m_pRecordButton) m_pRecordButton = nullptr;
        return 1;
    }
    if (m_bInitialized || !isWindow()) return 1;
    CEditListCtrl::Initialize(0);
    const std::uint32_t st = style();
    setStyle((st | kOwnerData) & ~kOwnSort);
    if (!(st & ui::LVS_OWNERDATA))
        sys::messageBox(hwnd_, "Manque le Falg 'OWNERDATA' Sur la ListCtrl", "", sys::MB_OK);
    return 1;
}

MyRecordsetPtr* CAdoListCtrl::SetRecordSet(MyRecordsetPtr* recordset)
{
    Initialize(0);
    if (!CommitPending()) return m_pRecordset;
    HideEditor();
    m_nAddFlags &= ~2;
    if (recordset) {
        m_pRecordset = recordset;
    } else {
        if (!m_pEmptyRecordset) {
            m_pEmptyRecordset = std::make_unique<MyRecordsetPtr>();
            m_pEmptyRecordset->m_pRecordset.reset();
        }
        m_pRecordset = m_pEmptyRecordset.get();
    }
    UpdateItemCount();
    UpdateBookmarks();
    SynchRecordPaint();
    return m_pRecordset;
}

int CAdoListCtrl::OpenRecordSet(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                                LockTypeEnum lock)
{
    if (!CommitPending()) return -1;
    if (!m_pOwnedRecordset) m_pOwnedRecordset = std::make_unique<MyRecordsetPtr>();
    HideEditor();
    m_pOwnedRecordset->Close();
    const int r = m_pOwnedRecordset->Open(source, std::move(connection), options, cursor, lock);
    if (r != 0) return -1;
    SetRecordSet(m_pOwnedRecordset.get());
    return 0;
}

MyRecordsetPtr* CAdoListCtrl::SetDataSource(const char* source)
{
    Initialize(0);
    if (!CommitPending()) return m_pRecordset;
    HideEditor();
    if (HasRecordset()) {
        try {
            db::Recordset& rs = *m_pRecordset->m_pRecordset;
            if (source) {
                // A new text re-opens the same connection with it.
                const db::Connection conn = rs.activeConnection();
                const db::CursorType cursor = rs.cursorType();
                const db::LockType lock = rs.lockType();
                rs.close();
                rs.open(source, conn, cursor, lock, db::adCmdText);
            } else {
                rs.requery();
            }
        } catch (const _com_error& e) {
            m_pRecordset->Erreur(e, "CAdoListCtrl::SetDataSource");
        }
    }
    m_nAddFlags &= ~2;
    UpdateItemCount();
    UpdateBookmarks();
    SynchRecordPaint();
    return m_pRecordset;
}

void CAdoListCtrl::SynchRecordPaint()
{
    if (!m_pPaintRecordset) {
        m_pPaintRecordset = std::make_unique<MyRecordsetPtr>();
        m_pPaintRecordset->m_pRecordset.reset();
    }
    // An emptied list (SetRecordSet with null) has nothing to draw: no clone,
    // and no report, since emptying a list is no failure.
    if (!HasRecordset()) return;
    try {
        auto clone = std::make_shared<db::Recordset>(m_pRecordset->m_pRecordset->clone(db::adLockReadOnly));
        m_pPaintRecordset->Close();
        m_pPaintRecordset->m_pRecordset = std::move(clone);
    } catch (const _com_error& e) {
        m_pPaintRecordset->Erreur(e, "CAdoListCtrl::Clone ");
    }
}

int CAdoListCtrl::SetColumns()
{
    while (DeleteColumn(0)) {
    }
    InsertColumn(0, " ", ui::LVCFMT_RIGHT, 10, 0x8000, 0, 0);
    if (!HasRecordset()) return 0;
    int n = 0;
    try {
        db::Recordset& rs = *m_pRecordset->m_pRecordset;
        n = rs.fieldCount();
        for (int i = 0; i < n; ++i) {
            const db::Field f = rs.field(i);
            const int size = static_cast<int>(std::min<long>(f.definedSize(), 40));
            int type = 'T', format = ui::LVCFMT_LEFT, chars = size;
            switch (static_cast<int>(f.type())) {
            case 11:
                type = 'B';
                format = ui::LVCFMT_CENTER;
                break;
            case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21: case 205:
                type = 'I';
                format = ui::LVCFMT_RIGHT;
                chars = 2 * size;
                break;
            case 4: case 5: case 14: case 131:
                type = 'R';
                format = ui::LVCFMT_RIGHT;
                chars = 2 * size;
                break;
            default:
                break;
            }
            chars = std::max(chars, 4);
            InsertColumn(i + 1, f.name().c_str(), format, 6 * chars, type, static_cast<int>(f.definedSize()), 0);
        }
    } catch (const _com_error& e) {
        m_pRecordset->Erreur(e, "CAdoListCtrl::SetColumns");
    }
    m_HeaderCtrl.CalculHeight();
    return n;
}

CWnd* CAdoListCtrl::SetEditCombo(CWnd* editor, int col)
{
    VekListColum* d = GetMyListHeader(col);
    if (!d) return editor;
    if (d->pEditWnd != editor) delete d->pEditWnd;
    d->pEditWnd = editor;
    d->ColStyle = 0;
    if (!editor) return editor;
    const std::string name(editor->typeName());
    d->ColStyle = sys::equalsNoCase(std::string_view(name).substr(0, 6), "CCOMBO") ? 2 : 1;
    if (!editor->isWindow()) {
        const RECT at{0, 0, 1, 400};
        if (d->ColStyle == 1)
            editor->create(ui::kEditClass, "", 0x50200040u, at, hwnd_, col * 4 + 1);
        else
            editor->create(ui::kComboBoxClass, "", 0x50200042u, at, hwnd_, col * 4 + 2);
    }
    return editor;
}

CWnd* CAdoListCtrl::SetEditCombo(CWnd* editor, const char* field)
{
    if (!HasRecordset() || !field) return nullptr;
    const int i = m_pRecordset->GetIndexFromName(field);
    if (i < 0) return nullptr;
    return SetEditCombo(editor, i + 1);
}

// ---------------------------------------------------------- rows and records

int CAdoListCtrl::UpdateItemCount()
{
    const int old = m_nItems;
    int count = 0;
    if (HasRecordset()) {
        m_nItems = std::max(0, m_pRecordset->GetRecordCount());
        count = m_nItems + ((m_nAddFlags & 3) ? 1 : 0);
    } else {
        m_nItems = 0;
    }
    if (old == 0 && m_nItems == 0 && itemCount() == count) return 0;
    if (m_Bookmarks.empty() || m_nItems > BookmarkCapacity()) GrowCache(std::max(count, m_nItems) + 10);
    setItemCount(count);
    // A record added or removed since the clone was made would not be drawn.
    if (old != m_nItems && m_pPaintRecordset) SynchRecordPaint();
    invalidate();
    return count;
}

int CAdoListCtrl::UpdateBookmarks()
{
    const int n = itemCount();
    if (m_Bookmarks.empty() || n > BookmarkCapacity()) GrowCache(n + 10);
    if (!HasRecordset()) return 0;
    db::Recordset& rs = *m_pRecordset->m_pRecordset;
    int stored = 0;
    try {
        if (rs.eof() && rs.bof()) return 0;
        bool remembered = false;
        db::Bookmark here{};
        // A current record just deleted has no bookmark: nothing to go back to.
        try {
            if (!rs.eof() && !rs.bof()) {
                here = rs.bookmark();
                remembered = true;
            }
        } catch (const _com_error&) {
        }
        rs.moveFirst();
        while (!rs.eof()) {
            // More records than rows counted: the cache grows with them.
            if (stored >= BookmarkCapacity()) GrowCache(stored + 10);
            m_Bookmarks[static_cast<std::size_t>(stored++)] = rs.bookmark().value;
            rs.moveNext();
        }
        if (remembered) rs.setBookmark(here);
    } catch (const _com_error&) {
        return 0;
    }
    return stored;
}

int CAdoListCtrl::GetItemFromRecordset()
{
    if (!HasRecordset() || m_Bookmarks.empty()) return -1;
    double mark = 0;
    try {
        mark = m_pRecordset->m_pRecordset->bookmark().value;
    } catch (const _com_error&) {
        return -1;
    }
    const int rows = std::min(m_nItems, BookmarkCapacity());
    for (int i = std::max(m_nCurItem - 2, 0), k = 0; k < 10 && i < rows; ++i, ++k)
        if (m_Bookmarks[static_cast<std::size_t>(i)] == mark) return i;
    for (int i = 0; i < rows; ++i)
        if (m_Bookmarks[static_cast<std::size_t>(i)] == mark) return i;
    return -1;
}

int CAdoListCtrl::MoveRecordset(int item)
{
    if (!HasRecordset() || m_Bookmarks.empty()) return -1;
    db::Recordset& rs = *m_pRecordset->m_pRecordset;
    try {
        if (item < 0) {
            rs.moveFirst();
            if (!rs.eof()) rs.movePrevious();
            return -1;
        }
        if (item >= m_nItems || item >= BookmarkCapacity()) {
            rs.moveLast();
            if (!rs.eof()) rs.moveNext();
            return -1;
        }
        rs.setBookmark(db::Bookmark{m_Bookmarks[static_cast<std::size_t>(item)]});
        return item;
    } catch (const _com_error& e) {
        m_pRecordset->m_Error.SetError(e);
        return -1;
    }
}

int CAdoListCtrl::DataBaseIsEmpty()
{
    return m_pRecordset ? 0 : 1;
}

int CAdoListCtrl::CurRecordSetIsUpdated()
{
    return 1;
}

int CAdoListCtrl::OnRecordsetAddNew()
{
    return m_pRecordset ? m_pRecordset->AddNew() : -1;
}

// ---------------------------------------------------------- values

bool CAdoListCtrl::ReadField(MyRecordsetPtr& rs, int col, int headingCol, CString& text)
{
    if (m_nStyle & 1) {
        const std::string name = columnTitle(headingCol).substr(0, 100);
        return rs.GetValue(name.c_str(), text);
    }
    return rs.GetValue(col - m_nFirstDataCol, text);
}

int CAdoListCtrl::GetValue(int item, int col, CString& text)
{
    if (col < 1 || item < 0) return 0;
    if (!m_pPaintRecordset || !m_pPaintRecordset->m_pRecordset) return 0;
    if (item >= std::max(0, m_pPaintRecordset->GetRecordCount())) return 0;
    if (item == m_nCurItem && m_nEditFlags) {
        CString value;
        if (!GetSubItemValue(col, value)) return 0;
        text = value;
        return 1;
    }
    if (item >= BookmarkCapacity()) return 0;
    try {
        m_pPaintRecordset->m_pRecordset->setBookmark(db::Bookmark{m_Bookmarks[static_cast<std::size_t>(item)]});
    } catch (const _com_error&) {
        return 0;
    }
    CString value;
    ReadField(*m_pPaintRecordset, col, col, value);
    text = value;
    return 1;
}

int CAdoListCtrl::GetSubItemValue(int col, CString& text)
{
    if (!HasRecordset() || col < m_nFirstDataCol) return 0;
    try {
        if (m_pRecordset->m_pRecordset->eof() || m_pRecordset->m_pRecordset->bof()) return 0;
    } catch (const _com_error&) {
        return 0;
    }
    return ReadField(*m_pRecordset, col, col, text) ? 1 : 0;
}

int CAdoListCtrl::SetSubItemValue(int col, CString text)
{
    if (!HasRecordset() || col < m_nFirstDataCol) return 0;
    if (m_nStyle & 1) {
        const std::string name = columnTitle(col).substr(0, 100);
        return m_pRecordset->SetValue(name.c_str(), text.c_str()) ? 1 : 0;
    }
    return m_pRecordset->SetValue(col - m_nFirstDataCol, text.c_str()) ? 1 : 0;
}

// ---------------------------------------------------------- editing

int CAdoListCtrl::UpdateMove(int item, int column)
{
    if (item < 0 || MoveRecordset(item) >= 0 || (m_nAddFlags & 2) || item >= m_nItems) return 1;
    // The database refused to leave the changed record.
    setItemState(item, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    if (m_nCurItem >= 0) setItemState(m_nCurItem, ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_nCurSubItem = -2;
    sys::setFocus(0);
    m_nCurItem = GetItemFromRecordset();
    boite(hwnd_, "Erreur de données:%s", m_pRecordset->m_Error.m_Description);
    try {
        m_pRecordset->m_pRecordset->cancelUpdate();
    } catch (const _com_error&) {
    }
    SetCurrentSubItem(m_nCurItem, column, nullptr);
    return 0;
}

int CAdoListCtrl::UpdateEdit(int mode)
{
    if (!m_nEditFlags || !HasRecordset()) return 1;
    int result = 1;
    if ((mode & 1) && m_pEditWnd && m_pEditWnd->isWindow()) {
        m_nCancel = 0;
        const CString typed = m_pEditWnd->text();
        // The column's own field, as drawing and the editor's value read it.
        CString stored;
        ReadField(*m_pRecordset, m_nCurSubItem, m_nCurSubItem, stored);
        if (typed != stored) {
            if (m_nAddFlags && m_nCurItem >= m_nItems) {
                if (OnRecordsetAddNew() == 0) {
                    m_nAddFlags &= ~2;
                    UpdateItemCount();
                    if (m_nCurItem < m_nItems) {
                        GrowCache(m_nCurItem + 10);
                        try {
                            m_Bookmarks[static_cast<std::size_t>(m_nCurItem)] =
                                m_pRecordset->m_pRecordset->bookmark().value;
                        } catch (const _com_error&) {
                        }
                    } else {
                        sys::messageBox(hwnd_, "CAdoListCtrl::UpdateEdit", "", sys::MB_OK);
                    }
                }
            }
            if (!SetSubItemValue(m_nCurSubItem, typed)) {
                boite(hwnd_, "Problème de Données sur '%s'", columnTitle(m_nCurSubItem).substr(0, 254));
                return 0;
            }
            m_nEditFlags |= 4;
            result = 3;
        }
    }
    if (!(mode & 2) || !(m_nEditFlags & 4)) return result;
    db::Recordset& rs = *m_pRecordset->m_pRecordset;
    try {
        if (rs.eof() || rs.bof()) return result;
    } catch (const _com_error&) {
        return result;
    }
    if (!m_strDateField.empty()) {
        const int i = m_pRecordset->GetIndexFromName(m_strDateField.c_str());
        try {
            COleDateTime now = COleDateTime::GetCurrentTime();
            if (i >= 0) rs.field(i).setValue(db::Value(now.m_dt));
        } catch (...) {
        }
    }
    try {
        if (rs.supports(db::adUpdateBatch)) rs.updateBatch(db::adAffectCurrent);
        else rs.update();
        CurRecordSetIsUpdated();
        m_nEditFlags &= ~4;
        if ((m_nAddFlags & 2) && rs.editMode() != db::adEditAdd) {
            m_nAddFlags &= ~2;
            UpdateItemCount();
        }
        return result + 4;
    } catch (const _com_error& e) {
        m_pRecordset->Erreur(e, "MyRecordsetPtr::Update");
        boite(hwnd_, "Erreur de données:%s", e.description());
        bool added = false;
        try {
            added = rs.editMode() == db::adEditAdd;
            rs.cancelUpdate();
        } catch (const _com_error&) {
        }
        m_nEditFlags &= ~4;
        // A new record given up leaves no row behind it.
        if (added) {
            m_nAddFlags &= ~2;
            UpdateItemCount();
            UpdateBookmarks();
        }
        if (m_nCurItem >= 0) redrawItems(m_nCurItem, m_nCurItem);
        return 0;
    }
}

int CAdoListCtrl::AddNew()
{
    if (!m_nEditFlags || !HasRecordset() || !CommitPending()) return 0;
    setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    invalidate();
    m_nAddFlags = (m_nAddFlags & 1) | 2;
    UpdateItemCount();
    m_nCurItem = -1;
    m_nCurSubItem = -1;
    SetCurrentSubItem(itemCount() - 1, 0, nullptr);
    SetCurrentSubItemOffset(1);
    return 1;
}

int CAdoListCtrl::CancelUpdate()
{
    if (!m_pRecordset) return -1;
    int r = 0;
    if (HasRecordset()) {
        try {
            m_pRecordset->m_pRecordset->cancelUpdate();
        } catch (const _com_error&) {
            r = 0;
        }
    }
    m_nAddFlags &= ~2;
    UpdateItemCount();
    int row = GetItemFromRecordset();
    if (row < 0) row = m_nCurItem - 1;
    const int column = m_nCurSubItem;
    m_nEditFlags &= ~4;
    m_nCurSubItem = -1;
    SetCurrentSubItem(row, column, nullptr);
    return r;
}

int CAdoListCtrl::DeleteItem(int item)
{
    if (MoveRecordset(item) == -1) return 0;
    try {
        m_pRecordset->m_pRecordset->remove(db::adAffectCurrent);
    } catch (const _com_error& e) {
        m_pRecordset->Erreur(e, "CAdoListCtrl::DeleteItem");
        return 0;
    }
    return m_pRecordset->Update(0) == 0 ? 1 : 0;
}

// ---------------------------------------------------------- sorting and finding

int CAdoListCtrl::SortColum(int code)
{
    std::string sort;
    if (code != 0 && HasRecordset()) {
        const int col = std::abs(code) - 1;
        std::string field;
        if (m_nStyle & 1) field = columnTitle(col).substr(0, 100);
        else if (col >= m_nFirstDataCol) field = m_pRecordset->GetFieldName(col - m_nFirstDataCol);
        sort = widgal::critereTri(*m_pRecordset, field, code < 0);
        if (sort.empty()) return 0;  // a column without a field
    }
    if (!CommitPending()) return 0;
    HideEditor();
    setItemState(-1, 0, ui::LVIS_SELECTED);
    invalidate();
    if (HasRecordset()) {
        try {
            m_pRecordset->m_pRecordset->setSort(sort);
            UpdateBookmarks();
        } catch (const _com_error&) {
        }
    }
    HideEditor();
    if (m_nCurItem >= 0) ensureVisible(m_nCurItem);
    invalidate();
    m_ColSort = code;
    return 1;
}

int CAdoListCtrl::SortColum(const char* sortText)
{
    if (!CommitPending()) return 0;
    if (!sortText || !HasRecordset()) return 0;
    const std::string text = sortText;
    std::string field;
    bool descending;
    if (!text.empty() && text.front() == '[') {
        // The form a sort is saved in, "[field name]" and an order: the name
        // may hold blanks.
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return 0;
        field = text.substr(1, close - 1);
        std::string order = text.substr(close + 1);
        order.erase(0, order.find_first_not_of(' '));
        order.erase(order.find_last_not_of(' ') + 1);
        descending = sys::equalsNoCase(order, "DESC");
        if (!order.empty() && !descending && !sys::equalsNoCase(order, "ASC")) return 0;
    } else {
        const std::size_t desc = text.find(" DESC");
        descending = desc != std::string::npos && desc > 0;
        const std::size_t blank = text.find(' ');
        field = blank != std::string::npos && blank > 0 ? text.substr(0, blank) : text;
    }
    const int code = m_pRecordset->GetIndexFromName(field.c_str()) + 2;
    // A name that is no field would sort on the row buttons' column: refused.
    if (code <= 1) return 0;
    return SortColum(descending ? -code : code);
}

int CAdoListCtrl::Find(const char* criteria, int skip, int fromFirst)
{
    if (!CommitPending()) return -1;
    const int previous = m_nCurItem;
    HideEditor();
    int row = -1;
    if (HasRecordset()) {
        const int r = m_pRecordset->Find(criteria, skip, fromFirst);
        if (r >= 0 && m_pRecordset->Eof() == 0) row = r;
    }
    SetCurrentSubItem(row >= 0 ? row : previous, -1, nullptr);
    return m_nCurItem;
}

// ---------------------------------------------------------- layout

int CAdoListCtrl::SaveHeadToReg(const char* name, HKEY* key)
{
    if (name && *name) m_strRegName = name;
    if (m_strRegName.empty()) return 0;
    const std::string path = AdoKeyPath();
    HKEY list;
    HKEY root;
    if (HKEY::open(sys::RegRoot::CurrentUser, "", root) == sys::kErrorSuccess) root.deleteTree(path);
    if (HKEY::create(sys::RegRoot::CurrentUser, path, list) != sys::kErrorSuccess) return 0;
    const int r = CEditListCtrl::SaveHeadToReg(nullptr, &list);
    if (HasRecordset()) {
        std::string sort;
        try {
            sort = m_pRecordset->m_pRecordset->sort();
        } catch (const _com_error&) {
        }
        if (!sort.empty()) list.setValue("ColSort", sys::kRegSz, sort);
    }
    if (key) *key = list;
    return r;
}

int CAdoListCtrl::LoadHeadFromReg(const char* name, int flags, HKEY* key)
{
    if (name && *name) m_strRegName = name;
    const std::string path = AdoKeyPath();
    HKEY list;
    if (path.empty() || HKEY::open(sys::RegRoot::CurrentUser, path, list) != sys::kErrorSuccess) return 0;
    int r = 0;
    try {
        r = CEditListCtrl::LoadHeadFromReg(nullptr, flags, &list);
    } catch (const std::exception& e) {
        mprintf("\n ***Erreur CAdoListCtrl::LoadHeadFromReg %s", e.what());
    }
    if (m_pRecordset) {
        std::string sort;
        if (list.getString("ColSort", sort) == sys::kErrorSuccess) {
            sort = sort.substr(0, 255);
            // The saved text is read back as a field and an order, never run.
            if (!sort.empty()) SortColum(sort.c_str());
        }
    }
    if (key) *key = list;
    return r;
}

LRESULT CAdoListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CEditListCtrl::WindowProc(message, wParam, lParam);
}
