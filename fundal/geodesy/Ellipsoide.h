// Ellipsoide: one geodetic datum — its reference ellipsoid, its translation
// to the common geocentric frame, and optionally a grid of translations that
// vary with position (a national transformation grid).
//   Geographic coordinates: double[3] (λ, φ, h), λ and φ in radians, east
//   and north positive, h ellipsoidal height in metres. Geocentric: double[3]
//   (X, Y, Z) in metres.
//   Accuracy: GeoToEcf is exact; EcfToGeo is Bowring's closed form, within
//   0.01 mm of PROJ for heights from -100 m to 2 km and at the poles. The NTF to
//   RGF93 shift agrees with PROJ's +towgs84 pipeline within 1 mm, and with
//   its NTv2 grid ntf_r93.gsb within 1 mm through a GR3D grid made from it
//   (Ellipsoide_test.cpp).
//   The grid: nodes of tx, ty, tz kept in millimetres as differences from
//   m_Tx, m_Ty, m_Tz, read on the first GetTranslat that needs it from
//   DirRef + "INI\" + m_NomGrille: a ".MNT" node list, anything else the
//   GR3D text format; interpolated bilinearly in degrees of the point's
//   longitude and latitude in this datum.
//   Global list: every Ellipsoide made by the default constructor is pushed
//   at the head of g_pFirst, so that the newest of a name hides older ones.
//   Only ellipsoids made with new belong in it (RemoveAll deletes them).
//   Copies: operator= copies every field, the list link and the grid
//   pointer included; the copy shares the grid and only one of the two may
//   be destroyed (the destructor frees the grid). There is no copy
//   constructor.
//   Failure: see each member; messages go through mprintf.
//   Threads: the list, the grids and the result arrays of GeoToEcf and
//   EcfToGeo are process-wide and unguarded: one thread at a time.
//   Sources: B. R. Bowring, The accuracy of geodetic latitude and height
//   equations, Survey Review 28 (1985); IGN, Transformation de coordonnées
//   NTF - RGF93, notice NT/G 88 (the GR3D grid).
#pragma once

#include "fundal/api.h"

class FUNDAL_API Ellipsoide {
public:
    char m_NomGrille[100] = {};   // grid file relative to the INI folder; empty: constants only
    Ellipsoide* m_pNext = nullptr;
    char m_Nom[16] = {};          // up to 15 characters
    double m_a = 0;               // equatorial radius, metres
    double m_e = 0;               // first eccentricity (not squared)
    double m_Tx = 0, m_Ty = 0, m_Tz = 0;  // translation to the common frame, metres
    double m_LonMin = 0;          // grid: degrees
    double m_PasLon = 0;
    int m_NbLon = 0;
    double m_LatMin = 0;
    double m_PasLat = 0;
    int m_NbLat = 0;
    // Grid values, owned: for node (i, j) (longitude column i, latitude row
    // j) the three values from index 3·(m_NbLat·i + j): tx − m_Tx, ty − m_Ty,
    // tz − m_Tz in millimetres. Null until loaded.
    short* m_pGrille = nullptr;

    static Ellipsoide* g_pFirst;

    // All fields cleared; pushed at the head of the global list.
    Ellipsoide();
    // These five fields set, the others cleared; not in the list.
    Ellipsoide(double a, double e, double tx, double ty, double tz);
    // Leaves the list (when in it) and frees the grid.
    ~Ellipsoide();
    Ellipsoide(const Ellipsoide&) = delete;
    Ellipsoide& operator=(const Ellipsoide& other);

    // The newest ellipsoid of the list named name, ignoring case (a-z only);
    // null for a null or empty name or when there is none.
    static Ellipsoide* Find(const char* name);
    // Deletes every ellipsoid of the list with its grid; the list is empty.
    static void RemoveAll();
    // a / sqrt(1 − (e·s)²): the prime-vertical radius for s = sin φ.
    static double getRayonN(double a, double e, double s);

    // Geocentric coordinates of geo, in an array of the library that the
    // next call overwrites.
    double* GeoToEcf(const double* geo);
    // Geographic coordinates of xyz, in a second array of the library that
    // the next call overwrites. On the polar axis λ is 0 and φ ±π/2 (0 at
    // the centre); on the meridian opposite Greenwich λ is ±π.
    double* EcfToGeo(const double* xyz);

    // The translation of this datum at geo into t: starts as the constants,
    // then interpolated in the grid when there is one. Returns
    //   0  t is null, or the .MNT grid file is refused ("Fichier:%s Non
    //      Conforme" printed and shown in an error box); t holds the constants
    //   1  no grid name, the point is outside the grid (west, south, or in
    //      its last column or row), or the file cannot be opened
    //      ("\nImpossible d'ouvrir Fichier GRILLE:%s" printed; tried again at
    //      the next call), or a GR3D header with a zero latitude step
    //   2  a grid name but no grid could be built from the file (tried again
    //      at the next call)
    //   3  t holds interpolated values.
    // Damaged lines of a grid file are reported ("\nFichier:%s ligne %d Non
    // Conforme") and skipped.
    int GetTranslat(const double* geo, double* t);

    // Moves geo in place from this datum to the datum to, through geocentric
    // coordinates and the difference of the two translations at geo.
    // Returns 1 when moved; 0 (geo unchanged) when to is null or this datum,
    // or when the translations are equal.
    int DatumShift(double* geo, Ellipsoide* to);
};
