#!/usr/bin/python3
# The road (samples/road/route.sh) on the sample survey and on the survey
# laid TILES x TILES times (10: 15,100 sights, 10,200 parcels), step by
# step, beside the peers of each step on the same data; one run.
#   /usr/bin/python3 bench/bench_road.py BUILD [TILES ...]   (default 1 10)
# BUILD is a Release build (tavikleve, cadconsole, libwyn.so). Each side
# runs in a process of its own under a temporary root; peak memory is the
# process's maximum resident size.
#   Ours: the computation (tavikleve, the whole process), then the host's
#   steps from the marks the script prints (S_CLOCK, the system's monotonic
#   clock): start-up (the host and the plug-in loaded, to the script's first
#   line), the code set, carto parameters and the geocodification (points,
#   symbols and lines drawn), mesh and its faces drawn, contour lines, the
#   cadastral set imported and an area, the plan plotted at 1/500 (PDF and
#   SVG), and the drawing written (DXF 2013 and SVG, to the end of the
#   process).
#   Peers: numpy's least squares of the same observations (the solve of
#   samples/road/tests/verifie_route.py, from the GSI text), scipy's
#   Delaunay triangulation of the computed points (Qhull), gdal_contour
#   -i 0.5 on the mesh rasterised at 0.5 m (the raster made beforehand, not
#   timed), ogr2ogr of the exchange set to GeoPackage (every layer; its
#   DXF writer takes one layer only), and ezdxf writing the same drawing
#   (points, faces, contour polylines, parcels) as DXF 2013.
#   Goal: the whole road at most the sum of the peers, no step above 1.5
#   times its peer.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ICI = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(ICI)
ROUTE = os.path.join(SOURCE, "samples", "road")


def lance(args, env=None, sortie=None):
    """Runs a program: wall seconds, peak resident MB, its output."""
    debut = time.perf_counter()
    p = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    texte = p.stdout.read()
    _, statut, usage = os.wait4(p.pid, 0)
    duree = time.perf_counter() - debut
    p.returncode = os.waitstatus_to_exitcode(statut)
    if p.returncode != 0:
        sys.stderr.write(texte.decode("utf-8", "replace")[-3000:])
        raise SystemExit("%s : échec %d" % (args[0], p.returncode))
    if sortie:
        with open(sortie, "wb") as f:
            f.write(texte)
    return duree, usage.ru_maxrss / 1024.0, texte.decode("utf-8", "replace")


PAIR = r'''
import json, math, os, sys, time
sys.path.insert(0, %r)
import numpy as np
etape, donnees, demo = sys.argv[1], sys.argv[2], sys.argv[3]
import verifie_route as v
if etape == "calcul":
    t = time.perf_counter()
    connus = v.lit_points(os.path.join(donnees, "REPERES.Points"))
    stations = v.lit_gsi(os.path.join(donnees, "LEVE.GSI"))
    r = v.ajuste(stations, connus)
    print("TEMPS", time.perf_counter() - t, len(r))
elif etape == "maillage":
    from scipy.spatial import Delaunay
    pts = np.array(list(v.lit_points(os.path.join(demo, "LEVE.Points")).values()))
    t = time.perf_counter()
    d = Delaunay(pts[:, :2] - pts[:, :2].mean(axis=0))
    print("TEMPS", time.perf_counter() - t, len(d.simplices))
elif etape == "raster":
    # The mesh at 0.5 m as a GeoTIFF, for gdal_contour (not timed).
    from osgeo import gdal
    from scipy.interpolate import LinearNDInterpolator
    pts = np.array(list(v.lit_points(os.path.join(demo, "LEVE.Points")).values()))
    x0, y0 = pts[:, 0].min(), pts[:, 1].max()
    nx = int((pts[:, 0].max() - x0) / 0.5) + 1
    ny = int((y0 - pts[:, 1].min()) / 0.5) + 1
    f = LinearNDInterpolator(pts[:, :2], pts[:, 2], fill_value=-9999)
    X, Y = np.meshgrid(x0 + 0.5 * np.arange(nx), y0 - 0.5 * np.arange(ny))
    z = f(X, Y)
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(demo, "mnt.tif"), nx, ny, 1, gdal.GDT_Float64)
    ds.SetGeoTransform((x0 - 0.25, 0.5, 0, y0 + 0.25, 0, -0.5))
    b = ds.GetRasterBand(1)
    b.SetNoDataValue(-9999)
    b.WriteArray(z)
    ds = None
elif etape == "dessin":
    import ezdxf
    doc = ezdxf.readfile(os.path.join(demo, "route.dxf"))
    msp = doc.modelspace()
    points = [tuple(e.dxf.location) for e in msp.query("POINT")]
    faces = [(tuple(f.dxf.vtx0), tuple(f.dxf.vtx1), tuple(f.dxf.vtx2)) for f in msp.query("3DFACE")]
    lignes = [v.tavikpoly(e) for e in msp if e.dxftype() == "TAVIKPOLY"]
    t = time.perf_counter()
    d = ezdxf.new("R2013")
    m = d.modelspace()
    for p in points:
        m.add_point(p, dxfattribs={"layer": "TOPO_PTS"})
    for a, b, c in faces:
        m.add_3dface([a, b, c, c], dxfattribs={"layer": "MAILLAGE"})
    for couche, pts in lignes:
        m.add_polyline3d(pts, dxfattribs={"layer": couche})
    d.saveas(os.path.join(demo, "pair.dxf"))
    print("TEMPS", time.perf_counter() - t, len(points) + len(faces) + len(lignes))
''' % os.path.join(ROUTE, "tests")


