/*
 * Turns a list control into a grid edited in place. Mouse clicks (OnChildNotify) and navigation
 * keys (KeyboardProc, then KeyboardHook) lead to SetCurrentSubItem, which commits the old cell,
 * moves the row, picks an editor and loads its text; the next WM_PAINT in WindowProc lays that
 * editor over the cell and shows it. m_nCurItem and m_nCurSubItem hold the current cell, and
 * m_nEditFlags the editing state, zero meaning no editing. GetSubItemValue and SetSubItemValue
 * work on the current row, so a cell has to be committed before the row changes.
 */
#include "widgal/widgets/CEditListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sys/msgbox.h"
#include "platform/ui/metrics.h"

sys::Hhook CEditListCtrl::m_WindowsHook = 0;
int CEditListCtrl::m_nWindowsHook = 0;
// Code of the key a list last consumed, 0 for none. KeyboardProc swallows the release of that key
// too, so the focused window gets no key-up without its key-down.
int g_EditListLastKey = 0;

namespace {

constexpr int kCheckStyle = 3;
constexpr int kComboStyle = 2;
// As the result of GetSubItemValue, this makes SetCurrentSubItem take the editor away from the
// cell.
constexpr int kNoValue = static_cast<int>(0x80000000u);

bool isCheckColumn(const VekListColum* c)
{
    return c && c->ColStyle == kCheckStyle;
}

}  // namespace

CEditListCtrl::CEditListCtrl()
{
    // One hook is shared by the live lists, and m_nWindowsHook counts them. It is bound to the
    // thread that constructs the first list, so keys for windows of other threads do not reach
    // KeyboardProc.
    if (!m_WindowsHook) m_WindowsHook = sys::setWindowsHookEx(sys::WH_KEYBOARD, KeyboardProc, sys::getCurrentThreadId());
    ++m_nWindowsHook;
}

CEditListCtrl::~CEditListCtrl()
{
    // The window goes first, while the editor members that are its children still exist; they are
    // destroyed after this body.
    if (hwnd_) destroy();
    if (--m_nWindowsHook < 1) {
        if (m_WindowsHook) sys::unhookWindowsHookEx(m_WindowsHook);
        m_WindowsHook = 0;
        m_nWindowsHook = 0;
    }
}

// ---------------------------------------------------------- defaults

int CEditListCtrl::onSubItemChange(int, int)
{
    // Zero would refuse the move: SetCurrentSubItem then stops before anything is committed.
    return 1;
}

void CEditListCtrl::onSubItemChanged(int, int) {}

int CEditListCtrl::DataBaseIsEmpty()
{
    return 0;
}

// Has to make item current before it returns, because SetCurrentSubItem loads the new cell's text
// through GetSubItemValue, which reads row m_nCurItem. Zero stops the move.
int CEditListCtrl::UpdateMove(int item, int)
{
    m_nCurItem = item;
    return 1;
}

int CEditListCtrl::GetSubItemValue(int col, CString& text)
{
    return GetValue(m_nCurItem, col, text);
}

int CEditListCtrl::SetSubItemValue(int col, CString text)
{
    return SetValue(m_nCurItem, col, text);
}

int CEditListCtrl::SetValue(int item, int col, CString text)
{
    return setItemText(item, col, text) ? 1 : 0;
}

int CEditListCtrl::UpdateBookmarks()
{
    return 0;
}

// Called on the second Escape in a row. Zero or more ends the handling of the key there; a
// negative result makes KeyboardHook reload the cell instead.
int CEditListCtrl::CancelUpdate()
{
    return 0;
}

void CEditListCtrl::LinkRecordButton(CRecordButton* button)
{
    m_pRecordButton = button;
}

// ---------------------------------------------------------- helpers

int CEditListCtrl::ColumnAt(int position)
{
    // Turns a display position into a column number, and PositionOf does the reverse. With the
    // order {0, 2, 1}, position 1 is column 2 and column 2 is at position 1. Both give -1 for an
    // argument out of range.
    const std::vector<int> order = columnOrder();
    if (position < 0 || position >= static_cast<int>(order.size())) return -1;
    return order[static_cast<std::size_t>(position)];
}

