# /usr/bin/python3 fundal/tests/data/make_geodesy.py   (writes the files below)
# Reference rows of the geodesy tests, all from PROJ (proj-bin, proj-data):
#   projections.txt  cs2cs between each projection's EPSG code and its
#                    geographic CRS: F rows geographic to plane, I rows plane
#                    to geographic, on a grid over the projection's area;
#                    K rows scale factor and meridian convergence (proj -V)
#   datums.txt       NTF to RGF93 and back by the +towgs84 pipeline (T, R
#                    rows, cct), and by the NTv2 grid ntf_r93.gsb (G rows);
#                    geocentric coordinates on GRS80 (C rows)
#   gr3d_ntf.txt     a GR3D translation grid made from ntf_r93.gsb: at each
#                    node, the geocentric difference between the NTF point
#                    and the RGF93 point that PROJ's grid gives for it
#   htc.txt          the web-map planes: M rows spherical Mercator of radius
#                    6378137 (EPSG:3857's formula), E rows the equirectangular
#                    plane of standard parallel 46.5 on that sphere
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CMD = "# /usr/bin/python3 fundal/tests/data/make_geodesy.py"
NTF = "+proj=longlat +ellps=clrk80ign +no_defs"
NTF_GRID = "+proj=longlat +ellps=clrk80ign +nadgrids=ntf_r93.gsb +no_defs"
RGF93 = "+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs"
# The +towgs84 pipeline in three dimensions: cs2cs keeps the height of a
# two-dimensional CRS, the geocentric translation moves it.
HELMERT = ("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
           "+step +proj=cart +ellps=clrk80ign +step +proj=helmert +x=-168 +y=-60 +z=320 "
           "+step +inv +proj=cart +ellps=GRS80 +step +proj=unitconvert +xy_in=rad +xy_out=deg")
RGF93_PLAIN = "+proj=longlat +ellps=GRS80 +no_defs"

# EPSG code, geographic CRS (Greenwich), area (lon, lat min, max).
PROJECTIONS = [(2154, 4171, (-5.0, 42.0, 9.5, 51.0))]
PROJECTIONS += [(3900 + z, 4171, (-5.0, z - 1.0, 9.5, z + 1.0)) for z in range(42, 51)]
PROJECTIONS += [
    (27561, 4275, (-5.0, 48.0, 8.5, 51.0)),
    (27562, 4275, (-5.0, 45.0, 8.5, 48.5)),
    (27563, 4275, (-2.0, 42.0, 8.0, 45.5)),
    (27564, 4275, (8.5, 41.3, 9.6, 43.1)),
    (27572, 4275, (-5.0, 42.0, 9.5, 51.0)),
    # UTM zone 31, 0° to 6°E.
    (32631, 4326, (0.0, 42.0, 6.0, 51.0)),
    # A southern zone (Réunion), for the sign of the scale factor.
    (32740, 4326, (54.5, -22.0, 56.5, -20.0)),
]
SCALES = [2154, 3946, 27572, 32631]


def run(args, rows):
    text = "".join(" ".join(repr(v) for v in r) + "\n" for r in rows)
    out = subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout
    return [[float(w) for w in line.split()] for line in out.splitlines()]


def cs2cs(src, dst, rows, fmt="%.10f"):
    return run(["cs2cs", "-f", fmt, *src.split(), "+to", *dst.split()], rows)


def epsg(src, dst, rows, fmt):
    return run(["cs2cs", "-f", fmt, f"EPSG:{src}", f"EPSG:{dst}"], rows)


def cct(pipeline, rows):
    return run(["cct", "-d", "12", *pipeline.split()], [(*r, 0.0) for r in rows])


def grid(area, n):
    l1, p1, l2, p2 = area
    return [(l1 + (l2 - l1) * i / (n - 1), p1 + (p2 - p1) * j / (n - 1))
            for i in range(n) for j in range(n)]


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(CMD + "\n")
        f.write("".join(line + "\n" for line in lines))


def projections():
    lines = ["# F epsg lon lat x y (degrees, metres); I epsg x y lon lat;",
             "# K epsg x y k convergence (degrees)"]
    for code, geo, area in PROJECTIONS:
        pts = grid(area, 6)
        xy = epsg(geo, code, [(lat, lon) for lon, lat in pts], "%.6f")
        lines += [f"F {code} {lon!r} {lat!r} {x[0]:.6f} {x[1]:.6f}" for (lon, lat), x in zip(pts, xy)]
        # Plane points inside the area: PROJ's images of the centres of
        # the grid's cells, to the millimetre.
        l1, p1, l2, p2 = area
        centres = grid((l1 + (l2 - l1) / 10, p1 + (p2 - p1) / 10,
                        l2 - (l2 - l1) / 10, p2 - (p2 - p1) / 10), 5)
        plane = [(round(x[0], 3), round(x[1], 3))
                 for x in epsg(geo, code, [(lat, lon) for lon, lat in centres], "%.6f")]
        back = epsg(code, geo, plane, "%.11f")
        lines += [f"I {code} {x!r} {y!r} {g[1]:.11f} {g[0]:.11f}" for (x, y), g in zip(plane, back)]
    for code in SCALES:
        geo = dict((c, g) for c, g, _ in PROJECTIONS)[code]
        area = dict((c, a) for c, _, a in PROJECTIONS)[code]
        definition = subprocess.run(["projinfo", "-o", "PROJ", "-q", f"EPSG:{code}"],
                                    capture_output=True, text=True, check=True).stdout.split()
        # proj -V leaves the prime meridian out of the convergence: give it
        # longitudes from that meridian and no +pm.
        pm = 2.337229166666667 if "+pm=paris" in definition else 0.0
        definition = [w for w in definition if not w.startswith(("+towgs84", "+type", "+pm"))]
        for lon, lat in grid(area, 3):
            x, y = epsg(geo, code, [(lat, lon)], "%.6f")[0][:2]
            out = subprocess.run(["proj", "-V", *definition], input=f"{lon - pm!r} {lat!r}\n",
                                 capture_output=True, text=True, check=True).stdout
            k = c = None
            for line in out.splitlines():
                if line.startswith("Parallel scale (k)"):
                    k = float(line.split(":")[1].split()[0])
                if line.startswith("Convergence"):
                    c = float(line.split("[")[1].split("]")[0])
            lines.append(f"K {code} {x:.6f} {y:.6f} {k!r} {c!r}")
    write("projections.txt", lines)


