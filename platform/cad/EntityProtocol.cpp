// The drawing editor's finer protocol of entities, as the host's own
// entities answer it: LIST, object snaps at a selection marker,
// intersections restricted to markers or seen along a projection plane,
// sub-entity paths, what old files hold in place of an entity.
#include <cmath>

#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Objects.h"

namespace cad {

void Entity::list() const
{
    std::u16string t = u"\n                  ";
    const std::string name = dxfNameOf(this);
    t.append(name.begin(), name.end());
    t += u"    Calque: \"" + layer() + u"\"\n                            Espace: ";
    t += isPaperSpace() ? u"Espace papier" : u"Espace objet";
    const std::string h = objectId().handle().text();
    t += u"\n                   Maintien = ";
    t.append(h.begin(), h.end());
    printText(t);
}

ErrorStatus Entity::getOsnapPointsAt(OsnapMode mode, long, const Point3& pick, const Point3& last, const Matrix3d&,
                                     std::vector<Point3>& points) const
{
    return getOsnapPoints(mode, pick, last, points);
}

ErrorStatus Entity::intersectWithMarkers(const Entity* other, Intersect mode, std::vector<Point3>& points, long,
                                         long) const
{
    return intersectWith(other, static_cast<Intersect>(static_cast<int>(mode) & 3), points);
}

ErrorStatus Entity::intersectWithProjected(const Entity* other, Intersect mode, const Point3& planeOrigin,
                                           const Vector3& planeNormal, std::vector<Point3>& points, long, long) const
{
    if (!other || planeNormal.length() == 0) return eInvalidInput;
    // Both seen along the normal: flattened onto the plane, then met there.
    const Vector3 n = planeNormal.normal();
    Matrix3d flat;
    for (int r = 0; r < 3; ++r) {
        const double nr = r == 0 ? n.x : r == 1 ? n.y : n.z;
        const double o = planeOrigin.x * n.x + planeOrigin.y * n.y + planeOrigin.z * n.z;
        for (int c = 0; c < 3; ++c) flat.m[r][c] = (r == c ? 1.0 : 0.0) - nr * (c == 0 ? n.x : c == 1 ? n.y : n.z);
        flat.m[r][3] = nr * o;
    }
    Entity* a = nullptr;
    Entity* b = nullptr;
    ErrorStatus es = getTransformedCopy(flat, a);
    if (es == eOk) es = other->getTransformedCopy(flat, b);
    if (es == eOk) es = a->intersectWith(b, static_cast<Intersect>(static_cast<int>(mode) & 3), points);
    delete a;
    delete b;
    return es;
}

ErrorStatus Entity::getSubentPathsAtGsMarker(SubentType, long, const Point3&, const Matrix3d&,
                                             std::vector<FullSubentPath>&) const
{
    return eNotApplicable;
}

ErrorStatus Entity::getGsMarkersAtSubentPath(const FullSubentPath&, std::vector<long>&) const
{
    return eNotApplicable;
}

Entity* Entity::subentPtr(const FullSubentPath&) const { return nullptr; }

ErrorStatus Entity::decomposeForSave(DxfVersion, Entity*& replacement, ObjectId&, bool&) const
{
    replacement = nullptr;
    return eOk;
}

}  // namespace cad
