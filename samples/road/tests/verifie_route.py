#!/usr/bin/python3
# Checks the outputs of the road (samples/road/route.sh) against independent
# references:
#   verifie_route.py SAMPLES DEMO
# SAMPLES the folder of the sample data, DEMO the road's outputs. Prints one
# line per failed check and exits 1 when any failed.
#  - the computed points (DEMO/LEVE.Points) against a least-squares solve
#    in numpy of the same field book, read here from the GSI-16 text, and
#    the same known marks: 2 mm in plan and height;
#  - the drawing (DEMO/route.dxf) read with ezdxf: DXF 2013, one POINT per
#    computed or known point at its coordinates (zone SEMI); the
#    geocodification (zone DES): one symbol of the code's block at each
#    point coded with a symbol, and each coded line one polyline through
#    its points in the field book's order, at their heights; the mesh's
#    3DFACEs: every segment of those lines an edge of the mesh, and every
#    triangle of scipy.spatial's Delaunay triangulation of the same points
#    that no line segment crosses a face of the mesh; the contour polylines
#    flat at multiples of 0.5 m, the multiples of 2.5 m on their own layer,
#    and at each level the length of the lines the length of a slice of the
#    mesh's faces by numpy (1 mm);
#  - the adjustment's HTML report present and naming every station;
#  - the cadastral exchange set read by GDAL's EDIGEO driver: its six
#    parcels, each with its area (SUPF) within 1 m2 of shapely's area of
#    its polygon; the drawing's six parcel polylines of the zone's layer
#    300AB$0 the same polygons (shapely, 1 cm2 of difference); one
#    centroid block 1PARC a parcel, its PAR reference "300AB&<number of
#    GDAL's IDU>" at GDAL's label point (1 mm), the label point and the
#    block inside the parcel (shapely), the count of references the road
#    prints that of the blocks; the cadastre database the import filled
#    (DEMO/CADASTRE.MDB, read with sqlite3): the sample office's rows kept
#    and one row a parcel at its block's point in Lambert 93 by PROJ
#    (osr), to the metre; and the area the road prints for parcel 1
#    shapely's (1 cm2);
#  - the plan plotted at 1/500 on A1: the PDF's page size by pdfinfo, its
#    title block's texts by pdftotext; the SVG plot at the sheet's size in
#    millimetres with the same texts and the labels of the master contour
#    lines (each label the height of a drawn master line, every master line
#    longer than 50 m labelled);
#  - the sample files the same bytes as their generator writes again.
import math
import os
import re
import sys

import filecmp
import sqlite3
import subprocess
import tempfile

import ezdxf
import numpy as np
from osgeo import ogr, osr
from scipy.spatial import Delaunay
from shapely import wkt
from shapely.geometry import LineString, Point, Polygon

GR = math.pi / 200
erreurs = []


def srs(epsg):
    r = osr.SpatialReference()
    r.ImportFromEPSG(epsg)
    r.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return r


def verifie(ok, texte):
    if not ok:
        erreurs.append(texte)


# Field-book codes: a symbol's number in its page (the block of the code
# set), or a line code "L<number>" going on (".0") to the next point of the
# same number.
BLOCS = {"1": "1BORNE", "3": "1ARBRE", "4": "1LAMP", "5": "1RE"}
codes = {}


def lit_gsi(chemin):
    """Stations and sights of a GSI-16 file: words of 24 characters; the
    point codes (word 71) into codes."""
    stations = []
    for ligne in open(chemin, encoding="ascii").read().splitlines():
        ligne = ligne.lstrip("*")
        mots = {}
        for k in range(0, len(ligne) - 22, 24):
            m = ligne[k:k + 23]
            wi, unite, signe, donnee = int(m[0:2]), m[5], m[6], m[7:23]
            mots[wi] = (unite, signe, donnee)
        nom = mots[11][2].lstrip("0")
        if 71 in mots:
            codes[nom] = mots[71][2].lstrip("0")

        def nombre(wi):
            unite, signe, donnee = mots[wi]
            d = {"0": 3, "2": 5, "6": 4, "8": 5}[unite]
            return (-1 if signe == "-" else 1) * int(donnee) / 10 ** d
        if 84 in mots:
            stations.append({"nom": nom, "hi": nombre(88), "visees": []})
        else:
            stations[-1]["visees"].append((nom, nombre(21), nombre(22), nombre(31), nombre(87)))
    return stations


