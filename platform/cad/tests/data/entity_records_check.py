# /usr/bin/python3 entity_records_check.py FILE.dxf STORE : what ezdxf reads of the records a drawing keeps
# under STORE of its named-object dictionary (object data tables, link templates): per set its definition and
# records (the entity a record points at by its type), and the audit's count of errors
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)


def value(code, v):
    if code == 330:
        e = doc.entitydb.get(v)
        return e.dxftype() if e is not None else "?"
    if isinstance(v, float):
        return "%.9g" % v
    if isinstance(v, tuple) or hasattr(v, "x"):
        return "(%s)" % ",".join("%.9g" % c for c in v)
    return str(v)


root = doc.rootdict.get(sys.argv[2])
if root is None:
    print("none")
else:
    for name, table in root.items():
        print("TABLE", name)
        for key, x in table.items():
            tags = " ".join("%d=%s" % (t.code, value(t.code, t.value)) for t in x.tags)
            print(" ", "DEF" if key == "*DEFINITION" else "REC", tags)
print("audit errors=%d" % errors)
