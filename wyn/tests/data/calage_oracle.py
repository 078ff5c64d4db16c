#!/usr/bin/python3
# Reference solutions of the calibration tests, with numpy, written from the
# transform models (X = A*x + B*y + Tx ; Y = C*x + D*y + Ty):
#   fit TYPE s          then "m x y X Y w" lines, "end": prints
#                       A B Tx C D Ty EMQ
#   bloc                then "f" (a new HELMERT sheet), "m kind no x y X Y w"
#                       (kind F fixed, T transfer), "end": prints per sheet
#                       "f A B Tx C D Ty sA sB sTx sTy", per transfer point
#                       "p no X Y sX sY", then "emq0 value".
# The block is the stacked linear system of the HELMERT sheets (centred at
# the mean local point of their measures) and the transfer points, solved
# by weighted lstsq; sigma from the diagonal of numpy's inverse of N.
import math
import sys

import numpy as np


def emq(res, w):
    n = len(w)
    if n < 3:
        return 0.0
    s = sum(wi * (ex * ex + ey * ey) for (ex, ey), wi in zip(res, w))
    return math.sqrt(n / 2 * s / (max(0.01, n - 2) * sum(w)))


def fit(kind, s, ms):
    x = np.array([m[0] for m in ms]); y = np.array([m[1] for m in ms])
    X = np.array([m[2] for m in ms]); Y = np.array([m[3] for m in ms])
    w = np.array([m[4] for m in ms]); r = np.sqrt(w)
    n = len(ms)
    if kind == "TRANSLATION":
        tx = np.sum(w * (X - x)) / np.sum(w); ty = np.sum(w * (Y - y)) / np.sum(w)
        c = [1, 0, tx, 0, 1, ty]
    elif kind in ("HELMERT", "AFFINE"):
        # Solved on coordinates shifted to their means (Lambert-sized
        # values would cost lstsq its last digits), then shifted back.
        xm, ym, Xm, Ym = x.mean(), y.mean(), X.mean(), Y.mean()
        rows, rhs = [], []
        for i in range(n):
            u, v = x[i] - xm, y[i] - ym
            if kind == "HELMERT":
                rows += [[u, v, 1, 0], [v, -u, 0, 1]]
            else:
                rows += [[u, v, 1, 0, 0, 0], [0, 0, 0, u, v, 1]]
            rhs += [X[i] - Xm, Y[i] - Ym]
        W = np.repeat(r, 2)
        sol = np.linalg.lstsq(np.array(rows) * W[:, None], np.array(rhs) * W, rcond=None)[0]
        if kind == "HELMERT":
            a, b, tx, ty = sol
            c = [a, b, tx, -b, a, ty]
        else:
            c = list(sol)
        c[2] = Xm + c[2] - c[0] * xm - c[1] * ym
        c[5] = Ym + c[5] - c[3] * xm - c[4] * ym
    elif kind == "ROTA+TRANS":
        # Weighted Procrustes with the scale imposed.
        xm = np.sum(w * x) / np.sum(w); ym = np.sum(w * y) / np.sum(w)
        Xm = np.sum(w * X) / np.sum(w); Ym = np.sum(w * Y) / np.sum(w)
        u, v, U, V = x - xm, y - ym, X - Xm, Y - Ym
        t = math.atan2(np.sum(w * (u * V - v * U)), np.sum(w * (u * U + v * V)))
        A = s * math.cos(t); C = s * math.sin(t)
        c = [A, -C, Xm - A * xm + C * ym, C, A, Ym - C * xm - A * ym]
    elif kind == "RECTANGLE":
        # Gauss-Newton on (D, B, Tx, Ty, K): X = K*D*x + B*y + Tx ;
        # Y = -K*B*x + D*y + Ty, from the HELMERT solution.
        h = fit("HELMERT", s, ms)[:6]
        p = np.array([h[4], h[1], h[2], h[5], 1.0])
        for _ in range(100):
            D, B, tx, ty, K = p
            res = np.concatenate([K * D * x + B * y + tx - X, -K * B * x + D * y + ty - Y])
            J = np.zeros((2 * n, 5))
            J[:n] = np.column_stack([K * x, y, np.ones(n), np.zeros(n), D * x])
            J[n:] = np.column_stack([y, -K * x, np.zeros(n), np.ones(n), -B * x])
            W = np.concatenate([r, r])
            d = np.linalg.lstsq(J * W[:, None], -res * W, rcond=None)[0]
            p = p + d
            if np.max(np.abs(d)) < 1e-15:
                break
        D, B, tx, ty, K = p
        c = [K * D, B, tx, -K * B, D, ty]
    res = [(c[0] * a + c[1] * b + c[2] - P, c[3] * a + c[4] * b + c[5] - Q) for a, b, P, Q in zip(x, y, X, Y)]
    return c + [emq(res, list(w))]


