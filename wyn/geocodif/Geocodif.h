// The bridge between the survey library's windows and the drawing: the
// drawing callbacks the library calls through g_pVAdudAcad, the survey
// main window and the geocodification dialog opened inside the host, the
// memorised semi points, and the drawing of the semi and the traverse in
// their zones.
//   Process-wide objects: the callbacks (one static object, never deleted),
//   the survey main window (made by STOPO or SCODIF, hidden by SCODIF,
//   deleted at each drawing unload by topo_decharge) and the memorised
//   semi points (kept across drawings until the next SMEMO).
//   Entities of the callbacks: points on "$PTSEMI", their names on
//   "$NOSEMI", sights as two-vertex POLYLINEs on "POLYGO" in colour 1 (the
//   zone prefix put in front when a zone is active).
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "geomesure/com/VAdudAcad.h"

class CDialGeomesure;
class CLinesPoints;
class CLinesCarnet;

class VAdudAcadDef : public VAdudAcad {
public:
    // Centres the view on the point, its height times factor when above 0:
    // 1; 0 for a null point, an x of 0, the empty value or beyond 1e9.
    int ZoomC(double* point, double factor) override;
    // INSUNITS 6 and PDMODE 3 made sure of, a point on "$PTSEMI" and the
    // name on "$NOSEMI" size high; 1.
    int DrawPt(double* point, std::string name, void* data, double size) override;
    // The sight as a POLYLINE; flag 2 adds a direction mark of two strokes
    // (size PDSIZE when positive, else 0.1) a third of the way. 0 for flags
    // 0 or an empty point, else 1.
    int DrawVisee(double* from, double* to, int flags) override;
    // PDSIZE set to size when it differs.
    void InitSize(double size) override;
};

// The static callbacks object (also stored in g_pVAdudAcad by STOPO).
VAdudAcad* vadud_acad_dessin();

// The survey main window, null until STOPO or SCODIF made it.
CDialGeomesure* geomesure_fenetre();
// Its points table and field book (null without the window).
CLinesPoints* geomesure_points();
CLinesCarnet* geomesure_carnet();
// The paths of its points and field-book files ("" without the window).
std::string geomesure_fichier_points();
std::string geomesure_fichier_carnet();

// Command STOPO: the survey main window made (its chantier's files opened)
// and shown.
void STOPO();
// Command SCODIF: the geocodification dialog made and shown, the survey
// main window kept hidden unless it was visible.
void SCODIF();

// Commands SMEMO and SZOOM, LISP functions S_SEMINUM, S_SEMIPLUS and
// S_SEMIMOINS: the memorised semi points.
void SMEMO();
void SZOOM();
int S_SEMINUM();
int S_SEMIPLUS();
int S_SEMIMOINS();
// The memorised point of that exact name, 0 when none (its position into
// xyz); semi_cherche_no the same for n written "%d".
int semi_cherche(const char* nom, double xyz[3]);
int semi_cherche_no(int n, double xyz[3]);
// The memorised points forgotten (the plug-in's unload).
void semi_memoire_libere();
