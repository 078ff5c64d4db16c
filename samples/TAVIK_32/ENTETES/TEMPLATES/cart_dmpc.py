"""Writes the DMPC sheet template CART_DMPC.dwg (a binary DXF under the name
the installation looks for): one layout "DMPC_A3", A3 landscape, with its
viewport on the model, the title block "CARTOUCHE_DMPC" whose attributes
carry the tags the plug-in fills, and the north arrow "1FLNO".

    /usr/bin/python3 cart_dmpc.py [OUT] [TAG=TEXT ...]

OUT defaults to CART_DMPC.dwg beside this script; TAG=TEXT gives an
attribute a text other than its default, TORSION=DEGREES turns the
viewport's view (tests).
"""
import os
import sys

import ezdxf

# Tag, default text, position on the sheet (mm).
ATTRIBUTS = [
    ("COMMUNE", "COMMUNE", (300, 60)),
    ("SECTION", "..", (300, 52)),
    ("ECHORIGINE", "..", (300, 44)),
    ("ECHEDITION", "..", (300, 36)),
    ("DATEEDITION", "..", (300, 28)),
    ("SIGNATAIRE", "..", (300, 20)),
    ("DA_DRESSE_VILLE", "..", (360, 20)),
    ("DA_NO_AFFAIRE", "..", (360, 12)),
]


def ecrit(chemin, textes):
    doc = ezdxf.new("R2010", setup=True)
    doc.header["$INSUNITS"] = 6  # metres
    doc.layers.add("CARTOUCHE", color=7)
    doc.layers.add("FENETRES", color=8)

    fleche = doc.blocks.new("1FLNO")
    fleche.add_lwpolyline([(0, 10), (-3, -5), (0, -2), (3, -5)], close=True)
    fleche.add_text("N", dxfattribs={"height": 3, "insert": (-1, 11)})

    cartouche = doc.blocks.new("CARTOUCHE_DMPC")
    cartouche.add_lwpolyline([(290, 5), (415, 5), (415, 70), (290, 70)], close=True)
    for tag, defaut, (x, y) in ATTRIBUTS:
        cartouche.add_text(tag.title() + " :", dxfattribs={"height": 2, "insert": (x - 0, y + 3)})
        cartouche.add_attdef(tag, (x, y), defaut, dxfattribs={"height": 2.5})

    doc.layouts.new("DMPC_A3")
    doc.layouts.delete("Layout1")
    feuille = doc.layouts.get("DMPC_A3")
    feuille.page_setup(size=(420, 297), margins=(5, 5, 5, 5), units="mm", name="ISO_A3_(420.00_x_297.00_MM)")
    feuille.add_lwpolyline([(5, 5), (415, 5), (415, 292), (5, 292)], close=True,
                           dxfattribs={"layer": "CARTOUCHE"})
    vp = feuille.add_viewport(center=(147.5, 148.5), size=(275, 277), view_center_point=(0, 0), view_height=277,
                              dxfattribs={"layer": "FENETRES"})
    vp.dxf.status = 2
    if "TORSION" in textes:
        vp.dxf.view_twist_angle = float(textes.pop("TORSION"))
    ref = feuille.add_blockref("CARTOUCHE_DMPC", (0, 0), dxfattribs={"layer": "CARTOUCHE"})
    valeurs = {tag: textes.get(tag, defaut) for tag, defaut, _ in ATTRIBUTS}
    ref.add_auto_attribs(valeurs)
    feuille.add_blockref("1FLNO", (400, 270), dxfattribs={"layer": "CARTOUCHE"})
    doc.saveas(chemin, fmt="bin")


if __name__ == "__main__":
    args = sys.argv[1:]
    sortie = os.path.join(os.path.dirname(os.path.abspath(__file__)), "CART_DMPC.dwg")
    if args and "=" not in args[0]:
        sortie = args.pop(0)
    ecrit(sortie, dict(a.split("=", 1) for a in args))
