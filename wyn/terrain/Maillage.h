// TIN mesh construction and refinement: the face layer "_FACES" built from
// the points, lines, arcs and three-point faces of a layer or application
// of the vector base, its break lines forced in as edges, its faces marked
// when they touch a break line and improved by edge swaps under a
// criterion of the criteria table.
//   Layers made in the source's project (AutoCAD layers "*", no attribute
//   codes): "_FACES" (type 54, the result), "#REJETS" (the lines of the
//   source; what remains are the unused lines), "#SANS Z" (vectors left out
//   for a height of exactly 0), "#DECHETS" (one point per distinct plan
//   position, x then y, with the lowest height given there) and "#PTS_HAUT"
//   (the other heights given at a position). The four working layers stay
//   in the project.
//   Face record: Faces.h. Point and line vectors of the working layers use
//   their flag byte (dg_sauve[0]): 8 the vector comes from a layer whose
//   name begins with "NIV" (a contour-line layer); on a line 2 its first
//   end was lowered onto a doubled position, 4 its second, 1 both (a
//   wall-foot line).
//   Units: base units (1/10000 m) relative to the project origin; areas
//   and radii in square metres are units² x 1e-8.
//   Messages: the step messages and elapsed times print only while AID is
//   on; ABP switches AID off for good and runs the status-bar meter.
//   Threads: the host's main thread; one computation at a time.
#pragma once

#include <cstdint>

#include "wyn/terrain/Faces.h"
#include "wyn/vectorbase/Base.h"

namespace terrain {

// A criterion: whether the diagonal shared by f (its edge k) and its
// neighbour n (the same edge is n's edge j) is to be swapped.
using critere_fn = bool (*)(Vecteur* f, int k, Vecteur* n, int j, double coefficient);

// Empty-circle criterion: the vertex of f opposite edge k lies strictly
// inside the circle through n's three vertices (its margin included).
bool FORME(Vecteur* f, int k, Vecteur* n, int j, double coefficient);
// FORME, except near break lines, where the slopes of the two diagonals
// weighed by the coefficient decide.
bool LPENTE(Vecteur* f, int k, Vecteur* n, int j, double coefficient);

// One row: name, function, the function used instead when the slope
// coefficient is exactly 0 (or null), help text. The table ends with a
// row of empty name and null function.
struct CritereMaillage {
    const char* nom;
    critere_fn fonction;
    critere_fn sans_coefficient;
    const char* aide;
};
extern const CritereMaillage criteres_maillage[];
// Prints "%-15s  %s\n" for each row after a line break, then the count;
// the count (2).
int maille_criteres_liste();

// The circle through three points: centre in units, squared radius in m²
// less the margin (|dx| + |dy|) x 0.0001 of the centre's offset from the
// first point in metres. A circle over 10 km around a triangle of less
// than 100 m² is replaced by one of 10 km on the side of the computed
// centre.
struct Cercle {
    double x, y;
    double r2;
};
void maille_cercle(const Ipt& a, const Ipt& b, const Ipt& c, Cercle& cercle);

// One walk over the unmarked lines (52) of the line layer forcing each
// into the mesh: mode 0 only swaps, mode 1 may insert points on the
// crossed edges. A line of plan length 0 is deleted; a line whose start is
// no vertex of a face entering it, or which leaves the mesh, gets type 62
// and stays. The number of lines made edges (they are deleted).
int maille_ruptures(Couche* faces, Couche* lignes, int mode);
// Bit 6 of every unmarked face set or cleared by face_touche (the index,
// when given, that of the layer's break-line edges).
void maille_sommets_sur_lignes(Couche* faces, const IndexRuptures* index = nullptr);
// One pass over the unmarked faces in layer order: the first swap the
// criterion asks among a face's eligible edges (a neighbour that is an
// unmarked face, not across a break-line edge) is made; a face without an
// eligible edge gets the pass mark. The number of swaps.
//   A face whose edges all answered no keeps a clean mark (its pass mark
// byte, dg_sauve[1], set to 1) until it or a neighbour changes: the next
// passes skip it, as their answers would be the same. maille_passes_efface
// clears the marks; a change of criterion needs it. The swaps leave the
// boxes as they were: recompute them after the passes.
int maille_passe(Couche* faces, critere_fn critere, double coefficient, const IndexRuptures* index = nullptr);
// Every face of the layer with the pass mark back to type 54 and its pass
// mark byte (dg_sauve[1]) cleared.
void maille_passes_efface(Couche* faces);

// The mesh of the source (a layer or an application) into "_FACES" of its
// project; null for an unknown criterion, fewer than three distinct
// points, no face, or a slot that could not be had ("\nMANQUE DE
// MEMOIRE\n": the five layers are then deleted). The criterion is upper-
// cased in a copy. tri < 0 keeps the creation order, else the faces are
// sorted by YMINI then XMINI with vc_trie in that mode. verticales 1 raises
// the vertical faces of the walls (maille_traite_verticales), another non-
// zero value only prints the step. zeros 0 sends the vectors holding a
// height of exactly 0 to "#SANS Z". passes: the most improvement passes.
// coefficient: LPENTE's slope weight. selection: 0 every vector, < 0 the
// unselected, > 0 the selected. pas, tolerance (units): heights of points
// from a "NIV" layer rounded to the step when within the tolerance (a
// tolerance of 0 or less is pas / 4); pas <= 0 no rounding.
// The general variables are put back on every exit (exceptions too).
Couche* maille_calcule(void* source, const char* critere, int tri, int verticales, int zeros, int passes,
                       double coefficient, int selection, int32_t pas, int32_t tolerance);

// What the last maille_calcule left for the next stages: the source, the
// face layer and "#PTS_HAUT" (given to maille_traite_verticales), the sum
// of the areas of the faces made (m²), and the elapsed seconds of its
// stages with the number of improvement passes (for the benchmarks).
struct MaillageContexte {
    void* source = nullptr;
    Couche* faces = nullptr;
    Couche* pts_haut = nullptr;
    double surface_construction = 0;
    double t_collecte = 0, t_balayage = 0, t_tri = 0, t_ruptures = 0, t_passes = 0, t_total = 0;
    int passes = 0;
    int points = 0;
    int etendue_compteur = 0;  // the status-bar meter's range (ABP on)
};
extern MaillageContexte maille_contexte;

// The vertical faces of the walls of the last mesh (its source, face layer
// and upper points in maille_contexte). Nothing returned, nothing printed.
void maille_traite_verticales(Couche* faces);

}  // namespace terrain
