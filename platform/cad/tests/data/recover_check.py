# /usr/bin/python3 recover_check.py MODE ORIGINAL DAMAGED OUT OUT2 : OUT (cadconsole -i DAMAGED -o OUT, DAMAGED made by dxf_damage.py MODE ORIGINAL) holds, by kind and layer, the model-space entities of ORIGINAL whose records DAMAGED holds whole (all but those of a cut OBJECTS section's lost objects, as ezdxf sees OUT), and every entity that ezdxf's recover mode finds in DAMAGED; OUT audits clean; OUT2 (OUT read and written again) is byte for byte OUT
import collections
import sys

import ezdxf
from ezdxf import recover

mode, original, damaged, out, out2 = sys.argv[1:6]


def kinds(entities):
    return collections.Counter((e.dxftype(), e.dxf.get("layer", "0").upper()) for e in entities)


def whole_entities(path):
    # How many main entities of the ENTITIES section a group 0 follows.
    lines = open(path, "rb").read().decode("cp1252").replace("\r\n", "\n").split("\n")
    pairs = [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    n, inside, current = 0, False, None
    for k, (c, v) in enumerate(pairs):
        if c == "2" and k and pairs[k - 1] == ("0", "SECTION"):
            inside = v == "ENTITIES"
        if c == "0":
            if inside and current not in (None, "VERTEX", "SEQEND", "ATTRIB", "SECTION"):
                n += 1
            current = v if inside else None
    return n


src = ezdxf.readfile(original)
everything = list(src.modelspace())
expected = kinds(everything[:whole_entities(damaged)] if mode.startswith("cut:") else everything)
res = ezdxf.readfile(out)
got = kinds(res.modelspace())
try:
    found = kinds(recover.readfile(damaged)[0].modelspace())
except ezdxf.DXFStructureError as e:
    print("ezdxf recover refuses it:", e)
    found = collections.Counter()
bad = False
# An entity whose objects the cut took (an image without its definition)
# ezdxf leaves out: that much may lack.
if got - expected or (expected - got and not (mode.startswith("cut:OBJECTS") and not expected - got - (expected - found))):
    print("expected:", dict(expected - got), "not expected:", dict(got - expected))
    bad = True
if found - got:
    print("ezdxf recovers more:", dict(found - got))
    bad = True
for e in res.audit().errors:
    print("audit:", e.message)
    bad = True
if open(out, "rb").read() != open(out2, "rb").read():
    print("second round trip differs")
    bad = True
print("entities=%d recovered_by_ezdxf=%d" % (sum(got.values()), sum(found.values())))
print("bad" if bad else "ok")
