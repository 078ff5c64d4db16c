#!/usr/bin/python3
# Compares a drawing imported from an EDIGEO set (read with ezdxf) with
# what GDAL's EDIGEO driver reads from the same set.
#
#   edigeo_oracle.py SET.THF DRAWING
#
# Checks, printing one line per family when it holds:
#   - per object kind: the polylines of its linetype (SYM_n or DUR_n when
#     the object has them) and the inserts of its block equal GDAL's
#     feature count (parcels are drawn arc by arc: their lines are made
#     into faces with shapely instead, and each GDAL parcel's area, outline
#     less enclaves, must be one face's within 1e-6 m2);
#   - labels: each ATTRIB's text, insertion point and rotation equal the
#     *_LABEL layer's OGR_ATR_VAL, point and OGR_ANGLE (1 mm, 1e-6 rad), its
#     alignment point the node moved by half the height across the text and
#     half the height per character along it, and the label's insert at the
#     alignment point of its first label or, for a parcel, at the third
#     point of an arrow (SYM_id=31) whose first two points' middle is within
#     h / 1.5 of the point 0.8 h below the label and whose direction is the
#     label's (sine below 0.01).
import math
import sys

import ezdxf
from osgeo import ogr
from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union

ogr.UseExceptions()
thf, dessin = sys.argv[1], sys.argv[2]
ds = ogr.Open(thf)
doc = ezdxf.readfile(dessin)
msp = doc.modelspace()
erreurs = []


def nom_attendu(feature, couche):
    noms = [feature.GetFieldDefnRef(i).GetName() for i in range(feature.GetFieldCount())]
    for cle, prefixe in (("SYM", "SYM_"), ("DUR", "DUR_")):
        if cle in noms and feature[cle]:
            return prefixe + feature[cle]
    return couche.upper()


def polyligne(e):
    """Linetype, vertices and closed flag of the plug-in's polyline (kept
    by ezdxf as tags: linetype 6, flags 70, vertices 10)."""
    if e.dxftype() in ("POLYLINE", "LWPOLYLINE"):
        pts = [(p[0], p[1]) for p in e.points()] if e.dxftype() == "LWPOLYLINE" else \
            [(v.dxf.location[0], v.dxf.location[1]) for v in e.vertices]
        return e.dxf.linetype, pts, e.closed
    if e.dxftype() or not hasattr(e, "xtags") or len(e.xtags.subclasses) < 3:
        return None
    lt = [t.value for t in e.xtags.subclasses[1] if t.code == 6]
    pts = [(t.value[0], t.value[1]) for sc in e.xtags.subclasses[2:] for t in sc if t.code == 10]
    flags = [t.value for t in e.xtags.subclasses[2] if t.code == 70]
    return (lt[0] if lt else ""), pts, bool(flags and flags[0] & 1)


polylignes = {}
lignes_parcelles = []
for e in msp:
    p = polyligne(e)
    if p:
        lt, pts, ferme = p
        lt = lt.upper()
        polylignes[lt] = polylignes.get(lt, 0) + 1
        if lt == "PARCELLE_ID":
            if ferme:
                pts.append(pts[0])
            lignes_parcelles.append(LineString(pts))
inserts = {}
for e in msp.query("INSERT"):
    inserts[e.dxf.name.upper()] = inserts.get(e.dxf.name.upper(), 0) + 1

couches = 0
attendus_pl, attendus_ins = {}, {}
for i in range(ds.GetLayerCount()):
    couche = ds.GetLayer(i)
    nom = couche.GetName()
    if nom.endswith("_LABEL") or nom in ("ID_S_OBJ_Z_1_2_2", "PARCELLE_id", "NUMVOIE_id"):
        continue
    geom = couche.GetGeomType()
    for f in couche:
        if f.GetGeometryRef() is None:
            continue
        cible = attendus_ins if ogr.GT_Flatten(geom) == ogr.wkbPoint else attendus_pl
        n = nom_attendu(f, nom)
        cible[n] = cible.get(n, 0) + 1
for n, c in sorted(attendus_pl.items()):
    couches += 1
    if polylignes.get(n, 0) != c:
        erreurs.append("polylignes %s: %d, GDAL %d" % (n, polylignes.get(n, 0), c))
