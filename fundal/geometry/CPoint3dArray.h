// CPoint3dArray: a growable array of CPoint3d held by value in one
// contiguous block, which can be handed where the CAD host expects an
// array of 3D points.
//   Growth: a length beyond the capacity raises it to
//   max(capacity + max(capacity / 4, grow step), length) (8 -> 16 with the
//   default step, 100 -> 125). An allocation that fails leaves the array
//   as it was (setPhysicalLength: with capacity 0).
//   Indexes given to operator[], at, setAt and last are not tested;
//   insertAt and removeAt ignore an index out of range.
#pragma once

#include "fundal/api.h"
#include "fundal/geometry/CPoint3d.h"

class FUNDAL_API CPoint3dArray {
public:
    // Masks of findFrom's argument: coordinates left out of the comparison.
    enum : int { kSansX = 0x10000000, kSansY = 0x20000000, kSansZ = 0x40000000 };

    explicit CPoint3dArray(int initPhysical = 0, int grow = 8);
    // Same capacity, length and grow step.
    CPoint3dArray(const CPoint3dArray& other);
    CPoint3dArray& operator=(const CPoint3dArray&) = delete;
    ~CPoint3dArray();

    int length() const { return mLogicalLength; }
    int logicalLength() const { return mLogicalLength; }
    int physicalLength() const { return mPhysicalLength; }
    int growLength() const { return mGrowLength; }
    bool isEmpty() const { return mLogicalLength == 0; }

    CPoint3d& operator[](int i) { return mpArray[i]; }
    const CPoint3d& operator[](int i) const { return mpArray[i]; }
    CPoint3d& at(int i) { return mpArray[i]; }
    const CPoint3d& at(int i) const { return mpArray[i]; }
    CPoint3d& first() { return mpArray[0]; }
    CPoint3d& last() { return mpArray[mLogicalLength - 1]; }
    CPoint3d* asArrayPtr() { return mpArray; }
    const CPoint3d* asArrayPtr() const { return mpArray; }
    AcGePoint3d* asAcgePointArray() { return reinterpret_cast<AcGePoint3d*>(mpArray); }

    CPoint3dArray& setAt(int i, const CPoint3d& p);
    // Index of the appended point, or -1 when the array could not grow.
    int append(const CPoint3d& p);
    CPoint3dArray& append(const CPoint3dArray& other);
    // 0 <= i <= length.
    CPoint3dArray& insertAt(int i, const CPoint3d& p);
    CPoint3dArray& removeAt(int i);
    CPoint3dArray& removeFirst();
    CPoint3dArray& removeLast();
    // Length 0, capacity kept.
    CPoint3dArray& removeAll();

    // Index of the first point equal to p from index (from & 0xFFFFFF) on,
    // leaving out the coordinates of the kSans masks in from; -1 when none.
    int findFrom(const CPoint3d& p, int from = 0) const;
    bool contains(const CPoint3d& p, int from = 0) const { return findFrom(p, from) >= 0; }
    // Removes the first equal point (findFrom); true when one was removed.
    bool remove(const CPoint3d& p, int from = 0);

    // Growth as above; points added beyond the old capacity are zero, those
    // within it keep what the storage held. Negative n gives length 0.
    CPoint3dArray& setLogicalLength(int n);
    // Reallocates to exactly n points (0 frees the block); the length is cut
    // to the new capacity.
    CPoint3dArray& setPhysicalLength(int n);
    CPoint3dArray& setGrowLength(int n);

protected:
    bool isValid(int i) const { return i >= 0 && i < mLogicalLength; }

private:
    bool reserve(int n);

    CPoint3d* mpArray;
    int mPhysicalLength;
    int mLogicalLength;
    int mGrowLength;
};
