// CFichierDxf: a small ASCII DXF file for viewing survey results — point
// symbols (block POINT with the attributes NUM and SALTI), lines, sights
// with an arrow head, error rectangles, arrows and 3D circles. The content
// is built in memory and written once by Ecrire, in the layout the viewers
// of these files expect (an R12-style file: LINE handles left empty, a
// LAYER table announcing 9 entries).
//   Units: metres (drawing units); orientations in radians,
//   counter-clockwise from +x. Numbers "%f" with the C rules.
//   Never written: a LINE with a coordinate that is not finite (a sight of
//   zero length has no arrow head); INSERT coordinates and altitudes that
//   are empty (_RVIDE) or not finite are written as 0.
//   Files: CR LF line ends, written whole through a temporary file.
//   Threads: one thread.
#pragma once

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class CEllipse;
class CLinesPoints;

class GEOMESURE_API CFichierDxf {
public:
    // Path: name, then "-" and the local time "%H%M%S" when flags bit 1 is
    // set, then ".dxf". Layers 0, NUM, ALTI (off), the block POINT and the
    // view (0, 100, 0, 100).
    CFichierDxf(const char* name, int flags);
    ~CFichierDxf();
    CFichierDxf(const CFichierDxf&) = delete;
    CFichierDxf& operator=(const CFichierDxf&) = delete;

    // The active viewport centred on the box, its height 1.5 x (ymax - ymin)
    // when that is more than (xmax - xmin) / 1.5, else xmax - xmin.
    void DefinitVue(double xmin, double xmax, double ymin, double ymax);
    void AjouteCalque(const char* name, int colour);
    // A LINE on m_Calque.
    void AjouteLigne(double x1, double y1, double z1, double x2, double y2, double z2,
                     int colour);
    void AjouteLigne(const CPoint3d& a, const CPoint3d& b, int colour);
    // An INSERT of POINT on m_CalqueInsert, scaled by m_Taille, with the
    // name (NUM) and the altitude "%.2f" (SALTI).
    void AjouteInsert(double x, double y, double z, const char* name, double altitude);
    void AjouteInsert(const CPoint3d& p, const char* name, double altitude);
    // The point joins m_pPoints (made on first use), written by Ecrire.
    void AjoutePoint(const CPoint3d& p, const char* name);
    // Line station -> target, and an arrow head at a third of it.
    void AjouteVisee(double xs, double ys, double zs, double xv, double yv, double zv);
    // Rectangle of sides a x m_EchelleErreur along the orientation and
    // b x m_EchelleErreur across it, centred on the point, coloured from
    // 90 (smallest first radius) down to 10 (largest).
    void AjouteRectangle(double x, double y, double z, double orientation, double a, double b);
    // Shaft and head (a fifth of the length), in a plane holding the vector.
    void AjouteFleche(const CPoint3d& origin, const CPoint3d& vector);
    // 100 segments in the plane of the normal through the centre.
    void AjouteCercle3D(double xc, double yc, double zc, double nx, double ny, double nz,
                        double radius);
    // The ellipse as 1000 segments of P(t) = C + a cos t U + b sin t V.
    void AjouteEllipse(const CEllipse& ellipse);
    // Symbol size, error scale and $PDSIZE from the spacing of the valid
    // points of the table that have X and Y, and the range of their first
    // error radius.
    void CalculeTailles(CLinesPoints* points);
    // Writes the file (its folder made first): 1, or 0 when it cannot be
    // written (the old file stays whole). The points of m_pPoints are added
    // as INSERTs first, so a writer is written once.
    int Ecrire();
    // Opens the file with the program of its type; 1.
    int Ouvrir();

    // The two in-plane unit directions of the plane of normal n, by the
    // rule the geometric objects use (coefficients floored to 1e-10).
    static void BasePlan(CPoint3d n, CPoint3d& u, CPoint3d& v);

    double m_Taille = 1.0;
    double m_EchelleErreur = 1.0;
    CString m_Chemin;
    CString m_Calque = "0";
    CString m_CalqueInsert = "0";
    CString m_Vport;
    CString m_Calques;
    CString m_Blocs;
    CString m_Entites;
    double m_PdSize = 1.0;
    CLinesPoints* m_pPoints = nullptr;
    double m_ErreurMin = 0.0;
    double m_ErreurMax = 0.0;
};
