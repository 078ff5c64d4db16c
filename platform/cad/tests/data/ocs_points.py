# World points of a plane's (OCS) points by ezdxf: arguments the normal
# "nx,ny,nz", the elevation, then "x,y" per point; one "x y z" line each.
import sys
from ezdxf.math import OCS

n = tuple(float(v) for v in sys.argv[1].split(','))
z = float(sys.argv[2])
ocs = OCS(n)
for p in sys.argv[3:]:
    x, y = (float(v) for v in p.split(','))
    print('%r %r %r' % tuple(ocs.to_wcs((x, y, z))))
