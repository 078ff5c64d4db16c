// CDataStation: the working record through which the network computations
// read the field book: one station line and one of its sights, reduced to
// observations (horizontal angle, elevation, horizontal and slope distance,
// height difference), the coordinates the sight gives its target, and the
// residuals of the sight against coordinates of both ends.
//   Units: metres; angles in radians counter-clockwise from +X. Field-book
//   angles are grads clockwise: a reading g is g * grade_en_radian; a
//   bearing or a zenith goes through VAdudParams::Gisement (a zenith z
//   becomes the elevation pi/2 - z). Every unknown real is _RVIDE.
//   Texts (instrument, codes, remark) are copied out of the lines: a line
//   buffer may be rewritten while the station is alive.
//   Calibration: the table "DIR_ETALONNAGE" ([GENERAL] of TOPO.DEF, stores
//   L then R) + instrument + "_" + prism + ".THE". Instrument and prism
//   names made of anything but letters, digits, blanks and "-_.+" (or
//   holding "..") give no table: the file always lies inside that folder.
//   A sight corrected once carries "CorD" and is never corrected again; no
//   correction (and no "CorD") without a table row.
//   Counting: one sLienPoint per ordered pair of points, hung on the
//   station point's work pointer; each kind counted once per pair.
//   Threads: one thread; the count of sights beyond tolerance lives in the
//   library's parameters.
#pragma once

#include <cstdint>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"
#include "geomesure/calculs/sEtalonnage.h"
#include "geomesure/calculs/sLienPoint.h"

class CLinesPoints;
class CLinePoint;
class CLineCarnet;
class CacheLignes;

class GEOMESURE_API CDataStation {
public:
    explicit CDataStation(CLinesPoints* points);
    ~CDataStation();
    CDataStation(const CDataStation&) = delete;
    CDataStation& operator=(const CDataStation&) = delete;

    // Parts: 2 station block, 1 sight block; every call empties the
    // reduced and computed values.
    void Init(int parts);
    // what: 1 read the values, 2 reduce and compute, 4 store the radiated
    // point, 8 leave the radiated plan coordinates (XYZVi x, y) unknown
    // unless the sight feeds a hidden point. 0 for a null or devalidated
    // line, a line that is neither 'S' nor 'V', or a hidden point with
    // nothing to compute; else 1. position: the line's place in the book
    // when the caller knows it (the cache then finds it there), else -1.
    int ReadLine(CLineCarnet* line, int what);
    int ReadLine(CLineCarnet* line, int what, int position);
    // Residuals of the current sight (null: the point's own coordinates):
    // FlagsEcarts.
    int UpdateEcarts(const double* xyzStation, const double* xyzVise);
    // which: 1 AH, 2 distance, 4 AV, 8 DZ (-1 all): the bits set.
    int UpdateEmq(int which);
    // The bits UpdateEmq(-1) would set, the sigmas left as they are.
    int MasqueEmq();
    // Weights 0.0001 / sigma^2 (1.0 for sigma 0); any pointer may be null.
    int GetPoids(double* pAH, double* pD, double* pAV, double* pDZ);
    // Counts the sight's determinations into both points: the counters
    // raised, plus one when the station is known in XY.
    int UpdateComptage();
    // 0 no AV, 1 face left, 2 face right, 3 horizontal-less (cos = 0).
    int getCircle() const;
    void SetFlagCalcul();
    // Whether the computations read this line: a valid line, and for a
    // sight, its station line (the last one before it) valid too: the
    // sights of a devalidated station go with it, not to the station
    // before. station carries that from line to line (true at the start:
    // sights before any station line are read as they are).
    static bool Retenue(const CLineCarnet* line, bool& station);
    // Stores the known radiated coordinates into the target when its
    // planimetric letter is in types (null: any): 1, else 0.
    int SauvePoint(const char* types);

    CLinesPoints* pPoints;
    CLineCarnet* pLigneSt = nullptr;
    CLinePoint* pPtSt = nullptr;
    double* pXYZSt = nullptr;
    double* pEmqSt = nullptr;
    std::string TypesXY = "FCA";
    std::string TypesZ = "FCA";
    int Flags = 0;                       // 1 XY, 2 Z, 4 oriented, 8 free height
    const void* pRefG0 = nullptr;        // kRefG0Emq when the line has "mG"
    double G0, EmqG0, Z0, Hi, EchelleDi, ConstDi, CorrAV, KProj;
    std::string CodeSt;

    CLineCarnet* pLigneVi = nullptr;
    CLinePoint* pPtVi = nullptr;
    double AH, EmqAH, AV, EmqAV, Di, EmqDi, Hp, EmqDZ;
    std::string CodeVi;
    std::string Remarque;
    double DecalDi = 0;

    double Dh, DiMes, AHr, AVr, DZcalc, DZ, DZinstr, GisMes;
    double XYZVi[3];
    struct Mire { double Cle, X, Y, Z; } Mires[5] = {};

    std::uint16_t FlagsEcarts = 0;
    std::uint16_t FlagsTol = 0;
    int RapportMax = 0;
    double GisCalc, DhCalc, D3Calc, D3Mes, eH, eD, eV, edZ, eNorme;
    double SigAH, SigD, SigAV, SigDZ;
    double DcXp, DcYp, DcZp, DcXm, DcYm, DcZm;
    std::string Appareil;
    sEtalonnage* pEtalonnages = nullptr;

    // pRefG0 of a station whose orientation has its own RMS.
    static const void* const kRefG0Emq;

    // Lines already read (owned by the caller; null: none): a line whose
    // text has not changed is not parsed again.
    void SetCache(CacheLignes* cache) { m_pCache = cache; }
    // The point named by line (through the cache when there is one);
    // position as for ReadLine.
    CLinePoint* PointDe(const CLineCarnet* line);
    CLinePoint* PointDe(const CLineCarnet* line, int position);
    // The bearing from the station point to cible (CPoint3d::gisTo), both
    // known: kept with the current sight in the cache while their plan
    // coordinates stay.
    double GisementVers(const CLinePoint* cible);
    // What an orientation reads of a sight, without the rest: when the
    // cache holds the line as it stands, without remark, reduced with the
    // station's current values, sets pLigneVi, pPtVi, AH, EmqAH, AHr, DiMes
    // and GisMes as ReadLine(line, 11, position) would and leaves the other
    // sight values as they were: true. Else false, nothing read.
    bool LitAngle(CLineCarnet* line, int position);

private:
    CacheLignes* m_pCache = nullptr;
    int m_PositionVi = -1;               // of pLigneVi
    int litStation(CLineCarnet* line, int what, int position);
    int litVisee(CLineCarnet* line, int what, int position);
    void excentrements();
    void etalonne(const std::string& prisme, double DiLu);
    int pointCache();
    sEtalonnage* table(const std::string& chemin);
};
