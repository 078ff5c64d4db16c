#!/usr/bin/python3
# /usr/bin/python3 samples/road/fabrique_route.py [FOLDER [TILES]]
"""Makes the sample data of the suite's road (into FOLDER, samples/road by
default): a small survey of a country road at Lons-le-Saunier (Jura), in
RGF93 / CC46 plane coordinates (EPSG:3946), and the cadastral sheet of the
same ground.

  LEVE.GSI       the field book as a total station records it, Leica GSI-16:
                 two free stations S1 and S2, each tied to the three known
                 marks and to the other station, then the detail points with
                 their codes (word 71, in the geocodification's grammar:
                 a symbol's number, or a line's "L" code that goes on to
                 the next point of the same line number); words of
                 24 characters (index 2, information 3, unit 1, sign 1, data
                 16, a blank), each line starting with "*"; angles in gons
                 (unit 2, 0.00001 gon), slope distances in metres (unit 6,
                 0.1 mm), heights of instrument and target in metres (unit
                 0, 1 mm). The stations' line holds their approximate
                 position (to the metre), as the instrument was set up.
  REPERES.Points the three known marks, in the survey library's table format.
  DEMO.WAU       the code set of the survey (plans, the pages of the field
                 symbols and lines, symbols and lines).
  DEMO.LGN       the carto lines of the codes that are drawn as lines.
  EDIGEO/        the cadastral exchange set of section AB, sheet 1, of commune
                 39300 as the land registry ships it (THF, GEN, GEO, QAL,
                 SCD, DIC and VEC files, Windows-1252 with CR LF): the
                 parcels with their numbers' labels, two boundary marks.
  EToCadastre.EDIGEO
                 the import's mapping table: the parcels' labels drawn as
                 centroid blocks.

The readings are those of an instrument set at the stations over the
ground below (a road with its kerbs and a bank), from the observation
model of a total station (circle reading from the station's zero, zenith
angle, slope distance with the earth's curvature and refraction of the
survey's reduction), with a repeatable noise of 0.3 mgon, 0.5 mgon and
1 mm. Everything is made here: no file comes from another program.

With TILES (the benchmark's survey), the ground is laid TILES x TILES
times side by side, each tile with its own marks, stations and points
(names prefixed "T" and the tile's number) and its own noise, and the
sheet holds a grid of 102 parcels a tile."""

import math
import os
import random
import sys

PROVENANCE = "made by samples/road/fabrique_route.py"
X0, Y0 = 1895300.0, 5278000.0   # CC46, near Lons-le-Saunier
GR = math.pi / 200


def sol(x, y):
    """Ground height at local (x, y) metres: a gentle slope with a swell, the
    road (kerbs 3 m either side of its axis, a 2.5 % crossfall), a bank
    rising 0.8 m to its top 6 m north of the axis and a ditch 0.5 m deep
    6 m south of it."""
    axe = axe_y(x)
    base = 255.0 + 0.02 * x + 0.04 * y + 0.3 * math.sin(x / 25.0) * math.cos(y / 30.0)
    route = 255.0 + 0.02 * x + 0.04 * axe
    d = y - axe
    if abs(d) <= 3:
        return route - 0.025 * abs(d)
    bord = route - 0.075
    if d > 0:
        if d <= 6:
            return bord + 0.8 * (d - 3) / 3
        return max(base, bord + 0.8) if d < 9 else base
    if d >= -6:
        return bord - 0.5 * (-d - 3) / 3
    return min(base, bord - 0.5) if d > -9 else base


def axe_y(x):
    return 0.0008 * x * x - 10.0


