#!/usr/bin/python3
# Reads the associative hatch the CAD host saved: its pattern lines are the
# library's (read and scaled by ezdxf), its loops name their boundary
# objects, the boundaries name the hatch as their reactor.
#   hatch_dxf.py DRAWING PATFILE     prints "ok" or what differs
import sys

import ezdxf
from ezdxf.tools import pattern as ezpattern

doc = ezdxf.readfile(sys.argv[1])
pat = ezpattern.parse(open(sys.argv[2], encoding="cp1252").read())
msp = doc.modelspace()
errors = []
hatch = msp.query("HATCH")[0]
if hatch.dxf.pattern_name != "ANSI31":
    errors.append(f"motif {hatch.dxf.pattern_name}")
if hatch.dxf.associative != 1:
    errors.append("non associative")
want = ezpattern.scale_pattern(pat["ANSI31"], 0.5, 0)
got = hatch.pattern.as_list()
if len(got) != len(want):
    errors.append(f"{len(got)} lignes de motif au lieu de {len(want)}")
for g, w in zip(got, want):
    flat_g = [g[0], *g[1], *g[2], *g[3]]
    flat_w = [w[0], *w[1], *w[2], *w[3]]
    if len(flat_g) != len(flat_w) or any(abs(a - b) > 1e-9 for a, b in zip(flat_g, flat_w)):
        errors.append(f"ligne de motif {g} au lieu de {w}")
paths = list(hatch.paths)
if len(paths) != 3:
    errors.append(f"{len(paths)} contours")
else:
    pl = msp.query("LWPOLYLINE")[0]
    if paths[0].source_boundary_objects != [pl.dxf.handle]:
        errors.append(f"sources du contour 1 : {paths[0].source_boundary_objects}")
    if paths[1].source_boundary_objects:
        errors.append("le trou effacé est encore source")
    if len(paths[2].source_boundary_objects) != 4:
        errors.append(f"sources du contour 3 : {paths[2].source_boundary_objects}")
    pts = [tuple(round(c, 9) for c in v[:2]) for v in paths[0].vertices]
    if pts != [(5, 3), (15, 3), (15, 13), (5, 13)]:
        errors.append(f"contour 1 : {pts}")
    if hatch.dxf.handle not in pl.get_reactors():
        errors.append("la polyligne ne désigne pas la hachure")
auditor = doc.audit()
if auditor.has_errors:
    errors.append("audit : " + "; ".join(str(e.message) for e in auditor.errors))
print("ok" if not errors else "\n".join(errors))
