#!/usr/bin/python3
# Oracles of the land-consolidation tests, written from the rules the
# tests check, independently of the plug-in's code:
#   attributs <hex> ...        per text (Windows-1252 bytes in hex): the
#                              CLAS code, the EXP number and name
#                              ("classe|number|name", texts in hex)
#   spa <json>                 per block {"bloc": name, "attributs": [[tag, text]]}
#                              (texts as \u escapes of Windows-1252 bytes): its
#                              request text, one line each
#   udl <file>                 the data link read as its format says: the
#                              byte-order mark FF FE, UTF-16LE, three lines
#                              each ended by CR LF, no zero; prints the data
#                              source (its quotes undone), or fails
#   fichier_n <json> <file>    a parcel file written by ezdxf's R12 writer in
#                              binary form: [[[polyline points], "text", x, y], ...]
#                              each parcel a closed polyline and a text
#   entites <file>             a binary DXF read group by group from the
#                              format's description (sentinel, 1-byte codes,
#                              255 then a 2-byte code, values by code range):
#                              "offset type layer" for each entity of the
#                              ENTITIES section, the offset that of its group 0
#   dedans <json>              shapely: {"contours": [[[x, y], ...]], "points": [[x, y]]}:
#                              per point the index of the last contour that
#                              contains it, -1 for none
import json
import re
import struct
import sys
import unicodedata


def latin(t):
    return bytes.fromhex(t).decode("cp1252")


def majuscules(t):
    r = []
    for c in t:
        d = unicodedata.normalize("NFD", c)
        base = d[0] if d and d[0].isascii() and len(d) > 1 else c
        r.append(base.upper() if base.isalpha() else base)
    return "".join(r)


def classe(t):
    k = max(t.rfind("&"), t.rfind("."), t.rfind(":"))
    return majuscules(t[k + 1:][:19])


def exploitant(t):
    b = t.encode("cp1252")
    m = re.match(rb"[+-]?[0-9]+", b)
    n = int(m.group(0)) if m else 0
    if n > 2**31 - 1 or n < -2**31:
        n = 0
    nom = t
    for i, o in enumerate(b):
        if o <= 32 or o >= 128:
            nom = b[i + 1:].decode("cp1252")
            break
    return n, nom


def hexa(t):
    return t.encode("cp1252").hex()


def num(t):
    """The length of the numeric start: "+-0123456789.", a sign first only."""
    n = 0
    for i, c in enumerate(t):
        if c in "0123456789." or (c in "+-" and i == 0):
            n += 1
        else:
            break
    return n


def texte_spa(bloc, attributs):
    r = "N:" if bloc in ("1S213", "1S214") or bloc.startswith("1PARCN") else "A:"
    for tag, texte in attributs:
        g = tag.upper()
        t = texte.strip(" ")
        if g.startswith("PAR") or g.startswith("NPAR"):
            b = t.find(" ")
            if 1 <= b <= 17:
                t = t[:b]
            if "&" not in t:
                continue
            n = num(t)
            if n > 3:
                n -= 3
            et = t.index("&")
            commune = t[:n] if n > 0 else "1"
            section = t[n:et]
            reste = t[et + 1:]
            if "." in reste:
                reste = reste[reste.index(".") + 1:]
            numero = reste[:8]
            while num(numero) < 4:
                numero = "0" + numero
            r += "$P:%s,%s,%s;" % (commune, section, numero)
        elif g.startswith("FOL") or g.startswith("EXP"):
            b = t.find(" ")
            t = t[:b] if 0 <= b < 7 else t[:5]
            if not t:
                continue
            if g[0] == "F" and 1 <= num(t) <= 4:
                t = "0" * (5 - num(t)) + t
            r += "$%s:%s;" % (g[0], t)
    return r


