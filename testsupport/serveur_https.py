#!/usr/bin/env python3
"""An HTTPS server on loopback for the tests and benchmarks of the HTTP code.

serveur_https.py pki DIR
    makes, with the openssl command, a test CA (ca.pem), a second CA that
    nobody trusts, and server certificates for 127.0.0.1 and localhost:
    good (from the test CA), wronghost (issued for another name), expired
    (valid in 2020 only) and untrusted (from the second CA).
serveur_https.py serve PKI DIR MODE CERT [USER]
    serves on 127.0.0.1 at a free port with PKI/CERT.pem, prints the port
    on the first line, and runs until killed or its parent ends.
    The password of USER is read from the environment (TAVIK_TEST_MDP).
    MODE echo: GET /bytes?n=N (N bytes 0..255 repeated), /slow (answers
    after 5 s), /auth (the user name heard, "none" without one); any other
    verb on /echo answers the body as it came, with the verb in X-Verb.
    MODE portail: a small surveyors' portal (below); every request is
    appended to DIR/requetes.jsonl with its query and form fields parsed by
    urllib.parse.parse_qs and its multipart parts by the email parser
    (part bytes in DIR/part_N.bin). DIR/refus.json, when present, maps
    "x,y" to the number of times the point is refused as not unique (-1:
    always).
    GET /referentielsoge/bbox answers "<bbox>xmin,ymin,xmax,ymax</bbox>" from
    DIR/bbox.json, which maps "insee|prefixe|section|numero" to the box.
"""
import base64
import email
import email.policy
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pki(d):
    os.makedirs(d, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "autreca"):
        openssl("req", "-x509", *ec, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "30",
                "-subj", "/CN=Tavik test " + ca, cwd=d)
    with open(os.path.join(d, "bon.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    with open(os.path.join(d, "autre.ext"), "w") as f:
        f.write("subjectAltName=DNS:autre.invalid\n")
    for nom, ca, ext in (("good", "ca", "bon.ext"), ("wronghost", "ca", "autre.ext"), ("untrusted", "autreca", "bon.ext")):
        openssl("req", "-new", *ec, "-keyout", nom + ".key", "-out", nom + ".csr", "-subj", "/CN=127.0.0.1", cwd=d)
        openssl("x509", "-req", "-in", nom + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
                "-days", "30", "-extfile", ext, "-out", nom + ".crt", cwd=d)
    # An expired certificate needs the ca command's dates.
    os.makedirs(os.path.join(d, "db"), exist_ok=True)
    open(os.path.join(d, "db", "index.txt"), "w").close()
    with open(os.path.join(d, "db", "serial"), "w") as f:
        f.write("1000\n")
    with open(os.path.join(d, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca=t\n[t]\ndir=db\ndatabase=db/index.txt\nserial=db/serial\nnew_certs_dir=db\n"
                "default_md=sha256\npolicy=p\ncopy_extensions=none\nx509_extensions=e\n[p]\ncommonName=supplied\n"
                "[e]\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("req", "-new", *ec, "-keyout", "expired.key", "-out", "expired.csr", "-subj", "/CN=127.0.0.1", cwd=d)
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", "-in", "expired.csr",
            "-startdate", "20200101000000Z", "-enddate", "20200201000000Z", "-out", "expired.crt", cwd=d)
    for nom in ("good", "wronghost", "untrusted", "expired"):
        with open(os.path.join(d, nom + ".pem"), "w") as f:
            f.write(open(os.path.join(d, nom + ".crt")).read() + open(os.path.join(d, nom + ".key")).read())


class Portail:
    def __init__(self, d):
        self.d = d
        self.lock = threading.Lock()
        self.dossiers = {}  # id -> fields
        self.refs = {}      # reference -> id
        self.points = {}    # "x,y" -> id
        self.documents = {}  # id -> (dossier, label, bytes)
        self.suivant = 100
        self.parts = 0
        self.refus = None

    def refuse(self, point, dossier):
        if self.refus is None:  # read at the first point, so that a test may write it after the start
            chemin = os.path.join(self.d, "refus.json")
            self.refus = json.load(open(chemin)) if os.path.exists(chemin) else {}
        r = self.refus.get(point, 0)
        if r != 0:
            if r > 0:
                self.refus[point] = r - 1
            return True
        proprio = self.points.get(point)
        if proprio is not None and proprio != dossier:
            return True
        self.points[point] = dossier
        return False


def xml(corps):
    return '<?xml version="1.0" encoding="UTF-8"?>' + corps


class Gestion(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # the head and the body go in two writes

    def log_message(self, *a):
        pass

    def reponds(self, code, corps, type_="text/xml; charset=UTF-8", entetes=()):
        if isinstance(corps, str):
            corps = corps.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", type_)
        self.send_header("Content-Length", str(len(corps)))
        for k, v in entetes:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(corps)

    def corps(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def utilisateur(self):
        a = self.headers.get("Authorization", "")
        if not a.startswith("Basic "):
            return None, None
        u, _, p = base64.b64decode(a[6:]).decode("latin-1").partition(":")
        return u, p

    def traite(self):
        s = self.server
        corps = self.corps()
        if s.mode == "echo":
            return self.echo(corps)
        u, p = self.utilisateur()
        if s.user and (u != s.user or p != s.mdp):
            return self.reponds(401, "<erreur>authentification</erreur>", entetes=[("WWW-Authenticate", 'Basic realm="t"')])
        return self.portail(corps)

    def echo(self, corps):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/bytes":
            n = int(urllib.parse.parse_qs(url.query)["n"][0])
            motif = bytes(range(256)) * (n // 256 + 1)
            return self.reponds(200, motif[:n], "application/octet-stream")
        if url.path == "/slow":
            time.sleep(5)
            return self.reponds(200, "late")
        if url.path == "/auth":
            u, _ = self.utilisateur()
            return self.reponds(200, u or "none", "text/plain")
        return self.reponds(200, corps, "application/octet-stream", [("X-Verb", self.command)])

    def portail(self, corps):
        s = self.server
        P = s.portail
        url = urllib.parse.urlsplit(self.path)
        requete = {"verb": self.command, "path": url.path, "target": self.path, "query": urllib.parse.parse_qs(url.query),
                   "ctype": self.headers.get("Content-Type", ""), "agent": self.headers.get("User-Agent", "")}
        ctype = self.headers.get("Content-Type", "")
        form = {}
        if ctype.startswith("multipart/form-data"):
            m = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + corps,
                                         policy=email.policy.HTTP)
            parts = []
            for part in m.iter_parts():
                with P.lock:
                    P.parts += 1
                    n = P.parts
                octets = part.get_payload(decode=True)
                with open(os.path.join(P.d, "part_%d.bin" % n), "wb") as f:
                    f.write(octets)
                parts.append({"name": part.get_param("name", header="content-disposition"),
                              "filename": part.get_filename(), "type": part.get_content_type(), "file": n,
                              "size": len(octets)})
            b = re.search(r"boundary=([^;]+)", ctype).group(1).encode()
            requete["parts"] = parts
            requete["closed"] = corps.endswith(b"\r\n--" + b + b"--\r\n")
        else:
            form = urllib.parse.parse_qs(corps.decode("latin-1"))
            journal = dict(form)
            if "password" in journal:  # the login's password: only whether it matched
                journal["password"] = ["ok" if journal["password"] == [self.server.mdp] else "faux"]
            requete["form"] = journal
            if "password" not in form:
                requete["raw"] = corps.decode("latin-1")  # replayed by the benchmark's peer
            requete["ascii"] = all(c < 128 for c in corps + self.path.encode("latin-1"))
        with P.lock:
            with open(os.path.join(P.d, "requetes.jsonl"), "a") as f:
                f.write(json.dumps(requete) + "\n")
            return self.route(P, url, requete, form, corps)

    def route(self, P, url, requete, form, corps):
        q = requete["query"]
        base = "/dossiersoge/dossiers"
        un = lambda k: (form.get(k) or [""])[0]
        if self.command == "GET" and url.path == "/referentielsoge/bbox":
            chemin = os.path.join(P.d, "bbox.json")
            boites = json.load(open(chemin)) if os.path.exists(chemin) else {}
            cle = "|".join((q.get(k) or [""])[0] for k in ("insee", "prefixe", "section", "numero"))
            if cle in boites:
                return self.reponds(200, xml("<bbox>%s</bbox>" % boites[cle]))
            return self.reponds(200, xml("<erreur>parcelle inconnue</erreur>"))
        if self.command == "GET" and url.path == base:
            ref = (q.get("enr_ref_dossier") or [""])[0]
            if ref in P.refs:
                return self.reponds(200, xml('<dossiers><dossier href="%s/%d"><id>%d</id><enr_ref_dossier>%s'
                                             '</enr_ref_dossier></dossier></dossiers>' % (base, P.refs[ref], P.refs[ref], ref)))
            return self.reponds(200, xml("<dossiers></dossiers>"))
        if self.command == "POST" and url.path == base + "/":
            ref = un("enr_ref_dossier")
            if ref in P.refs:
                return self.reponds(200, "<erreur>Le dossier %s existe déjà</erreur>" % ref)
            i = P.suivant
            P.suivant += 1
            P.refs[ref] = i
            P.dossiers[i] = form
            return self.repond_points(i, un("localisant"))
        m = re.fullmatch(base + r"/(\d+)/?", url.path)
        if m and int(m.group(1)) in P.dossiers:
            i = int(m.group(1))
            if self.command == "PUT":
                if set(form) == {"localisant"}:
                    return self.repond_points(i, un("localisant"))
                P.dossiers[i] = form
                return self.repond_points(i, un("localisant"))
            if self.command == "GET":
                docs = "".join('<document href="/dossiersoge/documents/%d">%s</document>' % (k, v[1])
                               for k, v in P.documents.items() if v[0] == i)
                return self.reponds(200, xml("<dossier><id>%d</id>%s</dossier>" % (i, docs)))
        if self.command == "POST" and url.path == "/dossiersoge/documents":
            d = int((q.get("dossier") or ["0"])[0] or 0)
            if d not in P.dossiers or not requete.get("parts"):
                return self.reponds(200, "<erreur>document refuse</erreur>")
            k = len(P.documents) + 1
            libelle = (q.get("doc_description") or [requete["parts"][0]["filename"]])[0]
            P.documents[k] = (d, libelle, open(os.path.join(P.d, "part_%d.bin" % requete["parts"][0]["file"]), "rb").read())
            return self.reponds(200, xml("<document><id>%d</id></document>" % k))
        m = re.fullmatch(r"/dossiersoge/documents/(fichier/)?(\d+)", url.path)
        if m and int(m.group(2)) in P.documents:
            d, libelle, octets = P.documents[int(m.group(2))]
            if m.group(1):
                return self.reponds(200, octets, "application/pdf")
            return self.reponds(200, xml("<document><doc_libelle>%s</doc_libelle></document>" % libelle))
        return self.reponds(404, "<!DOCTYPE HTML><html>introuvable</html>", "text/html")

    def repond_points(self, i, localisant):
        refuses = [p for p in localisant.split(";") if p and self.server.portail.refuse(p, i)]
        if refuses:
            return self.reponds(200, xml("<dossier><id>%d</id><commentaire>unicite_point %s</commentaire></dossier>"
                                         % (i, ";".join(refuses))))
        return self.reponds(200, xml("<dossier><id>%d</id></dossier>" % i))

    do_GET = do_POST = do_PUT = do_DELETE = traite


def serve(pki_, d, mode, cert, user):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(pki_, cert + ".pem"))
    srv = ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
    srv.daemon_threads = True
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    srv.mode = mode
    srv.user = user
    srv.mdp = os.environ.get("TAVIK_TEST_MDP", "")
    srv.portail = Portail(d)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    print(srv.server_address[1], flush=True)
    parent = os.getppid()
    while os.getppid() == parent:  # ends with its test (or a kill)
        time.sleep(0.5)
    os._exit(0)


if __name__ == "__main__":
    if sys.argv[1] == "pki":
        pki(sys.argv[2])
    else:
        serve(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6] if len(sys.argv) > 6 else "")
