#!/usr/bin/python3
# The peers of bench_courbes (python3-gdal, python3-numpy).
#   courbes_peer.py grille n dossier   the n x n grid of 2 m cells from
#       (700 000, 6 604 000): z = 250 + 80 sin(x / 700) cos(y / 900) plus 6
#       octaves (k = 2 ... 64, three waves each of amplitude 60 / k, their
#       directions and phases from numpy.random.default_rng(12345)), into
#       dossier/z.f64 (row j = 0 first, float64) and dossier/z.tif; then
#       gdal_contour -i 1 on the GeoTIFF, timed from its start to its end:
#       "GDAL seconds lines vertices".
#   courbes_peer.py volume faces.f64 h   faces of nine float64 (metres)
#       split by the plane z = h as the engine's record does, vectorised:
#       "NUMPY seconds" then the nine figures, %.17g.
import os
import subprocess
import sys
import time

import numpy


def grille(n, dossier):
    cell, x0, y0 = 2.0, 700000.0, 6604000.0
    x = x0 + cell * numpy.arange(n)
    y = y0 + cell * numpy.arange(n)
    X, Y = numpy.meshgrid(x, y)
    z = 250 + 80 * numpy.sin(X / 700) * numpy.cos(Y / 900)
    rng = numpy.random.default_rng(12345)
    for k in (2, 4, 8, 16, 32, 64):
        for _ in range(3):
            theta, phi = rng.uniform(0, 2 * numpy.pi, 2)
            z += (60 / k) * numpy.sin(k * ((X - x0) * numpy.cos(theta) + (Y - y0) * numpy.sin(theta)) / 700 + phi)
    z.astype(numpy.float64).tofile(os.path.join(dossier, 'z.f64'))
    from osgeo import gdal, ogr
    gdal.UseExceptions()
    tif = os.path.join(dossier, 'z.tif')
    ds = gdal.GetDriverByName('GTiff').Create(tif, n, n, 1, gdal.GDT_Float64)
    ds.SetGeoTransform((x0 - cell / 2, cell, 0, y0 + (n - 1) * cell + cell / 2, 0, -cell))
    ds.GetRasterBand(1).WriteArray(z[::-1])
    ds = None
    shp = os.path.join(dossier, 'gdal.shp')
    t0 = time.perf_counter()
    subprocess.run(['gdal_contour', '-q', '-i', '1', '-a', 'elev', tif, shp], check=True)
    t = time.perf_counter() - t0
    src = ogr.Open(shp)
    couche = src.GetLayer(0)
    lignes = sommets = 0
    for f in couche:
        lignes += 1
        sommets += f.GetGeometryRef().GetPointCount()
    print('GDAL %.3f %d %d' % (t, lignes, sommets))


def volume(fichier, h):
    p = numpy.fromfile(fichier, dtype=numpy.float64).reshape(-1, 3, 3)
    t0 = time.perf_counter()
    x, y, z = p[:, :, 0], p[:, :, 1], p[:, :, 2]
    A = numpy.abs(((x[:, 2] - x[:, 0]) * (y[:, 1] - y[:, 0]) + (x[:, 1] - x[:, 0]) * (y[:, 0] - y[:, 2])) / 2)
    a = numpy.linalg.norm(p[:, 1] - p[:, 0], axis=1)
    b = numpy.linalg.norm(p[:, 2] - p[:, 1], axis=1)
    c = numpy.linalg.norm(p[:, 0] - p[:, 2], axis=1)
    s = (a + b + c) / 2
    S = numpy.sqrt(numpy.maximum(s * (s - a) * (s - b) * (s - c), 0))
    V = (z.mean(axis=1) - h) * A
    zmin, zmax = z.min(axis=1), z.max(axis=1)
    dessus, dessous = h <= zmin, (h >= zmax) & ~(h <= zmin)
    coupe = ~dessus & ~dessous
    d = z - h
    # The lone vertex: 2 when d0 d1 > 0, else 1 when d2 d0 > 0, else 0
    # when d1 d2 > 0, else the first off the plane.
    seul = numpy.where(d[:, 0] * d[:, 1] > 0, 2,
                       numpy.where(d[:, 2] * d[:, 0] > 0, 1,
                                   numpy.where(d[:, 1] * d[:, 2] > 0, 0, numpy.where(d[:, 0] != 0, 0, 1))))
    i = numpy.arange(len(p))
    dz = d[i, seul]
    dq = d[i, (seul + 1) % 3]
    dw = d[i, (seul + 2) % 3]
    with numpy.errstate(divide='ignore', invalid='ignore'):
        r = numpy.where(coupe, dz * dz / ((dq - dz) * (dw - dz)), 0)
    av, sv = A * r, S * r
    v = dz * av / 3
    bas = coupe & (dz < 0)
    haut = coupe & ~(dz < 0)
    Vb = V[dessous].sum() + v[bas].sum() + (V - v)[haut].sum()
    Ab = A[dessous].sum() + av[bas].sum() + (A - av)[haut].sum()
    Sb = S[dessous].sum() + sv[bas].sum() + (S - sv)[haut].sum()
    Va = V[dessus].sum() + v[haut].sum() + (V - v)[bas].sum()
    Aa = A[dessus].sum() + av[haut].sum() + (A - av)[bas].sum()
    Sa = S[dessus].sum() + sv[haut].sum() + (S - sv)[bas].sum()
    figures = (V.sum(), A.sum(), Vb, Ab, Va, Aa, S.sum(), Sb, Sa)
    t = time.perf_counter() - t0
    print('NUMPY %.4f' % t + ''.join(' %.17g' % f for f in figures))


if sys.argv[1] == 'grille':
    grille(int(sys.argv[2]), sys.argv[3])
else:
    volume(sys.argv[2], float(sys.argv[3]))
