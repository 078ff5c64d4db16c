# The adjacent faces tests' reference: python3-shapely (GEOS) on a file of
# triangles and drawn segments.
#   T x1 y1 x2 y2 x3 y3   a triangle of the mesh
#   S x1 y1 x2 y2         a segment drawn
# Answers, one a line:
#   BORD l        length of the boundary of the union of the triangles
#   TRACE l       total length of the segments
#   HORS d        largest distance of a segment's points to that boundary
#   MANQUE l      length of the boundary not covered by the segments
import sys

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union


def main(path):
    triangles, segments = [], []
    with open(path) as f:
        for line in f:
            m = line.split()
            if not m:
                continue
            v = list(map(float, m[1:]))
            if m[0] == "T":
                triangles.append(Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])]))
            elif m[0] == "S":
                segments.append(LineString([(v[0], v[1]), (v[2], v[3])]))
    bord = unary_union(triangles).boundary
    print("BORD %.6f" % bord.length)
    print("TRACE %.6f" % sum(s.length for s in segments))
    hors = 0.0
    for s in segments:
        for p in list(s.coords) + [s.interpolate(0.5, normalized=True).coords[0]]:
            hors = max(hors, bord.distance(Point(p)))
    print("HORS %.6f" % hors)
    couvert = unary_union(segments).buffer(1e-4) if segments else None
    manque = bord.length if couvert is None else bord.difference(couvert).length
    print("MANQUE %.6f" % manque)


if __name__ == "__main__":
    main(sys.argv[1])
