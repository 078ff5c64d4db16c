# Figures of the polyline tests' oracles: "C" (closed) or "O" (open) then
# "x y bulge" per vertex; arcs densified by ezdxf's bulge_to_arc. And the
# arcs of the other oracles, densified by a fixed number of chords.
import math


def sommets(mots):
    ferme = mots[0] == "C"
    v = [tuple(map(float, mots[i:i + 3])) for i in range(1, len(mots), 3)]
    return ferme, v


def arc(x1, y1, x2, y2, s, n):
    """The points from (x1, y1) up to (x2, y2) excluded of the arc of sweep
    s (radians, anticlockwise positive; 0 a line), in n chords."""
    if s == 0:
        return [(x1, y1)]
    c = math.hypot(x2 - x1, y2 - y1)
    b = math.atan2(y2 - y1, x2 - x1)
    r = c / 2 / math.sin(s / 2)
    d = b - s / 2 + math.pi / 2
    cx, cy = x1 + r * math.cos(d), y1 + r * math.sin(d)
    a0 = math.atan2(y1 - cy, x1 - cx)
    rr = abs(r)
    return [(x1, y1)] + [(cx + rr * math.cos(a0 + s * k / n), cy + rr * math.sin(a0 + s * k / n))
                         for k in range(1, n)]


def anneau(v, n):
    """The points of the closed ring of x y s triples (each vertex starting
    an edge of sweep s to the next), n chords an arc."""
    k = len(v) // 3
    pts = []
    for i in range(k):
        x1, y1, s = v[3 * i:3 * i + 3]
        j = 3 * ((i + 1) % k)
        pts += arc(x1, y1, v[j], v[j + 1], s, n)
    return pts


def points(ferme, v, densite):
    """The points of the figure, densite chords a full turn of arc."""
    from ezdxf.math import bulge_to_arc

    out = []
    n = len(v)
    for i in range(n if ferme else n - 1):
        x1, y1, b = v[i]
        x2, y2, _ = v[(i + 1) % n]
        out.append((x1, y1))
        if b == 0:
            continue
        c, a1, a2, r = bulge_to_arc((x1, y1), (x2, y2), b)
        balayage = (a2 - a1) % (2 * math.pi)
        depart, sens = (a1, 1) if b > 0 else (a2, -1)
        k = max(2, int(densite * balayage / (2 * math.pi)))
        for j in range(1, k):
            a = depart + sens * balayage * j / k
            out.append((c.x + r * math.cos(a), c.y + r * math.sin(a)))
    if not ferme:
        out.append(v[-1][:2])
    return out