class Leve:
    def __init__(self, graine=94, ox=0.0, oy=0.0, prefixe=""):
        self.vrai = {}     # name -> (x, y, z) true local coordinates
        self.codes = {}    # name -> (code, line number or "", tile prefix)
        self.alea = random.Random(graine)
        self.ox, self.oy, self.prefixe = ox, oy, prefixe

    def point(self, nom, x, y, code, ligne="", z=None):
        """A point of the tile; its name as written in the files."""
        nom = self.prefixe + nom
        self.vrai[nom] = (x + self.ox, y + self.oy, sol(x, y) if z is None else z)
        self.codes[nom] = (code, ligne, self.prefixe)
        return nom

    def lecture(self, st, hi, zero, nom, hp):
        """Circle reading, zenith (gons) and slope distance from station st."""
        sx, sy, sz = self.vrai[st]
        tx, ty, tz = self.vrai[nom]
        dh = math.hypot(tx - sx, ty - sy)
        dz = tz - sz
        g = math.atan2(ty - sy, tx - sx)
        ah = math.fmod(-(g - (100 - zero) * GR) / GR, 400.0)
        if ah < 0:
            ah += 400
        av = math.atan((dz - dh * dh / 15000000.0 - hi + hp) / dh)
        di = dh / math.cos(av)
        for _ in range(8):
            di = dh / math.cos(av + math.cos(av) * di * 1e-5 * GR)
        z = 100 - av / GR
        ah += 0.0003 * self.alea.uniform(-1, 1)
        z += 0.0005 * self.alea.uniform(-1, 1)
        di += 0.001 * self.alea.uniform(-1, 1)
        return ah % 400, z, di


# Field-book codes: symbols by their number in the symbol page; the lines
# by their number in the line page, the second line of a style by the
# style's absolute number (a line goes on to the next point carrying the
# same number text).
CODIF = {"BORNE": "1", "ARBRE": "3", "LAMP": "4", "RE": "5", "BORD": "", "TALUS": ""}
LIGNES = {"1": "1", "2": "2001", "3": "2", "4": "2002"}


def mot(index, info, unite, valeur, decimales):
    """One GSI-16 word: a number written with its unit's decimals, or a text."""
    if isinstance(valeur, str):
        signe, donnee = "+", valeur
    else:
        n = int(round(valeur * 10 ** decimales))
        signe, donnee = ("-" if n < 0 else "+"), str(abs(n))
    assert len(donnee) <= 16
    return "%02d%s%s%s%s " % (index, info, unite, signe, donnee.rjust(16, "0"))


def ecrit_gsi(chemin, leve, plan):
    lignes = []
    bloc = 0

    def ligne(mots):
        nonlocal bloc
        bloc += 1
        # Word 11 carries the block number in its information places.
        lignes.append("*11%04d+%s " % (bloc % 10000, mots[0].rjust(16, "0")) + "".join(mots[1:]))

    # The last sight of each line in the book ends it: its code names the
    # line without going on (codif_cherche_ligne finds it as the line's end).
    dernier = {}
    for st, hi, zero, visees in plan:
        for nom, hp in visees:
            if leve.codes.get(nom, ("", ""))[1]:
                dernier[(leve.codes[nom][2], leve.codes[nom][1])] = nom
    fins = set(dernier.values())
    for st, hi, zero, visees in plan:
        x, y, z = leve.vrai[st]
        ligne([st, mot(84, "..1", "0", round(X0 + x), 3), mot(85, "..1", "0", round(Y0 + y), 3),
               mot(86, "..1", "0", round(z), 3), mot(88, "..1", "0", hi, 3)])
        for nom, hp in visees:
            ah, zen, di = leve.lecture(st, hi, zero, nom, hp)
            mots = [nom, mot(21, ".32", "2", ah, 5), mot(22, ".32", "2", zen, 5), mot(31, "..0", "6", di, 4),
                    mot(87, "..1", "0", hp, 3)]
            code, numero = leve.codes.get(nom, ("", ""))[:2]
            if code in CODIF:
                mots.append(mot(71, "...", "0", CODIF[code] if not numero else
                                "L%s%s" % (LIGNES[numero], "" if nom in fins else ".0"), 0))
            ligne(mots)
    with open(chemin, "wb") as f:
        f.write(("\r\n".join(lignes) + "\r\n").encode("ascii"))