def lit_udl(chemin):
    b = open(chemin, "rb").read()
    assert b[:2] == b"\xff\xfe", "no byte-order mark"
    assert len(b) % 2 == 0
    t = b[2:].decode("utf-16-le")
    assert "\0" not in t, "a zero"
    assert t.endswith("\r\n")
    lignes = t.split("\r\n")[:-1]
    assert len(lignes) == 3, lignes
    assert "\n" not in "".join(lignes) and "\r" not in "".join(lignes)
    assert lignes[0] == "[oledb]"
    assert lignes[1] == "; Everything after this line is an OLE DB initstring"
    p = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
    s = "Persist Security Info=False"
    assert lignes[2].startswith(p) and lignes[2].endswith(";" + s), lignes[2]
    v = lignes[2][len(p):-len(s) - 1]
    if v[:1] in "\"'" and len(v) >= 2 and v[-1] == v[0]:
        q = v[0]
        v = v[1:-1].replace(q + q, q)
    else:
        assert ";" not in v and '"' not in v and "'" not in v
    assert "Password" not in lignes[2] and "User ID" not in lignes[2]
    return v


def ecrit_fichier(parcelles, chemin):
    from ezdxf.addons import r12writer
    with r12writer(chemin, fmt="bin") as w:
        for points, texte, x, y in parcelles:
            w.add_polyline_2d(points, closed=True, layer="PARC")
            w.add_text(texte, insert=(x, y), height=2.0, layer="NUM")


def valeur(code):
    """The kind of a group's value, by the DXF reference's code ranges."""
    if 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 460 <= code <= 469 or 1010 <= code <= 1059:
        return "d"
    if 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 or 400 <= code <= 409 \
            or 1060 <= code <= 1070:
        return "h"
    if 90 <= code <= 99 or 420 <= code <= 429 or 440 <= code <= 459 or code == 1071:
        return "l"
    return "s"


def entites(chemin):
    b = open(chemin, "rb").read()
    sentinelle = b"AutoCAD Binary DXF\r\n\x1a\x00"
    assert b.startswith(sentinelle)
    p = len(sentinelle)
    groupes = []
    while p < len(b):
        debut = p
        code = b[p]
        p += 1
        if code == 255:
            code = struct.unpack_from("<h", b, p)[0]
            p += 2
        k = valeur(code)
        if k == "d":
            v = struct.unpack_from("<d", b, p)[0]
            p += 8
        elif k == "h":
            v = struct.unpack_from("<h", b, p)[0]
            p += 2
        elif k == "l":
            v = struct.unpack_from("<i", b, p)[0]
            p += 4
        else:
            z = b.index(b"\0", p)
            v = b[p:z].decode("cp1252")
            p = z + 1
        groupes.append((debut, code, v))
    r = []
    section = None
    courante = None
    for i, (debut, code, v) in enumerate(groupes):
        if code == 0:
            if courante:
                r.append(courante)
                courante = None
            if v == "SECTION":
                section = groupes[i + 1][2]
            elif v == "ENDSEC":
                section = None
            elif section == "ENTITIES" and v not in ("VERTEX", "SEQEND", "ATTRIB"):
                courante = [debut, v, ""]
        elif code == 8 and courante:
            courante[2] = v
    return r


def main():
    commande = sys.argv[1]
    if commande == "attributs":
        for h in sys.argv[2:]:
            t = latin(h)
            n, nom = exploitant(t)
            print("%s|%d|%s" % (hexa(classe(t)), n, hexa(nom)))
    elif commande == "spa":
        for b in json.load(open(sys.argv[2], encoding="utf-8")):
            print(texte_spa(b["bloc"], b["attributs"]))
    elif commande == "udl":
        print(lit_udl(sys.argv[2]))
    elif commande == "fichier_n":
        ecrit_fichier(json.load(open(sys.argv[2], encoding="utf-8")), sys.argv[3])
    elif commande == "entites":
        for debut, type_, calque in entites(sys.argv[2]):
            print(debut, type_, calque)
    elif commande == "dedans":
        from shapely.geometry import Point, Polygon
        d = json.load(open(sys.argv[2], encoding="utf-8"))
        contours = [Polygon(c) for c in d["contours"]]
        for x, y in d["points"]:
            dernier = -1
            for i, c in enumerate(contours):
                if c.contains(Point(x, y)):
                    dernier = i
            print(dernier)
    else:
        sys.exit("commande inconnue : " + commande)


main()
