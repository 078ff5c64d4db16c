// Semi points of a DMPC: the corners of parcels and divisions numbered in
// the drawing and kept in the document's three semi-point layers
// (CDMPC::calques_semi: plain numbers, "+" and "-" marks), vector-base
// layers "$PointsSemi" (attribute codes "1,15": the number text as group
// 1). CDMPC::ChargeSemis (wyn/cadastre/DMPC.h) rebuilds them from the
// drawing; the next number is CDMPC::premier_no + 1.
//   Marks drawn: plain ("S", "A", "T" ...) an insertion of "PTNUMDMPC"
//   (colour 1000) on the zone's layer "NUMPT__7" ("NUMPT__6" for "A") whose
//   first attribute holds "%c%d"; "+" a right-justified text "%d" on
//   "SEMIDMPC$NOSEMI", max(0.1, 0.0015 x 10000 x the drawing's scale, 500
//   without one) high; "-" only the layer.
//   Positions are real points (metres); the layers' projects convert them.
//   Threads: the host's main thread only.
#pragma once

#include <string>

struct _UENT;
struct Vecteur;
struct Couche;
class CDMPC;

// The numbered point of the layer nearest to the position within the
// tolerance (0: the vector base's tolerance TOL); its text into *numero.
// Null when none, or without a layer.
Vecteur* semi_calque_cherche(CDMPC* document, const double position[3], double tolerance, Couche* couche,
                             std::string* numero = nullptr);
// Adds a point with the number text to the layer (on the AutoCAD layer
// "PTSDMPCN" for the document's first semi layer, "NOSEMI" otherwise),
// raising premier_no to the text's number (the first non-zero integer read
// from its first, second ... character; A12 is 12) and showing it in the
// document's window. The integration's result; 0 without a layer or text.
int semi_calque_ajoute(CDMPC* document, const double position[3], const char* numero, Couche* couche);
// Numbers the vertices of a contour (a POLYLINE record and its VERTEX
// records) that carry no number yet, with the mark ('S' for 0, 'A', '+',
// '-' ...): with "A", a vertex on no line of the layer "PAN" (within
// 0.001) is numbered "T". The vertices numbered; 0 without a contour.
int semi_numerote(CDMPC* document, _UENT* contour, char marque);
