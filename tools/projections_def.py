# python3 tools/projections_def.py > samples/Projections.DEF
# Derives the constants of samples/Projections.DEF from PROJ's own
# definitions of the EPSG codes (projinfo, proj-bin), then checks every row:
# the Lambert formula with the derived constants against cs2cs, at the
# corners and centre of each zone, within 0.01 mm. Needs proj-bin and
# proj-data. The file is Windows-1252 text with CR LF line ends.
import math
import subprocess
import sys

# (name in the file, EPSG code of the projection, EPSG code of its
# geographic CRS with Greenwich longitudes, area (lon, lat min and max))
LAMBERT = [
    ("L-93 : Lambert 93 (RGF93)", 2154, 4171, (-5.5, 41.0, 10.0, 51.5)),
] + [
    (f"LZ93-CC{z}: Lambert CC{z} (RGF93)", 3900 + z, 4171, (-5.5, z - 1.0, 10.0, z + 1.0))
    for z in range(42, 51)
] + [
    ("L-I  : Lambert I Nord (NTF)", 27561, 4275, (-5.5, 48.0, 8.5, 51.5)),
    ("L-II : Lambert II Centre (NTF)", 27562, 4275, (-5.5, 45.0, 8.5, 48.5)),
    ("L-III: Lambert III Sud (NTF)", 27563, 4275, (-2.0, 42.0, 8.0, 45.5)),
    ("L-IV : Lambert IV Corse (NTF)", 27564, 4275, (8.0, 41.0, 10.0, 43.5)),
    ("L-IIE: Lambert II étendu (NTF)", 27572, 4275, (-5.5, 41.0, 10.0, 51.5)),
]
ELLIPSOIDES = {"GRS80": "RGF93", "clrk80ign": "NTF", "WGS84": "WGS84"}
TRANSLATIONS = {"RGF93": (0, 0, 0), "NTF": (-168, -60, 320), "WGS84": (0, 0, 0)}


def proj_params(code):
    out = subprocess.run(["projinfo", "-o", "PROJ", "-q", f"EPSG:{code}"],
                         capture_output=True, text=True, check=True).stdout.split()
    p = {}
    for w in out:
        k, _, v = w.lstrip("+").partition("=")
        p[k] = v
    return p


