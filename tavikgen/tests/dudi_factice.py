#!/usr/bin/env python3
"""A fake cadastral web service on loopback for the tests of CDudi.

dudi_factice.py DIR
    serves on 127.0.0.1 at a free port, prints the port on the first line
    and runs until killed. Every request is appended to DIR/requetes.jsonl
    (path and query parsed by urllib.parse.parse_qs).

The site: a frameset (SOMMAIRE the menu, TRAVAIL the working frame) whose
top window holds the check-and-submit function Verifi and the session
values; the search form frmConsultation (cdc_rechgen.asp), the parcel list
frmListepar or the cancelled parcel frmParannulee, the unit search
frmRechdet and the unit list frmListelot, the owners page frmTitulaires
(cdc_titulaires.asp), and the log-out pages som_quitter.asp and
som_quitter1.asp. /vide.asp is a frameset whose working frame has no form.
"""
import json
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# (insee, prefix, section, number) -> parcel cells after the check box
PARCELLES = {
    ("45001", "000", "AB", "0012"): ["ORLEANS", "000", "AB", "12", "1 234 m", "TERRES", "LE BOURG", "B"],
    ("01234", "000", "A", "0012"): ["AMBERIEU", "000", "A", "12", "560", "SOL", "12 RUE DU PONT", "B"],
    ("45001", "123", "AB", "0007"): ["ORLEANS", "123", "AB", "7", "80 m", "JARDIN", "LA VIGNE", "B"],
    ("45234", "000", "BK", "0112"): ["ORLEANS", "000", "BK", "112", "1 500 m", "SOL", "LES PRES", "B"],
    ("45001", "000", "ZZ", "0001"): ["ORLEANS", "000", "ZZ", "1", "10", "LANDE", "LES PRES", "B"],
    ("45234", "000", "BK", "0113"): ["ORLEANS", "000", "BK", "113", "250", "VIGNE PRE", "12 RUE DES LILAS", "B"],
    ("45234", "000", "BK", "0114"): ["ORLEANS", "000", "BK", "114", "90", "JARDIN", "LE CLOS", "B"],
    ("41018", "000", "CL", "0204"): ["BLOIS", "000", "CL", "204", "400", "TERRES", "LA FORET", "B"],
}
ANNULEES = {("45001", "000", "AC", "0005")}
# parcel -> units (unit number, division number, description, share, owner)
LOTS = {
    ("45001", "000", "AB", "0012"): [(12, 5, "APPARTEMENT", "120 / 1000", "MARTIN"), (3, 5, "CAVE", "5/1000", "DURAND")],
    ("45001", "123", "AB", "0007"): [(4, 1, "GARAGE", "10/100", "PETIT")],
    ("45234", "000", "BK", "0114"): [(1, 2, "CAVE", "7", "MARTIN"), (2, 2, "GRENIER", "30 / 100", "MARTIN")],
}
# The owners of the land-consolidation parcels: BK 112 and BK 113 share
# theirs; the woman of BK 114 has a spouse (seven cells) and an address of
# one line.
PROPRIETAIRES_BK = [["DE LA TOUR Pierre Yves", "M", "01/02/1950", "045 ORLEANS", "PP",
                     "1 RUE HAUTE<br/> 45000 ORLEANS"],
                    ["SCI DU PONT", "123456789", "", "", "US", "2 QUAI<br/>45000 ORLEANS"]]
