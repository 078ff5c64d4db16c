#!/usr/bin/python3
# The parcel reference, number and folio rules of centroid blocks, written
# from their description, not from the plug-in's code: for each line of the
# file (Windows-1252 bytes) the fields
#   commune|section|folio_source|indice|numero|folio|fol_folio|fol_libelle|pnt|pnt_sr|pnt_sz
# where the first six come from reading the line as a PAR text (then the
# folio normalised without forcing), fol_ from reading it as a FOL text in a
# fresh record (normalised), pnt the parcel-number part as a PAR text,
# pnt_sr as an SR text, pnt_sz as a PAR text without a final zero.
import sys

NUMERIQUE = b"+-0123456789."
# The capitals of the suite's case table for the letters the generator uses.
MAJ = {0xE9: ord("E"), 0xE7: ord("C"), 0xE0: ord("A"), 0xC9: ord("E")}


def majuscules(b):
    out = bytearray()
    for c in b:
        if ord("a") <= c <= ord("z"):
            c -= 32
        out.append(MAJ.get(c, c))
    return bytes(out)


def longueur_numerique(t):
    """Length of the numeric part at the start: a sign only first."""
    n = 0
    while n < len(t) and t[n] in NUMERIQUE:
        if t[n] in b"+-" and n > 0:
            break
        n += 1
    return n


def entier(t):
    """The integer at the start of the text, as C's atoi."""
    i = 0
    while i < len(t) and t[i] in b" \t\n\v\f\r":
        i += 1
    signe = 1
    if i < len(t) and t[i] in b"+-":
        signe = -1 if t[i] == ord("-") else 1
        i += 1
    v = 0
    while i < len(t) and 48 <= t[i] <= 57:
        v = v * 10 + t[i] - 48
        i += 1
    return signe * v


class Centro:
    def __init__(self):
        self.commune = 1
        self.section = b""
        self.folio = b""
        self.folio_source = 0
        self.indice = 0
        self.numero = b""
        self.libelle = b""


def lit_reference(c, t):
    fin = t.find(b"&")
    if fin < 0:
        fin = len(t)
    n = longueur_numerique(t)
    debut = 0
    if n > 0:
        v = entier(t)
        c.commune = v
        debut = n
        if v > 1000:
            c.commune = v // 1000
            debut = max(n - 3, 0)
    c.section = b""
    if debut < fin:
        s = t[debut:fin][:9]
        if s and s[-1] < ord("A"):
            s = s[:-1]
        c.section = majuscules(s)
    if fin >= len(t):
        return b""
    p = fin + 1
    dp = t.find(b":", p)
    if dp >= 0:
        if c.folio_source != 2:
            c.folio = t[p:dp][:11]
            c.folio_source = 1
        p = dp + 1
    pt = t.find(b".", p)
    if pt >= 0:
        c.indice = entier(t[p:])
        p = pt + 1
    return t[p:]


def lit_numero(c, t):
    if b"&" in t:
        t = lit_reference(c, t)
    plus = t[:1] == b"+"
    if plus:
        t = t[1:]
    n = longueur_numerique(t)
    if n == 0 or t[:1] == b"+":
        n = 4 if t else 0
    if n == 0:
        num = b""
    else:
        pos = 0 if n >= 4 else 4 - n
        num = b"0" * pos + t[: 9 - pos]
    if plus:
        num = b"+" + num[1:]
    c.numero = majuscules(num)


def espace_reduit(t):
    t = t.replace(b"\t", b" ")
    while b"  " in t:
        t = t.replace(b"  ", b" ")
    return t.strip(b" ")


def lit_folio(c, t):
    t = espace_reduit(t)
    debut = 1 if t[:1] == b"_" else 0
    fin = debut
    chiffre = False
    while fin < len(t) and t[fin] != ord(":") and t[fin] > 32:
        if 48 <= t[fin] <= 57:
            chiffre = True
        fin += 1
    if fin - debut <= 11 and chiffre:
        c.folio = t[debut:fin]
        c.folio_source = 2
        if fin < len(t):
            c.libelle = t[fin + 1:]
    else:
        c.libelle = t[debut:]


def normalise(c, force):
    if c.folio_source == 0 and not force:
        return
    f = majuscules(c.folio[:11])
    for i, b in enumerate(f):
        if b < 33 or b > 127 or (i > 0 and b in b" !:;,|"):
            f = f[:i]
            break
    if f and len(f) < 5 and all(48 <= b <= 57 for b in f):
        f = b"0" * (5 - len(f)) + f
    c.folio = f
    c.folio_source = 0


def numero_texte(t, sr, sans_zero):
    r = t[:99]
    if sr:
        e = r.find(b"=")
        if e >= 0:
            r = r[:e]
    else:
        for i, b in enumerate(r):
            if b <= 32 or b >= 127 or b in b"(.=":
                r = r[:i]
                break
    if sans_zero and len(r) == 2 and r[1:] == b"0":
        r = r[:1]
    return r


def ligne(t):
    c = Centro()
    lit_numero(c, t)
    source = c.folio_source
    normalise(c, False)
    f = Centro()
    lit_folio(f, t)
    normalise(f, False)
    champs = [str(c.commune).encode(), c.section, str(source).encode(), str(c.indice).encode(), c.numero,
              c.folio, f.folio, f.libelle, numero_texte(t, False, False), numero_texte(t, True, False),
              numero_texte(t, False, True)]
    return b"|".join(champs)


with open(sys.argv[1], "rb") as entree:
    for l in entree.read().split(b"\n")[:-1]:
        sys.stdout.buffer.write(ligne(l) + b"\n")
