#!/usr/bin/env python3
"""Compiled carto lines written field by field with struct.pack, one line
per case: its name and the block in hexadecimal. The layout: a 200-byte
header, the instruction records from offset 200, two spare bytes."""
import struct


def entete(kind, scale=0.0, name2=b"", colour2=0, side=(0.0, 0.0), div=(0.0, 0.0, 0.0), sections=None,
           alternatives=()):
    h = struct.pack("<hd", kind, scale)
    h += name2.ljust(9, b"\0") + struct.pack("<i", colour2)
    h += struct.pack("<dd", *side) + struct.pack("<ddd", *div)
    s = [0] * 14
    for mark, off in (sections or {}).items():
        s[mark - 240] = off
    h += struct.pack("<14i", *s)
    names = b"".join(n.ljust(9, b"\0") for n in alternatives)
    h += names.ljust(81, b"\0")
    assert len(h) == 200
    return h


def rec(code, fmt, *values):
    body = struct.pack("<" + fmt, *values)
    return struct.pack("<hh", code, 4 + len(body)) + body


def names(code, a, b=b""):
    body = a + b"\0" + ((b + b"\0") if b else b"")
    size = len(a) + 6 + (len(b) + 1 if b else 0)
    return struct.pack("<hh", code, size) + body.ljust(size - 4, b"\0")


END = struct.pack("<hh", -1, 0)
SEC = struct.pack("<hh", -10, 0)
SPARE = b"\0\0"

cases = {}

# LCENTRE: main part, one section 240 at offset 16.
main = rec(1, "d", 100000.0) + END
sec = rec(101, "hdd", 0, 0.0001, 0.0001) + SEC
cases["lcentre"] = entete(3, div=(0.0001, 0.0, 0.0001), sections={240: len(main)}) + main + sec + SPARE

cases["label_settings"] = entete(3) + rec(8, "ddd", 1.0, 200.0, 300.0) + END + SPARE

h301 = struct.pack("<hh", 301, 63) + b"HACH".ljust(20, b"\0") + struct.pack("<hhdddd", 12, 3, 0, 0, 0, 0) + b"\0\0\0"
cases["hatch_12_3"] = entete(1) + h301 + END + SPARE
opt = b"ABC"
h302 = (struct.pack("<hh", 302, 60 + len(opt) + 3) + b"HACH".ljust(20, b"\0") +
        struct.pack("<hhdddd", 7, 0, 100.0, 0.5, 2.0, 0.1) + opt + b"\0\0\0")
cases["hatch_7"] = entete(1) + h302 + END + SPARE

cases["layers"] = entete(3) + names(102, b"COUCHE", b"X") + names(102, b"A", b"BC") + names(103, b"LT") + END + SPARE

cases["alternatives"] = entete(3, alternatives=(b"A1", b"B2")) + rec(1, "d", 5.0) + END + SPARE

m = rec(1, "d", 5.0) + rec(0, "d", 2.0) + END
s249 = rec(4, "d", 2.0) + SEC
s252 = (struct.pack("<hh", 12, 64) + b"SYM".ljust(20, b"\0") + struct.pack("<ddddd", 1.0, 2.0, 50.0, 1.0, 0.0) + SEC)
s241 = struct.pack("<hh", 11, 9) + b"TXT\0\0" + SEC
cases["sections"] = (entete(3, sections={249: len(m), 252: len(m) + len(s249), 241: len(m) + len(s249) + len(s252)}) +
                     m + s249 + s252 + s241 + SPARE)

cases["empty_main"] = entete(3, sections={240: 4}) + END + rec(4, "d", 2.0) + SEC + SPARE

cases["kind4"] = entete(4, 500.0, b"LIGNE2", 5) + rec(1, "d", 10.0) + END + SPARE

sub = struct.pack("<hh", 300, 46) + b"SUB".ljust(20, b"\0") + struct.pack("<hdd", 3, 1.5, 2.0) + b"XY\0\0"
cases["sub_line"] = entete(2) + sub + END + SPARE

pen = (rec(101, "hdd", 5, 0.5, 2.0) + struct.pack("<hhBB", 104, 6, 3, 17) + names(105, b"ROMANS", b"MX") +
       rec(22, "ddd", 1.0, 2.0, 3.0) + rec(2, "ddd", 0.0, -1.5, 0.0) + rec(10, "dd", 1.0, 0.0))
cases["pen_and_defaults"] = entete(3, side=(5000.0, 3.0), div=(50.0, 7.0, 0.0)) + pen + END + SPARE

for name, block in cases.items():
    print(name, block.hex())
