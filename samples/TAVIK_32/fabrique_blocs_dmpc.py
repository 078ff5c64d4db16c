# /usr/bin/python3 samples/TAVIK_32/fabrique_blocs_dmpc.py samples/TAVIK_32/INSERTS
"""Writes the block drawings of the DMPC workstation, in drawing units of a
1/1000 plan (the "1" symbols are scaled by the plan's factor when inserted):
1PARDMPC (a DMPC centroid: its parcel and terrier texts and one template
division, its letter, surface, plot and index at the standard places),
2COTEDMPC (a dimension: the two extremity texts and the distance),
PTNUMDMPC (a numbered survey point), PTRAT (a Helmert tie point, its number
as first attribute) and 1MURMIT (a party-wall mark)."""

import os
import sys

import ezdxf


def bloc(chemin, dessine):
    doc = ezdxf.new("R2000")
    dessine(doc.modelspace())
    # Binary DXF under the .DWG name, as the host writes its drawings.
    doc.saveas(chemin, fmt="bin")


def centro_dmpc(msp):
    msp.add_circle((0, 0), 0.5)
    msp.add_attdef("NPAR", insert=(0, -2.5), text="", dxfattribs={"height": 1})
    msp.add_attdef("NTER", insert=(0, -4), text="", dxfattribs={"height": 1})
    # The template division: at two text heights from the insertion point,
    # along or across the text direction.
    msp.add_attdef("R1", insert=(2, 0), text="", dxfattribs={"height": 1})
    msp.add_attdef("SR1", insert=(0, 2), text="", dxfattribs={"height": 1})
    msp.add_attdef("PR1", insert=(-2, 0), text="", dxfattribs={"height": 1})
    msp.add_attdef("IR1", insert=(0, 3), text="", dxfattribs={"height": 1})
    msp.add_attdef("CNPAR01", insert=(0, -5.5), text="", dxfattribs={"height": 1})


def cote(msp):
    for tag in ("EXT1", "EXT2"):
        msp.add_attdef(tag, insert=(0, 0), text="",
                       dxfattribs={"height": 0.5, "halign": 1, "valign": 2, "align_point": (0, 0)})
    msp.add_attdef("DIST", insert=(0, 0.2), text="", dxfattribs={"height": 0.5})


def point_numero(msp):
    msp.add_line((-0.3, 0), (0.3, 0))
    msp.add_line((0, -0.3), (0, 0.3))
    msp.add_attdef("NUM", insert=(0.4, 0.4), text="", dxfattribs={"height": 1})


def rattachement(msp):
    msp.add_circle((0, 0), 0.5)
    msp.add_line((-0.8, 0), (0.8, 0))
    msp.add_line((0, -0.8), (0, 0.8))
    msp.add_attdef("NO", insert=(0.7, 0.7), text="", dxfattribs={"height": 1})


def mitoyen(msp):
    # A tick across the limit, on its left (the block's y axis).
    msp.add_line((-1, 0), (1, 0))
    msp.add_line((0, 0), (0, 1))


if __name__ == "__main__":
    dossier = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "INSERTS")
    os.makedirs(dossier, exist_ok=True)
    bloc(os.path.join(dossier, "1PARDMPC.DWG"), centro_dmpc)
    bloc(os.path.join(dossier, "2COTEDMPC.DWG"), cote)
    bloc(os.path.join(dossier, "PTNUMDMPC.DWG"), point_numero)
    bloc(os.path.join(dossier, "PTRAT.DWG"), rattachement)
    bloc(os.path.join(dossier, "1MURMIT.DWG"), mitoyen)
