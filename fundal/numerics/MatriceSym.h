// MatriceSym: a matrix stored row by row over each row's profile (from its
// first to its last stored column), rows grown on demand, for the large
// sparse normal equations of block adjustments. Nothing assumes symmetry:
// every stored element is independent and rectangular shapes are allowed;
// only the band mode of InverseSimple takes row k's profile for column k's.
//   An element outside its row's range reads 0. Rows grow through
//   pLine::pAtt: an empty row gets 10 doubles; downwards by exactly the
//   missing columns, upwards with ten spare doubles.
//   Inversions: the Gauss-Jordan exchange of Matrice, with fill-in (the
//   inverse of a banded matrix is dense: memory and time as for a dense
//   matrix), and the status codes of Matrice.h.
//   Products return 0, Matrice::kArrete + row when the callback stopped
//   them, or -1 after an error message box for missing vectors or shapes
//   that do not fit (nothing changed).
//   A temporary (the result of Transpose) hands its row table over to the
//   next assignment. Threads: one at a time.
#pragma once

#include <cstdint>

#include "fundal/api.h"
#include "fundal/numerics/CProgressMeter.h"
#include "fundal/numerics/Matrice.h"

class FUNDAL_API MatriceSym {
public:
    // One row: element j at m_pVal[j - m_nColMin] for m_nColMin <= j <=
    // m_nColMax. A copy shares the block.
    struct FUNDAL_API pLine {
        std::uint32_t m_nColMin;
        std::uint32_t m_nColMax;
        std::uint32_t m_nTaille;  // capacity of the block, in doubles
        double* m_pVal;           // null while the row is empty

        // Element j, 0.0 when not stored.
        double operator[](unsigned j) const
        {
            return m_pVal && j >= m_nColMin && j <= m_nColMax ? m_pVal[j - m_nColMin] : 0.0;
        }
        // Address of element j, growing the row (throws std::bad_alloc).
        double* pAtt(unsigned j);
    };

    std::uint32_t m_nLignes;
    std::uint32_t m_nColonnes;
    pLine* m_pLignes;  // m_nLignes + 1 records, the last always empty
    double m_PivotMini;
    std::int32_t m_bTemporaire;

    MatriceSym();
    MatriceSym(const MatriceSym&) = delete;
    MatriceSym(MatriceSym&& a) noexcept;
    ~MatriceSym();

    // n x m with empty rows when n >= 1 and m >= 1; released otherwise.
    void SetNul(int n, int m);
    // Frees rows and table (not those of a temporary); dimensions kept.
    void VideMatrice();
    // A copy of row record i, the empty record for i >= m_nLignes.
    pLine operator[](unsigned i) const;
    // Null for i or j out of range; else the address of (i, j), the row grown.
    double* pAt(unsigned i, unsigned j);
    // mins[j], maxs[j]: first and last rows storing column j (mins
    // 0x7F7F7F7F for a column no row covers; maxs is not reset). A null
    // pointer receives a new[] array of m_nColonnes (the caller delete[]s
    // it). Returns the column count.
    unsigned GetMinMaxCol(unsigned*& mins, unsigned*& maxs) const;
    // m := this (or its transpose) as a dense matrix; returns 1.
    int CopyTo(Matrice& m, int transpose) const;

    // A copy whose rows are cut to their first..last non-zero element; a
    // temporary is taken over.
    MatriceSym& operator=(MatriceSym& a);
    MatriceSym& operator=(MatriceSym&& a) noexcept;
    // The non-zero elements of a (a vector-form a is one column); a
    // temporary a is released afterwards.
    MatriceSym& operator=(Matrice& a);
    // The non-zero elements transposed, as a temporary.
    MatriceSym Transpose();
    void Mprint() const;

    // Full pivot search over the stored elements, or diagonal pivots when
    // diagonal != 0 and n >= 7. A row without storage is singular at once.
    int Inverse(int diagonal = 0, CProgressMeter* meter = nullptr);
    // Diagonal pivots in order; flags & 2: only the rows of row k's profile
    // are eliminated at step k (band mode, for a symmetric profile). A
    // pivot of 0 or not finite is singular whatever the tolerance.
    int InverseSimple(int flags = 0, CProgressMeter* meter = nullptr);

    // y += w (A x).
    static int AddMul(double* y, MatriceSym& a, double* x, double w, CProgressMeter* meter = nullptr);
    // y -= A^T x.
    static int SubMulT(double* y, MatriceSym& a, double* x, CProgressMeter* meter = nullptr);
    // C += A B, B dense.
    static int AddMul(MatriceSym& c, MatriceSym& a, Matrice& b, CProgressMeter* meter = nullptr);
    // C += A B, or A B^T when transpose != 0.
    static int AddMul(MatriceSym& c, MatriceSym& a, MatriceSym& b, int transpose,
                      CProgressMeter* meter = nullptr);
    // C -= A B^T, C dense.
    static int SubMulNT(Matrice& c, MatriceSym& a, MatriceSym& b, CProgressMeter* meter = nullptr);

private:
    void release();
    void takeOver(MatriceSym& a);
    double lit(unsigned i, unsigned j) const { return m_pLignes[i][j]; }
};

static_assert(sizeof(MatriceSym::pLine) == 24);
