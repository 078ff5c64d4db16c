# Oracle of the zone squares (wyn/tests/Carres_test.cpp), python3-shapely.
# Reads lines from the file given:
#   FILTRE x y x y ...           the filter contour
#   CARRE x0 y0 dx dy pct couvert carre filtre
#                                a square and what vc_recouvrement answered
#   PIECE x y x y ...            a piece listed for the last square
# and prints OK, or one line per difference: the percentage against the
# area of shapely's intersection of the filter with the square over the
# square's (ratio within 1e-6), the covered and both areas, the pieces
# (one or more exactly where the outlines cross; valid, inside the square,
# as many as the intersection's polygons, their areas adding up to it).
import sys

from shapely.geometry import Polygon, box


def poly(valeurs):
    v = [float(x) for x in valeurs]
    return Polygon([(v[i], v[i + 1]) for i in range(0, len(v), 2)])


filtre = None
carres = []
for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == 'FILTRE':
        filtre = poly(m[1:])
    elif m[0] == 'CARRE':
        x0, y0, dx, dy, pct, couvert, aire, aire_filtre = map(float, m[1:9])
        carres.append([box(x0, y0, x0 + dx, y0 + dy), pct, couvert, aire, aire_filtre, []])
    elif m[0] == 'PIECE':
        carres[-1][5].append(poly(m[1:]))

erreurs = []
for k, (carre, pct, couvert, aire, aire_filtre, pieces) in enumerate(carres):
    inter = filtre.intersection(carre)
    voulu = inter.area / carre.area * 100
    if abs(pct - voulu) > 1e-6 * 100:
        erreurs.append('%d pourcentage %.9f au lieu de %.9f' % (k, pct, voulu))
    if abs(couvert - inter.area) > 1e-6 * carre.area:
        erreurs.append('%d couvert %.6f au lieu de %.6f' % (k, couvert, inter.area))
    if abs(aire - carre.area) > 1e-6 or abs(aire_filtre - filtre.area) > 1e-6 * filtre.area:
        erreurs.append('%d aires %.6f %.6f' % (k, aire, aire_filtre))
    croise = 0 < inter.area < carre.area and not filtre.within(carre)
    if croise != bool(pieces):
        erreurs.append('%d croise %d, %d pieces' % (k, croise, len(pieces)))
    if pieces:
        parties = len(getattr(inter, 'geoms', [inter])) if not inter.is_empty else 0
        if len(pieces) != parties:
            erreurs.append('%d %d pieces au lieu de %d' % (k, len(pieces), parties))
        if abs(sum(p.area for p in pieces) - inter.area) > 1e-6 * carre.area:
            erreurs.append('%d pieces %.6f au lieu de %.6f' % (k, sum(p.area for p in pieces), inter.area))
        for p in pieces:
            if not p.is_valid or not carre.buffer(1e-3).contains(p):
                erreurs.append('%d piece invalide %s' % (k, p.wkt))
print('\n'.join(erreurs) if erreurs else 'OK')
