"""Random neighbourhoods of spot heights and their label positions.

alti_placement.py DRAWING SEED COUNT [temps]

Writes DRAWING (python3-ezdxf): COUNT neighbourhoods 1000 m apart, each a
spot height to place (block 1COTESE, colour 100, height 7.77) among 1 to 3
straight 3D polylines (linetypes LN, LG, LD, LGM, LDM, whose style-table
options give the sides " ", G, D, g, d) and up to 4 finished spot heights
with their labels; then prints, for each spot height to place, the block
name and rotation (degrees) that the label placement gives: the reference
lines chosen by their offsets, up to two attempts, each position scored by
the end penalties, the lines and their offset copies clipped by the
position's box (shapely), the other spot heights' points and their labels
sampled on a quarter-height grid, the upside-down turn, the lowest score.
"""
import math
import random
import sys
import time

import ezdxf
from shapely.geometry import LineString, box

chemin, graine, nombre = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# With "temps", the seconds of the placements alone follow as "# s".
temps = len(sys.argv) > 4 and sys.argv[4] == "temps"
random.seed(graine)

NOMS = ["1COTENE", "1COTEN", "1COTENO", "1COTESE", "1COTES", "1COTESO"]
COTES = {"LN": "1 ", "LG": "1G", "LD": "1D", "LGM": "1g", "LDM": "1d"}
DCONFUS = 0.05
EGAL = 1e-9

d = ezdxf.new("R2000")
pos = {"1COTENE": (0.3, 0.2), "1COTEN": (-1, 0.2), "1COTENO": (-2.3, 0.2),
       "1COTESE": (0.3, -1.2), "1COTES": (-1, -1.2), "1COTESO": (-2.3, -1.2)}
for n, p in pos.items():
    b = d.blocks.new(n)
    b.add_point((0, 0))
    b.add_attdef("ALTI", p, dxfattribs={"height": 1.0})
for lt in COTES:
    d.linetypes.add(lt, [0.0])
m = d.modelspace()


def label_frame(q, p, c, s):
    x, y = q[0] - p[0], q[1] - p[1]
    return (x * c + y * s, y * c - x * s)


def projete(a, b, p):
    """Along, offset (right of travel positive) and length, as the arcs do."""
    L = math.hypot(b[0] - a[0], b[1] - a[1])
    ux, uy = (b[0] - a[0]) / L, (b[1] - a[1]) / L
    vx, vy = p[0] - a[0], p[1] - a[1]
    s = vx * ux + vy * uy
    if abs(s) < 1e-7:
        s = 0.0
    return s, uy * vx - ux * vy, L


def meilleure(cands, rayon, exclu=None, sonde=None):
    best, bscore = None, 0.0
    for k in range(len(cands) - 1, -1, -1):
        c = cands[k]
        if k == exclu:
            continue
        if sonde is not None:
            t, _, L = projete(c["a"], c["b"], sonde)
            if t < -0.001 or t > L + 0.01:
                continue
        hors = -c["s"] if c["s"] < 0 else (c["s"] - c["L"] if c["s"] > c["L"] else 0)
        v = abs(c["off"]) + 5 * hors
        if v < 0.01:
            v = 0.0
        if v >= rayon:
            continue
        if best is None or v < bscore or (v == bscore and c["L"] >= cands[best]["L"]):
            best, bscore = k, v
    return best, bscore


