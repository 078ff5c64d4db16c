# The merged outline against shapely: argv[1] the outline's coordinates
# ("x y x y ..."), the rest the merged surfaces. Prints the union's area
# and 1 when the outline equals it (0 otherwise).
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def anneau(texte):
    v = [float(t) for t in texte.split()]
    return Polygon(list(zip(v[0::2], v[1::2])))


resultat = anneau(sys.argv[1])
union = unary_union([anneau(a) for a in sys.argv[2:]])
print("%.6f %d" % (union.area, 1 if resultat.equals(union) else 0))
