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

    // --- The drawing editor (tavik_poly_editeur.cpp). Markers: segment i
    // (from vertex i, 0-based) is drawn with i + 1. Faults are printed
    // through dpri and the operation answers eOk with what it had.
    // An open for read while the user picks prints the identification
    // line once per polyline (Ctrl or the multiple-selection keys held).
    cad::ErrorStatus subOpen(cad::OpenMode mode) override;
    // The modification notice and undo recording back on before the erase.
    cad::ErrorStatus subErase(bool erasing) override;
    // The host's lines, then the polyline's header and one block per
    // vertex through _print.
    void list() const override;
    // Every vertex in world coordinates (arcs not bulged out).
    cad::ErrorStatus getGeomExtents(cad::Extents3d& ext) const override;
    // End, middle, centre, perpendicular, tangent and nearest of the
    // segment of the marker; each point also goes to poly_snap_rapport.
    cad::ErrorStatus getOsnapPointsAt(cad::OsnapMode mode, long marqueur, const cad::Point3& pick,
                                      const cad::Point3& last, const cad::Matrix3d& vue,
                                      std::vector<cad::Point3>& points) const override;
    // Without a marker: every segment, seen from above.
    cad::ErrorStatus getOsnapPoints(cad::OsnapMode mode, const cad::Point3& pick, const cad::Point3& last,
                                    std::vector<cad::Point3>& points) const override;
    // One grip per vertex, a soft vertex's at (-1e9, -1e9, -1e9).
    cad::ErrorStatus getGripPoints(std::vector<cad::Point3>& points) const override;
    // Vertices moved, z to 5 decimals, then smoothed around them.
    cad::ErrorStatus moveGripPointsAt(const std::vector<int>& indices, const cad::Vector3& offset) override;
    cad::ErrorStatus getStretchPoints(std::vector<cad::Point3>& points) const override;
    cad::ErrorStatus moveStretchPointsAt(const std::vector<int>& indices, const cad::Vector3& offset) override;
    // Points transformed; a mirror of the plan turns every bulge round.
    cad::ErrorStatus transformBy(const cad::Matrix3d& m) override;
    cad::ErrorStatus getTransformedCopy(const cad::Matrix3d& m, cad::Entity*& copie) const override;
    // Segment by segment; the mode may carry 16 / 32 (heights off this /
    // the other segment); mode_extend limits this polyline to its end
    // segments.
    cad::ErrorStatus intersectWith(const cad::Entity* autre, cad::Intersect type,
                                   std::vector<cad::Point3>& points) const override;
    cad::ErrorStatus intersectWithMarkers(const cad::Entity* autre, cad::Intersect type,
                                          std::vector<cad::Point3>& points, long m1, long m2) const override;
    cad::ErrorStatus intersectWithProjected(const cad::Entity* autre, cad::Intersect type, const cad::Point3& origine,
                                            const cad::Vector3& normale, std::vector<cad::Point3>& points, long m1,
                                            long m2) const override;
    // Edges and vertices by their 0-based vertex index.
    cad::ErrorStatus getSubentPathsAtGsMarker(cad::SubentType type, long marqueur, const cad::Point3& pick,
                                              const cad::Matrix3d& vue,
                                              std::vector<cad::FullSubentPath>& chemins) const override;
    cad::ErrorStatus getGsMarkersAtSubentPath(const cad::FullSubentPath& chemin,
                                              std::vector<long>& marqueurs) const override;
    // A line or an arc for an edge, a point for a vertex (not in a drawing).
    cad::Entity* subentPtr(const cad::FullSubentPath& chemin) const override;
    // R12: a 3D polyline (arcs cut at the sagitta 0.02) when the polyline
    // is not flat, else a 2D polyline.
    cad::ErrorStatus decomposeForSave(cad::DxfVersion version, cad::Entity*& remplacant, cad::ObjectId& id,
                                      bool& echange) const override;

private:
    cad::ErrorStatus intersection(const cad::Entity* autre, int type, const Mat3D* plan,
                                  std::vector<cad::Point3>& points, long m1, long m2) const;
    void dessinExplosion(cad::DrawContext* ctx) const;
    void dessinAffichage(cad::DrawContext* ctx, dialcarto* P) const;
    // Lines and arcs appended; the number made.
    int explodeSimple(std::vector<cad::Entity*>& entites) const;
};

// The display guard (1 while a tavik_poly is being displayed).
extern int tavik_poly_garde;

// What the snap catchers read while a snap or an intersection reports: the
// pick point (frame), the view transform, the marker and the ends of the
// segment.
struct PolySnapContexte {
    CPoint3d pick;
    cad::Matrix3d vue;
    long marqueur = 0;
    const CPolyVertex* debut = nullptr;
    const CPolyVertex* fin = nullptr;
};
extern PolySnapContexte poly_snap_contexte;
// The identification memory: the polyline identified last (its address
// only) and the number of identifications.
extern const void* poly_identifiee;
extern int poly_identifications;
// Set by the snap catchers: each candidate point (world) with its snap
// mode (20 for an intersection).
extern void (*poly_snap_rapport)(const CPolyArc3D* poly, const CPoint3d& point, int mode);