def bloc(sheets):
    # Unknowns: a, b, t'x, t'y per sheet (centred), then X, Y per point.
    pts = sorted({m[1] for f in sheets for m in f if m[0] == "T"})
    # Terrain coordinates shifted to the mean of the fixed points, for
    # lstsq's digits; shifted back below (N is the same).
    fixes = [m for f in sheets for m in f if m[0] != "T"]
    X0 = sum(m[4] for m in fixes) / len(fixes); Y0 = sum(m[5] for m in fixes) / len(fixes)
    col = {}
    size = 4 * len(sheets)
    for p in pts:
        col[p] = size
        size += 2
    rows, rhs, wt = [], [], []
    centres = []
    for k, f in enumerate(sheets):
        x0 = sum(m[2] for m in f) / len(f); y0 = sum(m[3] for m in f) / len(f)
        centres.append((x0, y0))
        for kind, no, x, y, X, Y, w in f:
            u, v = x - x0, y - y0
            rx = np.zeros(size); ry = np.zeros(size)
            rx[4 * k:4 * k + 4] = [u, v, 1, 0]
            ry[4 * k:4 * k + 4] = [v, -u, 0, 1]
            if kind == "T":
                rx[col[no]] = -1; ry[col[no] + 1] = -1
                rhs += [0, 0]
            else:
                rhs += [X - X0, Y - Y0]
            rows += [rx, ry]; wt += [w, w]
    M = np.array(rows); b = np.array(rhs); W = np.array(wt)
    sol = np.linalg.lstsq(M * np.sqrt(W)[:, None], b * np.sqrt(W), rcond=None)[0]
    l = M @ sol - b
    emq0 = math.sqrt(np.sum(W * l * l) / max(0.1, len(b) - size))
    N = M.T @ (M * W[:, None])
    Ni = np.linalg.inv(N)
    sig = np.sqrt(np.diag(Ni)) * emq0
    out = []
    for k, (x0, y0) in enumerate(centres):
        a, bb, tx, ty = sol[4 * k:4 * k + 4]
        out.append("f %.12f %.12f %.9f %.12f %.12f %.9f %.12g %.12g %.12g %.12g" % (
            a, bb, X0 + tx - a * x0 - bb * y0, -bb, a, Y0 + ty + bb * x0 - a * y0,
            sig[4 * k], sig[4 * k + 1], sig[4 * k + 2], sig[4 * k + 3]))
    for p in pts:
        out.append("p %d %.9f %.9f %.12g %.12g" % (p, X0 + sol[col[p]], Y0 + sol[col[p] + 1], sig[col[p]], sig[col[p] + 1]))
    out.append("emq0 %.12g" % emq0)
    return out


lines = open(sys.argv[1]).read().split("\n")
i = 0
while i < len(lines):
    t = lines[i].split()
    i += 1
    if not t:
        continue
    if t[0] == "fit":
        ms = []
        while lines[i].strip() != "end":
            ms.append([float(v) for v in lines[i].split()[1:]])
            i += 1
        i += 1
        print(" ".join("%.12f" % v for v in fit(t[1], float(t[2]), ms)))
    elif t[0] == "bloc":
        sheets = []
        while lines[i].strip() != "end":
            u = lines[i].split()
            if u[0] == "f":
                sheets.append([])
            else:
                sheets[-1].append([u[1], int(u[2])] + [float(v) for v in u[3:]])
            i += 1
        i += 1
        print("\n".join(bloc(sheets)))
