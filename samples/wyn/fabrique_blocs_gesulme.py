# /usr/bin/python3 samples/wyn/fabrique_blocs_gesulme.py samples/wyn/INSERTS
"""Writes the block drawings of the office link: 3GCHT.DWG (an affair box:
the unit square, scaled by the box's width and height when inserted) and
2GCENTRO.DWG (a centroid: the unit circle and its centre cross, scaled by
the radius). Each holds an attribute definition tagged TEXTE that receives
the record's text."""

import os
import sys

import ezdxf


def bloc(chemin, dessine):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    dessine(msp)
    doc.saveas(chemin)


def chantier(msp):
    msp.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
    msp.add_attdef("TEXTE", insert=(0.02, 0.02), text="", dxfattribs={"height": 0.04})


def centroide(msp):
    msp.add_circle((0, 0), 1)
    msp.add_line((-0.2, 0), (0.2, 0))
    msp.add_line((0, -0.2), (0, 0.2))
    msp.add_attdef("TEXTE", insert=(-1, -1.3), text="", dxfattribs={"height": 0.2})


if __name__ == "__main__":
    dossier = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "INSERTS")
    os.makedirs(dossier, exist_ok=True)
    bloc(os.path.join(dossier, "3GCHT.DWG"), chantier)
    bloc(os.path.join(dossier, "2GCENTRO.DWG"), centroide)
