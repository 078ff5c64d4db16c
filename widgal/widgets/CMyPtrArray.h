// Pointer and string arrays: CPtrArray (the platform library's growable
// array of pointers), CMyPtrArray (sorts through the sort engine, CTri,
// and finds a pointer), CMyStringArray (owned zero-terminated strings) and
// CMyCStringArray (a string array with exact and case-blind search).
#pragma once

#include <vector>

#include "widgal/api.h"
#include "widgal/mfc/afxtypes.h"

class WIDGAL_API CPtrArray {
public:
    virtual ~CPtrArray() = default;
    int GetSize() const { return static_cast<int>(m_Data.size()); }
    int GetUpperBound() const { return GetSize() - 1; }
    void* GetAt(int i) const { return m_Data[static_cast<std::size_t>(i)]; }
    void SetAt(int i, void* p) { m_Data[static_cast<std::size_t>(i)] = p; }
    void*& operator[](int i) { return m_Data[static_cast<std::size_t>(i)]; }
    void* operator[](int i) const { return m_Data[static_cast<std::size_t>(i)]; }
    int Add(void* p)
    {
        m_Data.push_back(p);
        return GetUpperBound();
    }
    void InsertAt(int i, void* p) { m_Data.insert(m_Data.begin() + i, p); }
    void RemoveAt(int i, int count = 1) { m_Data.erase(m_Data.begin() + i, m_Data.begin() + i + count); }
    void RemoveAll() { m_Data.clear(); }
    void SetSize(int n) { m_Data.resize(static_cast<std::size_t>(n)); }

protected:
    std::vector<void*> m_Data;
};

// The compare function of Sort: two entries and the context.
using PtrCompare = int (*)(void*, void*, void*);

class WIDGAL_API CMyPtrArray : public CPtrArray {
public:
    // Puts the entries in the order of compare (equal entries in the order
    // the sort engine keeps them); the index of the last entry, -1 when
    // empty or without compare function.
    int Sort(PtrCompare compare, void* context);
    // The index of the last entry equal to p; -1 when none.
    int Find(void* p);

    int m_bNoDelete = 0;
};

class WIDGAL_API CMyStringArray : public CMyPtrArray {
public:
    CMyStringArray() = default;
    CMyStringArray(const CMyStringArray&) = delete;
    CMyStringArray& operator=(const CMyStringArray&) = delete;
    ~CMyStringArray() override;
    // Appends a copy of s (null: an empty text); the copy.
    const char* Add(const char* s);
    const char* GetAt(int i) const { return static_cast<const char*>(CPtrArray::GetAt(i)); }
    // Bytes as unsigned characters: -1, 0 or 1 (the context is not used).
    static int fCompare(void* a, void* b, void* context);
};

class WIDGAL_API CMyCStringArray : public CStringArray {
public:
    using CStringArray::CStringArray;
    // From the last entry to the first: an entry equal to s (its first n
    // characters when n > 0), bytes exact or without regard to case; its
    // index, -1 when none.
    int Find(const char* s, int n) const;
    int FindNoCase(const char* s, int n) const;
};