def datums():
    random.seed(6)
    lines = ["# T lon lat h -> lon lat h: NTF to RGF93, +towgs84=-168,-60,320;",
             "# R the same from RGF93 to NTF; G lon lat 0 -> lon lat: NTF to RGF93 by",
             "# ntf_r93.gsb, inside the grid of gr3d_ntf.txt"]
    pts = [(random.uniform(-5, 9.5), random.uniform(41.5, 51), random.uniform(-50, 2000))
           for _ in range(40)] + [(2.35, 48.85, 0.0), (0.0, 0.0, 0.0), (-179.9, -60.0, 100.0)]
    out = cct(HELMERT, pts)
    lines += [f"T {p[0]!r} {p[1]!r} {p[2]!r} {o[0]:.12f} {o[1]:.12f} {o[2]:.6f}"
              for p, o in zip(pts, out)]
    out = cct("+inv " + HELMERT, pts)
    lines += [f"R {p[0]!r} {p[1]!r} {p[2]!r} {o[0]:.12f} {o[1]:.12f} {o[2]:.6f}"
              for p, o in zip(pts, out)]
    lines.append("# C lon lat h -> X Y Z on GRS80 (+proj=geocent)")
    polar = [(0.0, 90.0, 0.0), (0.0, -90.0, 1000.0), (180.0, 0.0, 0.0), (-90.0, 0.0, -100.0)]
    out = cs2cs(RGF93_PLAIN, "+proj=geocent +ellps=GRS80 +no_defs",
                [(lon, lat, h) for lon, lat, h in pts + polar], "%.6f")
    lines += [f"C {p[0]!r} {p[1]!r} {p[2]!r} {o[0]:.6f} {o[1]:.6f} {o[2]:.6f}"
              for p, o in zip(pts + polar, out)]
    inside = [(random.uniform(2.0, 3.0), random.uniform(48.5, 49.2)) for _ in range(40)]
    out = cs2cs(NTF_GRID, RGF93, [(lon, lat, 0.0) for lon, lat in inside], "%.12f")
    lines += [f"G {lon!r} {lat!r} {o[0]:.12f} {o[1]:.12f}" for (lon, lat), o in zip(inside, out)]
    write("datums.txt", lines)


def gr3d():
    nodes = [(2.0 + i / 10, 48.5 + j / 10) for i in range(11) for j in range(8)]
    moved = cs2cs(NTF_GRID, RGF93, [(lon, lat, 0.0) for lon, lat in nodes], "%.12f")
    src = cs2cs(NTF, "+proj=geocent +ellps=clrk80ign +no_defs",
                [(lon, lat, 0.0) for lon, lat in nodes], "%.6f")
    dst = cs2cs(RGF93_PLAIN, "+proj=geocent +ellps=GRS80 +no_defs",
                [(m[0], m[1], 0.0) for m in moved], "%.6f")
    lines = [CMD, "GR3D  002024 024 20370201",
             "GR3D1    2.0000    3.0000   48.5000   49.2000     .1000     .1000",
             "GR3D2 INTERPOLATION BILINEAIRE                                          ",
             "GR3D3 PREC CM 01:5 02:10 03:20 04:50 99>100                             "]
    for n, ((lon, lat), s, d) in enumerate(zip(nodes, src, dst), 1):
        t = [d[k] - s[k] for k in range(3)]
        lines.append(f"{n:05d} {lon:14.9f} {lat:14.9f} {t[0]:9.3f} {t[1]:9.3f} {t[2]:9.3f}  99")
    with open(os.path.join(HERE, "gr3d_ntf.txt"), "w", newline="\r\n") as f:
        f.write("".join(line + "\n" for line in lines))


def htc():
    pts = [(0.0, 0.0), (2.35, 48.85), (-5.0, 42.0), (9.5, 51.0), (-179.0, -80.0), (45.0, 45.0)]
    lines = ["# M lon lat x y: +proj=merc +R=6378137; E: +proj=eqc +lat_ts=46.5 +R=6378137"]
    for tag, p in (("M", "+proj=merc +R=6378137"), ("E", "+proj=eqc +lat_ts=46.5 +R=6378137")):
        out = run(["proj", "-f", "%.6f", *p.split()], pts)
        lines += [f"{tag} {lon!r} {lat!r} {o[0]:.6f} {o[1]:.6f}" for (lon, lat), o in zip(pts, out)]
    write("htc.txt", lines)


projections()
datums()
gr3d()
htc()
