// Mat2D: a plane transform, (x, y) -> (a x + b y + tx, c x + d y + ty).
//   Exactly six doubles: the rotation a, b / c, d row by row, then tx, ty.
//   The default constructor leaves them unset. Points are pairs of doubles;
//   in every form (out, in) the input is in, or out when in is null.
//   Inverse returns 0, or 3 when singular (nothing changed); m_PivotMini is
//   shared by all instances and threads.
#pragma once

#include "fundal/api.h"

class Matrice;

class FUNDAL_API Mat2D {
public:
    double m_Rot[2][2];
    double m_Tr[2];

    static double m_PivotMini;

    Mat2D() = default;
    Mat2D(const Mat2D& t) = default;
    explicit Mat2D(Matrice* a);
    Mat2D& operator=(const Mat2D& t) = default;
    // Up to two rows of a, up to two elements each; their translation 0.
    Mat2D& operator=(const Matrice& a);
    // False when a has fewer than 2 rows; the translation is unchanged.
    bool FromMatrice(Matrice* a);

    void SetNul();
    void SetIDN();

    double* operator[](unsigned i) { return m_Rot[i]; }
    const double* operator[](unsigned i) const { return m_Rot[i]; }

    Mat2D& operator*=(double s);
    Mat2D operator*(double s) const;
    // Applying the result = applying b, then this transform.
    Mat2D operator*(const Mat2D& b) const;
    double Determinant() const;
    int Inverse();

    void ApplyToPt(double* out, const double* in = nullptr) const;
    // The exact inverse of a similarity (d = a, c = -b).
    void ApplyToPtInv(double* out, const double* in = nullptr) const;
    void ApplyRot(double* out, const double* in = nullptr) const;
    void ApplyRotInv(double* out, const double* in = nullptr) const;
    void ApplyTrans(double* out, const double* in) const;
    void ApplyTrans(double* p) const;

    static double Dist2D(const double* v);
    // The similarity (Helmert) transform taking pt1 to ptN1 and pt2 to ptN2;
    // false, nothing changed, for a null pointer or pt1 = pt2.
    bool SetFromPt1Pt2PtN1ptN2(const double* pt1, const double* pt2, const double* ptN1,
                               const double* ptN2);
    // Plane rotation by +kappa (radians), translation 0.
    static Mat2D MKappa(double kappa);

    void Mprint() const;
};

static_assert(sizeof(Mat2D) == 6 * sizeof(double));
