# /usr/bin/python3 common_groups_check.py PLAIN OUT OUT2 : OUT (cadconsole -i common_groups_2004.dxf -o OUT) gives every entity, in every layout and block, the layer, linetype, colour, lineweight, linetype scale, visibility, true colour and transparency that ezdxf reads from PLAIN (the same drawing with its groups where they belong), writes them among the entity's own groups, audits clean; OUT2 (OUT read and written again) is byte for byte OUT
import sys

import ezdxf

plain, out, out2 = sys.argv[1:4]
COMMON = {6, 8, 48, 60, 62, 370, 420, 440}


def props(e):
    d = e.dxf
    return (e.dxftype(), d.get("layer", "0").upper(), d.get("linetype", "BYLAYER").upper(), d.get("color", 256),
            d.get("lineweight", -1), round(d.get("ltscale", 1.0), 9), d.get("invisible", 0), d.get("true_color"),
            d.get("transparency"))


def every(doc):
    r = {}
    for layout in list(doc.layouts) + list(doc.blocks):
        for e in layout:
            r[e.dxf.handle] = props(e)
            subs = e.vertices if e.dxftype() == "POLYLINE" else e.attribs if e.dxftype() == "INSERT" else []
            for sub in subs:
                r[sub.dxf.handle] = props(sub)
    return r


def misplaced(path):
    # Common groups of the BLOCKS and ENTITIES sections outside AcDbEntity.
    lines = open(path, encoding="cp1252").read().replace("\r\n", "\n").split("\n")
    bad, section, marker, prev = [], None, None, None
    for i in range(0, len(lines) - 1, 2):
        code, value = int(lines[i]), lines[i + 1]
        if code == 0:
            marker = None
        elif code == 2 and prev == "SECTION":
            section = value
        elif code == 100:
            marker = value
        elif code in (101, 102, 1001):
            marker = "-"
        elif code in COMMON and section in ("BLOCKS", "ENTITIES") and marker not in (None, "AcDbEntity", "-"):
            bad.append("line %d: %d under %s" % (i + 1, code, marker))
        prev = value if code == 0 else prev
    return bad


a, b = every(ezdxf.readfile(plain)), every(ezdxf.readfile(out))
bad = False
for h in sorted(set(a) | set(b)):
    if a.get(h) != b.get(h):
        print("differs:", h, a.get(h), b.get(h))
        bad = True
for m in misplaced(out)[:10]:
    print("misplaced:", m)
    bad = True
for e in ezdxf.readfile(out).audit().errors:
    print("audit:", e.message)
    bad = True
if open(out, "rb").read() != open(out2, "rb").read():
    print("second round trip differs")
    bad = True
print("entities=%d" % len(b))
print("bad" if bad else "ok")