def pair(etape, donnees, demo):
    script = os.path.join(demo, "pair.py")
    with open(script, "w") as f:
        f.write(PAIR)
    duree, memoire, texte = lance(["/usr/bin/python3", script, etape, donnees, demo])
    m = re.search(r"TEMPS ([0-9.e+-]+)", texte)
    return (float(m.group(1)) if m else duree), memoire


def mesure(build, tuiles, dossier):
    donnees = os.path.join(dossier, "donnees")
    demo = os.path.join(dossier, "demo")
    os.makedirs(demo)
    if tuiles == 1:
        shutil.copytree(ROUTE, donnees, ignore=shutil.ignore_patterns("tests", "*.py", "*.md", "CMakeLists.txt"))
    else:
        subprocess.run(["/usr/bin/python3", os.path.join(ROUTE, "fabrique_route.py"), donnees, str(tuiles)],
                       check=True)
        for f in ("route.scr", "route.sh", "route.pilote"):
            shutil.copy(os.path.join(ROUTE, f), donnees)
    shutil.copy(os.path.join(SOURCE, "samples", "Projections.DEF"), dossier)
    env = dict(os.environ, TAVIK_ROOT=os.path.join(dossier, "racine"))
    racine = env["TAVIK_ROOT"]
    os.makedirs(os.path.join(racine, "drives/c/TAVIK_32/DLL"))
    os.makedirs(os.path.join(racine, "drives/c/TAVIK_32/INI"))
    shutil.copy(os.path.join(dossier, "Projections.DEF"), os.path.join(racine, "drives/c/TAVIK_32/INI"))
    # What route.sh writes besides: the plot configurations, the chantier.
    os.makedirs(os.path.join(racine, "drives/c/TAVIK_32/PLOTTERS"))
    for f in ("PDF", "SVG"):
        with open(os.path.join(racine, "drives/c/TAVIK_32/PLOTTERS", "ROUTE_%s.PC3" % f), "wb") as c:
            c.write(b"[PLOTTER]\r\nFORMAT=%s\r\nMEDIA=ISO_A1\r\n[MEDIA]\r\nISO_A1=A1,594,841\r\n" % f.encode())
    for f in ("DEMO.WAU", "DEMO.LGN", "EToCadastre.EDIGEO"):
        shutil.copy(os.path.join(donnees, f), demo)
    # The cadastre database the import fills, and its setting.
    shutil.copy(os.path.join(SOURCE, "samples", "TAVIK_32", "GESULME", "cadastre.mdb"),
                os.path.join(demo, "CADASTRE.MDB"))
    with open(os.path.join(racine, "drives/c/TAVIK_32/INI/TAVIK.ini"), "wb") as f:
        f.write(("[GESULME]\r\nDataCadastre=Z:%s\\CADASTRE.MDB\r\n" % demo.replace("/", "\\")).encode("cp1252"))
    with open(os.path.join(ROUTE, "route.sh"), encoding="utf-8") as f:
        param = re.search(r"'(\$Geomesure;PARAM_CODIF;[^']*)'", f.read()).group(1)
    w = "Z:" + demo.replace("/", "\\")
    with open(os.path.join(demo, "LEVE.CHT"), "wb") as f:
        f.write(("$VARCHT;TITRE;Route de Lons-le-Saunier\r\n$VARCHT;TABLES_DEF;DEMO.WAU;DEMO.LGN\r\n"
                 "$Geomesure;FILES;%s\\LEVE.Points;%s\\LEVE.Carnet\r\n%s\r\n" % (w, w, param)).encode("cp1252"))
    # Ours, as route.sh runs it, its two programs measured one by one.
    calcul = lance([os.path.join(build, "tools/tavikleve/tavikleve"), os.path.join(donnees, "REPERES.Points"),
                    os.path.join(donnees, "LEVE.GSI"), demo], env)

    def windows(chemin, double):
        t = "Z:" + chemin.replace("/", "\\")
        return t.replace("\\", "\\\\") if double else t
    for nom, double in (("route.scr", True), ("route.pilote", False)):
        texte = open(os.path.join(donnees, nom), encoding="utf-8").read()
        texte = texte.replace("@ROUTE@", windows(donnees, double)).replace("@DEMO@", windows(demo, double))
        texte = texte.replace("@SORTIE@", windows(demo, False))
        with open(os.path.join(demo, nom), "w", encoding="utf-8") as f:
            f.write(texte)
    debut = time.time()
    t0 = time.monotonic()
    hote = lance([os.path.join(build, "platform/cad/cadconsole"), "-l", os.path.join(build, "wyn/libwyn.so"), "-s",
                  os.path.join(demo, "route.scr"), "--pilote", os.path.join(demo, "route.pilote"), "-o",
                  os.path.join(demo, "route.dxf"), "-v", "2013", "--svg", os.path.join(demo, "route.svg")], env,
                 os.path.join(demo, "route.log"))
    marques = [int(m) for m in re.findall(r"^#TEMPS# (\d+)", hote[2], re.M)]
    lignes = re.findall(r"^#ROUTE# (.*)$", hote[2], re.M)
    if len(marques) != 6:
        raise SystemExit("marques : %s" % marques)
    pas = [(b - a) / 1000.0 for a, b in zip(marques, marques[1:])]
    # The marks are the system's monotonic clock in ms: the start-up runs
    # to the first, the writing from the last to the process's end.
    t1 = time.monotonic()
    demarrage = marques[0] / 1000.0 - t0
    ecriture = t1 - marques[-1] / 1000.0
    if not (0 <= demarrage <= t1 - t0 and 0 <= ecriture <= t1 - t0):
        raise SystemExit("les marques ne sont pas sur l'horloge monotone : %s, %.3f %.3f" % (marques, t0, t1))
    nous = {"calcul": calcul[0], "démarrage": demarrage, "géocodification": pas[0], "maillage": pas[1],
            "courbes": pas[2], "cadastre": pas[3], "tracés": pas[4], "dessin": ecriture}
    # The peers.
    pairs = {"calcul": pair("calcul", donnees, demo), "maillage": pair("maillage", donnees, demo)}
    pair("raster", donnees, demo)
    pairs["courbes"] = lance(["gdal_contour", "-q", "-i", "0.5", "-a", "Z", os.path.join(demo, "mnt.tif"),
                              os.path.join(demo, "courbes.shp")])[:2]
    thf = os.path.join(donnees, "EDIGEO", "E000AB01.THF")
    pairs["cadastre"] = lance(["ogr2ogr", "-f", "GPKG", os.path.join(demo, "edigeo.gpkg"), thf])[:2]
    pairs["dessin"] = pair("dessin", donnees, demo)
    print("\n== %d x %d tuile(s) : %s" % (tuiles, tuiles, calcul[2].strip()))
    for l in lignes:
        print("   " + l)
    print("%-22s %10s %10s %8s" % ("étape", "nous (s)", "pair (s)", "rapport"))
    total_nous = total_pairs = 0.0
    for etape, t in nous.items():
        p = pairs.get(etape)
        total_nous += t
        if p:
            total_pairs += p[0]
            print("%-22s %10.3f %10.3f %7.2fx" % (etape, t, p[0], t / p[0] if p[0] else float("inf")))
        else:
            print("%-22s %10.3f %10s %8s" % (etape, t, "-", "-"))
    print("%-22s %10.3f %10.3f %7.2fx" % ("route entière", total_nous, total_pairs, total_nous / total_pairs))
    avec = sum(t for etape, t in nous.items() if etape in pairs)
    print("%-22s %10.3f %10.3f %7.2fx" % ("étapes avec un pair", avec, total_pairs, avec / total_pairs))
    print("mémoire de pointe : tavikleve %.0f Mo, cadconsole %.0f Mo ; pairs : %s" %
          (calcul[1], hote[1], ", ".join("%s %.0f Mo" % (k, v[1]) for k, v in pairs.items())))
    return time.time() - debut


def main():
    build = os.path.abspath(sys.argv[1])
    tuiles = [int(t) for t in sys.argv[2:]] or [1, 10]
    print("charge %.2f %.2f %.2f, %d coeurs" % (os.getloadavg() + (os.cpu_count(),)))
    for n in tuiles:
        with tempfile.TemporaryDirectory() as d:
            mesure(build, n, d)


if __name__ == "__main__":
    main()
