// Mat3D: a transform in 3D, rotation part then translation: p -> R.p + t.
//   Exactly twelve doubles (R row by row, then t) and nothing else, so that
//   the suite can copy and store a transform as a block of doubles. The
//   default constructor leaves them unset.
//   The rotation holds a frame's axes as rows when built from directions
//   (SetFromVxVy, SetFromNormVector: world -> frame) and as columns with
//   setCoordSystem (frame -> world).
//   Rotations from angles and back (omega-phi-kappa family, camera
//   orientation): Mat3D_angles.cpp. Units: radians, or the unit letter
//   'G' (grads, counted clockwise: +100 G is -pi/2) or 'D' (degrees).
//   Output points: in every form (out, in) the input is in, or out itself
//   when in is null; out and in may be the same point.
//   Status: Inverse returns 0, or 3 when the rotation is singular (pivot
//   below 2.2e-16; nothing changed). m_PivotMini is shared by all
//   transforms and threads.
#pragma once

#include "fundal/api.h"
#include "fundal/geometry/CPoint3d.h"

class Matrice;

class FUNDAL_API Mat3D {
public:
    double m_Rot[3][3];
    double m_Tr[3];

    // Smallest pivot of the last Inverse (0 at load, 1e6 when one starts).
    static double m_PivotMini;

    Mat3D() = default;
    Mat3D(const Mat3D& t) = default;
    explicit Mat3D(Matrice* a);

    void SetNul();
    void SetIDN();
    Mat3D& operator=(const Mat3D& t) = default;
    // Up to three rows of a, up to three elements each, go to the rotation
    // rows (their translation 0); rows a does not have keep their values; a
    // vector-form a fills the first column. A matrix without storage
    // changes nothing.
    Mat3D& operator=(const Matrice& a);
    // False when a has fewer than 3 rows (or no storage); otherwise the
    // rotation takes elements (0..2, 0..2) of a, missing ones left as they
    // were; the translation is unchanged.
    bool FromMatrice(Matrice* a);

    double* operator[](unsigned i) { return m_Rot[i]; }
    const double* operator[](unsigned i) const { return m_Rot[i]; }

    Mat3D& operator*=(double s);
    Mat3D operator*(double s) const;
    // Applying the result = applying b, then this transform.
    Mat3D operator*(const Mat3D& b) const;
    double Determinant() const;
    int Inverse();
    // Transposes the rotation (the inverse of a pure rotation); returns 0.
    int InvBySwap();

    void ApplyToPt(CPoint3d& out, const CPoint3d* in = nullptr) const;
    // R^T.(p - t): the exact inverse only when R is orthonormal.
    void ApplyToPtInv(CPoint3d& out, const CPoint3d* in = nullptr) const;
    void ApplyRot(CPoint3d& out, const CPoint3d* in = nullptr) const;
    void ApplyRotInv(CPoint3d& out, const CPoint3d* in = nullptr) const;
    void ApplyTrans(CPoint3d& out, const CPoint3d* in) const;
    void ApplyTrans(CPoint3d& p) const;
    // (x, y) by the first two rows; z is not used.
    void ApplyToPt2D(double* out, const double* in = nullptr) const;

    // O = t, X, Y, Z = columns of R; a null output is skipped.
    void getCoordSystem(double* O, double* X, double* Y, double* Z) const;
    // The reverse; a null input leaves its part unchanged.
    void setCoordSystem(const double* O, const double* X, const double* Y, const double* Z);
    // Rows: x along vx, z along vx x vy, y = z x x. False, nothing changed,
    // for a null pointer, |vx| < 1e-5 or |vx x vy| < 1e-5.
    bool SetFromVxVy(const double* vx, const double* vy);
    // The frame of the plane of normal n by the DXF arbitrary-axis rule (the
    // 1/64 test); translation 0. A zero or null n gives the world frame.
    void SetFromNormVector(const double* n);

    static double Dist3D(const double* v);
    static bool crossProduct(const double* a, const double* b, double* c);

    // Console listing through mprintf.
    void Mprint() const;

    // Elementary rotations about x, y and z by +angle (radians).
    static Mat3D MOmega(double omega);
    static Mat3D MPhi(double phi);
    static Mat3D MKappa(double kappa);
    // MOmega(w) . MPhi(p) . MKappa(k).
    static Mat3D MOmegaPhiKappa(double omega, double phi, double kappa, char unit = 0);
    // diag(1, -1, -1) . MKappa(-a) . MOmega(b) . MKappa(c).
    static Mat3D MOriAvRCam(double a, double b, double c, char unit = 0);
    // Extractors: the rotation is first normalised column by column (in
    // place); they return the largest difference between it and the
    // rotation rebuilt from the angles found.
    double GetOmegaPhiKappa(double& omega, double& phi, double& kappa, char unit = 0);
    double GetOriAvRCam(double& a, double& b, double& c, char unit = 0);
    double GetPhiOmegaKappa(double& phi, double& omega, double& kappa, char unit = 0);
    double GetKappaPhiOmega(double& kappa, double& phi, double& omega, char unit = 0);
};

static_assert(sizeof(Mat3D) == 12 * sizeof(double));
