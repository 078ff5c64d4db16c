// tavik_poly: the plug-in's registered polyline class (DXF name
// "TAVIKPOLY"), the leaf of CPolyArc3D that drawings store and commands
// create. It draws itself through the carto line of its linetype and falls
// back to a plain drawing (widths as an offset band, thicknesses as walls),
// explodes into styled entities or into lines and arcs, gives the host its
// offset curves, computes its 3D surface over a triangulated mesh and
// marks its ends.
//   Display by regeneration type: 2 with the screen carto parameters, 3
//   and 4 with the stereo ones when they exist, 5 the explode-regeneration
//   path, 6 only when the parameters ask for proxy graphics; anything else
//   draws nothing. A display guard keeps a polyline drawn inside another's
//   display from drawing.
//   Faults inside these operations are printed on one line through dpri and
//   the operation goes on as its comment says; only surface3D passes its
//   fault on.
//   Threads: the host's main thread only (cached class, guard).
#pragma once

#include <vector>

#include "wyn/polyline/CPolyArc3D.h"

class dialcarto;

class tavik_poly : public CPolyArc3D {
public:
    tavik_poly();
    ~tavik_poly() override;

    static const cad::ClassInfo* desc();
    const cad::ClassInfo* isA() const override;
    // Registers the class: 1, or 0 when its name is held by another class
    // ("Class mismatch" printed; the plug-in must not start).
    static int rxInit();
    // Removes the class at unload.
    static void rxUninit();

    CPolyArc3D* nouveau() const override;
    bool worldDraw(cad::DrawContext* ctx) const override;
    // The entities of the carto drawing or the lines and arcs (eOk).
    cad::ErrorStatus explode(std::vector<cad::Entity*>& entites) const override;
    cad::ErrorStatus explode(std::vector<cad::Entity*>& entites, cartolgn* dessinateur) const override;
    // eOk with one new tavik_poly appended, eInvalidInput with the array
    // left alone.
    cad::ErrorStatus getOffsetCurves(double distance, std::vector<cad::Entity*>& courbes) const override;
    // The 3D surface inside the polyline; the plan factor multiplies x and
    // y of the triangle edges. Throws what the computation throws.
    double surface3D(double facteurPlan) override;
    int marqueExtremites(double taille, int mode) override;

    // The plain drawing with a band width W (0: the vertex widths).
    void dessinSimple(cad::DrawContext* ctx, double W) const;

private:
    void dessinExplosion(cad::DrawContext* ctx) const;
    void dessinAffichage(cad::DrawContext* ctx, dialcarto* P) const;
    // Lines and arcs appended; the number made.
    int explodeSimple(std::vector<cad::Entity*>& entites) const;
};

// The display guard (1 while a tavik_poly is being displayed).
extern int tavik_poly_garde;