def lit_points(chemin):
    pts = {}
    for ligne in open(chemin, encoding="cp1252").read().splitlines():
        champs = dict(c.split("=", 1) for c in ligne.split(";") if "=" in c)
        if "No" in champs and "_X" in champs:
            pts[champs["No"]] = np.array([float(champs["_X"]), float(champs["_Y"]), float(champs["_Z"])])
    return pts


def reduit(zen, di):
    """Horizontal distance and height difference (before the heights of
    instrument and target) of a slope distance, with curvature and
    refraction."""
    av = (100 - zen) * GR
    dh = abs(math.cos(av + math.cos(av) * di * 1e-5 * GR) * di)
    return dh, dh * math.tan(av) + dh * dh / 15000000.0


def ajuste(stations, connus):
    """Stations in plan (x, y, orientation) by Gauss-Newton over the
    directions and horizontal distances to known points and between
    stations; heights by linear least squares; the other points radiated."""
    noms = [s["nom"] for s in stations]
    # Approximations: the first known point's distance and direction from the
    # station line written by the instrument is not used; a resection from
    # two known points is.
    x = {}
    for s in stations:
        a, b = [v for v in s["visees"] if v[0] in connus][:2]
        pa, pb = connus[a[0]][:2], connus[b[0]][:2]
        da, db = reduit(a[2], a[3])[0], reduit(b[2], b[3])[0]
        # Intersection of the two circles, on the side the angle gives.
        d = np.linalg.norm(pb - pa)
        l = (da * da - db * db + d * d) / (2 * d)
        h = math.sqrt(max(da * da - l * l, 0))
        u = (pb - pa) / d
        n = np.array([-u[1], u[0]])
        meilleur = None
        for cote in (1, -1):
            p = pa + l * u + cote * h * n
            ga = math.atan2(pa[0] - p[0], pa[1] - p[1]) / GR - a[1]
            gb = math.atan2(pb[0] - p[0], pb[1] - p[1]) / GR - b[1]
            ecart = abs((ga - gb + 200) % 400 - 200)
            if meilleur is None or ecart < meilleur[0]:
                meilleur = (ecart, p, ga)
        x[s["nom"]] = np.array([meilleur[1][0], meilleur[1][1], meilleur[2] * GR])
    for _ in range(10):
        lignes, l_obs, poids = [], [], []
        idx = {nom: 3 * i for i, nom in enumerate(noms)}
        for s in stations:
            xs, ys, g0 = x[s["nom"]]
            for nom, ah, zen, di, hp in s["visees"]:
                if nom in connus:
                    xt, yt = connus[nom][:2]
                elif nom in x:
                    xt, yt = x[nom][:2]
                else:
                    continue
                dx, dy = xt - xs, yt - ys
                d2 = dx * dx + dy * dy
                dist = math.sqrt(d2)
                # direction: atan2(dx, dy) - g0 = ah
                ligne = np.zeros(3 * len(noms))
                i = idx[s["nom"]]
                ligne[i:i + 3] = [-dy / d2, dx / d2, -1]
                if nom in idx:
                    j = idx[nom]
                    ligne[j:j + 2] = [dy / d2, -dx / d2]
                calc = math.atan2(dx, dy) - g0
                lignes.append(ligne)
                l_obs.append((ah * GR - calc + math.pi) % (2 * math.pi) - math.pi)
                poids.append(1 / (0.0005 * GR) ** 2)
                ligne = np.zeros(3 * len(noms))
                ligne[i:i + 2] = [-dx / dist, -dy / dist]
                if nom in idx:
                    ligne[j:j + 2] = [dx / dist, dy / dist]
                lignes.append(ligne)
                l_obs.append(reduit(zen, di)[0] - dist)
                poids.append(1 / 0.002 ** 2)
        A, l, p = np.array(lignes), np.array(l_obs), np.sqrt(np.array(poids))
        dx = np.linalg.lstsq(A * p[:, None], l * p, rcond=None)[0]
        for nom in noms:
            x[nom] = x[nom] + dx[idx[nom]:idx[nom] + 3]
        if np.abs(dx).max() < 1e-9:
            break
    # Heights of the stations.
    lignes, l_obs = [], []
    for s in stations:
        for nom, ah, zen, di, hp in s["visees"]:
            dz = reduit(zen, di)[1] + s["hi"] - hp
            ligne = np.zeros(len(noms))
            ligne[noms.index(s["nom"])] = -1
            if nom in connus:
                lignes.append(ligne)
                l_obs.append(dz - connus[nom][2])
            elif nom in noms:
                ligne[noms.index(nom)] = 1
                lignes.append(ligne)
                l_obs.append(dz)
    z = np.linalg.lstsq(np.array(lignes), np.array(l_obs), rcond=None)[0]
    resultat = {nom: np.array([x[nom][0], x[nom][1], z[k]]) for k, nom in enumerate(noms)}
    for s in stations:
        xs, ys, g0 = x[s["nom"]]
        zs = resultat[s["nom"]][2]
        for nom, ah, zen, di, hp in s["visees"]:
            if nom in connus or nom in resultat:
                continue
            dh, dz = reduit(zen, di)
            g = ah * GR + g0
            resultat[nom] = np.array([xs + dh * math.sin(g), ys + dh * math.cos(g), zs + dz + s["hi"] - hp])
    return resultat


