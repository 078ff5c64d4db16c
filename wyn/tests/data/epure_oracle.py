# Epuration oracle: a hash dedupe on rounded, direction-normalised ends.
# Input lines: index code source x y z ... (base units, cluster grid G);
# output, one line per (mode, 3D) of CONFIGS: the result, the survivors,
# the selected survivors.
import sys

G = 1000
CONFIGS = [(0, 0), (1, 0), (2, 0), (3, 0), (-1, 0), (-2, 0), (-3, 0), (0, 1), (1, 1), (-2, 1), (3, 1)]

vecs = []
for line in open(sys.argv[1]):
    f = line.split()
    if not f:
        continue
    i, code, src = int(f[0]), int(f[1]), int(f[2])
    c = list(map(int, f[3:]))
    pts = [tuple(c[k:k + 3]) for k in range(0, len(c), 3)]
    vecs.append((i, code, src, pts))


def key(v, d3):
    _, code, _, pts = v
    r = [(round(x / G), round(y / G)) + ((round(z / G),) if d3 else ()) for x, y, z in pts]
    if code in (52, 53):
        r = sorted(r)
    elif code in (54, 55):
        n = len(r)
        forms = []
        for s in (r, r[::-1]):
            for k in range(n):
                forms.append(tuple(s[k:] + s[:k]))
        r = min(forms)
    return (code, tuple(r))


for mode, d3 in CONFIGS:
    m = abs(mode)
    order = vecs if mode >= 0 else vecs[::-1]
    seen, removed, marked, selected = {}, set(), set(), set()
    for v in order:
        k = key(v, d3)
        if k in seen:
            removed.add(v[0])
            r = seen[k]
            if m == 1 or (m == 3 and vecs[r][2] != v[2]):
                marked.add(r)
            elif m == 2:
                selected.add(r)
        else:
            seen[k] = v[0]
    res = len(removed) + (len(marked) if m in (1, 3) else 0)
    surv = sorted(set(v[0] for v in vecs) - removed - marked)
    print(res, ' '.join(map(str, surv)), '|', ' '.join(map(str, sorted(selected))))
