// Areas of contour layers: the signed area of the closed chain of lines
// and arcs a layer holds (positive when it runs clockwise) and its
// direction.
//   Points in metres without the project origin; arcs carry their signed
//   central angle.
//   Threads: the host's main thread only.
#pragma once

struct Couche;
struct Vecteur;

// The area term of a vector followed by the next: the shoelace term of its
// end point, less the circular segment of an arc (signed by its angle);
// its length added to *perimetre when given.
double surface_terme(const Vecteur* v, const Vecteur* suivant, double* perimetre);
// The signed area of the live vectors of the layer taken as one closed
// chain; 0 for an empty layer.
double vc_surface(Couche* couche);
// 1 when the signed area is >= 0 (clockwise), else 0; the area in *aire.
int vc_sens(Couche* couche, double* aire);