TITULAIRES = {
    ("45001", "000", "AB", "0012"): [["DE LA TOUR Pierre Yves", "M", "01/02/1950", "45 ORLEANS", "PP",
                                      "1 RUE HAUTE<br/> 45000 ORLEANS"],
                                     ["SCI DU PONT", "123456789", "", "", "US", "2 QUAI<br/>45000 ORLEANS"]],
    ("01234", "000", "A", "0012"): [["DUPONT MARIE-ANNE", "F", "03/04/1960", "01 AMBERIEU", "PP", "3 PLACE"]],
    ("45001", "123", "AB", "0007"): [["PETIT Jean", "M", "", "", "PP", "4 RUE"]],
    ("45234", "000", "BK", "0112"): PROPRIETAIRES_BK,
    ("45234", "000", "BK", "0113"): PROPRIETAIRES_BK,
    ("45234", "000", "BK", "0114"): [["MARTIN Jeanne Louise", "F", "03/04/1960", "045 ORLEANS", "DURAND Paul Henri",
                                      "PP", "7 RUE BASSE"]],
    ("41018", "000", "CL", "0204"): [["DUPONT MARIE-ANNE", "F", "03/04/1960", "01 AMBERIEU", "PP", "3 PLACE"]],
}


def frameset(travail):
    return ("<html><head><title>DUDI</title><script>"
            "var txtOffice='OF45', txtSession='S123', txtUtilisateur='geometre';"
            "document.cookie='dudi=S123; path=/';document.cookie='Utilisateur=geometre; path=/';"
            "document.cookie='Office=OF45; path=/';"
            "function Verifi(a, b) { var d = frames['TRAVAIL'].document;"
            " var f = d.forms['frmConsultation']; if (f) f.submit(); }"
            "</script></head><frameset cols='20%,80%'><frame name='SOMMAIRE' src='som_menu.asp'>"
            "<frame name='TRAVAIL' src='" + travail + "'></frameset></html>")


def page(corps, tete=""):
    return "<html><head><meta charset='utf-8'>" + tete + "</head><body>" + corps + "</body></html>"


def menu():
    options = "".join("<option value='som_%d.asp'>Entree %d</option>" % (i, i) for i in range(11))
    return page("<form name='frmMenu' method='post' action='som_menu.asp'><select name='lstMenu'>" + options +
                "</select><input type='hidden' name='txtSession'><input type='hidden' name='txtUtilisateur'>"
                "<input type='hidden' name='txtOffice'></form>")


def consultation():
    return page("<form name='frmConsultation' method='get' action='cdc_resultat.asp'>"
                "<input name='txtCcodep'><input name='txtCcoins'><input name='txtCcoprf'><input name='txtCcosec'>"
                "<input name='txtDnupla'><input type='checkbox' name='chkParcom'>"
                "<input type='radio' name='rdTyperecherche' value='par' checked>"
                "<input type='radio' name='rdTyperecherche' value='lot'></form>")


def cle(q, insee_dep="txtCcodep", insee_com="txtCcoins"):
    un = lambda k: (q.get(k) or [""])[0]
    return (un(insee_dep) + un(insee_com), un("txtCcoprf") or "000", un("txtCcosec"), un("txtDnupla"))


def resultat(q):
    un = lambda k: (q.get(k) or [""])[0]
    if un("rdTyperecherche") == "lot":
        return page("<form name='frmRechdet' method='get' action='cdc_lots.asp'><input name='txtCcodep'>"
                    "<input name='txtCcoins'><input name='txtCcosec'><input name='txtDnupla'></form>",
                    "<script>function verif() { if (confirm('Rechercher les lots ?'))"
                    " document.forms['frmRechdet'].submit(); }</script>")
    k = cle(q)
    if k in ANNULEES:
        return page("<form name='frmParannulee'><p>Parcelle annulee</p></form>")
    rangs = "<tr><th>Sel</th><th>Commune</th><th>Pfx</th><th>Sect</th><th>No</th><th>Surf</th></tr>"
    c = PARCELLES.get(k)
    if c:
        cellules = ["<input type='checkbox' name='chk0'>", c[0], c[1],
                    "<INPUT type=\"text\" value=\"%s\" size=\"2\">" % c[2], c[3], c[4] + "<sup>2</sup>", c[5], c[6],
                    c[7]]
        rangs += "<tr>" + "".join("<td>%s</td>" % x for x in cellules) + "</tr>"
    return page("<form name='frmListepar'><table><tr><td>Liste</td></tr></table><table>" + rangs +
                "</table></form>")


