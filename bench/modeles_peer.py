#!/usr/bin/env python3
"""Peer of bench_modeles: a plain Python report of a table.

modeles_peer.py make DB ROWS
    writes the table T (ID, NOM, PRENOM, VILLE, CP, SURFACE, PRIX, CODE) of
    ROWS rows into the SQLite file DB (a fixed random seed).
modeles_peer.py render DB OUT
    renders T ordered by ID as the HTML page of bench_modeles' template,
    with the sqlite3 module and string joins (no template library), writes
    it to OUT (Windows-1252) and prints the seconds of the render (real and
    CPU) and the peak resident memory of the process (kB).
"""
import random
import resource
import sqlite3
import sys
import time

HEAD = "<html>\n<head><title>Liste des parcelles</title></head>\n<body>\r\n"
TETE = "<table border=1>\n"
PIED = "</table></body></html>\n"
VILLES = ["Lyon", "Aval", "Mont", "Évian", "Saint-Étienne", "Annecy", "Gex", "Thônes"]
NOMS = ["Dupont", "Martin", "Durand", "Petit", "Leroy", "Moreau", "Lefèvre", "Girard", "Bonnet", "André"]


def make(db, rows):
    r = random.Random(90)
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE T (ID INTEGER, NOM TEXT(30), PRENOM TEXT(30), VILLE TEXT(30), CP TEXT(5), "
                "SURFACE DOUBLE, PRIX DOUBLE, CODE INTEGER)")
    con.executemany("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    ((i, r.choice(NOMS) + str(i % 97), r.choice(NOMS), r.choice(VILLES), "%05d" % r.randrange(1000, 96000),
                      round(r.uniform(10, 99999), 3), round(r.uniform(0, 1e6), 4), r.randrange(0, 10 ** 6))
                     for i in range(1, rows + 1)))
    con.commit()
    con.close()


def render(db, out):
    t0, c0 = time.perf_counter(), time.process_time()
    con = sqlite3.connect(db)
    parts = [HEAD, TETE]
    for i, nom, prenom, ville, cp, surface, prix, code in con.execute(
            "SELECT ID, NOM, PRENOM, VILLE, CP, SURFACE, PRIX, CODE FROM T ORDER BY ID"):
        parts.append("".join(("<tr><td>", str(i), "</td><td>", nom, "</td><td>", prenom, "</td><td>", ville,
                              "</td><td>", cp, "</td><td>", "%.2f" % surface, "</td><td>", "%.2f" % prix,
                              "</td><td>", str(code), "</td></tr>\n")))
    parts.append(PIED)
    with open(out, "wb") as f:
        f.write("".join(parts).encode("cp1252"))
    con.close()
    t, c = time.perf_counter() - t0, time.process_time() - c0
    print("%.6f %.6f %d" % (t, c, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


if sys.argv[1] == "make":
    make(sys.argv[2], int(sys.argv[3]))
else:
    render(sys.argv[2], sys.argv[3])
