// CFunctCalculs: the network computation engine, bound to one points table
// and one field book (neither owned). It is an HTML report: the report part
// is the report of the current operation.
//   Preparation, counting, residuals and choice of the next point
//   (CFunctCalculs.cpp); approximate coordinates and per-point least
//   squares (_approches); orientations, free heights and radiated points
//   (_stations); data checks (_controles); block adjustment (_bloc) and its
//   report (_rapport).
//   Every operation does nothing and answers 0 without both tables.
//   Iterations are capped: 200 per point in planimetry, 100 in height, 20
//   for the block adjustment; a run of approximate coordinates handles each
//   point at most once per phase.
//   Message boxes go through mMessageBox (a batch run takes the default
//   button); traces through TopoTrace. The engine pumps no messages and
//   shows no progress bar: a headless run has none.
//   Threads: one thread; one computation at a time (the count of sights
//   beyond tolerance is the library's).
#pragma once

#include <string>
#include <vector>

#include "fundal/numerics/Matrice.h"
#include "fundal/numerics/MatriceSym.h"
#include "geomesure/api.h"
#include "geomesure/calculs/MatriceCreuse.h"
#include "geomesure/rapports/CRapportHtml.h"

class CLinesPoints;
class CLinesCarnet;
class CLinePoint;
class CLineCarnet;
class CDataStation;
class CacheLignes;
class CDialControle;
class VAdudParams;
struct sPtBloc;
class SolveurBloc;

class GEOMESURE_API CFunctCalculs : public CRapportHtml {
public:
    CFunctCalculs();
    CFunctCalculs(CLinesPoints* points, CLinesCarnet* carnet);
    ~CFunctCalculs();
    CFunctCalculs(const CFunctCalculs&) = delete;
    CFunctCalculs& operator=(const CFunctCalculs&) = delete;

    // --- Preparation and counting.
    // Options: 1 point lines, 2 station and sight lines, 4 settle types.
    int C_PrepareCalculs(int options);
    int C_UpdateComptage();
    // Recomputes every residual; types null or empty: "FCA".
    int C_UpdateEcarts(const char* types);
    // Mode 0 planimetry, other heights; a candidate list shrinks by the
    // point returned.
    CLinePoint* C_FindBestPoint(int mode, std::vector<CLinePoint*>* liste = nullptr);

    // --- Approximate coordinates and per-point least squares.
    // Modes: 514 heights only, 515 planimetry only, 516 least squares only
    // in planimetry, 513 least squares only then heights, other: both.
    // The points handled, -1 when a point of the field book cannot be
    // computed, 0 without tables.
    int C_CalculApproches(int mode, std::vector<CLinePoint*>* liste = nullptr);
    int C_PointApproche(CLinePoint* point, int options);
    int C_MCarreXYPoint(CDataStation& st, CLinePoint* point);
    int C_MCarreZPoint(CDataStation& st, CLinePoint* point);

    // --- Orientations, free heights, radiated points.
    int C_G0(const char* types, int flags);
    int C_Z0(const char* types, int flags);
    int C_Rayonnes();

    // --- Data checks.
    int C_ControleCalculs();
    void C_ControleSelfSt();
    void C_ControleSelfPtsFixes();
    void C_ControleHpVide();
    void C_ControlePariteCGCD();
    int C_ControlePtsCar();
    void C_ControleViseesAng();
    // Distances measured more than once between the same two points (from
    // one station or from both ends): each pair compared on its horizontal
    // distance and its height difference (signed from the first name of
    // the segment), against TolDist and TolDZ (mm). The argument is not
    // read. The number of pairs beyond a tolerance.
    int C_ControleSegments(int);

    // --- Block adjustment. Options: 1 XY, 2 Z. 1 when it converged.
    int C_CalculBlock(int options, bool marked);
    void MatCumul(double p, double l, int n);

    CLinesPoints* pPoints = nullptr;
    CLinesCarnet* pCarnet = nullptr;
    VAdudParams* pParams;
    double EmqXY, EmqX, EmqY, EmqZ;
    int NbIncStations = 0, NbIncPoints = 0;
    // The first block by its non-zero elements (Q11 after convergence).
    MatriceCreuse NormN11;
    Matrice NormB;
    MatriceSym NormN12, NormN22, NormT;
    double Coef[7] = {};
    int IdxInc[7] = {-1, -1, -1, -1, -1, -1, -1};

    // Approximate coordinates by full passes over the field book instead
    // of its index (same results, kept for comparisons).
    bool m_SansIndex = false;

    // The options window of the checks, kept between runs (created on
    // first use).
    static CDialControle* g_pDialControle;

private:
    struct IndexCarnet;
    // The field book's index during a run of approximate coordinates.
    IndexCarnet* m_pIndex = nullptr;
    // The solver of a block adjustment in progress: its factors serve every
    // iteration's solve and, after convergence, the cofactors.
    SolveurBloc* m_pSolveur = nullptr;

    bool tables() const { return pPoints && pCarnet; }
    CLineCarnet* ligne(int i) const;
    CLinePoint* point(int i) const;
    bool carnetNomme(const char* nom) const;
    // The folder-and-name base of a report beside a table's file.
    // Beside the field book (when carnet) else the points file, else in
    // C:\TEMP\LastTopoFile\ (created).
    std::string baseRapport(const char* suffixe, bool carnet) const;
    // The report of a converged adjustment: rms of the six classes of
    // observations, opt its options; lues the lines the run read.
    void rapportBloc(const double rms[6], int opt, CacheLignes* lues);
    // The orientation (free height) pass of C_G0 (C_Z0) over the listed
    // lines, every line when null: the stations computed.
    int g0Lignes(CDataStation& st, const std::string& types, int flags, const std::vector<int>* lignes);
    int z0Lignes(CDataStation& st, const std::string& types, int flags, const std::vector<int>* lignes);
    int blocResoudre(std::vector<unsigned char>& marques, int& statut);
};