def lots(q):
    k = cle(q)
    k = (k[0], next((p for (i, p, s, n) in LOTS if (i, s, n) == (k[0], k[2], k[3])), "000"), k[2], k[3])
    if k in ANNULEES:
        return page("<form name='frmParannulee'></form>")
    rangs = "<tr><th>Sel</th><th>a</th><th>b</th><th>c</th><th>Lot</th><th>Desc</th><th>Part</th><th>Nom</th></tr>"
    for (lot, div, desc, part, nom) in LOTS.get(k, []):
        appel = "<a href=\"javascript:Titulaires('%s','%s','%s','%d','%d')\">Titulaires</a>" % (
            k[0], k[2], k[3], div, lot)
        cellules = ["<input type='checkbox'>", "x", "y", "z", "BAT A", str(lot), desc, part, nom, appel]
        rangs += "<tr>" + "".join("<td>%s</td>" % x for x in cellules) + "</tr>"
    return page("<form name='frmListelot'><table><tr><td>Lots</td></tr></table><table>" + rangs + "</table></form>")


def titulaires(q):
    un = lambda k: (q.get(k) or [""])[0]
    k = cle(q, "txtCcodep", "txtCcocom")
    personnes = TITULAIRES.get(k)
    if personnes is None or un("txtSession") != "S123":
        return "<html><body>Erreur de session</body></html>"
    if un("txtDnulot"):
        personnes = [["PROPRIO LOT%s DIV%s" % (un("txtDnulot"), un("txtDnupdl")), "M", "", "", "PP", "5 RUE"]]
    rangs = "".join("<tr>" + "".join("<td><FONT size=1>%s</FONT></td>" % x for x in p) + "</tr>" for p in personnes)
    return page("<form name=\"frmTitulaires\"><p>Adresse des titulaires de droit</p><table>" + rangs +
                "</table></form>")


class Gestion(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reponds(self, corps, code=200, entetes=()):
        b = corps.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(b)))
        self.send_header("Cache-Control", "no-store")
        for k, v in entetes:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(b)

    def traite(self):
        n = int(self.headers.get("Content-Length") or 0)
        corps = self.rfile.read(n).decode("latin-1") if n else ""
        url = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(url.query + ("&" + corps if corps else ""))
        with self.server.verrou:
            with open(os.path.join(self.server.d, "requetes.jsonl"), "a") as f:
                f.write(json.dumps({"verb": self.command, "path": url.path, "query": q}) + "\n")
        chemin = url.path.rsplit("/", 1)[-1]
        if chemin in ("index.asp", ""):
            return self.reponds(frameset("cdc_accueil.asp"))
        if chemin == "vide.asp":
            return self.reponds(frameset("cdc_vide.asp"))
        if chemin == "cdc_vide.asp":
            return self.reponds(page("<p>Service indisponible</p>"))
        if chemin == "som_menu.asp":
            return self.reponds(menu())
        if chemin == "cdc_accueil.asp":
            return self.reponds(page("<form name='frmAccueil' method='post' action='cdc_accueil.asp'>"
                                     "<p>Bienvenue</p></form>"))
        if chemin == "cdc_rechgen.asp":
            return self.reponds(consultation())
        if chemin == "cdc_resultat.asp":
            return self.reponds(resultat(q))
        if chemin == "cdc_lots.asp":
            return self.reponds(lots(q))
        if chemin == "cdc_titulaires.asp":
            return self.reponds(titulaires(q))
        if chemin == "som_quitter.asp":
            return self.reponds("", 302, [("Location", "som_quitter1.asp")])
        if chemin == "som_quitter1.asp":
            return self.reponds(page("<p id='fin'>Deconnecte</p>"))
        return self.reponds(page("introuvable"), 404)

    do_GET = traite
    do_POST = traite


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    s = ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
    s.d = d
    s.verrou = threading.Lock()
    print(s.server_address[1], flush=True)
    s.serve_forever()


if __name__ == "__main__":
    main()
