"""Writes DXF files for the integration source's file lists.

argv: folder, then name:count pairs; each file holds count LINE entities
(R2000). A name ending in "!" gets a file that is not a drawing.
"""
import os
import sys

import ezdxf

dossier = sys.argv[1]
for arg in sys.argv[2:]:
    nom, _, n = arg.partition(":")
    chemin = os.path.join(dossier, nom.rstrip("!"))
    if nom.endswith("!"):
        with open(chemin, "w") as f:
            f.write("ceci n'est pas un DXF\n")
        continue
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(int(n)):
        msp.add_line((i, 0), (i, 1), dxfattribs={"layer": "L%d" % (i % 3)})
    doc.saveas(chemin)
