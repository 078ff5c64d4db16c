# The drafting commands' reader of saved drawings (python3-ezdxf): one line
# per model-space entity, sorted:
#   POLY layer linetype | x y z ; x y z ...   (a TAVIKPOLY's vertices)
#   POINT layer x y z
#   <type> layer [text] for the others (TEXT/MTEXT/ATTRIB show their text).
import sys

import ezdxf


def f(v):
    return "%.6f" % v


doc = ezdxf.readfile(sys.argv[1])
lignes = []
for e in doc.modelspace():
    t = e.dxftype()
    if t == "TAVIKPOLY":
        # ezdxf keeps unknown classes as tags: layer and linetype in AcDbEntity.
        ent = {tag.code: tag.value for tag in e.xtags.subclasses[1]}
        couche, ltype = ent.get(8, "0"), ent.get(6, "BYLAYER")
        pts = []
        for sous in e.xtags.subclasses[2:]:
            for tag in sous:
                if tag.code == 10:
                    p = tuple(tag.value) + (0.0,) * (3 - len(tag.value))
                    pts.append(" ".join(f(c) for c in p))
        lignes.append("POLY %s %s | %s" % (couche, ltype, " ; ".join(pts)))
        continue
    try:
        couche = e.dxf.get("layer", "0")
    except ezdxf.lldxf.const.DXFAttributeError:
        continue
    if t == "POINT":
        p = e.dxf.location
        lignes.append("POINT %s %s %s %s" % (couche, f(p.x), f(p.y), f(p.z)))
    elif t in ("TEXT", "MTEXT"):
        lignes.append("%s %s %s" % (t, couche, e.dxf.text if t == "TEXT" else e.text))
    else:
        lignes.append("%s %s" % (t, couche))
for l in sorted(lignes):
    print(l)