def ellipsoid(name):
    """a and e of PROJ's ellipsoid (proj -le gives a and rf or b)."""
    for line in subprocess.run(["proj", "-le"], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        w = line.split()
        if w and w[0] == name:
            a = float(w[1].split("=")[1])
            k, v = w[2].split("=")
            b = a * (1 - 1 / float(v)) if k == "rf" else float(v)
            return a, math.sqrt(1 - (b / a) ** 2)
    raise SystemExit(f"no ellipsoid {name}")


def prime_meridian(name):
    for line in subprocess.run(["cs2cs", "-lm"], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        w = line.split()
        if w and w[0] == name:
            d, m, s = w[1].rstrip("E").replace("d", " ").replace("'", " ").replace('"', "").split()
            return float(d) + float(m) / 60 + float(s) / 3600
    raise SystemExit(f"no prime meridian {name}")


def iso(phi, e):
    s = e * math.sin(phi)
    return math.log(math.tan(math.pi / 4 + phi / 2) * ((1 - s) / (1 + s)) ** (e / 2))


def lambert(p, a, e):
    """n, C, Xs, Ys of a conformal conic (one or two standard parallels)."""
    def m(phi):
        return math.cos(phi) / math.sqrt(1 - (e * math.sin(phi)) ** 2)
    phi0 = math.radians(float(p["lat_0"]))
    phi1 = math.radians(float(p["lat_1"]))
    if "lat_2" in p and float(p["lat_2"]) != float(p["lat_1"]):
        phi2 = math.radians(float(p["lat_2"]))
        n = math.log(m(phi1) / m(phi2)) / (iso(phi2, e) - iso(phi1, e))
        c = a * m(phi1) * math.exp(n * iso(phi1, e)) / n
    else:
        n = math.sin(phi1)
        k0 = float(p.get("k_0", 1))
        c = k0 * a * m(phi1) * math.exp(n * iso(phi1, e)) / n
    xs = float(p["x_0"])
    ys = float(p["y_0"]) + c * math.exp(-n * iso(phi0, e))
    return n, c, xs, ys


def forward(lon, lat, lon0, pm, n, c, xs, ys, e):
    r = c * math.exp(-n * iso(math.radians(lat), e))
    g = n * math.radians(lon - pm - lon0)
    return xs + r * math.sin(g), ys - r * math.cos(g)


def check(code, geo, pts, mine):
    text = "".join(f"{lat} {lon}\n" for lon, lat in pts)
    out = subprocess.run(["cs2cs", "-f", "%.6f", f"EPSG:{geo}", f"EPSG:{code}"], input=text,
                         capture_output=True, text=True, check=True).stdout.splitlines()
    for (lon, lat), line, (x, y) in zip(pts, out, mine):
        px, py = map(float, line.split()[:2])
        if abs(px - x) > 1e-5 or abs(py - y) > 1e-5:
            raise SystemExit(f"EPSG:{code} at {lon} {lat}: {x} {y} against PROJ {px} {py}")


def main():
    rows = []
    meridien = 0.0
    for name, code, geo, (l1, p1, l2, p2) in LAMBERT:
        p = proj_params(code)
        a, e = ellipsoid(p["ellps"])
        pm = prime_meridian(p["pm"]) if "pm" in p else 0.0
        n, c, xs, ys = lambert(p, a, e)
        lon0 = float(p["lon_0"])
        pts = [(l1, p1), (l2, p1), (l1, p2), (l2, p2), ((l1 + l2) / 2, (p1 + p2) / 2)]
        check(code, geo, pts, [forward(lo, la, lon0, pm, n, c, xs, ys, e) for lo, la in pts])
        if pm != meridien:
            rows.append(f"MERIDIEN={pm!r}")
            meridien = pm
        rows.append(f"{name}={ELLIPSOIDES[p['ellps']]},{lon0!r},{n!r},{c!r},{xs!r},{ys!r}")
    utm = proj_params(32631)
    if meridien:
        rows.append("MERIDIEN=0")
    rows.append(f"UTM31N: UTM zone 31 Nord (WGS84)=WGS84,{float(utm['zone']) * 6 - 183!r},1,0,0,0")
    rows.append(f"GEO-WGS84: longitude, latitude en degrés=WGS84,0,{math.pi / 180!r},0,0,0")

    lines = [
        "' Projections.DEF : ellipsoïdes et projections de Tavik.",
        "' Constantes tirées des définitions EPSG de PROJ par tools/projections_def.py.",
        "' Ellipsoïde : NOM=a,e,tx,ty,tz[,grille] (m ; e excentricité ; t vers le",
        "' repère géocentrique commun). Projection : NOM=ellipsoïde,p1,p2,p3,p4,p5 :",
        "'   L (Lambert) lambda0,n,C,Xs,Ys ; U (UTM) lambda0,k0 (0.9996, négatif au",
        "'   sud) ; G (géographique) lambda0,unité du plan en radians.",
        "' La grille NTF de l'IGN s'ajoute en 6e valeur : NTF=...,320,gr3df97a.txt",
        "VERSION=1",
        "[ELLIPSOIDES]",
    ]
    for nom, ell in (("RGF93", "GRS80"), ("NTF", "clrk80ign"), ("WGS84", "WGS84")):
        a, e = ellipsoid(ell)
        tx, ty, tz = TRANSLATIONS[nom]
        lines.append(f"{nom}={a!r},{e!r},{tx},{ty},{tz}")
    lines.append("[PROJECTIONS]")
    lines += rows
    sys.stdout.buffer.write("".join(l + "\r\n" for l in lines).encode("cp1252"))


main()
