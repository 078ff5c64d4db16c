# The linetypes of a saved drawing as python3-ezdxf reads them, one line
# each: "NAME count length | 49 len 74 flags [75 shape 340 style 46 scale
# 50 rotation 44 x 45 y] ...", the style given by its name; then
# "AUDIT errors fixes".
import sys

import ezdxf


def f(v):
    return repr(round(float(v), 12))


doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
for lt in doc.linetypes:
    tags = lt.pattern_tags.tags
    n = [t.value for t in tags if t.code == 73]
    l = [t.value for t in tags if t.code == 40]
    corps = []
    for t in tags:
        if t.code in (49, 46, 50, 44, 45):
            corps += [str(t.code), f(t.value)]
        elif t.code in (74, 75):
            corps += [str(t.code), str(t.value)]
        elif t.code == 340:
            s = doc.entitydb.get(t.value)
            corps += ["340", s.dxf.name if s is not None else "?"]
    print(lt.dxf.name, n[0] if n else 0, f(l[0]) if l else "0", "|", " ".join(corps))
print("AUDIT", len(aud.errors), len(aud.fixes))
