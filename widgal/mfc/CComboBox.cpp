#include "widgal/mfc/CComboBox.h"

#include "platform/sys/encoding.h"

namespace {

// As the control compares: without regard to case, accents kept.
bool egal(const std::string& a, const char* b)
{
    return sys::equalsNoCase(a, b ? b : "");
}

bool commence(const std::string& a, const char* b)
{
    const std::string_view y = b ? b : "";
    return a.size() >= y.size() && sys::equalsNoCase(std::string_view(a).substr(0, y.size()), y);
}

}  // namespace

int CComboBox::GetCount() const
{
    return hwnd_ ? count() : static_cast<int>(m_Items.size());
}

int CComboBox::GetLBText(int index, std::string& text) const
{
    if (index < 0 || index >= GetCount()) {
        text.clear();
        return CB_ERR;
    }
    text = hwnd_ ? lbText(index) : m_Items[static_cast<size_t>(index)];
    return static_cast<int>(text.size());
}

int CComboBox::InsertString(int index, const char* text)
{
    if (hwnd_) return insertString(index, text ? text : "");
    if (index > GetCount()) return CB_ERR;
    if (index < 0) index = GetCount();
    m_Items.insert(m_Items.begin() + index, text ? text : "");
    if (m_Sel >= index) ++m_Sel;
    return index;
}

int CComboBox::AddString(const char* text)
{
    return hwnd_ ? addString(text ? text : "") : InsertString(-1, text);
}

int CComboBox::DeleteString(int index)
{
    if (hwnd_) return deleteString(index);
    if (index < 0 || index >= GetCount()) return CB_ERR;
    m_Items.erase(m_Items.begin() + index);
    if (m_Sel == index) m_Sel = CB_ERR;
    else if (m_Sel > index) --m_Sel;
    return GetCount();
}

void CComboBox::ResetContent()
{
    if (hwnd_) {
        resetContent();
        return;
    }
    m_Items.clear();
    m_Sel = CB_ERR;
    m_Texte.clear();
}

int CComboBox::FindStringExact(int start, const char* text) const
{
    if (hwnd_) return findStringExact(start, text ? text : "");
    // From the item after start to the end, then from the first, as the
    // control searches.
    const int n = GetCount();
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (egal(m_Items[static_cast<size_t>(i)], text)) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int start, const char* text)
{
    if (hwnd_) return selectString(start, text ? text : "");
    const int n = GetCount();
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (commence(m_Items[static_cast<size_t>(i)], text)) return SetCurSel(i);
    }
    return CB_ERR;
}

int CComboBox::GetCurSel() const
{
    return hwnd_ ? curSel() : m_Sel;
}

int CComboBox::SetCurSel(int index)
{
    if (hwnd_) return setCurSel(index);
    if (index < 0 || index >= GetCount()) {
        m_Sel = CB_ERR;
        return CB_ERR;
    }
    m_Sel = index;
    m_Texte = m_Items[static_cast<size_t>(index)];
    return index;
}

int CComboBox::Dir(unsigned attributes, const char* pattern)
{
    return hwnd_ && pattern ? dir(attributes, pattern) : CB_ERR;
}

void CComboBox::GetWindowText(std::string& text) const
{
    text = hwnd_ ? this->text() : m_Texte;
}

void CComboBox::SetWindowText(const char* text)
{
    if (hwnd_) setText(text ? text : "");
    else m_Texte = text ? text : "";
}
