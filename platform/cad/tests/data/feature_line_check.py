# /usr/bin/python3 feature_line_check.py FILE.dxf : what ezdxf reads of a drawing's feature lines: their class
# entry, and per feature line its layer, closed flag, vertices and bulges; and the audit's count of errors
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
print("audit errors=%d" % len(doc.audit().errors))
for c in doc.classes.classes.values():
    if c.dxf.name == "AECC_FEATURE_LINE":
        print("CLASS", c.dxf.cpp_class_name, c.dxf.app_name)
for e in doc.modelspace():
    if e.dxftype() != "AECC_FEATURE_LINE":
        continue
    out = []
    for t in e.xtags.get_subclass("AeccDbFeatureLine"):
        if t.code == 10:
            out.append("(%s)" % ",".join("%.9g" % (round(v, 9) + 0.0) for v in t.value))
        elif t.code == 42:
            out.append("b=%.9g" % (round(t.value, 9) + 0.0))
        elif t.code == 70:
            out.append("closed=%d" % t.value)
    # Unknown to ezdxf, the entity keeps its groups by subclass.
    layer = next(t.value for t in e.xtags.get_subclass("AcDbEntity") if t.code == 8)
    print(e.dxftype(), layer, " ".join(out))
