#!/usr/bin/python3
# Every link of README.md and of the pages of docs/ points at a file that
# exists, and its anchor, if any, at a heading of that file (anchors made
# as the forge makes them: lower case, punctuation dropped, blanks as "-").
#   verifie_liens.py SOURCE
# Prints one line per broken link; exit status 1 when there is one.
import os
import re
import sys

LIEN = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def ancres(chemin):
    vues, resultat = {}, set()
    dans_code = False
    for ligne in open(chemin, encoding="utf-8"):
        if ligne.startswith("```"):
            dans_code = not dans_code
        if dans_code:
            continue
        m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", ligne)
        if not m:
            continue
        a = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
        n = vues.get(a, 0)
        vues[a] = n + 1
        resultat.add(a if n == 0 else "%s-%d" % (a, n))
    return resultat


def liens(chemin):
    dans_code = False
    for num, ligne in enumerate(open(chemin, encoding="utf-8"), 1):
        if ligne.startswith("```"):
            dans_code = not dans_code
        if dans_code:
            continue
        ligne = re.sub(r"`[^`]*`", "", ligne)  # code spans hold no links
        for m in LIEN.finditer(ligne):
            yield num, m.group(1)


def main():
    source = sys.argv[1]
    pages = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    pages += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    casses = []
    for page in pages:
        for num, cible in liens(page):
            if re.match(r"[a-z]+:", cible):
                continue  # another site: not checked here
            fichier, _, ancre = cible.partition("#")
            chemin = os.path.normpath(os.path.join(os.path.dirname(page), fichier)) if fichier else page
            nom = "%s:%d: %s" % (os.path.relpath(page, source), num, cible)
            if not os.path.exists(chemin):
                casses.append(nom + " (fichier absent)")
            elif ancre and (not chemin.endswith(".md") or ancre not in ancres(chemin)):
                casses.append(nom + " (section absente)")
    for c in casses:
        print(c)
    return 1 if casses else 0


if __name__ == "__main__":
    sys.exit(main())
