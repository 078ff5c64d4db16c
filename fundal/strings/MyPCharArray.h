// MyPCharArray: an array of text pointers, the fields that STR::Separe
// finds. It does not own the texts: the destructor frees only its block.
//   The block always holds a null pointer after the last entry, so that it
//   can be handed on as a null-terminated list.
//   A copy gets a block of its own holding the same pointers (the texts
//   stay shared); two arrays never free one block twice.
// Threads: one thread at a time per array.
#pragma once

#include "fundal/api.h"

class FUNDAL_API MyPCharArray {
public:
    // No block, capacity 0, count 0.
    MyPCharArray() = default;
    ~MyPCharArray();
    MyPCharArray(const MyPCharArray& other);
    MyPCharArray& operator=(const MyPCharArray& other);

    // Stores text at i; i >= count makes the count i + 1. When i + 2
    // reaches the capacity the block grows to i + 101 entries (plus two
    // spare), the new entries null. Returns i; -1 for a negative i or when
    // no memory is left (nothing changes).
    int SetAt(int i, char* text);
    // SetAt at the count.
    int Add(char* text);
    // The entry, or null at or beyond the count.
    char* operator[](unsigned i) const;
    int GetSize() const { return m_nSize; }
    // n up to the count cuts the array (count = max(n, 0), a null after it)
    // and returns 0; n above the count adds null entries up to n and
    // returns n (0 when no memory is left).
    int SetSize(int n);

    char** m_pData = nullptr;  // the block: m_nMax pointers
    int m_nMax = 0;            // capacity of the block
    int m_nSize = 0;           // entries in use
};
