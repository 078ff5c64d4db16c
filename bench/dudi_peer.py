#!/usr/bin/env python3
"""Peer of bench_dudi: the owner cells of an owners page by html.parser.

dudi_peer.py PAGE RUNS
    reads PAGE (Windows-1252), then RUNS times: finds the owners form's
    markers as the service's reader does, parses the rest with
    html.parser.HTMLParser collecting each row's cells (a FONT element's
    text, "<br/>" as "|", blanks around trimmed); prints the median seconds
    of one parse, the number of rows and the sha1 of the rows written as
    the record lines ("PROP:" + ";" + cell ... + ";").
"""
import hashlib
import statistics
import sys
import time
from html.parser import HTMLParser


class Lignes(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.lignes = []
        self.cellules = None
        self.texte = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.cellules = []
        elif tag == "td" and self.cellules is not None:
            self.texte = []
        elif tag == "br" and self.texte is not None:
            self.texte.append("|")

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag == "td" and self.texte is not None:
            t = "".join(self.texte).strip()
            while " |" in t or "| " in t:
                t = t.replace(" |", "|").replace("| ", "|")
            self.cellules.append(t)
            self.texte = None
        elif tag == "tr" and self.cellules is not None:
            self.lignes.append("PROP:" + "".join(";" + c for c in self.cellules) + ";")
            self.cellules = None

    def handle_data(self, data):
        if self.texte is not None:
            self.texte.append(data)


def main():
    page = open(sys.argv[1], encoding="cp1252").read()
    runs = int(sys.argv[2])
    durees = []
    lignes = []
    for _ in range(runs):
        t0 = time.perf_counter()
        f = page.find('"frmTitulaires"')
        m = page.find("Adresse des titulaires de droit", f)
        p = Lignes()
        p.feed(page[m:])
        p.close()
        durees.append(time.perf_counter() - t0)
        lignes = p.lignes
    h = hashlib.sha1("\n".join(lignes).encode("cp1252")).hexdigest()
    print("%.6f %d %s" % (statistics.median(durees), len(lignes), h))


if __name__ == "__main__":
    main()
