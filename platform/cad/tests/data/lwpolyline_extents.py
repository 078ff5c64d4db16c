# Extents of straight LWPOLYLINEs by ezdxf. Each argument: "elevation nx ny
# nz closed x y x y ..."; one line per argument: xmin ymin zmin xmax ymax zmax.
import sys

import ezdxf
from ezdxf import bbox

d = ezdxf.new()
m = d.modelspace()
for a in sys.argv[1:]:
    v = [float(t) for t in a.split()]
    pts = list(zip(v[5::2], v[6::2]))
    p = m.add_lwpolyline(pts, dxfattribs={"elevation": v[0], "extrusion": (v[1], v[2], v[3])})
    p.closed = bool(v[4])
    b = bbox.extents([p])
    print(" ".join(repr(c) for c in (*b.extmin, *b.extmax)))
