# /usr/bin/python3 field_check.py FILE.dxf [COPY.dxf] : what ezdxf reads of the fields of a drawing's texts
# (TEXT, MTEXT, ATTRIB): each text, the FIELD under "ACAD_FIELD" / "TEXT" of its extension dictionary
# and its children (evaluator, code, the types of the objects they point at, cached value); the
# FIELD objects of the file and the audit's count of errors. With COPY.dxf, ezdxf saves the drawing
# there (the fields kept as ezdxf keeps objects it does not know).
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)


def field_lines(f, indent):
    tags = f.xtags.get_subclass("AcDbField")
    code, ev, kids, objs, value, phase = "", "", [], [], [], 0
    for t in tags:
        if t.code == 7:
            phase = 2
            continue
        if phase == 0:
            if t.code == 1:
                ev = t.value
            elif t.code in (2, 3):
                code += t.value
            elif t.code == 360:
                kids.append(t.value)
            elif t.code == 331:
                e = doc.entitydb.get(t.value)
                objs.append(e.dxftype() if e is not None else "?")
            elif t.code == 93:
                phase = 1
        elif phase == 2 and t.code in (90, 91, 140, 1, 301) and t.value != "":
            value.append("%d=%s" % (t.code, ("%.9g" % t.value) if isinstance(t.value, float) else t.value))
    out = ["%sFIELD %s code=%s objects=%s value=%s" % (indent, ev, code, ",".join(objs), " ".join(value))]
    for h in kids:
        child = doc.entitydb.get(h)
        if child is None or child.dxftype() != "FIELD":
            out.append(indent + "  missing child " + h)
        elif child.dxf.owner != f.dxf.handle:
            out.append(indent + "  child of another owner " + h)
        else:
            out += field_lines(child, indent + "  ")
    return out


def texts():
    for e in doc.modelspace():
        if e.dxftype() in ("TEXT", "MTEXT"):
            yield e
        elif e.dxftype() == "INSERT":
            yield from e.attribs


for e in texts():
    text = e.text if e.dxftype() == "MTEXT" else e.dxf.text
    print(e.dxftype(), text)
    if not e.has_extension_dict:
        continue
    xd = e.get_extension_dict()
    fd = xd.dictionary.get("ACAD_FIELD")
    if fd is None:
        continue
    for key, f in fd.items():
        print(" ", key)
        print("\n".join(field_lines(f, "  ")))
print("FIELD objects=%d" % len(doc.objects.query("FIELD")))
print("audit errors=%d" % errors)
if len(sys.argv) > 2:
    doc.saveas(sys.argv[2])