def ecrit_points(chemin, leve, noms):
    t = ["VERSION=100", "SEPARATOR=;"]
    for nom in noms:
        x, y, z = leve.vrai[nom]
        t.append("TY=FF;No=%s;_X=%.3f;_Y=%.3f;_Z=%.3f;04=BORNE;01=%s" % (nom, X0 + x, Y0 + y, z, PROVENANCE))
    with open(chemin, "wb") as f:
        f.write(("\r\n".join(t) + "\r\n").encode("cp1252"))


def ecrit_texte(chemin, lignes):
    with open(chemin, "wb") as f:
        f.write(("\r\n".join(lignes) + "\r\n").encode("cp1252"))


def fabrique_leve(graine=94, ox=0.0, oy=0.0, prefixe=""):
    """The survey of a tile: three marks, two stations, the road's points."""
    v = Leve(graine, ox, oy, prefixe)
    reperes = [v.point(nom, x, y, "BORNE", z=sol(x, y) + 0.12)
               for nom, x, y in (("R1", -115.237, 62.418), ("R2", 112.064, 71.392), ("R3", 8.517, -88.746))]
    s1 = v.point("S1", -46.3, 14.2, "")
    s2 = v.point("S2", 51.7, -24.6, "")
    n = [1000]

    def nouveau(x, y, code, ligne=""):
        n[0] += 1
        return v.point(str(n[0]), x, y, code, ligne)

    detail = {s1: [], s2: []}

    def vu_de(x):
        return s1 if x < 2 else s2
    # Kerbs, bank top and ditch bottom: one point every 10 m along the road,
    # each line in order (line numbers 1 to 4).
    for ligne, code, decalage in (("1", "BORD", 3.0), ("2", "BORD", -3.0), ("3", "TALUS", 6.0),
                                  ("4", "TALUS", -6.0)):
        for x in range(-100, 101, 10 if code == "BORD" else 14):
            x = float(x)
            detail[vu_de(x)].append(nouveau(x, axe_y(x) + decalage, code, ligne))
    # Ground points away from the road, trees, lamps and manholes.
    alea = random.Random(7 + graine - 94)
    for _ in range(58):
        while True:
            x, y = alea.uniform(-105, 105), alea.uniform(-80, 70)
            if abs(y - axe_y(x)) > 10:
                break
        detail[vu_de(x)].append(nouveau(x, y, "TN"))
    for x, d in ((-80, 11), (-35, 12), (20, -12), (65, -13), (90, 12), (-60, -12)):
        detail[vu_de(x)].append(nouveau(float(x), axe_y(x) + d, "ARBRE"))
    for x in (-75, -25, 25, 75):
        detail[vu_de(x)].append(nouveau(float(x), axe_y(x) + 3.6, "LAMP"))
    for x in (-50, 0, 50):
        detail[vu_de(x)].append(nouveau(float(x), axe_y(x), "RE"))
    plan = []
    for st, hi, zero, autre in ((s1, 1.552, 37.1542, s2), (s2, 1.618, 251.8731, s1)):
        visees = [(r, 1.300) for r in reperes] + [(autre, 1.500)]
        visees += [(p, 1.800 if v.codes[p][0] in ("BORD", "RE") else 2.000) for p in detail[st]]
        plan.append((st, hi, zero, visees))
    return v, plan, reperes


def parcelles_grille(ox, oy, premier):
    """The benchmark's parcels of a tile: 17 x 3 rectangles either side of
    the road, numbered from premier."""
    faces = []
    for y0, y1 in ((6.0, 95.0), (-100.0, -18.0)):
        for i in range(17):
            for j in range(3):
                xa, xb = -130 + 260 * i / 17, -130 + 260 * (i + 1) / 17
                ya, yb = y0 + (y1 - y0) * j / 3, y0 + (y1 - y0) * (j + 1) / 3
                faces.append((premier + len(faces), [(ox + xa, oy + ya), (ox + xb, oy + ya), (ox + xb, oy + yb),
                                                     (ox + xa, oy + yb)]))
    return faces


