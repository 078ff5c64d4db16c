#!/usr/bin/python3
# A parcel file of the land-consolidation requests, written in binary DXF
# (R12 groups) by ezdxf's tag writer: an ENTITIES section holding, for each
# parcel of a JSON list [{"contour": [[x, y], ...], "numero": text,
# "calque": layer}, ...], its closed POLYLINE (vertices, SEQEND) then its
# TEXT at the first vertex. The file is then read back by a reader of the
# binary format written here from its description (sentinel, one-byte
# group codes, 255 then two bytes for extended data, values by code
# range), which prints the offset of each parcel's first group 0, one a
# line.
# Usage: remembrement_parcelles.py <JSON file> <path of the file>
import io
import json
import sys

from dxf_binaire import groupes

from ezdxf.lldxf.tagwriter import BinaryTagWriter

parcelles = json.load(open(sys.argv[1], encoding="utf-8"))
flux = io.BytesIO()
w = BinaryTagWriter(flux, dxfversion="AC1009", write_handles=False, encoding="cp1252")
w.write_signature()
for code, valeur in ((0, "SECTION"), (2, "ENTITIES")):
    w.write_tag2(code, valeur)
for p in parcelles:
    calque = p.get("calque", "0")
    w.write_tag2(0, "POLYLINE")
    w.write_tag2(8, calque)
    w.write_tag2(66, 1)
    for code, v in ((10, 0.0), (20, 0.0), (30, 0.0)):
        w.write_tag2(code, v)
    w.write_tag2(70, 1)
    for x, y in p["contour"]:
        w.write_tag2(0, "VERTEX")
        w.write_tag2(8, calque)
        for code, v in ((10, float(x)), (20, float(y)), (30, 0.0)):
            w.write_tag2(code, v)
    w.write_tag2(0, "SEQEND")
    w.write_tag2(8, calque)
    x, y = p["contour"][0]
    w.write_tag2(0, "TEXT")
    w.write_tag2(8, calque)
    for code, v in ((10, float(x)), (20, float(y)), (30, 0.0), (40, 1.0)):
        w.write_tag2(code, v)
    w.write_tag2(1, p["numero"])
for code, valeur in ((0, "ENDSEC"), (0, "EOF")):
    w.write_tag2(code, valeur)
octets = flux.getvalue()
with open(sys.argv[2], "wb") as f:
    f.write(octets)


for debut, code, valeur in groupes(octets):
    if code == 0 and valeur == "POLYLINE":
        print(debut)
