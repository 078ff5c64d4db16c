"""A stand-in for the KLT/ATL converters, mapped in [PROGRAMMES].

argv: mode, input file. Its "ATL" files are the KLT text after the line
"FAUX-ATL". klt2atl writes NAME.ATL beside NAME.KLT, atl2klt the reverse;
echec ends with status 3 and writes nothing, muet ends with 0 and writes
nothing.
"""
import os
import sys

TETE = b"FAUX-ATL\r\n"


def main():
    mode, entree = sys.argv[1], sys.argv[2]
    base, _ = os.path.splitext(entree)
    if mode == "echec":
        return 3
    if mode == "muet":
        return 0
    with open(entree, "rb") as f:
        donnees = f.read()
    if mode == "klt2atl":
        with open(base + ".ATL", "wb") as f:
            f.write(TETE + donnees)
        return 0
    if mode == "atl2klt":
        if not donnees.startswith(TETE):
            return 2
        with open(base + ".KLT", "wb") as f:
            f.write(donnees[len(TETE):])
        return 0
    return 1


sys.exit(main())
