"""A reader of KLT ASCII files, written from the format's description.

argv: file (a KLT file, or an "ATL" of the stand-in converter). Prints one
line per record: "H min|max x y z" for the file header, "O f1 n f3 f4 f5 f6
f7" for an object header, "P code sub x y z" for a point record, "T text"
for a text record, "E" at the end record. Lines end with CR LF; each line
is fixed columns: %8d fields, %16.4f reals, the text after column 24
right-aligned in 24 columns. A sub-code wider than its columns pushes the
reals on: they are the last 48 columns.
"""
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        donnees = f.read()
    if donnees.startswith(b"FAUX-ATL\r\n"):
        donnees = donnees[len(b"FAUX-ATL\r\n"):]
    assert donnees.endswith(b"\r\n"), "lines end with CR LF"
    for brut in donnees[:-2].split(b"\r\n"):
        l = brut.decode("cp1252")
        code = int(l[0:8])
        if code == 20:
            f = [int(l[8 * i:8 * i + 8]) for i in range(1, 8)]
            assert len(l) == 64, l
            print("O", *f)
        elif code == 11:
            assert int(l[8:16]) == 0 and l[16:24] == " " * 8, l
            assert len(l) >= 48, l
            print("T", l[24:].strip())
        else:
            reels = [float(l[len(l) - 48 + 16 * i:len(l) - 32 + 16 * i]) for i in range(3)]
            sous = int(l[8:len(l) - 48])
            if code in (41, 42):
                assert sous == 0
                print("H", "min" if code == 41 else "max", *("%.4f" % v for v in reels))
            elif code == -999:
                print("E")
            else:
                print("P", code, sous, *("%.4f" % v for v in reels))


main()
