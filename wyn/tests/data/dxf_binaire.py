# The tests' reader of binary DXF, written from the format: the sentinel,
# then groups of a one-byte code (255 and a 16-bit code beyond 254) and a
# value whose kind the code gives.
import struct

SENTINELLE = b"AutoCAD Binary DXF\r\n\x1a\x00"


# (offset of the group, code, value) for each group from offset i (just
# after the sentinel when not given).
def groupes(b, i=None):
    if i is None:
        assert b.startswith(SENTINELLE)
        i = len(SENTINELLE)
    while i < len(b):
        debut = i
        code = b[i]
        i += 1
        if code == 255:
            code = struct.unpack_from("<H", b, i)[0]
            i += 2
        if 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 1010 <= code <= 1059:
            valeur = struct.unpack_from("<d", b, i)[0]
            i += 8
        elif 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 or 1060 <= code <= 1070:
            valeur = struct.unpack_from("<h", b, i)[0]
            i += 2
        elif 90 <= code <= 99 or code == 1071:
            valeur = struct.unpack_from("<i", b, i)[0]
            i += 4
        else:
            fin = b.index(b"\x00", i)
            valeur = b[i:fin].decode("cp1252")
            i = fin + 1
        yield debut, code, valeur
