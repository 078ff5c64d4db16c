// CComboBox: the list and the edit field of a combo box, as the data
// classes use them (items by position, the edit field's text). The dialog
// layer shows it; this part holds the state.
#pragma once

#include <string>
#include <vector>

#include "widgal/api.h"

class WIDGAL_API CComboBox {
public:
    static constexpr int CB_ERR = -1;

    int GetCount() const { return static_cast<int>(m_Items.size()); }
    // The item's text; CB_ERR (and an empty text) outside the list.
    int GetLBText(int index, std::string& text) const;
    // Inserts before index (-1: at the end); the new index, or CB_ERR.
    int InsertString(int index, const char* text);
    int AddString(const char* text) { return InsertString(-1, text); }
    // The number of items left, or CB_ERR.
    int DeleteString(int index);
    void ResetContent();
    // The first item from start + 1 equal to text without regard to case
    // (-1: from the first), or CB_ERR.
    int FindStringExact(int start, const char* text) const;
    int GetCurSel() const { return m_Sel; }
    // Selects the item and shows its text; CB_ERR (no selection) outside.
    int SetCurSel(int index);
    void GetWindowText(std::string& text) const { text = m_Texte; }
    void SetWindowText(const char* text) { m_Texte = text ? text : ""; }

private:
    std::vector<std::string> m_Items;
    std::string m_Texte;
    int m_Sel = CB_ERR;
};
