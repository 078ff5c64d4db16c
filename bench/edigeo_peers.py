# /usr/bin/python3 bench/edigeo_peers.py BUILD_DIR [N] : EDIGEO exchange sets of N and 5 N parcels
# (10^4 by default) on a jittered grid, each cell edge one arc shared by its two faces, one label
# per parcel, one building in every fifth parcel, a section and boundary-mark symbols, written by
# the test generator's record writer; the plug-in's import of each set in file mode (the drawing
# saved) beside ogr2ogr -f DXF of the same set. Times, ratios and peak memory, in one run; each
# program is run K times a size (3 by default, the sizes in turn) and its best time kept, so that
# the scaling ratio is not one sample of a loaded machine's noise.
#   edigeo_peers.py BUILD_DIR N K   the same with K runs a size.
#   edigeo_peers.py --jeu FOLDER N   only writes the set of N parcels into FOLDER.
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wyn", "tests", "data"))
import edigeo_jeu  # noqa: E402
from pic import mesure  # noqa: E402

sys.stdout.reconfigure(line_buffering=True)
PAS = 20.0


def feuille(parcelles, batiments):
    cote = int(parcelles ** 0.5)
    lignes = (parcelles + cote - 1) // cote
    alea = random.Random(81)
    # Grid nodes jittered inside, so that no two parcels are alike.
    noeud = {}
    for j in range(lignes + 1):
        for i in range(cote + 1):
            bord = i in (0, cote) or j in (0, lignes)
            noeud[i, j] = (i * PAS + (0 if bord else alea.uniform(-4, 4)),
                           j * PAS + (0 if bord else alea.uniform(-4, 4)))

    def ecrit(s1):
        liens = [0]

        def lnk(rel, cibles):
            liens[0] += 1
            s1.lnk("L_%d" % liens[0], rel, cibles)

        def face(i, j):
            return "F_%d_%d" % (i, j) if 0 <= i < cote and 0 <= j < lignes and j * cote + i < parcelles else "F_ext"

        s1.pfe("F_ext", -10, -10)
        for j in range(lignes):
            for i in range(cote):
                if j * cote + i < parcelles:
                    x = sum(noeud[i + a, j + b][0] for a in (0, 1) for b in (0, 1)) / 4
                    y = sum(noeud[i + a, j + b][1] for a in (0, 1) for b in (0, 1)) / 4
                    s1.pfe(face(i, j), x, y)
        # Horizontal edges (face below on the left of west-to-east), then
        # vertical ones (face on the left of south-to-north is the west one).
        for j in range(lignes + 1):
            for i in range(cote):
                bas, haut = face(i, j - 1), face(i, j)
                if bas == haut:
                    continue
                rid = "H_%d_%d" % (i, j)
                s1.par(rid, [noeud[i, j], noeud[i + 1, j]])
                lnk("ID_S_RCO_FAC_GCHE", [("PAR", rid), ("PFE", haut)])
                lnk("ID_S_RCO_FAC_DRTE", [("PAR", rid), ("PFE", bas)])
        for j in range(lignes):
            for i in range(cote + 1):
                ouest, est = face(i - 1, j), face(i, j)
                if ouest == est:
                    continue
                rid = "V_%d_%d" % (i, j)
                s1.par(rid, [noeud[i, j], noeud[i, j + 1]])
                lnk("ID_S_RCO_FAC_GCHE", [("PAR", rid), ("PFE", ouest)])
                lnk("ID_S_RCO_FAC_DRTE", [("PAR", rid), ("PFE", est)])
        s1.fea("O_com", "COMMUNE_id", [("IDU_id", "300"), ("TEX2_id", "LONS-LE-SAUNIER")])
        s1.fea("O_sec", "SECTION_id", [("IDU_id", "000AB"), ("TEX_id", "AB")])
        b = 0
        for k in range(parcelles):
            i, j = k % cote, k // cote
            f = face(i, j)
            x0, y0 = i * PAS + PAS / 2, j * PAS + PAS / 2
            s1.fea("O_p%d" % k, "PARCELLE_id",
                   [("IDU_id", "000AB%04d" % (k % 10000)), ("SUPF_id", "400"), ("TEX_id", "%d" % k)])
            lnk("ID_S_RCO_PARCELLE", [("FEA", "O_p%d" % k), ("PFE", f)])
            s1.pno("N_l%d" % k, x0 - 2, y0 + 2)
            s1.fea("T_%d" % k, "ID_S_OBJ_Z_1_2_2",
                   [("ID_S_ATT_HEI_id", 1.5), ("ID_S_ATT_DI3_id", 1.0), ("ID_S_ATT_DI4_id", 0.0),
                    ("ID_S_ATT_ATR_id", ("TEX_id",)), ("ID_S_ATT_TEX_id", "%d" % k)])
            lnk("Z_1_2_2", [("FEA", "T_%d" % k), ("PNO", "N_l%d" % k)])
            lnk("IS_S_REL_IWW", [("FEA", "T_%d" % k), ("FEA", "O_p%d" % k)])
            if b < batiments and k % 5 == 0:
                # A 6 m square building of one closed arc near the cell's centre.
                rid, fb = "B_%d" % b, "FB_%d" % b
                s1.par(rid, [(x0 + 1, y0 - 5), (x0 + 7, y0 - 5), (x0 + 7, y0 + 1), (x0 + 1, y0 + 1),
                             (x0 + 1, y0 - 5)])
                s1.pfe(fb, x0 + 4, y0 - 2)
                lnk("ID_S_RCO_FAC_GCHE", [("PAR", rid), ("PFE", fb)])
                lnk("ID_S_RCO_FAC_DRTE", [("PAR", rid), ("PFE", f)])
                s1.fea("O_b%d" % b, "BATIMENT_id", [("DUR_id", "01"), ("TEX_id", "")])
                lnk("ID_S_RCO_BATIMENT", [("FEA", "O_b%d" % b), ("PFE", fb)])
                b += 1
            if k % 10 == 0:
                s1.pno("N_b%d" % k, *noeud[i, j])
                s1.fea("O_bo%d" % k, "BORNE_id", [("ORI_id", 0.0)])
                lnk("ID_S_RCO_BORNE", [("FEA", "O_bo%d" % k), ("PNO", "N_b%d" % k)])

    return ecrit, (cote * PAS, lignes * PAS)


