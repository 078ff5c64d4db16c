# /usr/bin/python3 bench/jointures_peers.py BUILD_DIR [--sans-console] : the plug-in's joining and merging LISP
# functions, timed inside the CAD host (S_CLOCK, milliseconds) on drawings made by the script, beside
# shapely on the same geometry, in one run:
#   - S_JOIND: 2,000 segments of 20 chains (random walks in their own bands), shuffled and half of
#     them reversed; one call a chain from its first segment with every segment still there;
#     beside shapely's linemerge of the 2,000 segments (its best of 5). The chains must be the same.
#   - S_SJOIND: a 10 x 10 grid of unit squares merged into the first, beside shapely's unary_union
#     of the same squares, best of 5 both (five grids for ours). The merged outline's area must be shapely's.
#   - EAUTOINT (bench_jointures, in-process through the BASIC bridge): a polyline of 10^4 vertices
#     touching itself at 49 vertices (small loops back to the vertex they leave), beside shapely's
#     noding (unary_union) of the same line, best of 5 both. The split points must be shapely's nodes.
#   - The text dialog's keystroke filter (bench_jointures): one keystroke (cold) over a dictionary
#     of 10^5 words and phrases (Windows-1252, accents) in the modes "anywhere" and "word start",
#     beside a Python filter with the same fold table (bytes.translate) and the same stop after 51
#     words. The words kept must be the same.
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from shapely.geometry import LineString, Polygon, box
from shapely.ops import linemerge, unary_union

sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
console = os.path.join(build, "platform", "cad", "cadconsole")
plugin = os.path.join(build, "wyn", "libwyn.so")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)
CHAINES, PAS = 20, 100

alea = random.Random(71)
chaines = []
for k in range(CHAINES):
    x, y = 0.0, k * 1000.0
    pts = [(x, y)]
    for _ in range(PAS):
        x += alea.uniform(1, 5)
        y += alea.uniform(-3, 3)
        pts.append((round(x, 3), round(y, 3)))
    chaines.append(pts)
segments = []
for k, pts in enumerate(chaines):
    for i in range(PAS):
        a, b = pts[i], pts[i + 1]
        if i and alea.random() < 0.5:
            a, b = b, a
        segments.append((k, i, a, b))
ordre = segments[:]
alea.shuffle(ordre)

# The first segment of each chain on layer T<k>, the others on S.
lignes = []
for k, i, a, b in ordre:
    couche = "T%d" % k if i == 0 else "S"
    lignes.append("(entmake (list '(0 . \"LINE\") '(8 . \"%s\") '(10 %.3f %.3f 0.0) '(11 %.3f %.3f 0.0)))"
                  % (couche, a[0], a[1], b[0], b[1]))
script = "\n".join(lignes) + "\n"
script += """(defun noms (ss / i l) (setq i 0) (repeat (if ss (sslength ss) 0) (setq l (cons (ssname ss i) l) i (1+ i))) l)
(defun ptxt (l / s) (setq s "") (foreach p l (setq s (strcat s (rtos (car p) 2 4) "," (rtos (cadr p) 2 4) ";"))) s)
(defun sv (r / l i v) (setq i 1) (while (and (setq v (S_EPOS r i)) (= (cdr (S_EREAD 0 v)) "VERTEX")) (setq l (cons (cdr (S_EREAD 10 v)) l) i (1+ i))) (reverse l))
(setq total 0 k 0)
(repeat %d
 (setq premier (ssname (ssget "X" (list (cons 8 (strcat "T" (itoa k))))) 0))
 (setq reste (noms (ssget "X" '((8 . "S")))))
 (setq t0 (S_CLOCK))
 (setq n (apply 'S_JOIND (cons premier reste)))
 (setq total (+ total (- (S_CLOCK) t0)))
 (princ (strcat "\\nCHAINE " (itoa k) " " (itoa n) " " (ptxt (sv (S_AGETES (entlast))))))
 (setq k (1+ k)))
(princ (strcat "\\nJOIND_MS " (rtos total 2 1)))
""" % CHAINES
# The grid of squares, merged into the first.
script += """(defun carre (x y c) (S_EMAKE (S_POLYPTL (list x y) (list x (+ y c)) (list (+ x c) (+ y c)) (list (+ x c) y) (list x y))))
(setq best nil j 0)
(repeat 5
 (setq carres nil i 0)
 (repeat 100 (setq carres (cons (carre (+ 100000.0 (* 10.0 (rem i 10))) (+ (* 1000.0 j) (* 10.0 (/ i 10))) 10.0) carres) i (1+ i)))
 (setq carres (reverse carres))
 (setq t0 (S_CLOCK))
 (setq n (apply 'S_SJOIND carres))
 (setq t1 (- (S_CLOCK) t0) j (1+ j))
 (if (or (null best) (< t1 best)) (setq best t1)))
(princ (strcat "\\nSJOIND_MS " (rtos best 2 1) " " (itoa n) " " (ptxt (sv (S_AGETES (entlast))))))
(princ)
"""


