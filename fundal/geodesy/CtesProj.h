// CtesProj: one map projection of Projections.DEF on its Ellipsoide. The
// first letter of its name, upper-cased, is its type: 'L' Lambert conformal
// conic, 'U' transverse Mercator, 'G' scaled geographic plane; any other
// converts nothing.
//   Geographic (λ, φ, h): radians, east and north positive; h metres.
//   Plane (x, y, h): metres (type G: plane units), easting and northing,
//   false origin included. L and U copy h; G writes no height.
//   m_Meridien (prime meridian, radians) is taken off λ before projecting
//   and added back by the inverse, so that both stay exact inverses.
//   Accuracy, measured against PROJ (CtesProj_test.cpp):
//     L: exact formulas; within 0.001 mm of PROJ over mainland France for
//        Lambert 93, CC42-CC50, Lambert I-IV and II étendu. The inverse
//        steps its latitude by atan(dy / 6.365e6) until y agrees within
//        1 mm, then takes one more step; it starts from the conformal
//        latitude's series (1e-11 rad), so one step is the rule. The inverse
//        of the forward comes back within 0.0001 mm.
//     U: Snyder's series (USGS PP 1395, eq. 8-9 to 8-25): within 0.5 mm of
//        PROJ across a UTM zone (3° either side of its central meridian),
//        and so is the inverse of the forward; beyond, the series drift
//        (3 mm at 4°, 4 cm at 8°).
//   Failure: 0 from the conversions for null arguments, an unknown type, a
//   projection without ellipsoid, or a Lambert inverse that does not
//   converge within 100 steps ("\nTransformation Impossible" printed).
//   The list: read from DirRef + "INI\Projections.DEF" on the first lookup
//   by name (or InitProjections), in file order; a reload deletes every
//   projection and every Ellipsoide, so pointers kept by callers die with
//   it. Rows that cannot be read are reported ("\nFichier:%s ligne %d Non
//   Conforme") and skipped.
//   Threads: the list, the default projection and the remembered lookup by
//   coordinates are process-wide and unguarded: one thread at a time.
//   Sources: IGN, Projection cartographique conique conforme de Lambert,
//   notice NT/G 71; J. P. Snyder, Map Projections: A Working Manual, USGS
//   Professional Paper 1395 (1987).
#pragma once

#include "fundal/api.h"
#include "fundal/geodesy/Ellipsoide.h"

class FUNDAL_API CtesProj {
public:
    CtesProj* m_pNext = nullptr;
    char m_Nom[60] = {};                 // as written in the file, up to 59 characters
    Ellipsoide* m_pEllipsoide = nullptr;  // not owned
    double m_Lon0 = 0;      // radians: central meridian (L, U), longitude origin (G)
    double m_N = 0;         // L: cone constant n; U: k0 (negative: southern
                            // hemisphere); G: radians per plane unit
    double m_C = 0;         // L: C, metres
    double m_Xs = 0;        // L: x of the cone's apex, metres
    double m_Ys = 0;        // L: y of the cone's apex, metres
    double m_Meridien = 0;  // prime-meridian offset, radians

    static CtesProj* g_pFirstCtesProj;
    // The default projection, looked up by the name g_PROJDefGesulme after
    // every load (null when absent).
    static CtesProj* g_pProjDefGesulme;
    static char g_PROJDefGesulme[60];  // "L-93 :" at start; writable

    CtesProj() {}

    // The list head. Loads the file when the list is empty or reload is not
    // 0, first deleting every projection and every ellipsoid. Null when the
    // file is missing ("Fichier :'%s' Non Trouvé" printed, and shown once per
    // process in an error box) or defines no projection.
    static CtesProj* InitProjections(int reload);
    // Loads the list when empty. "*" gives the first projection; otherwise
    // the first whose name starts with name (case-sensitive), compared over
    // at least 4 characters so that a shorter name must match a whole name.
    // Null for a null or empty name, one starting with '_', or no match.
    static CtesProj* GetProjection(const char* name);
    // The French projection of whole-metre plane coordinates:
    //   x in [1090001, 2100000], 0 <= y <= 9500000: "LZ93-CC%d:" with
    //     y / 1000000 + 41, when y mod 1000000 < 600000;
    //   0 < x < 1090001: "L-93 :" for y in [6100001, 7199999], "L-IIE:" for
    //     y in [1600001, 2799999];
    //   null otherwise, or when the list has no such name. The last name and
    //   its projection are remembered until the next load.
    static CtesProj* GetProjection(long x, long y);
    // By name, or by the point xy (x and y truncated) when name is null or
    // starts with "_AUT"; null for a null xy then.
    static CtesProj* GetProjection(const char* name, const double* xy);

    // Geographic to plane; 1, or 0 (see Failure).
    int GeoToXy(const double* geo, double* xy) const;
    // Plane to geographic; 1, or 0 (see Failure).
    int XyToGeo(const double* xy, double* geo) const;
    // Isometric latitude of φ on the projection's ellipsoid.
    double LatitudeIso(double phi) const;
    // Prime-vertical radius a / sqrt(1 − e² sin² φ), metres.
    double ProjNorm(double phi) const;
    // Scale factor at a plane point; geo, when given, spares the inversion.
    //   L: exact, less h / N when xy[2] (h) is not 0 (reduction to the
    //      ellipsoid); U: |k0| / cos((x − 500000) / a), a spherical
    //      approximation within 1e-5 of PROJ in a zone, replaced by 1 outside
    //      [0.99, 1.01]; G and other types: 1. 0 for a null xy or a failed
    //      inversion.
    double ProjScale(const double* xy, const double* geo) const;
    // Meridian convergence at a plane point, radians (grid north to true
    // north, positive east of the central meridian for L), from the points
    // 0.001 rad north and south on the same meridian. A geo given by the
    // caller is left with its latitude lowered by 0.001. 0 for a null xy or
    // a failed inversion.
    double AConvergence(const double* xy, double* geo) const;

    // Geographic (λ, φ) to the web-map plane in place, after the mode
    // vfVar.VersionGeoportail: below 2, x = λ·EchelleHTC, y = φ·RayonHTC,
    // result 1; 2 or more, spherical Mercator of radius RayonHTC, result 2.
    // 0 for a null p.
    static int GeoToHTC(double* p);
    // The inverse, in place; 1 or 2 as above, 0 for a null p.
    static int HTCToGeo(double* p);
};
