// The on-screen pen: a current point, the current colour COL, moves,
// lines, arcs cut into chords and point markers, written into the drawing
// target (the drawing's tavik_draw). Nothing is written while the screen
// (origin 101) is redirected; without a target only the current point
// moves. ed_vecteur draws a vector of the vector base, ed_entite an entity
// record (what channel 101 does), ed_calcul a calculation record,
// ed_cadre a box.
//   Settings read: EPS, SGA, TEF (drawing variables), HFC, HNC, COL
//   (general variables), the marker sizes of ed_taille.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/ResBuf.h"

struct _UENT;
struct Vecteur;
struct Boite;
struct Projet;

// The current point (world coordinates).
extern CPoint3d ed_point_courant;
// The line thickness of the band styles (drawing units); nothing sets it.
extern double ed_epaisseur;

// Colour names by colour + 1 (-1 to 15).
extern const char ed_noms_couleurs[17][16];

// --- Pen operations: 1 (ed_trace_rel: 0 while the screen is redirected).
int ed_deplace(const CPoint3d& p);
int ed_deplace_rel(double dx, double dy, double dz);
// A line (angle 0) or an arc of that signed central angle (radians) to p.
int ed_trace(const CPoint3d& p, double angle);
int ed_trace_rel(double dx, double dy, double dz);
int ed_arc_rel(double dx, double dy, double dz, double angle);
int ed_arc(const CPoint3d& p, double angle);
// COL and the target's dotted flag; 1.
int ed_couleur(int couleur, int pointille);
// COL = (COL + 1) mod n, 0 becoming 1; the new colour.
int ed_couleur_suivante(int n);
void ed_redraw();
double ed_viewtwist();
// Markers at a point (null: the current point), by the marker style.
int ed_point(const CPoint3d* p);
int ed_marque(const CPoint3d* p);
int ed_losange(const CPoint3d* p);

// --- Drawers.
// 1 for a type not drawn, 2 otherwise.
int ed_vecteur(Vecteur* v);
// 0 while the screen is redirected, else 1.
int ed_entite(_UENT* record);
int ed_calcul(_UENT* record);
int ed_cadre(const Boite* boite, const Projet* projet);
// The extents of the record in the view's rotation, corners in user
// coordinates: the extents code (70 found, 67 a point).
int ed_zoomsel(_UENT* record, const cad::AdsName nom, double mini[3], double maxi[3], double* hauteur);
// A point of the vector base (base units) converted and handed to the
// function: its answer, 0 when it cannot be converted.
int vc_point_appel(const int32_t base[3], int (*fonction)(double pt[3]), const Projet* projet);
// The corners widened by the n - 2 points (const double*) that follow.
void pt_minmax(int n, double mini[3], double maxi[3], ...);