def ecrit_wau(dossier):
    ecrit_texte(os.path.join(dossier, "DEMO.WAU"), [
        "' Code set of the sample survey, " + PROVENANCE,
        "N,7,5,TOPO",
        "N,1,5,VOIRIE",
        "N,8,5,COURBES",
        "P,3,SYMTOPO,0,1000,1,5{TIT!Symboles du terrain}",
        "P,4,LIGTOPO,0,2000,1,2{TIT!Lignes du terrain}",
        "S,1001,4,1BORNE,TOPO{TIT!Borne}",
        "S,1003,3,1ARBRE,TOPO{TIT!Arbre}",
        "S,1004,2,1LAMP,VOIRIE{TIT!Lampadaire}",
        "S,1005,5,1RE,VOIRIE{TIT!Regard}",
        "L,2001,2,BORD,VOIRIE{TIT!Bordure de chaussée}",
        "L,2002,2,TALUS,TOPO{TIT!Haut ou pied de talus}",
        "L,2008,1,CRBNOR,COURBES{TIT!Courbe de niveau normale}",
        "L,2009,3,CRBMAI,COURBES{TIT!Courbe de niveau maîtresse}",
    ])
    ecrit_texte(os.path.join(dossier, "DEMO.LGN"), [
        "' Carto lines of the sample survey, " + PROVENANCE,
        "LC,BORD{TIT!Bordure de chaussée}{CARTO!1,0}",
        "LC,TALUS{TIT!Talus}{CARTO!3,0!12,TN,0,0,0,1!1,50!0,20}",
        # The master contour lines carry their height: labels 2 m high at
        # 1/500 (the carto factor 0.05), the first 5 m from the start, then
        # every 50 m.
        "LC,CRBMAI{TIT!Courbe de niveau maîtresse}{CARTO!3,0!8,40,1,10!1,100}",
    ])


# ---------------------------------------------------------------- EDIGEO

# The record writer of the plug-in's EDIGEO tests, at this sheet's origin.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "wyn", "tests", "data"))
import edigeo_jeu  # noqa: E402

Fichier = edigeo_jeu.Fichier


class Vec(edigeo_jeu.Vec):
    textes_8859 = False

    def __init__(self, lon):
        super().__init__(lon, 0.0)

    def pt(self, x, y):
        return "%+.2f;%+.2f;" % (X0 + x, Y0 + y)


def parcelles():
    """The sheet's parcels: two rows of three either side of the road,
    their corners shared (a node grid shaken a little), numbered 1 to 3
    north and 4 to 6 south."""
    alea = random.Random(46)
    xs = [-130.0, -60.0, 15.0, 130.0]
    noeuds = {}
    for i, x in enumerate(xs):
        for j, (y, bord) in enumerate(((95.0, False), (None, True), (None, True), (-100.0, False))):
            if bord:
                yy = axe_y(x) + (8.0 if j == 1 else -8.0)
            else:
                yy = y
            dx = 0.0 if i in (0, 3) else alea.uniform(-4, 4)
            noeuds[(i, j)] = (x + dx, yy + (0.0 if bord else alea.uniform(-3, 3)))
    faces = []
    numero = 0
    for j0, j1 in ((1, 0), (3, 2)):
        for i in range(3):
            numero += 1
            bas, haut = (j0, j1)
            # The boundary along the road follows its curve through a
            # middle point.
            a, b = noeuds[(i, bas)], noeuds[(i + 1, bas)]
            c, d = noeuds[(i + 1, haut)], noeuds[(i, haut)]
            if bas == 1:
                mx = (a[0] + b[0]) / 2
                anneau = [a, (mx, axe_y(mx) + 8.0), b, c, d]
            else:
                mx = (c[0] + d[0]) / 2
                anneau = [a, b, c, (mx, axe_y(mx) - 8.0), d]
            if sum(anneau[k][0] * anneau[k - 1][1] - anneau[k - 1][0] * anneau[k][1] for k in range(5)) > 0:
                anneau.reverse()  # anticlockwise
            faces.append((numero, anneau))
    return faces


