# Writes a PNG of one colour (zlib and struct only): png_make.py out.png
# width height RRGGBB; or reads one: png_make.py --info in.png, printing
# "width height dpi" (dpi from pHYs, 0 when absent).
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


if sys.argv[1] == "--info":
    data = open(sys.argv[2], "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    w, h = struct.unpack(">II", data[16:24])
    dpi = 0
    at = data.find(b"pHYs")
    if at > 0:
        px, py, unit = struct.unpack(">IIB", data[at + 4:at + 13])
        dpi = round(px * 0.0254) if unit == 1 else 0
    print(w, h, dpi)
else:
    out, w, h, rgb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), bytes.fromhex(sys.argv[4])
    rows = b"".join(b"\x00" + rgb * w for _ in range(h))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)
