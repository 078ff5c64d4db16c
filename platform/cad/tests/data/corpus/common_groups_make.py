# /usr/bin/python3 platform/cad/tests/data/corpus/common_groups_make.py platform/cad/tests/data/corpus : every entity kind the host reads, with its common groups (layer, linetype, colour, lineweight, linetype scale, true colour, transparency) written after its own subclass marker as some writers do (common_groups_2004.dxf), and as ezdxf wrote it (common_groups_2004_plain.dxf, the reference)
import os
import sys

import ezdxf

COMMON = {"6", "8", "48", "60", "62", "370", "420", "440"}


def build(path):
    doc = ezdxf.new("R2004")
    doc.layers.add("CADASTRE", color=3)
    doc.layers.add("TEXTES", color=5)
    doc.linetypes.add("TIRETS", pattern=[0.75, 0.5, -0.25], description="Tirets __ __")
    n = [0]

    def a():
        # Each entity its own properties, all away from the defaults.
        n[0] += 1
        k = n[0]
        return {"layer": "CADASTRE" if k % 2 else "TEXTES", "linetype": "TIRETS", "color": 1 + k % 7,
                "lineweight": 25 + 5 * (k % 4), "ltscale": 0.5 + k, "true_color": 0x102030 + k,
                "transparency": 0x02000000 | (10 * k)}

    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs=a())
    msp.add_point((3, 4, 5), dxfattribs=a())
    msp.add_circle((5, 5), 2.5, dxfattribs=a())
    msp.add_arc((20, 0), 3, 30, 120, dxfattribs=a())
    msp.add_ellipse((30, 0), major_axis=(4, 1), ratio=0.5, dxfattribs=a())
    msp.add_spline([(0, 20), (5, 25), (10, 18), (15, 30)], dxfattribs=a())
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 2), (0, 1, 1)], dxfattribs=a())
    msp.add_solid([(40, 0), (42, 0), (40, 2), (42, 2)], dxfattribs=a())
    msp.add_text("Parcelle 12", dxfattribs=dict(a(), height=1.25, insert=(5, 5)))
    m = msp.add_mtext("Ligne un\\PLigne deux", dxfattribs=dict(a(), char_height=2, insert=(70, 40)))
    blk = doc.blocks.new("BORNE")
    blk.add_circle((0, 0), 0.5, dxfattribs=a())
    blk.add_attdef("NUM", (0.6, 0), dxfattribs=dict(a(), height=0.25))
    ref = msp.add_blockref("BORNE", (50, 50), dxfattribs=a())
    ref.add_attrib("NUM", "42", (51, 50), dxfattribs=dict(a(), height=0.5))
    p2 = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True, dxfattribs=a())
    p3 = msp.add_polyline3d([(0, 0, 0), (5, 5, 5), (10, 0, 2)], dxfattribs=a())
    for v in list(p2.vertices) + list(p3.vertices):
        v.dxf.layer = "CADASTRE"
        v.dxf.color = 4
    mesh = msp.add_polymesh((2, 2), dxfattribs=a())
    for i, j, z in [(0, 0, 0), (0, 1, 1), (1, 0, 2), (1, 1, 3)]:
        mesh.set_mesh_vertex((i, j), (i, j, z))
    face = msp.add_polyface(dxfattribs=a())
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    msp.add_lwpolyline([(0, 0), (4, 0), (4, 3)], dxfattribs=a())
    h = msp.add_hatch(dxfattribs=a())
    h.paths.add_polyline_path([(0, 60), (20, 60), (20, 80), (0, 80)], is_closed=True)
    d = msp.add_linear_dim(base=(0, 90), p1=(0, 85), p2=(10, 85), dxfattribs=a())
    d.render()
    idef = doc.add_image_def("parcelle.png", size_in_pixel=(64, 48))
    msp.add_image(idef, insert=(0, 100), size_in_units=(6.4, 4.8), dxfattribs=a())
    doc.layout("Layout1").add_viewport(center=(100, 100), size=(80, 60), view_center_point=(10, 10), view_height=50,
                                       dxfattribs=a())
    doc.saveas(path)


def move(src, dst):
    # The common groups of each entity of the BLOCKS and ENTITIES sections
    # go right after its own first subclass marker (one entity in two) or
    # to the end of its own groups, before any embedded object and
    # extended data.
    lines = open(src, encoding="cp1252").read().split("\n")
    if lines[-1] == "":
        lines.pop()
    pairs = [(lines[i], lines[i + 1]) for i in range(0, len(lines), 2)]
    out, rec = [], []
    section = [None]
    count = [0]

    def flush():
        if not rec:
            return
        kind = rec[0][1]
        markers = [i for i, (c, v) in enumerate(rec) if c.strip() == "100"]
        if section[0] in ("BLOCKS", "ENTITIES") and len(markers) >= 2 and rec[markers[0]][1] == "AcDbEntity":
            region = range(markers[0] + 1, markers[1])
            common = [rec[i] for i in region if rec[i][0].strip() in COMMON]
            rest = [p for i, p in enumerate(rec) if not (i in region and p[0].strip() in COMMON)]
            count[0] += 1
            ends = [i for i, (c, v) in enumerate(rest) if c.strip() in ("101", "1001", "102")
                    and i > markers[1] - len(common)]
            if count[0] % 2:
                at = markers[1] - len(common) + 1
            else:
                at = ends[0] if ends else len(rest)
            rest[at:at] = common
            out.extend(rest)
        else:
            out.extend(rec)
        if kind == "SECTION" and len(rec) > 1:
            section[0] = rec[1][1]
        rec.clear()

    for c, v in pairs:
        if c.strip() == "0":
            flush()
        rec.append((c, v))
    flush()
    with open(dst, "w", encoding="cp1252", newline="") as f:
        f.write("".join("%s\n%s\n" % p for p in out))
    return count[0]


out = sys.argv[1]
plain = os.path.join(out, "common_groups_2004_plain.dxf")
moved = os.path.join(out, "common_groups_2004.dxf")
build(plain)
print("%d entities moved" % move(plain, moved))
