"""Named layouts for the host's tests, made and read by ezdxf.

make FILE: a drawing with the layouts "Plan A" (current) and "Plan B",
each with a viewport and a text, "Plan B"'s viewport locked at 1:500 with
the layer "CACHE" frozen in it, and an A3 page set up.
read FILE: one line per layout in tab order, "name|block|texts|paper",
then one per viewport but the sheet's own, "  vp|scale|locked|on|frozen",
then "ACTIVE name"; ezdxf's audit errors make the status 1.
"""
import sys

import ezdxf


def make(path):
    doc = ezdxf.new("R2010")
    doc.layers.add("CACHE")
    doc.modelspace().add_line((0, 0), (100, 100))
    a = doc.layouts.new("Plan A")
    a.page_setup(size=(420, 297), margins=(5, 5, 5, 5), units="mm")
    a.add_text("TITRE A", dxfattribs={"insert": (20, 20)})
    a.add_viewport(center=(200, 150), size=(300, 200), view_center_point=(50, 50), view_height=200)
    b = doc.layouts.new("Plan B")
    b.page_setup(size=(420, 297), margins=(5, 5, 5, 5), units="mm")
    b.add_text("TITRE B", dxfattribs={"insert": (30, 30)})
    vp = b.add_viewport(center=(200, 150), size=(300, 200), view_center_point=(50, 50), view_height=100)
    vp.dxf.flags = vp.dxf.flags | 16384
    vp.frozen_layers = ["CACHE"]
    doc.layouts.delete("Layout1")
    doc.layouts.set_active_layout("Plan A")
    doc.saveas(path)


def read(path):
    doc = ezdxf.readfile(path)
    for name in doc.layouts.names_in_taborder():
        if name == "Model":
            continue
        lay = doc.layouts.get(name)
        texts = sorted(t.dxf.text for t in lay.query("TEXT"))
        paper = "%.0fx%.0f" % (lay.dxf_layout.dxf.paper_width, lay.dxf_layout.dxf.paper_height)
        print("%s|%s|%s|%s" % (name, lay.block_record_name, ",".join(texts), paper))
        vps = sorted(lay.query("VIEWPORT"), key=lambda v: v.dxf.id)
        for v in vps[1:] if len(vps) > 1 and vps[0].dxf.id == 1 else vps:
            scale = v.dxf.height / v.dxf.view_height
            print("  vp|%.4f|%d|%d|%s|%.1f,%.1f" % (scale, 1 if v.dxf.flags & 16384 else 0,
                                                    1 if v.dxf.status != 0 and not v.dxf.flags & 131072 else 0,
                                                    ",".join(sorted(v.frozen_layers)),
                                                    v.dxf.view_target_point[0], v.dxf.view_target_point[1]))
    print("ACTIVE %s" % doc.layouts.active_layout().name)
    auditor = doc.audit()
    for e in auditor.errors:
        print("AUDIT %s" % e.message)
    return 1 if auditor.has_errors else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(read(sys.argv[2]))
