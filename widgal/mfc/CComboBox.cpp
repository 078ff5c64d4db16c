#include "widgal/mfc/CComboBox.h"

#include "fundal/strings/STR.h"

namespace {

bool egal(const std::string& a, const char* b)
{
    std::string x = a, y = b ? b : "";
    STR::Majuscules(x.data());
    STR::Majuscules(y.data());
    return x == y;
}

}  // namespace

int CComboBox::GetLBText(int index, std::string& text) const
{
    if (index < 0 || index >= GetCount()) {
        text.clear();
        return CB_ERR;
    }
    text = m_Items[static_cast<size_t>(index)];
    return static_cast<int>(text.size());
}

int CComboBox::InsertString(int index, const char* text)
{
    if (index > GetCount()) return CB_ERR;
    if (index < 0) index = GetCount();
    m_Items.insert(m_Items.begin() + index, text ? text : "");
    if (m_Sel >= index) ++m_Sel;
    return index;
}

int CComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount()) return CB_ERR;
    m_Items.erase(m_Items.begin() + index);
    if (m_Sel == index) m_Sel = CB_ERR;
    else if (m_Sel > index) --m_Sel;
    return GetCount();
}

void CComboBox::ResetContent()
{
    m_Items.clear();
    m_Sel = CB_ERR;
    m_Texte.clear();
}

int CComboBox::FindStringExact(int start, const char* text) const
{
    for (int i = start < 0 ? 0 : start + 1; i < GetCount(); ++i)
        if (egal(m_Items[static_cast<size_t>(i)], text)) return i;
    return CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount()) {
        m_Sel = CB_ERR;
        return CB_ERR;
    }
    m_Sel = index;
    m_Texte = m_Items[static_cast<size_t>(index)];
    return index;
}
