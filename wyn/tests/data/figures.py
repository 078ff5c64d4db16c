# Figures of the polyline tests' oracles: "C" (closed) or "O" (open) then
# "x y bulge" per vertex; arcs densified by ezdxf's bulge_to_arc.
import math

from ezdxf.math import bulge_to_arc


def sommets(mots):
    ferme = mots[0] == "C"
    v = [tuple(map(float, mots[i:i + 3])) for i in range(1, len(mots), 3)]
    return ferme, v


def points(ferme, v, densite):
    """The points of the figure, densite chords a full turn of arc."""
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
