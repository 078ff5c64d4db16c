#!/usr/bin/python3
# Contour pieces of a gridded mesh against gdal_contour on the same grid.
#   argv[1]: a file of lines
#     GRID nx ny x0 y0 cell step    the grid's pixel centres are the mesh's
#                                   vertices (x0 + i cell, y0 + j cell)
#     Z z...                        the heights of row j (nx values), j = 0 first
#     P x1 y1 x2 y2 z               one piece of ours (metres)
#   The grid goes to a GeoTIFF, gdal_contour -i step draws it. gdal moves
#   its crossings as if the heights were shifted by about 1e-6 of the
#   interval, and draws its lines on to the raster's edge, half a pixel
#   beyond the pixel centres: a vertex matches within 1e-6 m plus the move
#   that a shift of 2e-6 of the interval gives on its cell edge, and gdal's
#   vertices beyond the pixel centres are left out. Then
#     MANQUANTS n   our vertices on a cell edge with no gdal vertex of the
#                   level within that distance
#     ABSENTS n     gdal's vertices with none of ours within it
#     SOMMETS ours gdal   vertices compared
#     NIVEAUX n     levels with no saddle cell, whose numbers of lines are
#                   compared
#     LIGNES_DIFF n levels among them whose numbers of lines differ
#     SELLES n      levels left out for a saddle cell
import math
import os
import subprocess
import sys
import tempfile

from osgeo import gdal, ogr

gdal.UseExceptions()

grille = None
z = []
pieces = []
for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == 'GRID':
        nx, ny = int(m[1]), int(m[2])
        x0, y0, cell, pas = map(float, m[3:7])
        grille = (nx, ny, x0, y0, cell, pas)
    elif m[0] == 'Z':
        z.append([float(v) for v in m[1:]])
    elif m[0] == 'P':
        pieces.append(tuple(float(v) for v in m[1:6]))
nx, ny, x0, y0, cell, pas = grille

tmp = tempfile.mkdtemp(dir=os.environ.get('TAVIK_ROOT'))
tif = os.path.join(tmp, 'grille.tif')
pilote = gdal.GetDriverByName('GTiff')
ds = pilote.Create(tif, nx, ny, 1, gdal.GDT_Float64)
ds.SetGeoTransform((x0 - cell / 2, cell, 0, y0 + (ny - 1) * cell + cell / 2, 0, -cell))
bande = ds.GetRasterBand(1)
import numpy
tableau = numpy.array([z[ny - 1 - r] for r in range(ny)], dtype=numpy.float64)
bande.WriteArray(tableau)
ds = None
shp = os.path.join(tmp, 'courbes.shp')
subprocess.run(['gdal_contour', '-q', '-i', repr(pas), '-a', 'elev', tif, shp], check=True)

gd = {}       # level -> list of vertices
lignes_g = {}  # level -> number of lines
src = ogr.Open(shp)
couche = src.GetLayer(0)
for f in couche:
    niveau = round(f.GetField('elev') / pas)
    g = f.GetGeometryRef()
    lignes_g[niveau] = lignes_g.get(niveau, 0) + 1
    for i in range(g.GetPointCount()):
        gd.setdefault(niveau, []).append((g.GetX(i), g.GetY(i)))


def sur_arete(x, y):
    u = (x - x0) / cell
    v = (y - y0) / cell
    return abs(u - round(u)) < 1e-9 or abs(v - round(v)) < 1e-9


nous = {}
parent = {}


def trouve(k):
    while parent[k] != k:
        parent[k] = parent[parent[k]]
        k = parent[k]
    return k


for (x1, y1, x2, y2, h) in pieces:
    niveau = round(h / pas)
    a = (niveau, round(x1 * 10000), round(y1 * 10000))
    b = (niveau, round(x2 * 10000), round(y2 * 10000))
    for k in (a, b):
        parent.setdefault(k, k)
    parent[trouve(a)] = trouve(b)
    for (x, y) in ((x1, y1), (x2, y2)):
        nous.setdefault(niveau, set()).add((x, y))
lignes_n = {}
for k in parent:
    if trouve(k) == k:
        lignes_n[k[0]] = lignes_n.get(k[0], 0) + 1


def pente_arete(x, y):
    """|dz| / cell along the cell edge that holds the point (0: none)."""
    u = (x - x0) / cell
    v = (y - y0) / cell
    if abs(v - round(v)) < 1e-9:
        j, i = int(round(v)), min(int(math.floor(u)), nx - 2)
        return abs(z[j][i + 1] - z[j][i]) / cell
    if abs(u - round(u)) < 1e-9:
        i, j = int(round(u)), min(int(math.floor(v)), ny - 2)
        return abs(z[j + 1][i] - z[j][i]) / cell
    return 0


def proche(p, liste):
    pente = pente_arete(*p)
    t = 1e-6 + (2e-6 * pas / pente if pente > 0 else 0)
    return any(abs(p[0] - q[0]) <= t and abs(p[1] - q[1]) <= t for q in liste)


def dans(p):
    return (x0 - 1e-9 <= p[0] <= x0 + (nx - 1) * cell + 1e-9 and
            y0 - 1e-9 <= p[1] <= y0 + (ny - 1) * cell + 1e-9)


manquants = absents = compares_n = compares_g = 0
for niveau, points in nous.items():
    ref = gd.get(niveau, [])
    for p in points:
        if sur_arete(*p):
            compares_n += 1
            if not proche(p, ref):
                manquants += 1
                if os.environ.get('COURBES_DETAIL'):
                    print('M', niveau, p, min(((abs(p[0]-q[0])+abs(p[1]-q[1])), q) for q in ref) if ref else None)
for niveau, points in gd.items():
    ref = list(nous.get(niveau, ()))
    for p in set(points):
        if not dans(p):
            continue
        compares_g += 1
        if not proche(p, ref):
            absents += 1
            if os.environ.get('COURBES_DETAIL'):
                print('A', niveau, p, sur_arete(*p), min(((abs(p[0]-q[0])+abs(p[1]-q[1])), q) for q in ref) if ref else None)


def selle(niveau):
    h = niveau * pas
    for j in range(ny - 1):
        for i in range(nx - 1):
            a, b, c, d = z[j][i] > h, z[j][i + 1] > h, z[j + 1][i + 1] > h, z[j + 1][i] > h
            if a == c and b == d and a != b:
                return True
    return False


niveaux = set(lignes_n) | set(lignes_g)
diff = selles = n = 0
for niveau in sorted(niveaux):
    if selle(niveau):
        selles += 1
        continue
    n += 1
    if lignes_n.get(niveau, 0) != lignes_g.get(niveau, 0):
        diff += 1
        print('NIVEAU', niveau * pas, lignes_n.get(niveau, 0), lignes_g.get(niveau, 0))
print('MANQUANTS', manquants)
print('ABSENTS', absents)
print('SOMMETS', compares_n, compares_g)
print('NIVEAUX', n)
print('LIGNES_DIFF', diff)
print('SELLES', selles)
