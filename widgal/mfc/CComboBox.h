// CComboBox: a combo box as the widget and data classes use it (items by
// position, the edit field's text). Attached to a window of the dialog
// layer (created, or subclassed by data exchange) it works on that window
// and its calls are the control's messages; without a window it keeps the
// same state itself, so that a data class can be used without a dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "widgal/api.h"

class WIDGAL_API CComboBox : public ui::ComboBox {
public:
    static constexpr int CB_ERR = -1;

    int GetCount() const;
    // The item's text; CB_ERR (and an empty text) outside the list.
    int GetLBText(int index, std::string& text) const;
    // Inserts before index (-1: at the end); the new index, or CB_ERR.
    int InsertString(int index, const char* text);
    int AddString(const char* text);
    // The number of items left, or CB_ERR.
    int DeleteString(int index);
    void ResetContent();
    // The first item from start + 1 (wrapping) equal to text without regard
    // to case, accents kept (-1: from the first), or CB_ERR.
    int FindStringExact(int start, const char* text) const;
    // The first item from start + 1 (wrapping) beginning with text without
    // regard to case (accents kept), selected; its index, or CB_ERR.
    int SelectString(int start, const char* text);
    int GetCurSel() const;
    // Selects the item and shows its text; CB_ERR (no selection) outside.
    int SetCurSel(int index);
    // The files matching pattern (CB_DIR attributes); the index of the
    // last one added, CB_ERR when none. Without a window: nothing, CB_ERR.
    int Dir(unsigned attributes, const char* pattern);
    void GetWindowText(std::string& text) const;
    void SetWindowText(const char* text);
    void RedrawWindow() const { redraw(); }

private:
    std::vector<std::string> m_Items;
    std::string m_Texte;
    int m_Sel = CB_ERR;
};