def aire(anneau):
    return abs(sum(anneau[k][0] * anneau[(k + 1) % len(anneau)][1] - anneau[(k + 1) % len(anneau)][0] *
                   anneau[k][1] for k in range(len(anneau)))) / 2


HAUTEUR = 2.0  # of the parcels' numbers, in metres


def ecrit_correspondance(dossier):
    """The import's mapping table: each parcel's label point recorded as its
    centroid in the cadastre database, and the label made its centroid
    block 1PARC, its number the PAR attribute with the commune's number and
    the section in front (asked once by the import)."""
    ecrit_texte(os.path.join(dossier, "EToCadastre.EDIGEO"), [
        "' EDIGEO mapping table of the sample's cadastre, " + PROVENANCE,
        "S,1,1,PARCELLE_ID{EDIGEO!AC=TEX_id!EA=TEX_id,PAR,STANDARD,R!x=2,1PARC!e=+}",
    ])


def ecrit_edigeo(dossier, faces=None):
    os.makedirs(dossier, exist_ok=True)
    section, lon = "AB", "EDAB01"
    base = os.path.join(dossier, lon)

    def pt(x, y):
        return "%+.2f;%+.2f;" % (X0 + x, Y0 + y)

    thf = Fichier()
    for nom, genre, fmt, valeur in (
            ("RTY", "S", "A", "GTS"), ("RID", "S", "A", "Support_1"),
            ("AUT", "S", "A", "DIRECTION GENERALE DES FINANCES PUBLIQUES"), ("ADR", "S", "A", "SERVICE DU CADASTRE"),
            ("LOC", "S", "N", "1"), ("VOC", "S", "N", "0"), ("SEC", "S", "N", "3"),
            ("RDI", "S", "A", "PLAN CADASTRAL INFORMATISE"), ("VER", "S", "A", "V 1"), ("VDA", "S", "D", "20240301"),
            ("TRL", "S", "T", "COMMUNE DE LONS-LE-SAUNIER SECTION AB, FEUILLE 1"), ("EDN", "S", "N", "1"),
            ("TDA", "S", "D", "20240301"), ("INF", "S", "T", PROVENANCE),
            ("RTY", "S", "A", "GTL"), ("RID", "S", "A", "Lot_1"), ("LON", "S", "A", lon),
            ("INF", "S", "T", "LOT EXPORT"), ("GNN", "S", "A", "S1"), ("GNI", "S", "A", "GEN"),
            ("GON", "S", "A", "SE"), ("GOI", "S", "A", "GEO"), ("QAN", "S", "A", "S1"), ("QAI", "S", "A", "QAL"),
            ("DIN", "S", "A", "T0"), ("DII", "S", "A", "DIC"), ("SCN", "S", "A", "S1"), ("SCI", "S", "A", "SCD"),
            ("GDC", "S", "N", "1"), ("GDN", "S", "A", "S1"), ("GDI", "S", "A", "S1")):
        thf.add(nom, genre, fmt, valeur)
    thf.ecrit(os.path.join(dossier, "E000%s01.THF" % section))

    faces = faces or parcelles()
    tous = [p for _, a in faces for p in a]
    gen = Fichier()
    gen.add("RTY", "S", "A", "DEG")
    gen.add("RID", "S", "A", "Donnees_Geographiques")
    gen.add("CM1", "C", "C", pt(min(p[0] for p in tous) - 5, min(p[1] for p in tous) - 5))
    gen.add("CM2", "C", "C", pt(max(p[0] for p in tous) + 5, max(p[1] for p in tous) + 5))
    gen.add("STR", "S", "N", "2")
    gen.add("REG", "C", "P", "%s;SeSD;GEO;Coord_1" % lon)
    gen.ecrit(base + "S1.GEN")

    geo = Fichier()
    geo.add("RTY", "S", "A", "GEO")
    geo.add("RID", "S", "A", "Coord_1")
    geo.add("RET", "S", "A", "1")
    geo.add("REL", "S", "A", "RGF93CC46")
    geo.ecrit(base + "SE.GEO")

    qal = Fichier()
    for nom, genre, fmt, valeur in (("RTY", "S", "A", "QUP"), ("RID", "S", "A", "Actualite_Objet_1"),
                                    ("ODA", "S", "D", "19920101"), ("UDA", "S", "D", "20240301"),
                                    ("UTY", "S", "A", "RVL"), ("ULO", "S", "A", "A"), ("UMO", "S", "A", "GRA")):
        qal.add(nom, genre, fmt, valeur)
    qal.ecrit(base + "S1.QAL")

    objets = [("COMMUNE_id", "ARE", ["IDU_id", "TEX2_id"]),
              ("SECTION_id", "ARE", ["IDU_id", "TEX_id"]),
              ("PARCELLE_id", "ARE", ["IDU_id", "SUPF_id", "TEX_id"]),
              ("BORNE_id", "PCT", ["ORI_id"]),
              ("ID_S_OBJ_Z_1_2_2", "PCT", ["ID_S_ATT_HEI_id", "ID_S_ATT_DI3_id", "ID_S_ATT_DI4_id",
                                            "ID_S_ATT_ATR_id", "ID_S_ATT_TEX_id"])]
    attributs = {"IDU_id": "T", "TEX_id": "T", "TEX2_id": "T", "SUPF_id": "N", "ORI_id": "R",
                 "ID_S_ATT_HEI_id": "R", "ID_S_ATT_DI3_id": "R", "ID_S_ATT_DI4_id": "R", "ID_S_ATT_ATR_id": "P",
                 "ID_S_ATT_TEX_id": "T"}
    noms_objets = [o[0] for o in objets]
    dic = Fichier()
    for nom in noms_objets + list(attributs):
        dic.add("RTY", "S", "A", "DID" if nom in noms_objets else "DIA")
        dic.add("RID", "S", "A", "D_" + nom)
        lab = nom[:-3] if nom.endswith("_id") else nom
        dic.add("LAB", "S", "A", lab[9:] if lab.startswith("ID_S_ATT_") else lab)
        dic.add("TEX", "S", "T", nom)
        dic.add("DEF", "S", "T", nom)
        dic.add("ORI", "S", "T", "DGFIP")
        dic.add("CAT", "S", "A", "OBJ" if nom in noms_objets else "ATT")
    dic.ecrit(base + "T0.DIC")

    scd = Fichier()
    for nom, kind, atts in objets:
        scd.add("RTY", "S", "A", "OBJ")
        scd.add("RID", "S", "A", nom)
        scd.add("DIP", "C", "P", "EXSP;SeSD;DID;D_" + nom)
        scd.add("KND", "S", "A", kind)
        scd.add("AAC", "S", "N", "%d" % len(atts))
        for a in atts:
            scd.add("AAP", "C", "P", "EXSP;SeSD;ATT;" + a)
        scd.add("QAC", "S", "N", "0")
    for nom, fmt in attributs.items():
        scd.add("RTY", "S", "A", "ATT")
        scd.add("RID", "S", "A", nom)
        scd.add("DIP", "C", "P", "EXSP;SeSD;DIA;D_" + nom)
        scd.add("TYI", "S", "A", fmt)
        scd.add("UNI", "S", "A", "")
        scd.add("AVC", "S", "N", "0")
        scd.add("QAC", "S", "N", "0")
    for rel in ("ID_S_RCO_FAC_DRTE", "ID_S_RCO_FAC_GCHE", "ID_S_RCO_INI", "ID_S_RCO_FIN", "IS_S_REL_IWW",
                "Z_1_2_2"):
        association = rel in ("IS_S_REL_IWW", "Z_1_2_2")
        scd.add("RTY", "S", "A", "REL" if association else "RCO")
        scd.add("RID", "S", "A", rel)
        scd.add("KND", "S", "A", "ASS" if association else "CMP")
        scd.add("QAC", "S", "N", "0")
    scd.ecrit(base + "S1.SCD")

    vec = Vec(lon)
    liens = []
    for numero, anneau in faces:
        vec.par("A_%d" % numero, anneau + anneau[:1])
        cx = sum(p[0] for p in anneau) / len(anneau)
        cy = sum(p[1] for p in anneau) / len(anneau)
        vec.pfe("F_%d" % numero, cx, cy)
        liens.append(("ID_S_RCO_FAC_DRTE", [("PAR", "A_%d" % numero), ("PFE", "F_%d" % numero)]))
    for nom, x, y in (("N_1", *faces[0][1][0]), ("N_2", *faces[1][1][0])):
        vec.pno(nom, x, y)
    # Each parcel's number, written level, centred on the mean of its
    # corners: its node is where the text starts, half a height below.
    for numero, anneau in faces:
        cx = sum(p[0] for p in anneau) / len(anneau)
        cy = sum(p[1] for p in anneau) / len(anneau)
        vec.pno("N_t%d" % numero, cx - len(str(numero)) * HAUTEUR / 2, cy - HAUTEUR / 2)

    vec.fea("O_com", "COMMUNE_id", [("IDU_id", "300"), ("TEX2_id", "LONS-LE-SAUNIER")])
    vec.fea("O_sec", "SECTION_id", [("IDU_id", "000" + section), ("TEX_id", section)])
    for numero, anneau in faces:
        vec.fea("O_p%d" % numero, "PARCELLE_id", [("IDU_id", "000%s%04d" % (section, numero)),
                                                  ("SUPF_id", "%d" % round(aire(anneau))), ("TEX_id", str(numero))])
        liens.append(("ID_S_RCO_PARCELLE", [("FEA", "O_p%d" % numero), ("PFE", "F_%d" % numero)]))
    for numero, _ in faces:
        vec.fea("T_%d" % numero, "ID_S_OBJ_Z_1_2_2", [("ID_S_ATT_HEI_id", HAUTEUR), ("ID_S_ATT_DI3_id", 1.0),
                                                      ("ID_S_ATT_DI4_id", 0.0), ("ID_S_ATT_ATR_id", ("TEX_id",)),
                                                      ("ID_S_ATT_TEX_id", str(numero))])
        liens.append(("Z_1_2_2", [("FEA", "T_%d" % numero), ("PNO", "N_t%d" % numero)]))
        liens.append(("IS_S_REL_IWW", [("FEA", "T_%d" % numero), ("FEA", "O_p%d" % numero)]))
    vec.fea("O_bo1", "BORNE_id", [("ORI_id", 0.0)])
    vec.fea("O_bo2", "BORNE_id", [("ORI_id", 0.0)])
    liens.append(("ID_S_RCO_BORNE", [("FEA", "O_bo1"), ("PNO", "N_1")]))
    liens.append(("ID_S_RCO_BORNE", [("FEA", "O_bo2"), ("PNO", "N_2")]))
    for n, (rel, cibles) in enumerate(liens, 1):
        vec.lnk("L_%d" % n, rel, cibles)
    vec.ecrit(base + "S1.VEC")


def main():
    dossier = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    tuiles = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    os.makedirs(dossier, exist_ok=True)
    if tuiles == 1:
        leve, plan, reperes = fabrique_leve()
        faces = None
    else:
        leve, plan, reperes, faces = Leve(), [], [], []
        for t in range(tuiles * tuiles):
            ox, oy = 270.0 * (t % tuiles), 210.0 * (t // tuiles)
            v, p, r = fabrique_leve(1000 + t, ox, oy, "T%d" % t)
            leve.vrai.update(v.vrai)
            leve.codes.update(v.codes)
            plan += p
            reperes += r
            faces += parcelles_grille(ox, oy, len(faces) + 1)
    ecrit_gsi(os.path.join(dossier, "LEVE.GSI"), leve, plan)
    ecrit_points(os.path.join(dossier, "REPERES.Points"), leve, reperes)
    ecrit_wau(dossier)
    ecrit_correspondance(dossier)
    ecrit_edigeo(os.path.join(dossier, "EDIGEO"), faces)


if __name__ == "__main__":
    main()
