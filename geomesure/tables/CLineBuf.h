// CLineBuf: one record of a survey table (a point, a station, a sight, a
// free line): a few fixed fields (type, validity, index) and an open set of
// values keyed by packed field codes (CodeChamp.h).
//   Values live in one buffer, each element "code=value" ended by a NUL
//   (only the code's bytes above the blank are written), in the order they
//   were first added; replacing a value keeps its place. Empty values are
//   never stored.
//   Pseudo-codes answered from the fixed fields and never stored: "TY"
//   (type), "OK" ("1" valid, "0" not: flag 1), "ID" (index), "LI" (the
//   record as one line with its table's separator).
//   Flags: 1 not valid (written with a leading "*"), 16 beyond tolerance;
//   the derived records use others.
//   Text form (FromString/ToString): "TY=" and the type first (a "*" in
//   front when not valid), then the elements joined by the separator. A
//   line whose first non-blank character is a quote is a commented-out
//   record, kept verbatim.
//   Records are handled by pointer and owned by their table; every store
//   marks the table modified (SetModified(3)). A copy must not share the
//   buffer: the copy operations are deleted.
//   Shared texts: GetValuePtr's text is one buffer of the library, valid
//   until the next call from any record. Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class CLinesBuf;
class CDialExportTopo;

class GEOMESURE_API CLineBuf {
public:
    explicit CLineBuf(CLinesBuf* owner = nullptr, int size = 0);
    virtual ~CLineBuf();
    CLineBuf(const CLineBuf&) = delete;
    CLineBuf& operator=(const CLineBuf&) = delete;

    // Record kind: 1 plain, 2 point, 3 field-book line.
    virtual int GetTypeLineBuf() { return 1; }
    // Every value of other set into this record (SetValue); 1.
    virtual int UpdateFrom(CLineBuf* other);
    // Mode 0 replaces the content, any other merges into it: the number of
    // values stored.
    virtual int FromString(const char* text, char separator, int mode);
    // Appends the record as one line to out: the number of parts written
    // (0, out untouched, for a record with no value and no type).
    virtual int ToString(CString& out, char separator);
    // One line of an ASCII export (Part of the export definitions): fields
    // "%" code "(" width ["." decimals] ")" (a negative width aligns to the
    // right, a value longer than |width| is cut) or "%" and a two-character
    // code; other characters copied. A format stored as "key=format" is
    // taken after the "=". The length of out.
    virtual int FormatASCII(CString& out, const char* format);
    // A plain record has no export format: 0, nothing written.
    virtual int FormatASCII(CString& out, CDialExportTopo* exportDefinition);
    // The next element after previous (null: the first); null at the end.
    virtual const char* GetNextElement(const char* previous);
    // GetValue's text in the shared buffer; an empty text when absent.
    virtual const char* GetValuePtr(int code);
    // 0 absent, 1 found, 3 found on a valid record with flag 16.
    virtual int GetValue(int code, CString& value);
    // Replaces (or adds) the value; an empty value removes it. "LI" reads
    // the whole record from the value. The stored element, the fixed
    // field's text, or null.
    virtual const char* SetValue(int code, const char* value);
    // Appends an element (a null or empty value stores nothing): the stored
    // element, the fixed field's text, or null.
    virtual const char* AddValue(int code, const char* value);
    // 1 when the value is not empty and reads as a finite number (C rules),
    // else 0 and value untouched.
    virtual int GetReal(int code, double& value);
    // Owner's flags |= how, or flag 1 cleared for 0.
    virtual void SetModified(int how);
    // Type letters upper-cased (accents removed) when the first or second
    // is a small letter.
    virtual void VerifyTypeElem();
    // One more contribution to the problem-segment sums (_RVIDE adds
    // nothing to its sum).
    virtual void AddPbSeg(double first, double second);

    // The fixed fields "TY", "OK", "ID": their text; null for other codes.
    const char* UpdateKnownValue(int code, const char* value);

    // The value of an element (the text after the "=" ending its code).
    static const char* ValeurElement(const char* element);
    // The element of the code, or null.
    const char* TrouveElement(int code);
    // The type as text (up to 4 letters).
    const char* GetType() const { return m_Type; }
    bool EstValide() const { return !(m_Flags & 1); }

    std::int32_t m_Taille = 0;     // bytes allocated for the buffer
    std::int32_t m_Long = 0;       // bytes used, NULs included
    std::uint32_t m_Flags = 0;
    char m_Type[5] = {};           // 4 letters and a terminator
    std::int32_t m_Index = -1;
    char* m_Buf = nullptr;
    CLinesBuf* m_pOwner = nullptr;
    std::int32_t m_Libre = 0;      // carried by copies
    std::int32_t m_NbPbSeg = 0;
    double m_SomPbSeg1 = 0;
    double m_SomPbSeg2 = 0;

protected:
    // Appends code text, sep and value; the element.
    const char* ajouteElement(int code, char sep, const char* value, std::size_t n);
    // Appends the bytes as one element as they are.
    const char* ajouteBrut(const char* text, std::size_t n);
    void retireElement(char* element);
    void videValeurs() { m_Long = 0; }
    char separateurTable() const;

private:
    void reserve(std::int32_t taille);
};
