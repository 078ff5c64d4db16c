# /usr/bin/python3 corpus_check.py IN OUT OUT2 : IN read by ezdxf (recovering what it can), OUT (cadconsole -i IN -o OUT) keeps every model-space entity with its kind and layer and audits clean, OUT2 (OUT read and written again) is byte for byte OUT
import collections
import sys

import ezdxf
from ezdxf import recover

src, out, out2 = sys.argv[1:4]
doc, _ = recover.readfile(src)
a = collections.Counter((e.dxftype(), e.dxf.get("layer", "0").upper()) for e in doc.modelspace())
res = ezdxf.readfile(out)
b = collections.Counter((e.dxftype(), e.dxf.get("layer", "0").upper()) for e in res.modelspace())
bad = False
if a != b:
    print("lost:", dict(a - b), "added:", dict(b - a))
    bad = True
auditor = res.audit()
for e in auditor.errors:
    print("audit:", e.message)
    bad = True
if open(out, "rb").read() != open(out2, "rb").read():
    print("second round trip differs")
    bad = True
print("entities=%d" % sum(b.values()))
print("bad" if bad else "ok")
