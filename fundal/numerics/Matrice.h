// Matrice: a dense matrix of doubles, with arithmetic, determinant and two
// in-place Gauss-Jordan inversions in exchange form.
//   Storage: row form (one block per row, m_ppLignes) when made with one
//   column or more; vector form (one block, m_pVecteur, column count 1)
//   when made with fewer than one. No storage when both are null; the
//   dimensions are not reset by releasing. Blocks start at 0.0.
//   A temporary (the result of operator* with a double) hands its storage
//   over to the next copy or assignment instead of being copied.
//   Status codes of the inversions (shared with MatriceSym):
//     0 success; 1 wrong shape, nothing changed; 2 an exception escaped the
//     progress callback; 3 the tolerance is NaN (a NaN on the diagonal),
//     nothing changed; kSingulier + k singular at step k (the matrix holds
//     the elimination state of step k); kArrete + k stopped by the callback
//     at step k. m_PivotMini keeps the smallest pivot met.
//   Shapes an operation refuses give an empty 0 x 0 result or -1; nothing
//   is printed. Threads: one at a time; the callback runs on the caller's.
#pragma once

#include <cstdint>

#include "fundal/api.h"
#include "fundal/numerics/CProgressMeter.h"

class Mat3D;

class FUNDAL_API Matrice {
public:
    enum : int { kSingulier = 0x10000, kArrete = 0x30000 };

    std::uint32_t m_nLignes;
    std::uint32_t m_nColonnes;
    double** m_ppLignes;
    double* m_pVecteur;
    double m_PivotMini;
    std::int32_t m_bTemporaire;

    Matrice();
    Matrice(int n, int m);
    Matrice(Matrice& a);
    Matrice(Matrice&& a) noexcept;
    ~Matrice();

    // Releases; n = 0 stops there; otherwise n rows, max(m, 1) columns of
    // 0.0, vector form when m < 1. A negative n counts as 0.
    void SetNul(int n, int m);
    // SetNul, then ones everywhere when m = 1, else ones on the diagonal
    // of a square matrix.
    void SetIDN(int n, int m);
    // Vector form only: n elements, the first ones kept, new ones 0.0.
    void Realloc(int n);
    // Releases the storage (not that of a temporary); dimensions kept.
    void VideMatrice();
    // Row i (row form), element i (vector form), or null without storage.
    double* operator[](unsigned i);
    const double* operator[](unsigned i) const;
    // Console listing through mprintf ("%+6e" per element).
    void Mprint() const;

    // Copies a in its form (m_PivotMini excepted); takes a temporary over.
    Matrice& operator=(Matrice& a);
    Matrice& operator=(Matrice&& a) noexcept;
    // 3 x 3 row form holding the rotation of t.
    Matrice& operator=(const Mat3D& t);
    // The rotation of Mat3D::SetFromVxVy, assigned as above; false and
    // nothing changed when that fails.
    bool SetFromVxVy(const double* vx, const double* vy);

    Matrice& operator*=(double s);
    // A scaled copy flagged temporary.
    Matrice operator*(double s);
    // Element-wise; same row and column counts, else 0 x 0. The result has
    // b's storage form.
    Matrice operator+(Matrice& b);
    Matrice operator-(Matrice& b);
    // Product; needs this column count <= b's row count (rows of b beyond
    // it are ignored), else 0 x 0. Two vector forms multiply element-wise.
    Matrice operator*(Matrice& b);
    Matrice Transpose();
    // Square row form: expansion along the first column down to 2 x 2
    // (cost grows as n!, for the small systems it serves); 1 x 1 gives the
    // element; other shapes 0.
    double Determinant();
    // 1, or -1 refused (no row table, index out of range, the only column
    // or row). The other columns (rows) keep their order and values.
    int RemoveColumn(unsigned c);
    int RemoveLine(unsigned r);

    // |v| of a 3-vector; 0 for null.
    static double Dist3D(const double* v);
    // c = a x b; false when a pointer is null.
    static bool crossProduct(const double* a, const double* b, double* c);

    // Full pivot search, or diagonal pivots when diagonal != 0 and n >= 7.
    int Inverse(int diagonal = 0, CProgressMeter* meter = nullptr);
    // Diagonal pivots in order; the first argument is not used. A pivot of
    // 0 or not finite is singular whatever the tolerance.
    int InverseSimple(int unused = 0, CProgressMeter* meter = nullptr);

    // Rotations of Mat3D (radians), as 3 x 3 row-form matrices.
    static Matrice MOmega(double omega);
    static Matrice MPhi(double phi);
    static Matrice MKappa(double kappa);
    // The Mat3D extractors on a copy of this 3 x 3 matrix (unchanged).
    double GetOmegaPhiKappa(double& omega, double& phi, double& kappa, char unit = 0);
    double GetPhiOmegaKappa(double& phi, double& omega, double& kappa, char unit = 0);

    // Element (i, j) in either form (j ignored in the vector form); the
    // matrix must have storage.
    double at(unsigned i, unsigned j) const
    {
        return m_ppLignes ? m_ppLignes[i][j] : m_pVecteur[i];
    }
    bool hasStorage() const { return m_ppLignes || m_pVecteur; }

private:
    void takeOver(Matrice& a);
    void release();
};