def tavikpoly(e):
    """Layer and vertices of the plug-in's polyline, from its tags; a closed
    one (flag 1) ends with its first vertex again."""
    couche, pts, drapeaux = "?", [], 0
    for t in e.xtags.subclasses[1]:
        if t.code == 8:
            couche = t.value
    for sous in e.xtags.subclasses[2:]:
        for t in sous:
            if t.code == 10:
                pts.append(tuple(t.value) + (0.0,) * (3 - len(t.value)))
            elif t.code == 70 and not pts:
                drapeaux = t.value
    if drapeaux & 1 and pts:
        pts.append(pts[0])
    return couche, pts


def tranche(faces, niveau):
    """Length of the slice of the faces by the plane z = niveau."""
    total = 0.0
    for f in faces:
        coupes = []
        for a, b in ((f[0], f[1]), (f[1], f[2]), (f[2], f[0])):
            if (a[2] - niveau) * (b[2] - niveau) < 0:
                t = (niveau - a[2]) / (b[2] - a[2])
                coupes.append(a[:2] + t * (b[:2] - a[:2]))
        if len(coupes) == 2:
            total += float(np.linalg.norm(coupes[0] - coupes[1]))
    return total


def main():
    echantillon, demo = sys.argv[1], sys.argv[2]
    connus = lit_points(os.path.join(echantillon, "REPERES.Points"))
    stations = lit_gsi(os.path.join(echantillon, "LEVE.GSI"))
    calcules = lit_points(os.path.join(demo, "LEVE.Points"))
    reference = ajuste(stations, connus)
    verifie(len(reference) == len(calcules) - len(connus),
            "points : %d calculés, %d attendus" % (len(calcules) - len(connus), len(reference)))
    pire = 0.0
    for nom, p in reference.items():
        if nom not in calcules:
            erreurs.append("point %s non calculé" % nom)
            continue
        pire = max(pire, float(np.abs(calcules[nom] - p).max()))
    verifie(pire <= 0.002, "écart au calcul de numpy : %.4f m" % pire)

    rapport = open(os.path.join(demo, "LEVE_BLOC.HTM"), encoding="cp1252").read()
    for s in stations:
        verifie(s["nom"] in rapport, "station %s absente du rapport" % s["nom"])

    doc = ezdxf.readfile(os.path.join(demo, "route.dxf"))
    verifie(doc.dxfversion == "AC1027", "version DXF %s" % doc.dxfversion)
    msp = doc.modelspace()
    dessines = np.array([list(e.dxf.location) for e in msp.query("POINT") if e.dxf.layer == "SEMI$PTSEMI"])
    tous = np.array(sorted(calcules.values(), key=lambda p: tuple(p)))
    verifie(len(dessines) == len(tous), "%d points dessinés pour %d" % (len(dessines), len(tous)))
    if len(dessines) == len(tous):
        dessines = np.array(sorted(dessines.tolist()))
        verifie(np.abs(dessines - tous).max() < 1e-3, "points dessinés ailleurs que calculés")

    # The geocodification: symbols and lines of the codes.
    symboles = sorted((BLOCS[c], nom) for s in stations for nom, *_ in s["visees"] for c in [codes.get(nom)]
                      if c in BLOCS)
    trouves = []
    for e in msp.query("INSERT"):
        if e.dxf.layer.startswith("DES$"):
            nom = min(calcules, key=lambda n: math.dist(calcules[n][:2], (e.dxf.insert.x, e.dxf.insert.y)))
            verifie(math.dist(calcules[nom][:2], (e.dxf.insert.x, e.dxf.insert.y)) < 1e-3, "symbole %s hors d'un point" % e.dxf.name)
            trouves.append((e.dxf.name, nom))
    verifie(sorted(trouves) == symboles, "symboles : %s pour %s" % (sorted(trouves), symboles))
    suites = {}
    for s in stations:
        for nom, *_ in s["visees"]:
            c = codes.get(nom, "")
            if c.startswith("L"):
                suites.setdefault(c[1:].split(".")[0], []).append(nom)
    rupture = []
    lignes_des = [pts for couche, pts in (tavikpoly(e) for e in msp if e.dxftype() == "TAVIKPOLY")
                  if couche in ("DES$VOIRIE", "DES$TOPO")]
    verifie(len(lignes_des) == len(suites), "%d lignes de la géocodification pour %d" % (len(lignes_des), len(suites)))
    for numero, noms in suites.items():
        attendu = np.array([calcules[n] for n in noms])
        ok = False
        for pts in lignes_des:
            p = np.array(pts)
            if len(p) == len(attendu) and (np.abs(p - attendu).max() < 1e-3 or np.abs(p[::-1] - attendu).max() < 1e-3):
                ok = True
        verifie(ok, "ligne %s : pas de polyligne par ses %d points" % (numero, len(noms)))
        rupture += [(noms[k], noms[k + 1]) for k in range(len(noms) - 1)]

    faces = [np.array([list(f.dxf.vtx0), list(f.dxf.vtx1), list(f.dxf.vtx2)]) for f in msp.query("3DFACE")]
    noms_pts = sorted(calcules, key=lambda n: tuple(calcules[n]))
    xy = tous[:, :2]
    ref = Delaunay(xy - xy.mean(axis=0))
    trouves = set()
    aretes = set()
    for f in faces:
        ids = tuple(sorted(int(np.argmin(np.hypot(*(xy - v[:2]).T))) for v in f))
        trouves.add(ids)
        aretes |= {(ids[0], ids[1]), (ids[1], ids[2]), (ids[0], ids[2])}
    segments = []
    for a, b in rupture:
        i, j = sorted((noms_pts.index(a), noms_pts.index(b)))
        verifie((i, j) in aretes, "ligne de rupture %s-%s absente du maillage" % (a, b))
        segments.append(LineString([xy[i], xy[j]]))
    # Away from the break lines the mesh is the Delaunay triangulation.
    attendus = {tuple(sorted(t)) for t in ref.simplices.tolist()
                if not any(seg.relate_pattern(Polygon(xy[list(t)]), "T********") for seg in segments)}
    verifie(len(trouves) == len(ref.simplices) and attendus <= trouves,
            "maillage : %d faces, %d de Delaunay loin des lignes de rupture, %d dans le maillage" %
            (len(trouves), len(attendus), len(trouves & attendus)))

    lignes, lignes_mai = {}, {}
    for e in msp:
        if e.dxftype() != "TAVIKPOLY":
            continue
        couche, pts = tavikpoly(e)
        if couche.split("$")[-1] not in ("COURBES", "COURBES_MAI"):
            continue  # the parcels below, the geocodification's lines above
        couche = couche.split("$")[-1]  # the terrain is drawn in the active zone
        zs = {round(p[2], 6) for p in pts}
        verifie(len(zs) == 1, "courbe non plane sur %s" % couche)
        z = pts[0][2]
        verifie(abs(z * 2 - round(z * 2)) < 1e-6, "courbe à %.4f m" % z)
        maitresse = abs(z / 2.5 - round(z / 2.5)) < 1e-6
        verifie(couche == ("COURBES_MAI" if maitresse else "COURBES"), "courbe à %.1f m sur %s" % (z, couche))
        longueur = sum(math.hypot(pts[k + 1][0] - pts[k][0], pts[k + 1][1] - pts[k][1]) for k in range(len(pts) - 1))
        lignes[round(z, 1)] = lignes.get(round(z, 1), 0.0) + longueur
        if maitresse:
            lignes_mai[round(z, 1)] = lignes_mai.get(round(z, 1), 0.0) + longueur
    zmin = min(p[2] for p in tous)
    zmax = max(p[2] for p in tous)
    niveaux = [k / 2 for k in range(math.ceil(zmin * 2), math.floor(zmax * 2) + 1)]
    verifie(sorted(lignes) == niveaux, "niveaux %s pour %s" % (sorted(lignes), niveaux))
    for niveau in niveaux:
        attendu = tranche(faces, niveau)
        verifie(abs(lignes.get(niveau, 0.0) - attendu) < 1e-3,
                "courbe %.1f : %.4f m pour %.4f m" % (niveau, lignes.get(niveau, 0.0), attendu))

    jeu = ogr.Open(os.path.join(echantillon, "EDIGEO", "E000AB01.THF"))
    verifie(jeu is not None, "jeu EDIGEO illisible par GDAL")
    if jeu is not None:
        parcelles = [(f.GetField("IDU"), float(f.GetField("SUPF")), wkt.loads(f.GetGeometryRef().ExportToWkt()))
                     for f in jeu.GetLayerByName("PARCELLE_id")]
        verifie(len(parcelles) == 6, "%d parcelles" % len(parcelles))
        for idu, supf, poly in parcelles:
            verifie(poly.is_valid and abs(poly.area - supf) <= 1,
                    "parcelle %s : %.2f m2 pour %g" % (idu, poly.area, supf))
        dessinees = [Polygon([p[:2] for p in pts]) for couche, pts in
                     (tavikpoly(e) for e in msp if e.dxftype() == "TAVIKPOLY") if couche == "300AB$0"]
        verifie(len(dessinees) == 6, "%d parcelles dessinées" % len(dessinees))
        for _, _, poly in parcelles:
            verifie(any(d.symmetric_difference(poly).area < 1e-4 for d in dessinees),
                    "parcelle de GDAL sans polyligne (%.2f m2)" % poly.area)
        # The centroids: one 1PARC block a parcel, in the zone, its PAR
        # attribute the parcel's reference (the commune's number 300 the
        # road answers, the section, the number of GDAL's IDU) at GDAL's
        # label point, that point and the block inside the parcel.
        etiquettes = {}
        for f in jeu.GetLayerByName("PARCELLE_id_LABEL") or []:
            etiquettes[f.GetField("OGR_OBJ_LNK")] = (f.GetField("OGR_ATR_VAL"), f.GetGeometryRef().GetX(),
                                                     f.GetGeometryRef().GetY())
        idu_de = {f.GetField("OBJECT_RID"): f.GetField("IDU") for f in jeu.GetLayerByName("PARCELLE_id")}
        centroides = {}
        for b in msp.query("INSERT"):
            if b.dxf.name.upper() != "1PARC":
                continue
            verifie(b.dxf.layer.startswith("300AB$"), "centroïde sur le calque %s" % b.dxf.layer)
            par = [a for a in b.attribs if a.dxf.tag.upper() == "PAR"]
            verifie(len(par) == 1, "centroïde à %s sans son attribut PAR" % (tuple(b.dxf.insert)[:2],))
            if par:
                verifie(par[0].dxf.text not in centroides, "centroïde %s en double" % par[0].dxf.text)
                centroides[par[0].dxf.text] = (b, par[0])
        verifie(len(etiquettes) == len(parcelles), "%d étiquettes de parcelles pour GDAL" % len(etiquettes))
        verifie(len(centroides) == len(parcelles), "%d centroïdes pour %d parcelles" % (len(centroides), len(parcelles)))
        for rid, (texte, x, y) in sorted(etiquettes.items()):
            idu = idu_de.get(rid, "")
            poly = [p for i, _, p in parcelles if i == idu]
            ref = "300AB&%d" % int(idu[-4:]) if idu[-4:].isdigit() else "?"
            verifie(texte == str(int(idu[-4:])) if ref != "?" else False, "étiquette %s de la parcelle %s" % (texte, idu))
            verifie(len(poly) == 1 and poly[0].contains(Point(x, y)), "étiquette de %s hors de la parcelle" % idu)
            if ref not in centroides:
                verifie(False, "pas de centroïde %s" % ref)
                continue
            b, a = centroides[ref]
            verifie(math.hypot(a.dxf.insert[0] - x, a.dxf.insert[1] - y) < 1e-3,
                    "attribut de %s à %s, étiquette de GDAL à %s" % (ref, tuple(a.dxf.insert)[:2], (x, y)))
            verifie(len(poly) == 1 and poly[0].contains(Point(b.dxf.insert[0], b.dxf.insert[1])),
                    "centroïde %s hors de sa parcelle" % ref)
        # The cadastre database the import filled: the sample office's rows
        # kept, one row a parcel (INSEE code 39300, section, number) at its
        # block's point in Lambert 93 by PROJ, to the metre the table keeps.
        vers_l93 = osr.CoordinateTransformation(srs(3946), srs(2154))
        base = sqlite3.connect(os.path.join(demo, "CADASTRE.MDB"))
        base.create_collation("TAVIK", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
        lignes = base.execute("SELECT Commune, Sect, NoParc, X, Y FROM Centroides ORDER BY Commune, Sect, NoParc")
        lignes = lignes.fetchall()
        avant = sqlite3.connect(os.path.join(echantillon, "..", "TAVIK_32", "GESULME", "cadastre.mdb"))
        avant.create_collation("TAVIK", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
        gardees = avant.execute("SELECT Commune, Sect, NoParc, X, Y FROM Centroides ORDER BY Commune, Sect, NoParc")
        gardees = gardees.fetchall()
        nouvelles = [l for l in lignes if l not in gardees]
        verifie(all(l in lignes for l in gardees), "lignes de la base d'exemple perdues")
        verifie(len(nouvelles) == len(parcelles), "%d centroïdes dans la base : %s" % (len(nouvelles), nouvelles))
        for commune, sect, no, x, y in nouvelles:
            ref = "300%s&%d" % (sect, no)
            verifie(commune == "39300" and ref in centroides, "centroïde %s/%s/%s de la base" % (commune, sect, no))
            if ref in centroides:
                b = centroides[ref][0]
                ex, ey, _ = vers_l93.TransformPoint(b.dxf.insert[0], b.dxf.insert[1])
                verifie(abs(x - ex) <= 0.501 and abs(y - ey) <= 0.501,
                        "centroïde %s de la base en %s, %s pour %.3f, %.3f" % (ref, x, y, ex, ey))
        journal = open(os.path.join(demo, "route.log"), encoding="utf-8", errors="replace").read()
        m = re.search(r"#ROUTE# Cadastre : .* (\d+) centroïdes de parcelles lus", journal)
        verifie(m is not None and int(m.group(1)) == len(centroides), "centroïdes lus : %s" % (m.group(1) if m else "?"))
        m = re.search(r"#ROUTE# Cadastre : .* parcelle 300AB&1 : ([0-9.]+) m2", journal)
        une = [poly for idu, _, poly in parcelles if idu.endswith("0001")]
        verifie(m is not None and len(une) == 1 and abs(float(m.group(1)) - une[0].area) < 0.01,
                "surface de la parcelle 1 : %s pour %.4f" % (m.group(1) if m else "?", une[0].area if une else 0))

    # The plots.
    cartouche = ["Route de Lons-le-Saunier (39300)", "Plan topographique et cadastral",
                 "Echelle 1/500 - RGF93 / CC46", "Levé du 28/12/2026, section AB feuille 1"]
    pdf = os.path.join(demo, "route_500.pdf")
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
    verifie(info.returncode == 0 and re.search(r"Page size:\s+1683.78 x 2383.94 pts \(A1\)", info.stdout),
            "PDF : %s" % (info.stdout or info.stderr).strip().replace("\n", " ; "))
    texte = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout.splitlines()
    for t in cartouche:
        verifie(t in texte, "cartouche du PDF sans « %s »" % t)
    svg = open(os.path.join(demo, "route_500.svg"), encoding="utf-8").read()
    verifie('width="594.00mm" height="841.00mm"' in svg, "SVG : taille de la feuille")
    textes = re.findall(r"<text[^>]*>([^<]*)</text>", svg)
    for t in cartouche:
        verifie(t in textes, "cartouche du SVG sans « %s »" % t)
    # The labels along the lines, each as one text of the SVG (pdftotext
    # gives their turned glyphs one by one).
    maitresses = sorted(lignes_mai)
    cotes = {float(t) for t in textes if re.fullmatch(r"\d{3}(\.5)?", t)}
    verifie(cotes and cotes <= set(maitresses), "cotes des courbes %s pour les maîtresses %s" % (sorted(cotes), maitresses))
    longues = {z for z, l in lignes_mai.items() if l > 50}
    verifie(longues <= cotes, "courbes maîtresses sans cote : %s" % sorted(longues - cotes))

    with tempfile.TemporaryDirectory() as refait:
        subprocess.run(["/usr/bin/python3", os.path.join(echantillon, "fabrique_route.py"), refait], check=True)
        for racine, _, fichiers in os.walk(refait):
            for f in fichiers:
                nouveau = os.path.join(racine, f)
                ancien = os.path.join(echantillon, os.path.relpath(nouveau, refait))
                verifie(os.path.exists(ancien) and filecmp.cmp(ancien, nouveau, shallow=False),
                        "%s diffère de ce que fabrique_route.py écrit" % os.path.relpath(nouveau, refait))
    for e in erreurs:
        print(e)
    return 1 if erreurs else 0


if __name__ == "__main__":
    sys.exit(main())