def place(P, h, w, lignes, autres):
    a = w * h
    rayon = 2 * w + h
    cands = []
    for pts, cote in lignes:
        for i in range(len(pts) - 1):
            A, B = pts[i], pts[i + 1]
            s, off, L = projete(A, B, P)
            if L < 0.001 or s < -rayon or s > L + rayon or abs(off) > rayon:
                continue
            cands.append({"a": A, "b": B, "s": s, "off": off, "L": L, "cote": cote})
    r1, s1 = meilleure(cands, rayon)
    essais = []
    if r1 is not None:
        essais.append((r1, s1))
        if s1 <= 0.001:
            c = cands[r1]
            g = math.atan2(c["b"][1] - c["a"][1], c["b"][0] - c["a"][0])
            sonde = None
            if c["s"] < 0.01:
                sonde = (c["a"][0] + rayon / 4 * math.cos(g + math.pi), c["a"][1] + rayon / 4 * math.sin(g + math.pi))
            elif c["s"] <= c["L"] + 0.01:
                sonde = (c["b"][0] + rayon / 4 * math.cos(g), c["b"][1] + rayon / 4 * math.sin(g))
            if sonde is not None:
                r2, s2 = meilleure(cands, rayon, r1, sonde)
                if r2 is not None:
                    essais.append((r2, s2))
    best, best_i, best_dir = 100000.0, -1, 0.0
    for ref, score in essais:
        c = cands[ref]
        pen = [0.0] * 6
        dirn = math.atan2(c["b"][1] - c["a"][1], c["b"][0] - c["a"][0])
        if -h / 2 <= c["s"] <= 0.01:
            pen[2] = pen[5] = a / 10
            pen[1] = pen[4] = a / 20
        if c["L"] - 0.01 <= c["s"] <= c["L"] + h / 2:
            pen[0] = pen[3] = a / 10
            pen[1] = pen[4] = a / 20
        co, si = math.cos(dirn), math.sin(dirn)
        boites = []
        for i in range(6):
            l = h / 3 - (i % 3) * (w / 2 + h / 3)
            y0 = h / 5 if i < 3 else -(h + h / 5)
            boites.append((l, l + w, y0, y0 + 1.1 * h))
        for k in cands:
            cote = k["cote"][1]
            g = math.atan2(k["b"][1] - k["a"][1], k["b"][0] - k["a"][0])
            copies = [(0.0, h)]
            if cote in "GgSDd" and cote != " ":
                sens = -1 if cote in "Dd" else 1
                if not (cote == "g" and abs(k["off"]) > DCONFUS):
                    copies.append((sens * h / 1.8, h * (2 if cote in "gd" else 1)))
            for dec, poids in copies:
                p1 = (k["a"][0] + dec * math.sin(g), k["a"][1] - dec * math.cos(g))
                p2 = (k["b"][0] + dec * math.sin(g), k["b"][1] - dec * math.cos(g))
                q1, q2 = label_frame(p1, P, co, si), label_frame(p2, P, co, si)
                if (q1[0] > w and q2[0] > w) or (q1[0] < -w and q2[0] < -w) or \
                        (q1[1] > h and q2[1] > h) or (q1[1] < -h and q2[1] < -h):
                    continue
                seg = LineString([q1, q2])
                for i, (x0, x1, y0, y1) in enumerate(boites):
                    if pen[i] >= 1000000:
                        continue
                    pen[i] += seg.intersection(box(x0, y0, x1, y1)).length * poids
        marge, cell = 2 * w + h, h / 4
        for o in autres:
            if abs(o["p"][0] - P[0]) >= marge or abs(o["p"][1] - P[1]) >= marge:
                continue
            q = label_frame(o["p"], P, co, si)
            for i, (x0, x1, y0, y1) in enumerate(boites):
                if x0 < q[0] < x1 and y0 < q[1] < y1:
                    pen[i] += a / 2
            cr, sr = math.cos(o["rot"]), math.sin(o["rot"])
            u = 0.0
            while u <= o["w"] - 0.001:
                v = 0.0
                while v <= o["h"]:
                    q = label_frame((o["t"][0] + u * cr - v * sr, o["t"][1] + u * sr + v * cr), P, co, si)
                    for i, (x0, x1, y0, y1) in enumerate(boites):
                        if x0 <= q[0] <= x1 and y0 <= q[1] <= y1:
                            pen[i] += cell * cell
                    v += cell
                u += cell
        if co < 0:
            dirn = math.fmod(dirn + math.pi, 2 * math.pi)
            pen[0], pen[5] = pen[5], pen[0]
            pen[1], pen[4] = pen[4], pen[1]
            pen[2], pen[3] = pen[3], pen[2]
        # Penalties equal but for rounding are ties (the earlier wins).
        imin = 0
        for i in range(1, 6):
            if pen[i] < pen[imin] - EGAL:
                imin = i
        if pen[imin] < best - EGAL:
            best, best_i, best_dir = pen[imin], imin, dirn
        if best == 0:
            break
    return best_i, best_dir


def degres(r):
    v = round(math.degrees(r) % 360, 3)
    return 0.0 if v in (360.0, -0.0) else v


sorties = []
duree = 0.0
for n in range(nombre):
    ox = n * 1000.0
    P = (ox + random.uniform(-1, 1), random.uniform(-1, 1), 7.77)
    lignes = []
    for k in range(random.randint(1, 3)):
        nv = random.randint(2, 3)
        pts = [(P[0] + random.uniform(-6, 6), P[1] + random.uniform(-6, 6)) for _ in range(nv)]
        if k == 0 and random.random() < 0.3:
            pts = [pts[0], (P[0], P[1]), pts[-1]]
        lt = random.choice(list(COTES))
        m.add_polyline3d([(x, y, 0) for x, y in pts], dxfattribs={"linetype": lt})
        lignes.append((pts, COTES[lt]))
    r = m.add_blockref("1COTESE", P, dxfattribs={"color": 100})
    r.add_auto_attribs({"ALTI": "7.77"})
    for at in r.attribs:
        at.dxf.color = 100
    autres = []
    for k in range(random.randint(0, 4)):
        q = (P[0] + random.uniform(-5, 5), P[1] + random.uniform(-5, 5), 3.0)
        rot = random.uniform(0, 360)
        o = m.add_blockref("1COTENE", q, dxfattribs={"rotation": rot})
        o.add_auto_attribs({"ALTI": "3.00"})
        t = o.attribs[0]
        # The label's size as the attribute holds it (the block's rotation
        # leaves it a few ulps off its definition's).
        autres.append({"p": q, "t": (t.dxf.insert.x, t.dxf.insert.y), "rot": math.radians(t.dxf.rotation),
                       "w": 4 * t.dxf.height * t.dxf.get("width", 1.0), "h": t.dxf.height})
    h, w = 1.0, 4 * 1.0 * 1.0 * 0.8
    t0 = time.perf_counter()
    i, dirn = place(P, h, w, lignes, autres)
    duree += time.perf_counter() - t0
    sorties.append("%s %.3f" % ((NOMS[i], degres(dirn)) if i >= 0 else ("1COTESE", 0.0)))
d.saveas(chemin)
print("\n".join(sorties))
if temps:
    print("# %.6f" % duree)
