// CCodeArray: the columns of a table as two-character codes, each a 16-bit
// word with the first character in the high byte (the heads of a CSV file,
// the columns offered to the user).
//   Ranks and labels come from the user's code table (VAdudCodes.h).
//   Threads: GetStr's text is the object's own, valid until its next call.
#pragma once

#include <vector>

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class GEOMESURE_API CCodeArray {
public:
    int GetSize() const { return static_cast<int>(m_Codes.size()); }
    unsigned short GetAt(int i) const { return m_Codes[i]; }
    void RemoveAll() { m_Codes.clear(); }

    // Appends without looking for a duplicate; the new index.
    int Add(unsigned short code);
    // The code of the first two characters (first * 256 + second, the
    // second a signed byte, kept to 16 bits): the index of an equal code
    // already present, else of the code appended.
    int Add(const char* text);
    // Index of the first equal code, or -1.
    int Find(unsigned short code) const;
    int Find(const char* text) const;
    // Removes the first equal code: its former index, or -1.
    int Remove(unsigned short code);
    int Remove(const char* text);
    // The text of code i (two characters, high byte first); empty outside
    // the array.
    const char* GetStr(int i);
    // Orders the codes by their rank in the code table (absent: 1000),
    // equal ranks keeping their order, and removes duplicates (the first
    // stays). The new count.
    int Sort();
    // The head line of a CSV file: a field between double quotes per code,
    // joined by ";". Flags bit 0 the code text, bit 1 the code table's
    // label (empty when absent); with both, code + ":(" + label + ")".
    // Double quotes inside a field are doubled.
    CString GetHead(int flags) const;
    // One data-type letter per code, from the code table; "R" when the code
    // is absent or its entry has none.
    CString GetTypeData() const;

    // The 16-bit code of a text as Add takes it.
    static unsigned short CodeDe(const char* text);

private:
    std::vector<unsigned short> m_Codes;
    char m_Texte[3] = {};
};
