# The complex linetypes of a DXF file as ezdxf reads them: per linetype with
# shapes or texts, its elements (length, kind, shape number, the style's
# file, scale, text) and the simplified pattern ezdxf compiles.
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
for lt in doc.linetypes:
    p = lt.pattern_tags
    if not p.is_complex_type():
        continue
    out, cur = [], None
    for t in p.tags:
        if t.code == 49:
            cur = {"len": t.value}
            out.append(cur)
        elif cur is not None and t.code in (74, 75, 46, 9):
            cur[{74: "kind", 75: "shape", 46: "scale", 9: "text"}[t.code]] = t.value
        elif cur is not None and t.code == 340:
            style = doc.entitydb.get(t.value)
            cur["file"] = style.dxf.font if style is not None else "?"
    words = []
    for e in out:
        w = "%g/%d" % (e["len"], e.get("kind", 0))
        if e.get("kind", 0) & 4:
            w += "/shape%d/%s/%g" % (e["shape"], e["file"], e["scale"])
        if e.get("kind", 0) & 2:
            w += "/%s/%s/%g" % (e.get("text"), e["file"], e["scale"])
        words.append(w)
    print(lt.dxf.name, " ".join(words), "pattern", " ".join("%g" % v for v in lt.simplified_line_pattern()))
