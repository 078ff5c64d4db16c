/*
 * Keeps a list of table columns as 16-bit codes and turns it into CSV heads and type strings.
 * Texts enter through CodeDe, the list itself compares numbers only, and GetStr turns a number
 * back into text. Ranks, labels and type letters come from the shared g_VAdudCodes, which is
 * loaded before it is searched.
 */
#include "geomesure/tables/CCodeArray.h"

#include <algorithm>

#include "geomesure/commun/csv.h"
#include "geomesure/params/VAdudCodes.h"

unsigned short CCodeArray::CodeDe(const char* text)
{
    if (!text || !*text) return 0;
    const int premier = static_cast<unsigned char>(text[0]);
    const int second = static_cast<signed char>(text[1]);
    // "TY" gives 84 * 256 + 89 = 21593. A one-character text has its end zero as second byte, so
    // "A" gives 16640.
    return static_cast<unsigned short>(premier * 256 + second);
}

int CCodeArray::Add(unsigned short code)
{
    m_Codes.push_back(code);
    return GetSize() - 1;
}

int CCodeArray::Add(const char* text)
{
    // A null or empty text becomes code 0, which is then found or stored like another code.
    const unsigned short code = CodeDe(text);
    const int i = Find(code);
    return i >= 0 ? i : Add(code);
}

int CCodeArray::Find(unsigned short code) const
{
    const auto it = std::find(m_Codes.begin(), m_Codes.end(), code);
    return it == m_Codes.end() ? -1 : static_cast<int>(it - m_Codes.begin());
}

int CCodeArray::Find(const char* text) const { return Find(CodeDe(text)); }

int CCodeArray::Remove(unsigned short code)
{
    const int i = Find(code);
    if (i >= 0) m_Codes.erase(m_Codes.begin() + i);
    return i;
}

int CCodeArray::Remove(const char* text) { return Remove(CodeDe(text)); }

const char* CCodeArray::GetStr(int i)
{
    if (i < 0 || i >= GetSize()) {
        m_Texte[0] = 0;
        return m_Texte;
    }
    m_Texte[0] = static_cast<char>(m_Codes[i] >> 8);
    m_Texte[1] = static_cast<char>(m_Codes[i] & 0xFF);
    m_Texte[2] = 0;
    if (!m_Texte[0]) {  // a one-byte code
        m_Texte[0] = m_Texte[1];
        m_Texte[1] = 0;
    }
    return m_Texte;
}

namespace {

int rang(unsigned short code)
{
    g_VAdudCodes.Load();
    char texte[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
    const int i = g_VAdudCodes.Find(texte);
    return i < 0 ? 1000 : i;
}

}  // namespace

int CCodeArray::Sort()
{
    // The list is rebuilt, so an index obtained before the call may name another code afterwards.
    // Codes 7, 3, 7 with ranks 5 for 7 and 2 for 3 end as 3, 7.
    std::vector<unsigned short> uniques;
    for (unsigned short c : m_Codes)
        if (std::find(uniques.begin(), uniques.end(), c) == uniques.end()) uniques.push_back(c);
    std::vector<std::pair<int, unsigned short>> ranges;
    for (unsigned short c : uniques) ranges.emplace_back(rang(c), c);
    // Only the rank is compared: comparing whole pairs would order equal ranks, such as the codes
    // absent from the table, by code value.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Codes.clear();
    for (const auto& r : ranges) m_Codes.push_back(r.second);
    return GetSize();
}

CString CCodeArray::GetHead(int flags) const
{
    g_VAdudCodes.Load();
    CString ligne;
    // GetStr writes into its object and is not const, so a copy lends its buffer. The pointer
    // holds for one turn of the loop, until the next GetStr.
    CCodeArray copie = *this;
    for (int i = 0; i < GetSize(); ++i) {
        const char* code = copie.GetStr(i);
        const int n = g_VAdudCodes.Find(code);
        const char* libelle = n >= 0 ? g_VAdudCodes.GetLibel(n) : "";
        CString champ;
        if (flags & 1) champ = code;
        // Code "AB" with label "Est" gives AB:(Est) for flags 3 and Est for flags 2.
        if (flags & 2) champ += (flags & 1) ? CString(":(") + libelle + ")" : CString(libelle);
        if (i) ligne += ';';
        ligne += geomesure::champCsv(champ, true);
    }
    return ligne;
}

CString CCodeArray::GetTypeData() const
{
    g_VAdudCodes.Load();
    CString types;
    CCodeArray copie = *this;
    for (int i = 0; i < GetSize(); ++i) {
        const int n = g_VAdudCodes.Find(copie.GetStr(i));
        const char t = n >= 0 ? g_VAdudCodes.GetType(n) : 0;
        // An unknown code still adds a letter, so letter i belongs to code i.
        types += t ? t : 'R';
    }
    return types;
}
