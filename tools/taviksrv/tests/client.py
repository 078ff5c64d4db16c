# A client of the request server for the tests, on Python's own sockets:
#   python3 client.py HOST CODE
# runs CODE with the helpers below; each line it prints is one result, bytes
# in hexadecimal.
import socket
import sys
import time

HOTE = sys.argv[1]
PORT = 28123


def connecte(source=None):
    c = socket.socket()
    if source:
        c.bind((source, 0))
    c.settimeout(10)
    c.connect((HOTE, PORT))
    return c


def lit(c, n, attente=10.0):
    """At most n bytes: what comes within attente seconds, then until the
    peer's end or 0.2 s without more."""
    c.settimeout(attente)
    r = b''
    try:
        while len(r) < n:
            b = c.recv(n - len(r))
            if not b:
                break
            r += b
            c.settimeout(0.2)
    except (socket.timeout, ConnectionResetError):
        pass
    return r


def envoie(c, octets):
    """Sends, whatever the server does with the connection meanwhile."""
    try:
        c.sendall(octets)
    except (BrokenPipeError, ConnectionResetError):
        pass


def fin(c, attente=10.0):
    """'fin' when the peer ends the connection within attente seconds
    (what came before it, in hexadecimal, after a ':'), 'ouverte' when it
    keeps it open and silent."""
    c.settimeout(attente)
    r = b''
    try:
        while True:
            b = c.recv(65536)
            if not b:
                return 'fin:' + r.hex()
            r += b
    except socket.timeout:
        return 'ouverte:' + r.hex()
    except ConnectionResetError:
        return 'fin:' + r.hex()


def echange(c, requete, n):
    envoie(c, requete)
    return lit(c, n)


def dit(*valeurs):
    print(' '.join(v.hex() if isinstance(v, bytes) else str(v) for v in valeurs), flush=True)


exec(sys.argv[2])