def points(texte):
    # "x,y;x,y;..." (the French locale's decimal comma is not used by rtos).
    return [tuple(float(v) for v in p.split(",")) for p in texte.strip().split(";") if p]


def autres():
    prog = os.path.join(build, "bench", "bench_jointures")
    # EAUTOINT beside shapely's noding.
    sortie = os.path.join(work, "eautoint.txt")
    r = subprocess.run([prog, "eautoint", "10000", "49", sortie], capture_output=True, text=True, env=env, timeout=3600)
    w = [l for l in r.stdout.splitlines() if l.startswith("EAUTOINT ")]
    if not w:
        print("EAUTOINT failed:", (r.stdout + r.stderr)[-1500:])
        return
    t_nous, pieces = float(w[0].split()[1]), int(w[0].split()[2])
    entree, morceaux = [], []
    for l in open(sortie):
        if l.startswith("I "):
            entree.append(tuple(map(float, l.split()[1:])))
        elif l.startswith("P"):
            morceaux.append([])
        else:
            morceaux[-1].append(tuple(map(float, l.split())))
    ligne = LineString(entree)
    t_shapely = min(timeit_une(lambda: unary_union(ligne)) for _ in range(5))
    noeuds = unary_union(ligne)
    bouts = set()
    for g in getattr(noeuds, "geoms", [noeuds]):
        bouts.add(g.coords[0])
        bouts.add(g.coords[-1])
    bouts -= {entree[0], entree[-1]}
    coupes = {m[0] for m in morceaux[1:]}
    sommets = sum(len(m) for m in morceaux)
    meme = coupes == bouts and sommets == len(entree) + pieces - 1
    print("EAUTOINT, a polyline of %d vertices touching itself at %d" % (len(entree), len(bouts)))
    print("  EAUTOINT                %8.4f s  (%d pieces)" % (t_nous, pieces))
    print("  shapely noding          %8.4f s  (%d parts)" % (t_shapely, len(getattr(noeuds, "geoms", [noeuds]))))
    print("  %.2fx (goal <= 2); split points are shapely's nodes: %s" % (t_nous / t_shapely, "yes" if meme else "no"))

    # The keystroke filter.
    alea = random.Random(7171)
    syllabes = ["ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru", "sa", "te", "vi", "zo", "ch", "tr", "\xe9",
                "\xe8", "\xea", "\xe0", "\xe7a", "\xf4", "\xee", "\xf9", "ou", "an", "on", "in", "qu", "gn"]
    mots = set()
    while len(mots) < 100000:
        parties = ["".join(alea.choice(syllabes) for _ in range(alea.randint(2, 5))) for _ in range(alea.randint(1, 3))]
        m = alea.choice([" ", "-", " de ", "'"]).join(parties)
        mots.add(m.capitalize() if alea.random() < 0.5 else m)
    mots = sorted(mots)
    # A few words holding the searched word, in its cases and accents.
    for k, v in enumerate(["\xe9cole", "\xc9COLE", "Ecole", "ecole", "\xe9col\xe9"] * 6):
        mots.insert(alea.randrange(len(mots)), ("rue de l'%s %d" if k % 2 else "%s-%d") % (v, k))
    dico = os.path.join(work, "dico.txt")
    open(dico, "wb").write("".join(m + "\r\n" for m in mots).encode("cp1252"))
    table = os.path.join(work, "pli.bin")
    separateurs = b" ;,:{}'+-*&/<>![|"
    print("Keystroke filter over %d words (cold, the list stops at 51)" % len(mots))
    for mode, nom in ((3, "anywhere"), (2, "word start")):
        r = subprocess.run([prog, "filtre", dico, "ECOLE", str(mode), table], capture_output=True, env=env, timeout=600)
        lignes = r.stdout.decode("cp1252").splitlines()
        w = [l for l in lignes if l.startswith("FILTRE ")]
        if not w:
            print("  filter failed:", (r.stdout + r.stderr).decode("cp1252", "replace")[-1500:])
            return
        t_nous, gardes = float(w[0].split()[1]), int(w[0].split()[2])
        nos_mots = lignes[lignes.index(w[0]) + 1:]
        pli = open(table, "rb").read()
        octets = [m.encode("cp1252") for m in mots]
        tape = b"ECOLE"

        def filtre():
            r = []
            for m in octets:
                f = m.translate(pli)
                if mode == 3:
                    ok = tape in f
                else:
                    ok = False
                    p = f.find(tape)
                    while p >= 0:
                        if p == 0 or f[p - 1] in separateurs:
                            ok = True
                            break
                        p = f.find(tape, p + 1)
                if ok:
                    r.append(m)
                    if len(r) >= 51:
                        break
            return r

        best = min(timeit_une(filtre) for _ in range(5))
        ref = [m.decode("cp1252") for m in filtre()]
        print("  %-10s ours %7.2f ms (%d kept), Python %7.2f ms (%d kept): %.2fx (goal <= 1.0, under 20 ms: %s); "
              "same words: %s" % (nom, t_nous * 1000, gardes, best * 1000, len(ref), t_nous / best,
                                  "yes" if t_nous < 0.020 else "no", "yes" if ref == nos_mots else "no"))


