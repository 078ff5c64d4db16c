#!/usr/bin/python3
# A reader of the client firm's DMPC export files, written from their line
# table: each line ";"-separated, ended by a line feed, Windows-1252.
#   1 INSEE code, 2 numeric start of the section ("%03d" or empty), 3 the
#   section without it, 4 the mother number (leading "0" and "+" gone, "DP"
#   for a public-domain one), 5 "*", 6 relic letter, 7 new number, 8 one
#   character of the relic's assignment, 9 surface (integer), 10 DMPC
#   number, 11 DMPC date, 12-14 issuer fields.
# Prints per line: insee|section|mother|domaine_public|letter|new|assignment|surface|no|date|e1|e2|eno
# with the section put together again and the mother number as the
# database writes it ("+0012" for DP12, "0045" for 45).
# Usage: tressalon_dmpc_lit.py <file>
import sys

data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\n"), "a line without its line feed"
assert b"\r" not in data, "lines end with a line feed alone"
for brut in data.decode("cp1252").split("\n")[:-1]:
    f = brut.split(";")
    assert len(f) == 14, (len(f), brut)
    assert f[4] == "*"
    assert f[1] == "" or (len(f[1]) >= 3 and f[1].isdigit())
    section = (str(int(f[1])) if f[1] else "") + f[2]
    mere = f[3]
    dp = mere.startswith("DP")
    if dp:
        mere = mere[2:]
    mere = ("+" if dp else "") + mere.rjust(4, "0")
    assert len(f[7]) == 1
    int(f[6])
    int(f[8])
    print("|".join([f[0], section, mere, "1" if dp else "0", f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13]]))
