/*
 * Gives a list header titles of several lines and a sort arrow. The first layout request measures
 * the tallest title through CalculHeight, and GetLayout then reserves that height above the rows.
 * DrawItem paints owner-drawn items, taking the sorted column and direction from m_nSortIndicator.
 */
#include "widgal/widgets/CVekHeaderCtrl.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/metrics.h"

int CVekHeaderCtrl::CalculHeight()
{
    int lines = 1;
    char buffer[250];
    for (int i = 0; i < itemCount(); ++i) {
        buffer[0] = 0;
        GetItemText(i, buffer, sizeof buffer);
        // Lines are line feeds plus one: "A\nB" counts as 2. The tallest title sets the height for
        // the whole header.
        lines = std::max(lines, static_cast<int>(std::count(buffer, buffer + std::strlen(buffer), '\n')) + 1);
    }
    m_nLines = lines;
    const ui::FontInfo f = ui::fontInfo(font());
    const int externalLeading = 0;  // the layer's fonts have none
    // With a border of 1, a font height of 13 and 2 lines this gives 1 + 14 * 2 = 29.
    m_nHeight = ui::getSystemMetrics(ui::SM_CYBORDER) + (f.height + externalLeading + 1) * m_nLines;
    return m_nHeight;
}

long CVekHeaderCtrl::GetLayout(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<ui::HdLayout*>(lParam);
    // Measuring happens only while the height is 0; after a change of titles or font, CalculHeight
    // has to be called again.
    if (m_nHeight == 0) {
        CalculHeight();
        modifyStyle(0, ui::HDS_BUTTONS | ui::HDS_HOTTRACK | ui::HDS_DRAGDROP | ui::HDS_FULLDRAG);
    }
    if (!layout || !layout->prc || !layout->pwpos) return 1;
    RECT& r = *layout->prc;
    *layout->pwpos = ui::WindowPos{hwnd_, 0, r.left, r.top, r.right - r.left, m_nHeight,
                                   ui::SWP_NOZORDER | ui::SWP_NOACTIVATE};
    // The rows get what remains: a top of 0 becomes 29 for a header 29 high.
    r.top += m_nHeight;
    return 1;
}

int CVekHeaderCtrl::GetItemText(int item, char* buffer, int size)
{
    if (!buffer) return 0;
    ui::HdItem it;
    it.mask = ui::HDI_TEXT;
    if (size > 0) {
        buffer[0] = 0;
        if (getItem(item, it)) {
            // One byte is held back for the terminator, so longer titles are cut to size - 1
            // bytes.
            const std::size_t n = std::min(it.text.size(), static_cast<std::size_t>(size - 1));
            std::memcpy(buffer, it.text.data(), n);
            buffer[n] = 0;
        }
    }
    // The result is the buffer size passed in, not the length of the text.
    return size;
}

int CVekHeaderCtrl::GetItemOrder(int item)
{
    if (item < 0) return 0;
    ui::HdItem it;
    it.mask = ui::HDI_ORDER;
    // 0 is also the answer for a negative index or a failed read, so it does not prove that the
    // item comes first.
    return getItem(item, it) ? it.iOrder : 0;
}

int CVekHeaderCtrl::SetItemText(int item, const char* text)
{
    if (!text) return 0;
    ui::HdItem it;
    it.mask = ui::HDI_TEXT;
    it.text = text;
    setItem(item, it);
    return static_cast<int>(std::strlen(text));
}

int CVekHeaderCtrl::DeleteAllItems()
{
    // Item 0 stays. Going downwards keeps the remaining indexes valid while items are deleted.
    for (int i = itemCount() - 1; i >= 1; --i) deleteItem(i);
    return 1;
}

int CVekHeaderCtrl::SetOwnerDraw(int on)
{
    const int n = itemCount();
    for (int i = 0; i < n; ++i) {
        ui::HdItem it;
        it.mask = ui::HDI_FORMAT;
        // The format is read first so that alignment and other bits survive the change of the
        // owner-draw bit.
        getItem(i, it);
        it.fmt = on ? (it.fmt | ui::HDF_OWNERDRAW) : (it.fmt & ~ui::HDF_OWNERDRAW);
        setItem(i, it);
    }
    return n;
}

LRESULT CVekHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::HDM_LAYOUT) return GetLayout(wParam, lParam);
    return ui::Header::windowProc(message, wParam, lParam);
}

void CVekHeaderCtrl::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->dc) return;
    CDC& dc = *item->dc;
    RECT r = item->rcItem;
    r.left += 2;
    char text[255];
    GetItemText(static_cast<int>(item->itemId), text, sizeof text);
    dc.drawFrameControl(r, ui::DFC_BUTTON, ui::DFCS_BUTTONPUSH);
    dc.setBkMode(ui::TRANSPARENT);
    dc.drawText(text, r, ui::DT_LEFT | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
    const int code = m_nSortIndicator;
    // The indicator is the column plus one, its sign the direction: -3 marks item 2. Columns 12
    // pixels wide or less get no arrow.
    if (code == 0 || static_cast<int>(item->itemId) != std::abs(code) - 1 || r.right - r.left <= 12) return;
    r.left += 3;
    r.right -= 3;
    r.top += 1;
    r.bottom -= 1;
    const int x = r.right;
    // A positive code puts the base at the top and the apex below, so the arrow points down; a
    // negative one points up.
    const int baseY = code > 0 ? r.top + 1 : r.bottom - 3;
    const int apexY = code > 0 ? r.bottom - 3 : r.top + 1;
    const ui::Pen old = dc.selectPen(ui::Pen{ui::getSysColor(ui::COLOR_3DDKSHADOW), 1, false});
    dc.moveTo(x - 10, baseY);
    dc.lineTo(x - 5, apexY);
    // The first edge is dark and the other two are light, which gives the triangle a raised or
    // sunken look.
    dc.selectPen(ui::Pen{ui::getSysColor(ui::COLOR_3DHIGHLIGHT), 1, false});
    dc.lineTo(x, baseY);
    dc.lineTo(x - 10, baseY);
    dc.selectPen(old);
}
