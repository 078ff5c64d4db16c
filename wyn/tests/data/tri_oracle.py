# Sort-key oracle: Python's stable sorted with each key of the vector sort
# table. Input lines: index code x y z ...; output, one line per key of
# KEYS: the indexes in sorted order.
import sys

KEYS = ['X1', 'Y1', 'Z1', 'X_MIL_LIG', 'ZB', 'ZB_INV', 'XMINI', 'YMINI', 'XMINI_INV', 'ZMINI_INV',
        'XMINI_Y', 'XMINI_TOL']

vecs = []
for line in open(sys.argv[1]):
    f = line.split()
    if f:
        c = list(map(int, f[2:]))
        vecs.append((int(f[0]), int(f[1]), [c[k:k + 3] for k in range(0, len(c), 3)]))


def deux(p):
    return p[0], (p[1] if len(p) > 1 else p[0])


def half(v):  # C's integer division
    return int(v / 2)


def rond(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def zb(p):
    return rond(sum(q[2] for q in p) / len(p))


def oriente(code, p, k):
    if code in (52, 53):
        return min(p[0][k], p[1][k])
    if code == 54:
        return min(q[k] for q in p)
    return p[0][k]


def key(name, code, p):
    a, b = deux(p)
    return {
        'X1': lambda: a[0], 'Y1': lambda: a[1], 'Z1': lambda: a[2],
        'X_MIL_LIG': lambda: (half(a[0]) + half(b[0]), half(a[1]) + half(b[1])),
        'ZB': lambda: zb(p), 'ZB_INV': lambda: -zb(p),
        'XMINI': lambda: min(a[0], b[0]), 'YMINI': lambda: min(a[1], b[1]),
        'XMINI_INV': lambda: -oriente(code, p, 0), 'ZMINI_INV': lambda: -oriente(code, p, 2),
        'XMINI_Y': lambda: (min(a[0], b[0]), min(a[1], b[1])),
        'XMINI_TOL': lambda: min(a[0], b[0]),
    }[name]()


for name in KEYS:
    order = sorted(vecs, key=lambda v: key(name, v[1], v[2]))
    print(' '.join(str(v[0]) for v in order))