def timeit_une(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


if sys.argv[2:] == ["--sans-console"]:
    # The in-process rows alone.
    try:
        autres()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0)
chemin = os.path.join(work, "jointures.scr")
open(chemin, "w", encoding="cp1252").write(script)
try:
    r = subprocess.run([console, "-s", chemin, "-l", plugin], capture_output=True, env=env, timeout=3600)
    sortie = (r.stdout + r.stderr).decode("cp1252", "replace")
    nous = {}
    for l in sortie.splitlines():
        w = l.split(" ", 3)
        if w[0] == "CHAINE":
            nous[int(w[1])] = (int(w[2]), points(w[3]))
        elif w[0] in ("JOIND_MS", "SJOIND_MS"):
            nous[w[0]] = l
    geoms = [LineString([a, b]) for _, _, a, b in ordre]
    t_shapely = min(timeit_une(lambda: linemerge(geoms)) for _ in range(5))
    fusion = linemerge(geoms)
    ref = sorted(tuple((round(x, 3), round(y, 3)) for x, y in g.coords) for g in fusion.geoms)
    obtenu = []
    for k in range(CHAINES):
        if k in nous:
            pts = [(round(x, 3), round(y, 3)) for x, y in nous[k][1]]
            obtenu.append(tuple(pts if pts[0] < pts[-1] else pts[::-1]))
    ref = sorted(c if c[0] < c[-1] else c[::-1] for c in ref)
    joind = float(nous["JOIND_MS"].split()[1]) / 1000 if "JOIND_MS" in nous else float("nan")
    print("S_JOIND, 20 chains of 2,000 shuffled segments")
    print("  S_JOIND (20 calls)      %8.4f s" % joind)
    print("  shapely linemerge       %8.4f s" % t_shapely)
    print("  %.2fx (goal <= 1.5); same chains: %s" % (joind / t_shapely, "yes" if sorted(obtenu) == ref else "no"))
    if sorted(obtenu) != ref:
        print("  ours: %d chains of %s vertices; shapely: %d of %s" % (
            len(obtenu), sorted(len(c) for c in obtenu), len(ref), sorted(len(c) for c in ref)))
        if os.environ.get("JOINT_DEBUG"):
            print(sortie[-3000:])
    carres = [box(100000.0 + 10.0 * (i % 10), 10.0 * (i // 10), 100010.0 + 10.0 * (i % 10), 10.0 * (i // 10) + 10)
              for i in range(100)]
    t_union = min(timeit_une(lambda: unary_union(carres)) for _ in range(5))
    u = unary_union(carres)
    if "SJOIND_MS" in nous:
        w = nous["SJOIND_MS"].split(" ", 3)
        sj = float(w[1]) / 1000
        pts = points(w[3])
        aire = Polygon(pts).area if len(pts) > 2 else 0.0
        print("S_SJOIND, 10 x 10 squares")
        print("  S_SJOIND                %8.4f s  (%s merged)" % (sj, w[2]))
        print("  shapely unary_union     %8.4f s" % t_union)
        print("  %.2fx (goal <= 2); area %.6f against %.6f" % (sj / t_union, aire, u.area))
    else:
        print("S_SJOIND: no result")
        print(sortie[-2000:])
    autres()
finally:
    shutil.rmtree(work, ignore_errors=True)
