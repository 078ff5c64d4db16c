#include "fundal/geometry/CPoint3dArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CPoint3dArray::CPoint3dArray(int initPhysical, int grow)
    : mpArray(nullptr), mPhysicalLength(0), mLogicalLength(0), mGrowLength(grow)
{
    if (initPhysical >= 1) setPhysicalLength(initPhysical);
}

CPoint3dArray::CPoint3dArray(const CPoint3dArray& other)
    : mpArray(nullptr), mPhysicalLength(0), mLogicalLength(0), mGrowLength(other.mGrowLength)
{
    if (other.mPhysicalLength >= 1) setPhysicalLength(other.mPhysicalLength);
    if (mpArray) {
        std::memcpy(static_cast<void*>(mpArray), other.mpArray,
                    sizeof(CPoint3d) * static_cast<size_t>(mPhysicalLength));
        mLogicalLength = other.mLogicalLength;
    }
}

CPoint3dArray::~CPoint3dArray() { std::free(mpArray); }

// Exactly n points of capacity; false (nothing changed) when it fails.
bool CPoint3dArray::reserve(int n)
{
    void* p = std::realloc(static_cast<void*>(mpArray), sizeof(CPoint3d) * static_cast<size_t>(n));
    if (!p) return false;
    mpArray = static_cast<CPoint3d*>(p);
    mPhysicalLength = n;
    return true;
}

CPoint3dArray& CPoint3dArray::setAt(int i, const CPoint3d& p)
{
    mpArray[i] = p;
    return *this;
}

int CPoint3dArray::append(const CPoint3d& p)
{
    const CPoint3d q = p;  // p may lie in the block that grows
    const int i = mLogicalLength;
    setLogicalLength(i + 1);
    if (mLogicalLength != i + 1) return -1;
    mpArray[i] = q;
    return i;
}

CPoint3dArray& CPoint3dArray::append(const CPoint3dArray& other)
{
    const int n = other.mLogicalLength, old = mLogicalLength;
    if (n <= 0) return *this;
    if (old + n > mPhysicalLength && !reserve(old + n)) return *this;
    // other may be this array, whose block may just have moved.
    std::memmove(static_cast<void*>(mpArray + old), other.mpArray,
                 sizeof(CPoint3d) * static_cast<size_t>(n));
    mLogicalLength = old + n;
    return *this;
}

CPoint3dArray& CPoint3dArray::insertAt(int i, const CPoint3d& p)
{
    if (i < 0 || i > mLogicalLength) return *this;
    const CPoint3d q = p;
    const int old = mLogicalLength;
    setLogicalLength(old + 1);
    if (mLogicalLength != old + 1) return *this;
    std::memmove(static_cast<void*>(mpArray + i + 1), mpArray + i,
                 sizeof(CPoint3d) * static_cast<size_t>(old - i));
    mpArray[i] = q;
    return *this;
}

CPoint3dArray& CPoint3dArray::removeAt(int i)
{
    if (!isValid(i)) return *this;
    std::memmove(static_cast<void*>(mpArray + i), mpArray + i + 1,
                 sizeof(CPoint3d) * static_cast<size_t>(mLogicalLength - i - 1));
    --mLogicalLength;
    return *this;
}

CPoint3dArray& CPoint3dArray::removeFirst() { return removeAt(0); }

CPoint3dArray& CPoint3dArray::removeLast()
{
    if (mLogicalLength > 0) --mLogicalLength;
    return *this;
}

CPoint3dArray& CPoint3dArray::removeAll()
{
    mLogicalLength = 0;
    return *this;
}

int CPoint3dArray::findFrom(const CPoint3d& p, int from) const
{
    const bool sansX = from & kSansX, sansY = from & kSansY, sansZ = from & kSansZ;
    for (int i = from & 0xFFFFFF; i < mLogicalLength; ++i) {
        const CPoint3d& q = mpArray[i];
        if ((sansX || q.x == p.x) && (sansY || q.y == p.y) && (sansZ || q.z == p.z)) return i;
    }
    return -1;
}

bool CPoint3dArray::remove(const CPoint3d& p, int from)
{
    const int i = findFrom(p, from);
    if (i < 0) return false;
    removeAt(i);
    return true;
}

CPoint3dArray& CPoint3dArray::setLogicalLength(int n)
{
    if (n > mPhysicalLength) {
        const int old = mLogicalLength;
        const int step = std::max(mPhysicalLength / 4, mGrowLength);
        const long long want = std::max<long long>(static_cast<long long>(mPhysicalLength) + step, n);
        if (want > 0x7FFFFFFF || !reserve(static_cast<int>(want))) return *this;
        std::memset(static_cast<void*>(mpArray + old), 0,
                    sizeof(CPoint3d) * static_cast<size_t>(n - old));
    }
    mLogicalLength = std::max(n, 0);
    return *this;
}

CPoint3dArray& CPoint3dArray::setPhysicalLength(int n)
{
    if (n == mPhysicalLength) return *this;
    if (n <= 0 || !reserve(n)) {
        std::free(mpArray);
        mpArray = nullptr;
        mPhysicalLength = 0;
    }
    mLogicalLength = std::min(mLogicalLength, mPhysicalLength);
    return *this;
}

CPoint3dArray& CPoint3dArray::setGrowLength(int n)
{
    mGrowLength = n;
    return *this;
}
