// CVekHeaderCtrl: the header of CVekListCtrl. Its items are drawn by the
// program: titles of several lines ('\n' starts a line, the header is as
// high as the tallest title), an ellipsis when too long, and the sort
// arrow of the list's sort code.
//   Height: SM_CYBORDER + (text height + external leading + 1) x lines,
//   with the header's font (13 + 0 + 1 pixels a line with the default).
#pragma once

#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CVekHeaderCtrl : public ui::Header {
public:
    CVekHeaderCtrl() = default;

    // Lines of the tallest title (at least 1) into m_nLines; m_nHeight.
    int CalculHeight();
    // The answer to HDM_LAYOUT (a HdLayout in lParam); 1.
    long GetLayout(WPARAM wParam, LPARAM lParam);
    // The item's text into buffer (size bytes with the terminator);
    // returns size, 0 for a null buffer.
    int GetItemText(int item, char* buffer, int size);
    // The item's display position; 0 for a negative index.
    int GetItemOrder(int item);
    // Replaces the item's text; its length, 0 for a null text.
    int SetItemText(int item, const char* text);
    // Deletes the items from the last one while more than one is left; 1.
    int DeleteAllItems();
    // Sets or clears the owner-draw flag of every item; the item count.
    int SetOwnerDraw(int on);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DrawItem(const DRAWITEMSTRUCT* item);

    int m_nSortIndicator = 0;  // sort code of the arrow (0 none)
    int m_nHeight = 0;         // pixels, 0 until computed
    int m_nLines = 0;

    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }
    bool drawItem(const DRAWITEMSTRUCT& item) final
    {
        DrawItem(&item);
        return true;
    }
    std::string_view typeName() const override { return "CVekHeaderCtrl"; }
};
