# The fitting test's drawing and reference, with python3-ezdxf.
#   pose_oracle.py make drawing.dxf seed d
#       40 random LINEs 5 to 10 m long, their ends on base units (1e-4 m),
#       30 m apart; 120 two-vertex LWPOLYLINEs, the first vertex near a
#       line's end, beside its middle part or 0.2 m from its start, the
#       second 400 m away across the line (far from every line).
#   pose_oracle.py check drawing.dxf result.dxf d
#       per polyline "x y | x y": its first vertex after the fitting, then
#       the brute-force answer: the nearest line end within d, else the
#       nearest point of a line within d, else the vertex itself; its
#       second vertex's move; then "MOVED n", the vertices the answer
#       moves by more than two base units in x or y.
import math
import random
import sys

import ezdxf


def make(path, seed, d):
    g = random.Random(seed)
    doc = ezdxf.new("R2000")
    m = doc.modelspace()
    lignes = []
    for i in range(40):
        x, y = (i % 8) * 30.0, (i // 8) * 30.0
        t, l = g.uniform(0, 2 * math.pi), g.uniform(5, 10)
        a = (round(x, 4), round(y, 4))
        b = (round(x + l * math.cos(t), 4), round(y + l * math.sin(t), 4))
        m.add_line(a, b)
        lignes.append((a, b))
    for i in range(120):
        a, b = g.choice(lignes)
        l = math.hypot(b[0] - a[0], b[1] - a[1])
        ux, uy = (b[0] - a[0]) / l, (b[1] - a[1]) / l
        t = g.uniform(0, 2 * math.pi)
        if i % 3 == 0:
            e = g.choice([a, b])
            r = d * 0.4 * g.random()
            p = (e[0] + r * math.cos(t), e[1] + r * math.sin(t))
        elif i % 3 == 1:
            f, o = g.uniform(0.3, 0.7), (g.random() - 0.5) * 1.6 * d
            p = (a[0] + f * (b[0] - a[0]) - o * uy, a[1] + f * (b[1] - a[1]) + o * ux)
        else:
            p = (a[0] + 0.2 * math.cos(t), a[1] + 0.2 * math.sin(t))
        m.add_lwpolyline([p, (p[0] - 400 * uy, p[1] + 400 * ux)])
    doc.saveas(path)


def nearest(p, lignes, d):
    bouts = [e for ab in lignes for e in ab]
    e = min(bouts, key=lambda q: math.hypot(q[0] - p[0], q[1] - p[1]))
    if math.hypot(e[0] - p[0], e[1] - p[1]) <= d:
        return e
    best, pied = d, None
    for a, b in lignes:
        vx, vy = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / (vx * vx + vy * vy)))
        q = (a[0] + t * vx, a[1] + t * vy)
        if math.hypot(q[0] - p[0], q[1] - p[1]) <= best:
            best, pied = math.hypot(q[0] - p[0], q[1] - p[1]), q
    return pied or p


def check(source, result, d):
    lignes = [((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y))
              for e in ezdxf.readfile(source).modelspace().query("LINE")]
    avant = [list(e.get_points("xy")) for e in ezdxf.readfile(source).modelspace().query("LWPOLYLINE")]
    apres = [list(e.get_points("xy")) for e in ezdxf.readfile(result).modelspace().query("LWPOLYLINE")]
    assert len(avant) == len(apres), (len(avant), len(apres))
    bouges = 0
    for p, q in zip(avant, apres):
        r = nearest(p[0], lignes, d)
        if abs(r[0] - p[0][0]) > 2e-4 or abs(r[1] - p[0][1]) > 2e-4:
            bouges += 1
        far = math.hypot(q[1][0] - p[1][0], q[1][1] - p[1][1])
        print("%.6f %.6f | %.6f %.6f | %d %.6g" % (q[0][0], q[0][1], r[0], r[1], len(q), far))
    print("MOVED %d" % bouges)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    else:
        check(sys.argv[2], sys.argv[3], float(sys.argv[4]))