int CEditListCtrl::PositionOf(int column)
{
    const std::vector<int> order = columnOrder();
    const auto it = std::find(order.begin(), order.end(), column);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

bool CEditListCtrl::CurrentCellRect(RECT& r)
{
    if (m_nCurItem < 0 || m_nCurSubItem < 0) return false;
    return subItemRect(m_nCurItem, m_nCurSubItem, ui::LVIR_BOUNDS, r);
}

COLORREF CEditListCtrl::CellColor(int bits)
{
    // The tests run in order of priority, so bit 8 wins over bit 4: bits 12 give (200, 200, 100),
    // and bits 40 (8 and 32) the duller (170, 170, 130). Zero means no special colour, and
    // DrawItem then uses the row's own.
    if (bits & 8) return (bits & 32) ? ui::rgb(170, 170, 130) : ui::rgb(200, 200, 100);
    if (bits & 4) return ui::rgb(250, 100, 100);
    if (bits & 2) return (bits & 8) ? ui::rgb(220, 180, 110) : ui::rgb(250, 180, 180);
    if (bits & 64) return ui::rgb(215, 220, 255);
    return 0;
}

void CEditListCtrl::ToggleCurrentCell()
{
    CString value;
    GetSubItemValue(m_nCurSubItem, value);
    // A ticked box is stored as "-1" and an unticked one as "0"; DrawItem shows any non-zero
    // number as ticked.
    const CString now = value == "0" ? "-1" : "0";
    SetSubItemValue(m_nCurSubItem, now);
    // Keeps the editor's text equal to the stored value, since UpdateEdit detects changes by
    // comparing the two. Flag 4 marks the row as changed.
    if (m_pEditWnd && m_pEditWnd->isWindow()) m_pEditWnd->setText(now);
    m_nEditFlags |= 4;
    invalidate();
}

void CEditListCtrl::NotifyCurrentCell(int prevItem, int prevColumn)
{
    // The parent's handler is called directly, not through a posted message, so it has run by the
    // time onSubItemChanged is called.
    if (Window* p = Window::fromHandle(parent())) p->onCommand(id(), kNotifCelluleCourante, hwnd_);
    onSubItemChanged(prevItem, prevColumn);
}

// ---------------------------------------------------------- set-up

int CEditListCtrl::Initialize(int reset)
{
    // A reset forgets the editing state but leaves the three edit windows in place, to be used
    // again.
    if (reset) {
        CVekListCtrl::Initialize(1);
        m_nEditFlags = 0;
        m_nAddFlags = 0;
        m_pEditWnd = nullptr;
        m_pCurColum = nullptr;
        return 1;
    }
    // WindowProc and OnChildNotify call this on each paint and notification, so it has to return
    // quickly once the set-up is done.
    if (m_bInitialized || !isWindow()) return 1;
    const int r = CVekListCtrl::Initialize(0);
    const std::uint32_t child = ui::WS_CHILD | ui::ES_AUTOHSCROLL;
    // One edit window per alignment; SetCurrentSubItem picks among them by column format. They are
    // created without WS_VISIBLE and with throwaway sizes, because WindowProc moves and shows
    // them.
    if (!m_Edit.isWindow()) m_Edit.create(ui::kEditClass, "", child, RECT{0, 0, 1, 1}, hwnd_, 1);
    if (!m_EditRight.isWindow())
        m_EditRight.create(ui::kEditClass, "", child | ui::ES_RIGHT, RECT{0, 0, 20, 100}, hwnd_, 1);
    if (!m_EditCenter.isWindow())
        m_EditCenter.create(ui::kEditClass, "", child | ui::ES_CENTER, RECT{0, 0, 20, 100}, hwnd_, 1);
    return r;
}

// ---------------------------------------------------------- moving

int CEditListCtrl::SetCurrentSubItemPos(int item, int position, POINT* pt)
{
    const int last = columnCount() - 1;
    // An oversized position means the last one: with 4 columns, 10000 becomes 3. Position 0 and
    // below are passed on as column numbers, without a look at the display order.
    position = std::min(position, last);
    const int col = position > 0 ? ColumnAt(position) : position;
    return SetCurrentSubItem(item, col, pt);
}

int CEditListCtrl::SetCurrentSubItem(int item, int col, POINT* pt)
{
    const int prevItem = m_nCurItem, prevColumn = m_nCurSubItem;
    // The comparison comes before the clamping. Down on the last of five rows asks for row 5,
    // which becomes row 4 again, and the open editor is still committed and reloaded.
    if (item != m_nCurItem || col != m_nCurSubItem) {
        // 2. Within the rows and the columns.
        const int rows = itemCount();
        const int columns = columnCount();
        // Row -1 stands for no row and is the only possible result for an empty list. Column -1
        // becomes 0.
        item = std::clamp(item, -1, rows - 1);
        col = std::clamp(col, 0, std::max(0, columns - 1));
        // 3. Asked first.
        if (!onSubItemChange(item, col)) {
            if (m_nCurItem >= 0) setItemState(m_nCurItem, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
            return 0;
        }
        if (DataBaseIsEmpty()) {
            m_pEditWnd = nullptr;
        } else {
            // 5. The cell is committed and the editor hidden.
            if (m_pEditWnd) {
                if (m_nCurSubItem > 0) {
                    // The list takes the focus before the editor is hidden, so that the focus does
                    // not stay on an invisible window.
                    if (m_pEditWnd->hasFocus()) setFocus();
                    // Has to come before UpdateMove: the typed text is written to row m_nCurItem,
                    // which must still be the old row. A refused value leaves the current cell
                    // where it was.
                    if (!UpdateEdit(1)) return 0;
                }
                if (m_pEditWnd->isWindow()) m_pEditWnd->show(sys::SW_HIDE);
            }
            // 6. Another row: the row is committed and the source moves.
            if (item != m_nCurItem) {
                if (m_nEditFlags && m_nCurItem >= 0) {
                    if (!UpdateEdit(2)) {
                        if (item >= 0) setItemState(item, 0, ui::LVIS_SELECTED);
                        if (m_nCurSubItem >= 0) setItemState(m_nCurItem, ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
                        const int column = m_nCurSubItem;
                        // An impossible column makes the nested call see a change and place the
                        // editor again. It also keeps that call from committing: the column is not
                        // above 0 and the row is the current one, so the recursion ends there.
                        m_nCurSubItem = -2;
                        setFocus();
                        return SetCurrentSubItem(m_nCurItem, column, nullptr);
                    }
                    // Only bit 1 survives leaving a row; the changed mark (4) and the pending
                    // selection (8) are dropped. Editing stays on after a row change only if bit 1
                    // is set.
                    m_nEditFlags &= 1;
                    if ((m_nAddFlags & 2) && item < m_nItems) {
                        m_nAddFlags &= ~2;
                        UpdateItemCount();
                        invalidate();
                    }
                }
                if (!UpdateMove(item, prevColumn)) return m_nCurItem;
            }
        }
        // 7. The row's states.
        if (!pt && m_nCurItem >= 0) setItemState(m_nCurItem, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        if (item >= 0) {
            setItemState(item, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
            ensureVisible(item);
        } else if (itemCount() > 0) {
            setItemState(0, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        }
        // 8. The editor.
        const bool place = m_nEditFlags && col >= m_nFirstDataCol && item >= 0 && col < columnCount() &&
                           (col != m_nCurSubItem || !m_pEditWnd) && !DataBaseIsEmpty();
        if (place) {
            m_pCurColum = GetMyListHeader(col);
            // A column's own editor takes precedence over the three built-in ones.
            CWnd* editor = m_pCurColum && m_pCurColum->pEditWnd ? m_pCurColum->pEditWnd : nullptr;
            if (!editor) {
                const int fmt = columnFormat(col);
                editor = fmt == ui::LVCFMT_CENTER ? static_cast<CWnd*>(&m_EditCenter)
                         : fmt == ui::LVCFMT_RIGHT ? static_cast<CWnd*>(&m_EditRight)
                                                   : static_cast<CWnd*>(&m_Edit);
            }
            m_pEditWnd = editor;
            // Stays off until WindowProc has moved the editor, so it does not draw itself at the
            // old cell.
            editor->setRedraw(false);
            RECT cell{};
            if (subItemRect(item, col, ui::LVIR_BOUNDS, cell)) {
                const RECT client = clientRect();
                // Scrolls a partly hidden cell into view with 4 pixels to spare: a right edge at
                // 520 in a client area ending at 500 scrolls by 24.
                if (cell.left < client.left) scroll(cell.left - client.left - 4, 0);
                else if (cell.right > client.right) scroll(cell.right - client.right + 4, 0);
            }
            // The built-in editors are shared between columns, so the read-only state and digit
            // filter of the previous column are cleared before this column's are set.
            if (editor == &m_Edit || editor == &m_EditRight || editor == &m_EditCenter) {
                ui::Edit e(editor->hwnd());
                e.setReadOnly(false);
                editor->modifyStyle(ui::ES_NUMBER, 0);
                const int type = m_pCurColum ? m_pCurColum->FtypeData : 0;
                if (type == 'I' || type == 'B') editor->modifyStyle(0, ui::ES_NUMBER);
                if (!m_pCurColum || m_pCurColum->ColStyle == 0 || m_pCurColum->ColStyle == 1) {
                    // Types 'T' and 'N' are limited to the column's nMaxLen, the others to 50
                    // characters.
                    e.limitText((type == 'T' || type == 'N') ? (m_pCurColum ? m_pCurColum->nMaxLen : 0) : 50);
                    e.setReadOnly(m_pCurColum && (m_pCurColum->ReadOnly & 1));
                }
            }
        } else if (!(m_nEditFlags && col >= m_nFirstDataCol && item >= 0)) {
            m_pEditWnd = nullptr;
        }
        // 9. Its value, in the row UpdateMove made current.
        if (m_pEditWnd) {
            // Asks WindowProc to select the whole text at the next paint, once the editor is in
            // place.
            m_nEditFlags |= 8;
            CString value;
            const int r = GetSubItemValue(col, value);
            m_pEditWnd->setText(value);
            if (r == kNoValue) UpdateEdit(4);
        }
        // 10.
        m_nCurSubItem = col;
        m_nCurItem = item;
        invalidate();
    }
    // 11. A click on a check box.
    RECT cell{};
    // Also runs for a click on the cell that is already current, so a second click on a box
    // toggles it again.
    if (isCheckColumn(m_pCurColum) && m_pEditWnd && pt && CurrentCellRect(cell)) {
        const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
        const int rowHeight = cell.bottom - cell.top;
        // Within 6 pixels of the centre counts as a hit: in a cell from 100 to 140 the centre is
        // 120, and x from 114 to 126 toggles. In column 0 any x will do.
        if ((std::abs(cx - pt->x) < 7 || m_nCurSubItem == 0) &&
            (std::abs(cy - pt->y) < 7 || std::abs(rowHeight + cy - pt->y) < 7))
            ToggleCurrentCell();
    }
    // 12.
    NotifyCurrentCell(prevItem, prevColumn);
    return 1;
}

// Moves n visible columns forward or back in display order, wrapping to the next or previous row.
// Position 0 is skipped both ways: with 4 columns, one step from position 3 of row 2 gives
// position 1 of row 3, and one step back from position 1 of row 3 gives position 3 of row 2.
int CEditListCtrl::SetCurrentSubItemOffset(int n)
{
    const int positions = columnCount();
    if (positions <= 0) return 0;
    int p = m_nCurSubItem >= 0 ? PositionOf(m_nCurSubItem) : 0;
    if (p < 0) p = 0;
    int r = m_nCurItem;
    const int step = n >= 0 ? 1 : -1;
    // A walk that meets no visible column after position 0 stops after a
    // round of every position.
    int guard = positions * (std::abs(n) + 1) + 1;
    while (n != 0 && guard-- > 0) {
        p += step;
        if (step < 0 && p <= 0) {
            p = positions - 1;
            --r;
        } else if (step > 0 && p >= positions) {
            p = 1;
            ++r;
        }
        // Only columns wider than 1 use up a step; hidden ones, whose width may be negative, are
        // walked over.
        if (GetColumnWidth(ColumnAt(p)) > 1) n -= step;
    }
    if (n != 0) return 0;
    return SetCurrentSubItem(r, ColumnAt(p), nullptr);
}

int CEditListCtrl::SetEditSel(int start, int end)
{
    if (!m_pEditWnd || !m_pEditWnd->isWindow() || (m_pCurColum && m_pCurColum->ColStyle == kComboStyle)) return -1;
    const int length = static_cast<int>(m_pEditWnd->text().size());
    // An end above 20000 is a special request. With a text of 5 characters, (-1, 20001) selects
    // all of it, while (0, 20001) only puts the caret at 0. The result is the number of characters
    // selected, or -1 without a usable edit window.
    if (end > 20000 && start >= 0) end = start;
    if (start < 0) start = 0;
    end = std::min(end, length);
    start = std::min(start, end);
    ui::Edit(m_pEditWnd->hwnd()).setSel(start, end);
    return end - start;
}

// ---------------------------------------------------------- committing

int CEditListCtrl::UpdateEdit(int mode)
{
    // mode is a set of bits: 1 commits the cell and 4 takes the editor away, so -1 does both,
    // while 2 alone changes nothing here. Returns 0 when the value is refused, 3 when a changed
    // one was stored and 1 otherwise.
    if (!m_nEditFlags) return 1;
    int result = 1;
    // The text of a hidden editor is not committed; this also leaves out check columns, whose
    // editor WindowProc does not show.
    if ((mode & 1) && m_pEditWnd && m_nCurSubItem < m_nColumns && m_pEditWnd->isWindow() &&
        m_pEditWnd->isVisible()) {
        m_nCancel = 0;
        const CString typed = m_pEditWnd->text();
        CString stored;
        GetSubItemValue(m_nCurSubItem, stored);
        // An unchanged text is not written, so merely passing through a cell does not mark the row
        // as changed.
        if (typed != stored) {
            if (!SetSubItemValue(m_nCurSubItem, typed)) {
                char message[400];
                std::snprintf(message, sizeof message, "Problème de Données sur '%s'", columnTitle(m_nCurSubItem).c_str());
                sys::messageBox(hwnd_, message, "", sys::MB_OK);
                // The editor stays open with the typed text, and a zero result makes callers give
                // up their move.
                return 0;
            }
            m_nEditFlags |= 4;
            result = 3;
        }
    }
    if (mode & 4) {
        CWnd* editor = m_pEditWnd;
        m_pEditWnd = nullptr;
        if (editor && editor->isWindow()) editor->show(sys::SW_HIDE);
    }
    return result;
}

// ---------------------------------------------------------- rows

int CEditListCtrl::AddNew()
{
    if (!m_nEditFlags) return 0;
    if (!UpdateEdit(-1)) return 0;
    // Item -1 addresses every row, so this clears the whole selection.
    setItemState(-1, 0, ui::LVIS_SELECTED);
    invalidate();
    InsertItem(itemCount(), "");
    const int n = UpdateItemCount();
    // The cell is already committed. Without a current row, SetCurrentSubItem takes the call as a
    // move and skips the row commit; an index past the end is clamped to the last row.
    m_nCurItem = -1;
    m_nCurSubItem = -1;
    SetCurrentSubItem(n, 0, nullptr);
    return 1;
}

int CEditListCtrl::Delete()
{
    if (!m_nEditFlags) return 0;
    if (!UpdateEdit(-1)) return 0;
    std::vector<int> rows;
    for (int i = nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = nextItem(i, ui::LVNI_SELECTED)) rows.push_back(i);
    if (rows.empty()) return 0;
    char question[100];
    std::snprintf(question, sizeof question, "D'accord pour Effacer %d Enregistrements", static_cast<int>(rows.size()));
    if (sys::messageBox(hwnd_, question, "", sys::MB_YESNO) != sys::IDYES) return 0;
    int deleted = 0;
    int current = m_nCurItem;
    // Deletes from the bottom up, so the row numbers still to be handled stay valid. With rows 2
    // and 5 selected and row 5 current, current goes to 4 and then to 1, the row above the first
    // deleted one. Deleting row 0 leads to -1, no row.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (DeleteItem(*it)) {
            ++deleted;
            current = std::min(current, *it - 1);
        }
    }
    UpdateItemCount();
    UpdateBookmarks();
    setItemState(-1, 0, ui::LVIS_SELECTED);
    m_nCurItem = -1;
    m_nCurSubItem = -1;
    SetCurrentSubItem(current, 0, nullptr);
    invalidate();
    return deleted;
}

int CEditListCtrl::SortColum(int code)
{
    if (m_nEditFlags && UpdateEdit(-1)) {
        // Leaves the current row before sorting, because row numbers refer to other records
        // afterwards. The first row then becomes current.
        SetCurrentSubItem(-1, -1, nullptr);
        setItemState(-1, 0, ui::LVIS_SELECTED);
        CVekListCtrl::SortColum(code);
        SetCurrentSubItem(0, -1, nullptr);
        ensureVisible(0);
        return 1;
    }
    return CVekListCtrl::SortColum(code);
}

// ---------------------------------------------------------- menus

int CEditListCtrl::OnRClickMenu(CMenu& menu, int parts, NMITEMACTIVATE* item, const char* text, int command)
{
    // parts chooses what happens: 1 adds the record commands, 2 the print and copy commands, and 4
    // shows the menu and replaces command with the choice. Without 4, the command passed in is
    // carried out directly. A dismissed menu gives 0, which runs nothing.
    if (item) {
        if ((parts & 1) && m_nEditFlags && item->iSubItem == 0) {
            menu.appendItem(ui::MF_STRING, ID_NOUVEL_ENREGISTREMENT, "Nouvel Enregistrement");
            menu.appendItem(ui::MF_STRING, ID_EFFACER_SELECTION, "Effacer les enregistrements selectionnés");
            menu.appendItem(ui::MF_SEPARATOR);
        }
        if (parts & 2) {
            menu.appendItem(ui::MF_STRING, ID_IMPRIMER_SELECTION, "Imprimer la selection (HTML)");
            menu.appendItem(ui::MF_STRING, ID_IMPRIMER_TOUT, "Imprimer Tout (HTML)");
            menu.appendItem(ui::MF_STRING, ID_COPIER_SELECTION, "Copier la selection (ClipBoard)");
            menu.appendItem(ui::MF_STRING, ID_COPIER_TOUT, "Copier tout (ClipBoard)");
        }
    }
    if (parts & 4) {
        const POINT at = ui::getCursorPos();
        command = ui::trackPopupMenu(menu, ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD, at.x, at.y, hwnd_);
    }
    switch (command) {
    case ID_NOUVEL_ENREGISTREMENT:
        AddNew();
        break;
    case ID_EFFACER_SELECTION:
        Delete();
        break;
    case ID_IMPRIMER_SELECTION:
    case ID_IMPRIMER_TOUT: {
        CString page = text ? text : "";
        PrintToHtml(nullptr, 60, page, command == ID_IMPRIMER_SELECTION ? 1 : 0);
        break;
    }
    case ID_COPIER_SELECTION:
    case ID_COPIER_TOUT:
        CopyToClipBoard(command == ID_COPIER_SELECTION ? 1 : 0);
        break;
    default:
        break;
    }
    return command;
}

// ---------------------------------------------------------- mouse

bool CEditListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    Initialize(0);
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (message == ui::WM_NOTIFY && nm && nm->hwndFrom == hwnd_ &&
        (nm->code == ui::NM_CLICK || nm->code == ui::NM_DBLCLK || nm->code == ui::NM_RCLICK) &&
        ui::getKeyState(ui::VK_CONTROL) >= 0 && ui::getKeyState(ui::VK_SHIFT) >= 0) {
        auto* click = const_cast<NMITEMACTIVATE*>(reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        POINT pt = click->ptAction;
        // Done before the menu opens, so the cell being edited is committed first and the menu's
        // commands find the clicked row current.
        SetCurrentSubItem(click->iItem, click->iSubItem, &pt);
        if (nm->code == ui::NM_RCLICK) {
            LVHITTESTINFO hit;
            hit.pt = click->ptAction;
            subItemHitTest(hit);
            if (hit.iItem >= 0 && (hit.flags & ui::LVHT_ONITEMLABEL) &&
                itemState(hit.iItem, ui::LVIS_SELECTED | ui::LVIS_FOCUSED) && hit.iItem != m_nCurItem) {
                const bool currentWasSelected = m_nCurItem >= 0 && itemState(m_nCurItem, ui::LVIS_SELECTED);
                const bool clickedWasSelected = itemState(hit.iItem, ui::LVIS_SELECTED) != 0;
                const int previous = m_nCurItem;
                SetCurrentSubItem(hit.iItem, 0, &pt);
                setItemState(hit.iItem, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
                if (currentWasSelected && clickedWasSelected && previous >= 0)
                    setItemState(previous, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
                invalidate();
            }
            if (!(m_nStyle & 2)) {
                // In an editable list only column 0 opens the menu, with all parts; a list without
                // editing offers print and copy (2 + 4) from any column.
                const int parts = m_nEditFlags ? (click->iSubItem == 0 ? 7 : 0) : 6;
                if (parts) {
                    CMenu menu;
                    OnRClickMenu(menu, parts, click, nullptr, 0);
                }
            }
        }
    }
    return CVekListCtrl::onChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------- keys

sys::LResult CEditListCtrl::KeyboardProc(int code, sys::WParam key, sys::LParam flags)
{
    if (code != sys::HC_ACTION) return sys::callNextHookEx(m_WindowsHook, code, key, flags);
    // Bit 31 of the flags is set when the key is being released.
    const bool release = (static_cast<std::uint32_t>(flags) & 0x80000000u) != 0;
    if (release) {
        if (g_EditListLastKey && static_cast<int>(key & 0xFF) == g_EditListLastKey) return 1;
        return sys::callNextHookEx(m_WindowsHook, code, key, flags);
    }
    g_EditListLastKey = 0;
    if (!sys::getForegroundWindow()) return sys::callNextHookEx(m_WindowsHook, code, key, flags);
    HWND child = 0;
    // Climbs from the focused window to the nearest list, so keys typed in an editor inside a cell
    // are found as well. child trails one step behind and ends as the list's direct child on that
    // path.
    for (HWND w = sys::getFocus(); w; child = w, w = sys::getParent(w)) {
        auto* list = dynamic_cast<CEditListCtrl*>(CWnd::fromHandle(w));
        const CWnd* any = CWnd::fromHandle(w);
        // The type name has to match exactly: a derived class that reports another name is passed
        // over.
        if (!list || !any || (any->typeName() != "CEditListCtrl" && any->typeName() != "CAdoListCtrl")) continue;
        CWnd view(child ? child : w);
        const int handled = list->KeyboardHook(&view, key, flags);
        if (handled) {
            g_EditListLastKey = handled;
            return 1;
        }
        break;
    }
    return sys::callNextHookEx(m_WindowsHook, code, key, flags);
}

int CEditListCtrl::KeyboardHook(CWnd* window, WPARAM key, LPARAM)
{
    // A zero result lets the key go on to the focused window; any other value is the consumed key.
    if (!m_Edit.isWindow() || !window || !window->hwnd()) return 0;
    const int k = static_cast<int>(key & 0xFF);
    if (k != static_cast<int>(ui::VK_ESCAPE)) m_nCancel = 0;
    const bool listFocused = sys::getFocus() == hwnd_;
    const bool editing = m_nEditFlags != 0;
    const bool ctrl = ui::getKeyState(ui::VK_CONTROL) < 0;
    const HWND focus = sys::getFocus();
    // The selection of the focus window.
    int selStart = 0, selEnd = 0, length = 0;
    // A combo box is asked through its own window, because the focus may be on the edit field
    // inside it.
    if (m_pCurColum && m_pCurColum->ColStyle == kComboStyle && m_pEditWnd) {
        ui::ComboBox(m_pEditWnd->hwnd()).getEditSel(selStart, selEnd);
        length = static_cast<int>(m_pEditWnd->text().size());
    } else {
        ui::Edit(focus).getSel(selStart, selEnd);
        length = static_cast<int>(sys::getWindowText(focus).size());
    }
    // The arrows leave a cell only from the ends of its text. With "abc" fully selected (0 to 3),
    // both Left and Right move on at once; with the caret at 1 they stay in the text.
    const bool atEnd = selEnd >= length;
    if (k == static_cast<int>(ui::VK_SPACE) && listFocused && isCheckColumn(m_pCurColum)) {
        ToggleCurrentCell();
        return 32;
    }
    // Deletes rows only while the list itself has the focus; inside an editor the key keeps its
    // usual effect on the text.
    if (k == static_cast<int>(ui::VK_DELETE) && listFocused) {
        Delete();
        return k;
    }
    // From here on, a column that is not a check column needs the focus inside its editor;
    // otherwise the list control handles the key itself.
    if (m_pCurColum && !isCheckColumn(m_pCurColum) &&
        (listFocused || !m_pEditWnd || !ui::isDescendant(m_pEditWnd->hwnd(), focus)))
        return 0;
    switch (k) {
    case ui::VK_TAB:
    case ui::VK_RETURN:
        if (!editing) return 0;
        SetCurrentSubItemOffset(1);
        return k;
    case ui::VK_RIGHT:
        if (!editing || !atEnd) return 0;
        SetCurrentSubItemOffset(1);
        return k;
    case ui::VK_END:
        if (!ctrl) return 0;
        // The row past the end is clamped to the last one, and 10000 to the last display position.
        SetCurrentSubItemPos(itemCount(), 10000, nullptr);
        return k;
    case ui::VK_HOME:
        if (!ctrl) return 0;
        SetCurrentSubItemPos(0, 1, nullptr);
        return k;
    case ui::VK_LEFT:
        if (!editing || selStart != 0) return 0;
        SetCurrentSubItemOffset(-1);
        return k;
    case ui::VK_PRIOR:
        SetCurrentSubItem(m_nCurItem - countPerPage(), m_nCurSubItem, nullptr);
        return k;
    case ui::VK_NEXT:
        SetCurrentSubItem(m_nCurItem + countPerPage(), m_nCurSubItem, nullptr);
        return k;
    case ui::VK_UP:
        // The floor of 0 is needed because SetCurrentSubItem accepts -1 as no row.
        SetCurrentSubItem(std::max(m_nCurItem - 1, 0), m_nCurSubItem, nullptr);
        return k;
    case ui::VK_DOWN:
        SetCurrentSubItem(m_nCurItem + 1, m_nCurSubItem, nullptr);
        return k;
    case ui::VK_F2:
        if (!editing) return 0;
        SetEditSel(0, 20001);
        return k;
    case ui::VK_ESCAPE: {
        if (!editing) return 0;
        ++m_nCancel;
        if (m_nCancel >= 2 && CancelUpdate() >= 0) return 27;
        const int column = m_nCurSubItem;
        // Makes SetCurrentSubItem see a change of column without committing, so the stored value
        // replaces the typed text. m_nCancel counts Escapes in a row; any other key resets it.
        m_nCurSubItem = -1;
        SetCurrentSubItem(m_nCurItem, column, nullptr);
        return 27;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------- painting

LRESULT CEditListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != ui::WM_PAINT) return CVekListCtrl::WindowProc(message, wParam, lParam);
    Initialize(0);
    m_HeaderCtrl.m_nSortIndicator = m_ColSort;
    m_rcWindow = screenRect();
    RECT cell{};
    const bool editor = m_pEditWnd && m_pEditWnd->isWindow();
    // Keeps the editor from drawing while the list paints the cells beneath it.
    if (editor) m_pEditWnd->setRedraw(false);
    const LRESULT r = CVekListCtrl::WindowProc(message, wParam, lParam);
    m_HeaderCtrl.invalidate();
    // Tested again because painting runs other methods, which may have closed the editor.
    if (!editor || !m_pEditWnd) return r;
    if (isCheckColumn(m_pCurColum)) {
        if (!sys::getFocus()) setFocus();
        return r;
    }
    // The position is worked out at each paint, so the editor follows scrolling and column
    // resizing.
    if (!CurrentCellRect(cell)) return r;
    m_pEditWnd->setFont(font());
    RECT at{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    if (m_pCurColum && m_pCurColum->ColStyle == kComboStyle) {
        // A combo box keeps its own height; other editors sit 2 pixels inside the cell.
        const RECT own = m_pEditWnd->windowRect();
        at = RECT{cell.left, cell.top, cell.right, cell.top + (own.bottom - own.top)};
    }
    m_pEditWnd->move(at);
    m_pEditWnd->setRedraw(true);
    m_pEditWnd->show(sys::SW_SHOW);
    // Only the first paint after a load selects the text. Selecting at every paint would undo the
    // caret's position while the user types.
    if (m_nEditFlags & 8) {
        SetEditSel(-1, 20001);
        m_nEditFlags &= ~8;
    }
    m_pEditWnd->setFocus();
    return r;
}

void CEditListCtrl::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->dc) return;
    if (m_nItems == 0) UpdateItemCount();
    if (DataBaseIsEmpty()) return;
    CDC& dc = *item->dc;
    const int row = static_cast<int>(item->itemId);
    RECT rc = item->rcItem;
    // Makes the cells overlap the next row by one pixel.
    rc.bottom += 1;
    const bool current = row == m_nCurItem;
    const bool selected = itemState(row, ui::LVIS_SELECTED) != 0;
    // The text gets this grey level and the background its complement: white on black for the
    // current row, 50 on 205 for a selected one, black on white otherwise. A non-zero
    // m_crBackground replaces the background.
    const int shade = current ? 255 : selected ? 50 : 0;
    const COLORREF textColor = ui::rgb(shade, shade, shade);
    const COLORREF base = m_crBackground ? m_crBackground : ui::rgb(255 - shade, 255 - shade, 255 - shade);
    dc.saveState();
    dc.setTextColor(textColor);
    dc.selectPen(ui::Pen{ui::rgb(250, 200, 200), 1, false});
    dc.setBkMode(ui::TRANSPARENT);
    const RECT window = clientRect();
    const std::vector<int> order = columnOrder();
    const bool checkBoxes = (extendedStyle() & ui::LVS_EX_CHECKBOXES) != 0;
    int left = rc.left;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const int c = order[p];
        const int w = GetColumnWidth(c);
        // Hidden columns take no room, and those beyond the right edge are not worth a GetValue
        // call.
        if (w <= 1 || left > window.right) continue;
        RECT cell{left, rc.top, left + w, rc.bottom};
        CString text;
        // The result is a set of bits: 1 draws the content, 16 makes this the last cell, stretched
        // to the window's edge, and the others choose a colour in CellColor. Those colours apply
        // from the third displayed position on.
        const int bits = GetValue(row, c, text);
        COLORREF colour = base;
        const COLORREF special = p >= 2 ? CellColor(bits) : 0;
        if (special) colour = special;
        const auto scale = [](COLORREF col, double f) {
            return ui::rgb(static_cast<int>(ui::redOf(col) * f), static_cast<int>(ui::greenOf(col) * f),
                           static_cast<int>(ui::blueOf(col) * f));
        };
        // Darkens instead of replacing, so a special colour stays recognisable on the current row:
        // (250, 100, 100) becomes (150, 60, 60).
        if (current) colour = special ? scale(special, 0.6) : ui::rgb(0, 0, 0);
        else if (selected) colour = scale(colour, 0.8);
        const bool last = (bits & 16) != 0;
        if (last) cell.right = window.right;
        dc.selectBrush(ui::Brush{colour, false});
        dc.rectangle(cell);
        unsigned fmt = ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX;
        const int align = columnFormat(c);
        if (!last) {
            if (align == ui::LVCFMT_CENTER) fmt |= ui::DT_CENTER;
            else if (align == ui::LVCFMT_RIGHT) fmt |= ui::DT_RIGHT;
        }
        // When data starts after column 0, that column serves as a row button, pressed while the
        // row is selected, or as the row's check box.
        if (c == 0 && m_nFirstDataCol > 0) {
            if (checkBoxes) {
                const int size = cell.bottom - cell.top;
                dc.drawFrameControl(RECT{cell.left, cell.top, cell.left + size, cell.bottom}, ui::DFC_BUTTON,
                                    ui::DFCS_BUTTONCHECK | (check(row) ? ui::DFCS_CHECKED : 0u));
            } else {
                dc.drawFrameControl(cell, ui::DFC_BUTTON, ui::DFCS_BUTTONPUSH | (selected ? ui::DFCS_PUSHED : 0u));
            }
        } else if (bits & 1) {
            const VekListColum* d = GetMyListHeader(c);
            if (isCheckColumn(d)) {
                if (m_nEditFlags && current && c == m_nCurSubItem)
                    dc.fillRect(cell, ui::rgb(200, 200, 200));
                // The box is at most 14 pixels and shrinks with the cell: in a cell 40 wide and 18
                // high starting at x = 100, it runs from 113 to 127.
                const int size = std::min({14, cell.right - cell.left, cell.bottom - cell.top});
                const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
                const bool on = std::atoi(text.c_str()) != 0;
                dc.drawFrameControl(RECT{cx - size / 2, cy - size / 2, cx - size / 2 + size, cy - size / 2 + size},
                                    ui::DFC_BUTTON, ui::DFCS_BUTTONCHECK | (on ? ui::DFCS_CHECKED : 0u));
            } else {
                const RECT inner{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
                dc.drawText(text, inner, fmt);
            }
        }
        // Uses the cell's real right edge, which is the window's for a stretched cell.
        left = cell.right;
        if (last) break;
    }
    dc.restoreState();
}
