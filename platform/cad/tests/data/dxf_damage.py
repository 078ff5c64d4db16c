# /usr/bin/python3 dxf_damage.py MODE SRC OUT : OUT is the ASCII DXF file SRC damaged as MODE says:
#   cut:SECTION:F     the data ends F (0..1) into SECTION, within a value that is not a record's type
#   noendsec:SECTION  the ENDSEC of SECTION removed (the last section: with the EOF after it)
#   swap:A:B          the sections A and B change places
#   nohandles         the entities of the ENTITIES section lose their handles
#   dropline:SECTION  one line of the first entity of SECTION removed, the groups after it shifted
#   strayheader       the header's last three variables written after its ENDSEC
import sys

mode, src, out = sys.argv[1:4]
text = open(src, "rb").read().decode("cp1252").replace("\r\n", "\n")
lines = text.split("\n")
if lines[-1] == "":
    lines.pop()
pairs = [[lines[i], lines[i + 1]] for i in range(0, len(lines) - 1, 2)]


def sections():
    r, i = {}, 0
    while i < len(pairs):
        if pairs[i][0].strip() == "0" and pairs[i][1] == "SECTION":
            j = i
            while not (pairs[j][0].strip() == "0" and pairs[j][1] == "ENDSEC"):
                j += 1
            r[pairs[i + 1][1]] = (i, j + 1)
            i = j + 1
        else:
            i += 1
    return r


def text_of(ps):
    return "".join("%s\n%s\n" % (c, v) for c, v in ps)


sec = sections()
args = mode.split(":")
if args[0] == "cut":
    a, b = sec[args[1]]
    k = a + int((b - a) * float(args[2]))
    while pairs[k][0].strip() == "0" or len(pairs[k][1]) < 2:
        k += 1
    body = text_of(pairs[:k]) + pairs[k][0] + "\n" + pairs[k][1][: len(pairs[k][1]) // 2]
elif args[0] == "noendsec":
    a, b = sec[args[1]]
    last = b == max(e for _, e in sec.values())
    body = text_of(pairs[: b - 1] + ([] if last else pairs[b:]))
elif args[0] == "swap":
    (a1, b1), (a2, b2) = sorted([sec[args[1]], sec[args[2]]])
    body = text_of(pairs[:a1] + pairs[a2:b2] + pairs[b1:a2] + pairs[a1:b1] + pairs[b2:])
elif args[0] == "nohandles":
    a, b = sec["ENTITIES"]
    kept = pairs[:a] + [p for p in pairs[a:b] if p[0].strip() != "5"] + pairs[b:]
    body = text_of(kept)
elif args[0] == "dropline":
    a, b = sec[args[1]]
    k = a + 2
    while pairs[k][0].strip() != "0":
        k += 1
    flat = [x for p in pairs for x in p]
    del flat[2 * k + 3]
    body = "\n".join(flat) + "\n"
elif args[0] == "strayheader":
    a, b = sec["HEADER"]
    names = [k for k in range(a, b) if pairs[k][0].strip() == "9"]
    k = names[-3]
    body = text_of(pairs[:k] + [pairs[b - 1]] + pairs[k:b - 1] + pairs[b:])
else:
    raise SystemExit("unknown mode " + mode)
open(out, "wb").write(body.encode("cp1252"))
