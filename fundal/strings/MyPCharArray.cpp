#include "fundal/strings/MyPCharArray.h"

#include <cstdlib>
#include <cstring>

MyPCharArray::~MyPCharArray()
{
    std::free(m_pData);
}

MyPCharArray::MyPCharArray(const MyPCharArray& other)
{
    *this = other;
}

MyPCharArray& MyPCharArray::operator=(const MyPCharArray& other)
{
    if (this == &other) return *this;
    char** copy = nullptr;
    if (other.m_pData && other.m_nMax > 0) {
        copy = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(other.m_nMax)));
        if (!copy) return *this;  // no memory: this array stays as it was
        std::memcpy(copy, other.m_pData, sizeof(char*) * static_cast<size_t>(other.m_nMax));
    }
    std::free(m_pData);
    m_pData = copy;
    m_nMax = copy ? other.m_nMax : 0;
    m_nSize = copy ? other.m_nSize : 0;
    return *this;
}

int MyPCharArray::SetAt(int i, char* text)
{
    if (i < 0) return -1;
    if (i + 2 >= m_nMax) {
        const int capacity = i + 101 + 2;
        auto* block = static_cast<char**>(
            std::realloc(m_pData, sizeof(char*) * static_cast<size_t>(capacity)));
        if (!block) return -1;
        for (int k = m_nMax; k < capacity; ++k) block[k] = nullptr;
        m_pData = block;
        m_nMax = capacity;
    }
    for (int k = m_nSize; k < i; ++k) m_pData[k] = nullptr;  // entries left by a cut
    m_pData[i] = text;
    if (i >= m_nSize) {
        m_nSize = i + 1;
        m_pData[m_nSize] = nullptr;
    }
    return i;
}

int MyPCharArray::Add(char* text)
{
    return SetAt(m_nSize, text);
}

char* MyPCharArray::operator[](unsigned i) const
{
    return i < static_cast<unsigned>(m_nSize) ? m_pData[i] : nullptr;
}

int MyPCharArray::SetSize(int n)
{
    if (n <= m_nSize) {
        m_nSize = n < 0 ? 0 : n;
        if (m_pData) m_pData[m_nSize] = nullptr;
        return 0;
    }
    return SetAt(n - 1, nullptr) < 0 ? 0 : n;
}