for n, c in sorted(attendus_ins.items()):
    couches += 1
    if inserts.get(n, 0) != c:
        erreurs.append("inserts %s: %d, GDAL %d" % (n, inserts.get(n, 0), c))

# Parcels: the faces of the drawn lines against GDAL's polygons.
faces = [p.area for p in polygonize(list(unary_union(lignes_parcelles).geoms))] if lignes_parcelles else []
parcelles = 0
for f in ds.GetLayerByName("PARCELLE_id"):
    a = f.GetGeometryRef().GetArea()
    parcelles += 1
    if not any(abs(a - b) <= 1e-6 for b in faces):
        erreurs.append("parcelle %s: aire %.6f, faces %s" % (f["IDU"], a, faces))
if len(faces) != parcelles:
    erreurs.append("faces %d, parcelles %d" % (len(faces), parcelles))

# Labels.
fleches = []
for f in ds.GetLayerByName("SYMBLIM_id") or []:
    if f["SYM"] == "31":
        g = f.GetGeometryRef()
        if g.GetPointCount() == 3:
            fleches.append([(g.GetX(k), g.GetY(k)) for k in range(3)])
etiquettes = 0
blocs = [e for e in msp.query("INSERT") if e.attribs]
for nom in [ds.GetLayer(i).GetName() for i in range(ds.GetLayerCount())]:
    if not nom.endswith("_LABEL"):
        continue
    for f in ds.GetLayerByName(nom):
        p = f.GetGeometryRef()
        texte, angle = f["OGR_ATR_VAL"], math.radians(f["OGR_ANGLE"])
        h = float(f["HEI"])
        trouve = None
        for b in blocs:
            for a in b.attribs:
                if a.dxf.text == texte and math.hypot(a.dxf.insert[0] - p.GetX(), a.dxf.insert[1] - p.GetY()) < 1e-3:
                    trouve = (b, a)
        if not trouve:
            erreurs.append("etiquette %s absente" % texte)
            continue
        b, a = trouve
        etiquettes += 1
        r = math.radians(a.dxf.rotation)
        d = math.remainder(r - angle, 2 * math.pi)
        if abs(d) > 1e-6:
            erreurs.append("etiquette %s: rotation %.9f, GDAL %.9f" % (texte, r, angle))
        al = (p.GetX() + h / 2 * math.cos(angle + math.pi / 2) + len(texte) * h / 2 * math.cos(angle),
              p.GetY() + h / 2 * math.sin(angle + math.pi / 2) + len(texte) * h / 2 * math.sin(angle))
        if math.hypot(a.dxf.align_point[0] - al[0], a.dxf.align_point[1] - al[1]) > 1e-3:
            erreurs.append("etiquette %s: alignement %s, attendu %s" % (texte, tuple(a.dxf.align_point)[:2], al))
        ins = al
        if f["OGR_OBJ_LNK_LAYER"] == "PARCELLE_id":
            px = al[0] + 0.8 * h * math.cos(angle - math.pi / 2)
            py = al[1] + 0.8 * h * math.sin(angle - math.pi / 2)
            for u, v, w in fleches:
                m = ((u[0] + v[0]) / 2 - px, (u[1] + v[1]) / 2 - py)
                if math.hypot(*m) < h / 1.5 and abs(math.sin(angle - math.atan2(v[1] - u[1], v[0] - u[0]))) < 0.01:
                    ins = w
                    break
        if math.hypot(b.dxf.insert[0] - ins[0], b.dxf.insert[1] - ins[1]) > 1e-3:
            erreurs.append("bloc de %s: %s, attendu %s" % (texte, tuple(b.dxf.insert)[:2], ins))

if erreurs:
    types = {}
    for e in msp:
        t = e.dxftype()
        types[t] = types.get(t, 0) + 1
    erreurs.append("dessin: %s" % sorted(types.items()))
    print("\n".join(erreurs))
    sys.exit(1)
print("couches %d" % couches)
print("parcelles %d" % parcelles)
print("etiquettes %d" % etiquettes)