def jeu(dossier, parcelles):
    ecrit, etendue = feuille(parcelles, parcelles // 5)
    edigeo_jeu.ecrit_jeu(dossier, "AB", 0, "LAMB93", ecrit, etendue)
    return os.path.join(dossier, "E000AB01.THF")


def run(cmd):
    dt, peak, out, err = mesure(cmd, env)
    for l in out.splitlines():
        w = l.split()
        if len(w) > 1 and w[0] == "import":
            return float(w[1]), peak, l
    print("  failed:", " ".join(cmd[1:]), err.strip()[-300:])
    return None, peak, ""


if sys.argv[1] == "--jeu":
    print(jeu(sys.argv[2], int(sys.argv[3])))
    sys.exit(0)
build = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
fois = max(1, int(sys.argv[3])) if len(sys.argv) > 3 else 3
prog = os.path.join(build, "bench", "bench_edigeo")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)
try:
    tailles = (n, 5 * n)
    thfs = {}
    for k in tailles:
        dossier = os.path.join(work, "drives", "c", "EDI%d" % k)
        thfs[k] = jeu(dossier, k)
        taille = sum(os.path.getsize(os.path.join(dossier, f)) for f in os.listdir(dossier))
        print("edigeo: %d parcels, %d buildings, %.1f MB of records" % (k, k // 5, taille / 1e6))
    # The sizes taken in turn, so that a change of the machine's load falls on both.
    meilleur = {k: [None, 0, ""] for k in tailles}
    pair = {k: [None, 0] for k in tailles}
    for _ in range(fois):
        for k in tailles:
            ti, pi, li = run([prog, "C:\\EDI%d\\E000AB01.THF" % k])
            if ti is not None and (meilleur[k][0] is None or ti < meilleur[k][0]):
                meilleur[k] = [ti, pi, li]
            sortie = os.path.join(work, "ogr%d.dxf" % k)
            if os.path.exists(sortie):
                os.remove(sortie)
            oi, poi = mesure(["ogr2ogr", "-f", "DXF", sortie, thfs[k]], env)[:2]
            if pair[k][0] is None or oi < pair[k][0]:
                pair[k] = [oi, poi]
    for k in tailles:
        t, p, ligne = meilleur[k]
        o, po = pair[k]
        if t is None:
            sys.exit(1)
        print("%d parcels:  %s" % (k, ligne))
        print("  LitJeu, file mode, saved   %8.3f s  peak %8d kB  (best of %d)" % (t, p, fois))
        print("  ogr2ogr -f DXF             %8.3f s  peak %8d kB  ->  %.2fx time  %.2fx memory (best of %d)"
              % (o, po, t / o, p / po, fois))
    print("  %d parcels / %d parcels: %.2fx time (goal <= 6x); ogr2ogr %.2fx"
          % (5 * n, n, meilleur[5 * n][0] / meilleur[n][0], pair[5 * n][0] / pair[n][0]))
finally:
    shutil.rmtree(work, ignore_errors=True)
