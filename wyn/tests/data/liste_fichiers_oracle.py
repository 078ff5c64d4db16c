"""A model of the file-list normalisation, written from its description.

argv: seed, number of lists. Prints, for each list, its strings then a line
"=" then the normalised strings then a line "#", every string in hex of its
Windows-1252 bytes. The model inserts each key into a sorted array, an equal
key dropped, as the description tells (no sort routine).
"""
import random
import sys

SEP = b"\xa3"


def upper(b):
    out = bytearray()
    for c in b:
        if 0x61 <= c <= 0x7A or (0xE0 <= c <= 0xFE and c != 0xF7):
            c -= 32
        elif c in (0x9A, 0x9C, 0x9E):
            c -= 16
        elif c == 0xFF:
            c = 0x9F
        out.append(c)
    return bytes(out)


def normalise(liste):
    cles = []
    # A file before any folder entry: in the empty folder.
    dossier = SEP
    for e in liste[3:]:
        if len(e) < 2:
            continue
        reste = upper(e[2:])
        pre = e[:2]
        if pre == b"D=":
            dossier = reste + SEP
            continue
        if pre in (b"F=", b"f="):
            cle = dossier + reste + pre
        elif pre == b"X=":
            cut = reste.rfind(b"\\")
            cle = reste[:cut + 1] + SEP + reste[cut + 1:] + b"F="
        else:
            continue
        # Walk from the start: an equal key is dropped, the key goes before
        # the first greater one, else at the end.
        i = 0
        while i < len(cles) and cles[i] < cle:
            i += 1
        if i < len(cles) and cles[i] == cle:
            continue
        cles.insert(i, cle)
    out = list(liste[:3])
    precedent = None
    ecrit = None
    for cle in cles:
        pre, corps = cle[-2:], cle[:-2]
        if corps == precedent:
            continue
        precedent = corps
        s = corps.find(SEP)
        d, nom = (b"", corps) if s < 0 else (corps[:s], corps[s + 1:])
        if ecrit is None or ecrit != d:
            out.append(b"D=" + d)
            ecrit = d
        out.append(pre + nom)
    return out


def nom(r):
    lettres = "abcAB12_-"
    n = "".join(r.choice(lettres) for _ in range(r.randint(1, 3)))
    if r.random() < 0.2:
        n += "\xe9"
    return n.encode("cp1252")


def dossier(r):
    return b"C:\\" + b"\\".join(nom(r) for _ in range(r.randint(1, 2))) + b"\\"


def liste_hasard(r):
    l = [b"$L_FICH", b"NOM", b"Liste Fichiers d\xe9part"]
    if r.random() < 0.5:
        l.append(b"C:\\PROJET\\")
    for _ in range(r.randint(0, 25)):
        k = r.random()
        if k < 0.25:
            l.append(b"D=" + dossier(r))
        elif k < 0.55:
            e = (b"F=" if r.random() < 0.6 else b"f=") + nom(r) + b".dwg"
            if r.random() < 0.2:
                e += b"|texte " + nom(r)
            l.append(e)
        elif k < 0.85:
            l.append(b"X=" + dossier(r) + nom(r) + b".DXF")
        else:
            l.append(r.choice([b"", b"Z", b"?=x", b"d=C:\\"]))
    return l


def main():
    r = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        l = liste_hasard(r)
        for e in l:
            print(e.hex())
        print("=")
        for e in normalise(l):
            print(e.hex())
        print("#")


main()
