// Feature lines (DXF AECC_FEATURE_LINE, class AeccDbFeatureLine): a civil
// line of vertices with their elevations and arcs (bulges, in plan)
// between them. Grip points are the vertices; pieces, extents,
// intersections and snaps follow from the segments. Filed in DXF under its
// own name (with its CLASSES entry): 90 count, 70 flags (1 closed), then
// per vertex 10 point (z the elevation) and 42 bulge.
//   The command AECCCREATEFEATURELINES makes one from each selected 2D, 3D
//   or lightweight polyline, line or arc (on its layer, with its colour),
//   the selection ended by an empty answer; the objects selected stay.
#pragma once

#include <vector>

#include "platform/cad/Entity.h"

namespace cad {

class CAD_API FeatureLine : public Curve {
    CAD_DECLARE_MEMBERS(FeatureLine);

public:
    FeatureLine() = default;
    int numVertices() const { return static_cast<int>(pts_.size()); }
    Point3 vertexAt(int i) const { return pts_.at(static_cast<size_t>(i)); }
    double bulgeAt(int i) const { return bulges_.at(static_cast<size_t>(i)); }
    double elevationAt(int i) const { return vertexAt(i).z; }
    void addVertex(const Point3& p, double bulge = 0);
    ErrorStatus setElevationAt(int i, double z);
    ErrorStatus setBulgeAt(int i, double bulge);
    bool isClosed() const override { return closed_; }
    void setClosed(bool c) { assertWriteEnabled(); closed_ = c; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    void pieces(std::vector<Piece>& out) const override;
    ErrorStatus getStartParam(double& p) const override { p = 0; return eOk; }
    ErrorStatus getEndParam(double& p) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    std::vector<Point3> pts_;
    std::vector<double> bulges_;
    bool closed_ = false;
};

}  // namespace cad
