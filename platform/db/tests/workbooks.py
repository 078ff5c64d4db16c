"""Workbooks for the workbook back end's tests, made and read by independent
tools: openpyxl (.xlsx) and xlwt/xlrd (.xls); xlwt's records completed as
Excel writes them (formula results, a chart sheet), and Excel 5.0/95 and
Excel 4.0 files written here record by record. Debian's /usr/bin/python3.

  workbooks.py make DIR     writes the fixtures into DIR
  workbooks.py streams DIR  writes the workbook stream of each BIFF file of DIR
                            beside it (name + ".stream"), as xlrd reads it
  workbooks.py dump FILE    prints what openpyxl (or xlrd) reads, one line a
                            cell: sheet|row|col|kind|value|number format|bold
                            then name|NAME|formula lines and
                            width|sheet|column|width lines
"""
import datetime
import os
import re
import struct
import sys
import zipfile


def patch(path, member, edits):
    """Rewrites one member of a ZIP with (old, new) text replacements."""
    with zipfile.ZipFile(path) as z:
        items = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in items:
            if info.filename == member:
                text = data.decode("utf-8")
                for old, new in edits:
                    assert old in text, (member, old)
                    text = text.replace(old, new, 1)
                data = text.encode("utf-8")
            z.writestr(info, data)
    os.replace(path + ".tmp", path)


def shared(path, keep=()):
    """Moves the inline strings of every sheet into a shared string table,
    as Excel keeps them, except the cells in keep; the first entry is a rich
    text with a phonetic run, which readers leave out."""
    with zipfile.ZipFile(path) as z:
        items = [(i, z.read(i.filename)) for i in z.infolist()]
    table = ["<si><r><t>riche </t></r><r><rPr><b/></rPr><t>texte</t></r><rPh sb=\"0\" eb=\"1\"><t>ignore</t></rPh></si>"]
    cell = re.compile(r'<c r="([A-Z]+[0-9]+)"((?: s="[0-9]+")?) t="inlineStr"><is><t>(.*?)</t></is></c>', re.S)

    def repl(m):
        if m.group(1) in keep:
            return m.group(0)
        table.append("<si><t xml:space=\"preserve\">%s</t></si>" % m.group(3))
        return '<c r="%s"%s t="s"><v>%d</v></c>' % (m.group(1), m.group(2), len(table) - 1)

    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in items:
            if info.filename.startswith("xl/worksheets/sheet"):
                data = cell.sub(repl, data.decode("utf-8")).encode("utf-8")
            elif info.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdSst" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
            elif info.filename == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
            z.writestr(info, data)
        z.writestr("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>' % (len(table), len(table), "".join(table)))
    os.replace(path + ".tmp", path)


# ---------------------------------------------------------------- BIFF records

def records(stream):
    """The records of a workbook stream: [type, data] lists."""
    out, i = [], 0
    while i + 4 <= len(stream):
        t, n = struct.unpack_from("<HH", stream, i)
        if t == 0 and n == 0:
            break
        out.append([t, stream[i + 4:i + 4 + n]])
        i += 4 + n
    return out


def substreams(recs):
    """Records split at each BOF ... EOF of the top level (charts inside a
    sheet stay in it)."""
    parts, depth = [], 0
    for r in recs:
        if r[0] in (0x0809, 0x0409) and depth == 0:
            parts.append([])
        depth += r[0] in (0x0809, 0x0409)
        depth -= r[0] == 0x000A
        parts[-1].append(r)
    return parts


def stream_of(parts):
    """The stream of substreams, each BOUNDSHEET of the globals pointing at
    the BOF of its sheet."""
    sizes = [sum(4 + len(d) for _, d in p) for p in parts]
    pos = [sum(sizes[:k]) for k in range(len(parts))]
    k = 0
    for r in parts[0]:
        if r[0] == 0x0085:
            k += 1
            r[1] = struct.pack("<I", pos[k]) + r[1][4:]
    return b"".join(struct.pack("<HH", t, len(d)) + d for p in parts for t, d in p)


def rec(t, data):
    return [t, data]


def text8(text, lenlen=2):
    """A BIFF8 string: its count, a flags byte, Latin-1 bytes or UTF-16."""
    count = struct.pack("<B" if lenlen == 1 else "<H", len(text.encode("utf-16-le")) // 2)
    try:
        return count + b"\x00" + text.encode("latin-1")
    except UnicodeEncodeError:
        return count + b"\x01" + text.encode("utf-16-le")


def bytes5(text, encoding, lenlen=2):
    """A BIFF4/5 string: its length, then its bytes in the code page."""
    b = text.encode(encoding)
    return struct.pack("<B" if lenlen == 1 else "<H", len(b)) + b


def result(value):
    """The 8 bytes of a formula's cached result, and the STRING record a text
    result needs (its string made by the caller)."""
    if isinstance(value, bool):
        return b"\x01\x00" + bytes([int(value)]) + b"\x00\x00\x00\xff\xff", False
    if isinstance(value, tuple):  # ("error", code)
        return b"\x02\x00" + bytes([value[1]]) + b"\x00\x00\x00\xff\xff", False
    if isinstance(value, str):
        return (b"\x00" if value else b"\x03") + b"\x00" * 5 + b"\xff\xff", bool(value)
    return struct.pack("<d", value), False


def compound(stream, path, name="Workbook"):
    """A compound file holding the stream under the name ("Book" for Excel
    5.0/95), by xlwt's writer."""
    import io
    from xlwt import CompoundDoc
    out = io.BytesIO()
    CompoundDoc.XlsDoc().save(out, stream)
    data = out.getvalue()
    if name != "Workbook":
        old = "Workbook\0".encode("utf-16-le").ljust(64, b"\0") + struct.pack("<H", 18)
        new = (name + "\0").encode("utf-16-le").ljust(64, b"\0") + struct.pack("<H", 2 * len(name) + 2)
        assert data.count(old) == 1
        data = data.replace(old, new)
    with open(path, "wb") as f:
        f.write(data)


def formulas_xls(path):
    """BIFF8 by xlwt, its formulas given the results Excel would have cached
    (numbers, texts in STRING records, booleans, errors, an empty text); an
    empty shared string; a chart sheet between the worksheets and a chart
    inside one (a second DIMENSION in its records); sheets named with
    accents and two whose names the suite's code page cannot tell apart."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    cached = {}
    duration = xlwt.easyxf(num_format_str="[h]:mm:ss")
    date = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    s = book.add_sheet("Hauteurs")
    for c, h in enumerate(["POINT", "H", "DOUBLE", "NOM", "HAUT", "RATIO", "VIDE", "NOTE"]):
        s.write(0, c, h)
    rows = [("P1", 101.25, 202.5, "P1 haut", True, ("error", 0x07), "", "ligne 1\nligne 2"),
            ("P2", 98.5, 197.0, "P2 bas", False, ("error", 0x2A), "", "fin\r\nde ligne"),
            ("P3", -0.125, -0.25, "Élévation", True, 0.5, "", "")]
    for r, (p, h, double, name, high, ratio, empty, note) in enumerate(rows, 1):
        s.write(r, 0, p)
        s.write(r, 1, h)
        for c, (f, v) in enumerate([("B%d*2" % (r + 1), double), ('A%d&" haut"' % (r + 1), name),
                                    ("B%d>100" % (r + 1), high), ("B%d/0" % (r + 1), ratio),
                                    ('""', empty)], 2):
            s.write(r, c, xlwt.Formula(f))
            cached[(0, r, c)] = v
        if note:
            s.write(r, 7, note)
    s.write(4, 0, "P4")
    s.write(4, 4, True)  # a plain boolean
    d = book.add_sheet("Durées")
    for c, h in enumerate(["TRAVAIL", "QUAND", "HEURE"]):
        d.write(0, c, h)
    d.write(1, 0, 10 + 15 / 24 + 10 / 1440, duration)  # 10 days 15:10
    d.write(2, 0, 36 / 24, duration)
    d.write(3, 0, 0.75, duration)
    d.write(1, 1, datetime.date(2021, 3, 4), date)
    d.write(2, 1, datetime.datetime(1900, 1, 15, 6, 30), xlwt.easyxf(num_format_str="DD/MM/YYYY hh:mm"))
    d.write(1, 2, datetime.time(6, 30), xlwt.easyxf(num_format_str="hh:mm"))
    for name in ("Blätt1", "ÖÄÜ", "Дом", "Сад"):
        book.add_sheet(name).write(0, 0, "feuille " + name)
    parts = substreams(records(book.get_biff_data()))
    # Cached results, a text's in the STRING record after its formula.
    for k, part in enumerate(parts[1:]):
        out = []
        for t, data in part:
            out.append([t, data])
            if t == 0x0006:
                row, col = struct.unpack_from("<HH", data)
                value = cached[(k, row, col)]
                res, string = result(value)
                out[-1][1] = data[:6] + res + data[14:]
                if string:
                    out.append(rec(0x0207, text8(value)))
        part[:] = out
    # An empty string at the end of the shared strings, and a cell of it.
    glob = parts[0]
    sst = next(i for i, r in enumerate(glob) if r[0] == 0x00FC)
    last = sst
    while glob[last + 1][0] == 0x003C:
        last += 1
    total, unique = struct.unpack_from("<II", glob[sst][1])
    glob[sst][1] = struct.pack("<II", total + 1, unique + 1) + glob[sst][1][8:]
    glob[last][1] += b"\x00\x00\x00"
    glob[:] = [r for r in glob if r[0] != 0x00FF]  # EXTSST points into the old table
    sheet = parts[1]
    label = next(i for i, r in enumerate(sheet) if r[0] == 0x00FD)
    xf = struct.unpack_from("<H", sheet[label][1], 4)[0]
    sheet.insert(label + 1, rec(0x00FD, struct.pack("<HHHI", 4, 3, xf, unique)))
    # A chart inside the first sheet, after its own DIMENSION.
    bof = struct.pack("<HHHHII", 0x0600, 0x0020, 0x0DBB, 0x07CC, 0, 0x06)
    dim = struct.pack("<IIHHH", 0, 10, 0, 2, 0)
    at = next(i for i, r in enumerate(sheet) if r[0] == 0x0200)
    sheet[at + 1:at + 1] = [rec(0x0809, bof), rec(0x0200, dim), rec(0x000A, b"")]
    # A chart sheet second among the sheets.
    sheets = [i for i, r in enumerate(glob) if r[0] == 0x0085]
    glob.insert(sheets[1], rec(0x0085, struct.pack("<IBB", 0, 0, 2) + text8("Graphique", 1)))
    parts.insert(2, [rec(0x0809, bof), rec(0x0200, dim), rec(0x000A, b"")])
    compound(stream_of(parts), path)


def cells5(cells, encoding, formula, string):
    """Cell records of BIFF4 or BIFF5: (row, col, xf, value) where a value
    is a text, a number (as NUMBER, or as RK when it fits), a boolean, or
    ("=", result) for a formula of that cached result."""
    out = []
    for row, col, xf, v in cells:
        if isinstance(v, tuple) and v[0] == "=":
            res, needs = result(v[1])
            # The tokens: the result itself as a constant (ptgNum, ptgStr, ptgBool, ptgErr).
            if isinstance(v[1], bool):
                rpn = b"\x1d" + bytes([int(v[1])])
            elif isinstance(v[1], tuple):
                rpn = b"\x1c" + bytes([v[1][1]])
            elif isinstance(v[1], str):
                rpn = b"\x17" + bytes5(v[1], encoding, 1)
            else:
                rpn = b"\x1f" + struct.pack("<d", v[1])
            tail = (b"\x00\x00\x00\x00" if formula == 0x0006 else b"") + struct.pack("<H", len(rpn)) + rpn
            out.append(rec(formula, struct.pack("<HHH", row, col, xf) + res + struct.pack("<H", 0) + tail))
            if needs:
                out.append(rec(string, bytes5(v[1], encoding)))
        elif isinstance(v, bool):
            out.append(rec(0x0205, struct.pack("<HHHBB", row, col, xf, int(v), 0)))
        elif isinstance(v, str):
            out.append(rec(0x0204, struct.pack("<HHH", row, col, xf) + bytes5(v, encoding)))
        elif isinstance(v, int) and -(1 << 29) <= v < (1 << 29):
            out.append(rec(0x027E, struct.pack("<HHHi", row, col, xf, (v << 2) | 2)))
        else:
            out.append(rec(0x0203, struct.pack("<HHHd", row, col, xf, v)))
    return out


def dimension(cells):
    rows = [c[0] for c in cells]
    cols = [c[1] for c in cells]
    return rec(0x0200, struct.pack("<HHHHH", min(rows), max(rows) + 1, min(cols), max(cols) + 1, 0))


def excel95_xls(path):
    """An Excel 5.0/95 workbook (BIFF5, the "Book" stream), its texts and
    sheet names in Central European Windows-1250."""
    enc = "cp1250"
    glob = [rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CC)),
            rec(0x0042, struct.pack("<H", 1250)),
            rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + bytes5("Arial", enc, 1)),
            rec(0x041E, struct.pack("<H", 164) + bytes5("DD/MM/YYYY", enc, 1)),
            rec(0x041E, struct.pack("<H", 165) + bytes5("[h]:mm:ss", enc, 1))]
    # XF 0 a style, then cells: general, date, duration, built-in date 14.
    for fmt, kind in ((0, 0xFFF5), (0, 0x0001), (164, 0x0001), (165, 0x0001), (14, 0x0001)):
        glob.append(rec(0x00E0, struct.pack("<HHHBBII", 0, fmt, kind, 0x20, 0, 0, 0)))
    cells = [(0, 0, 1, "POINT"), (0, 1, 1, "X"), (0, 2, 1, "QUAND"), (0, 3, 1, "DUREE"), (0, 4, 1, "OK"),
             (0, 5, 1, "CALC"), (0, 6, 1, "NOTE"),
             (1, 0, 1, "Borne é"), (1, 1, 1, 652469.0227), (1, 2, 2, 43890), (1, 3, 3, 10 + 15 / 24 + 10 / 1440),
             (1, 4, 1, True), (1, 5, 1, ("=", 24.5)), (1, 6, 1, "ligne 1\nligne 2"),
             (2, 0, 1, "Łąka"), (2, 1, 1, 12), (2, 2, 4, 36525.5), (2, 3, 3, 1.5), (2, 4, 1, False),
             (2, 5, 1, ("=", "Żółw")), (2, 6, 1, "a\r\nb"),
             (3, 0, 1, "P3"), (3, 1, 1, -7), (3, 4, 1, ("=", True)), (3, 5, 1, ("=", ("error", 0x07))),
             (3, 6, 1, ("=", ""))]
    sheets = [("Relevé", cells), ("Łąki", [(0, 0, 1, "zielone")]), ("Ölçüm", [(1, 1, 1, 2.5)])]
    parts = [glob]
    for name, cs in sheets:
        glob.append(rec(0x0085, struct.pack("<IBB", 0, 0, 0) + bytes5(name, enc, 1)))
        parts.append([rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CC)), dimension(cs)] +
                     cells5(cs, enc, 0x0006, 0x0207) + [rec(0x000A, b"")])
    glob.append(rec(0x000A, b""))
    compound(stream_of(parts), path, "Book")


def excel4_xls(path, cells=None):
    """An Excel 4.0 worksheet: a bare stream of BIFF4 records, its formats
    numbered by their order (XF 2 a date, 3 a duration, 4 a time)."""
    enc = "cp1252"
    recs = [rec(0x0409, struct.pack("<HHH", 0, 0x0010, 0)),
            rec(0x0042, struct.pack("<H", 1252)),
            rec(0x0231, struct.pack("<HHH", 200, 0, 0x7FFF) + bytes5("Arial", enc, 1))]
    for code in ("General", "0.00", "DD/MM/YYYY", "[h]:mm:ss", "hh:mm"):
        recs.append(rec(0x041E, b"\x00\x00" + bytes5(code, enc, 1)))
    for fmt, kind in ((0, 0xFFF4), (0, 0x0001), (2, 0x0001), (3, 0x0001), (4, 0x0001), (1, 0x0001)):
        recs.append(rec(0x0443, struct.pack("<BBHBBHI", 0, fmt, kind, 0x20, 0, 0, 0)))
    cells = cells or [(0, 0, 1, "POINT"), (0, 1, 1, "Z"), (0, 2, 1, "QUAND"), (0, 3, 1, "DUREE"), (0, 4, 1, "OK"),
             (0, 5, 1, "CALC"),
             (1, 0, 1, "Repère é"), (1, 1, 5, 152.375), (1, 2, 2, 36586), (1, 3, 3, 26.25), (1, 4, 1, True),
             (1, 5, 1, ("=", 304.75)),
             (2, 0, 1, "R2\nbis"), (2, 1, 1, 7), (2, 2, 4, 0.25), (2, 3, 3, 0.5), (2, 4, 1, ("=", False)),
             (2, 5, 1, ("=", "calculé"))]
    recs += [dimension(cells)] + cells5(cells, enc, 0x0406, 0x0207) + [rec(0x000A, b"")]
    with open(path, "wb") as f:
        f.write(b"".join(struct.pack("<HH", t, len(d)) + d for t, d in recs))


def make(d):
    import openpyxl
    from openpyxl.styles import Font, PatternFill
    from openpyxl.workbook.defined_name import DefinedName

    # Types, styles, formulas, names, merged cells, two sheets.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Mesures"
    ws.append(["NOM", "VAL", "QUAND", "OK", "MIX", "DOUBLE", "LONG"])
    ws.append(["Borne 1", 1500.5, datetime.datetime(2021, 3, 4), True, 12, None, "x" * 300])
    ws.append(["Borne 2", -2, datetime.datetime(1999, 12, 31, 13, 30), False, "douze", None, "court"])
    ws.append(["Élise & <co>", 0.1, datetime.datetime(1900, 1, 15), True, 3.5, None, None])
    ws.append(["", 7, None, None, None, None, None])
    ws["A2"].font = Font(bold=True)
    ws["B2"].number_format = "0.00"
    ws["B3"].fill = PatternFill("solid", fgColor="FFFF00")
    ws.column_dimensions["A"].width = 31.5
    ws["F2"] = "=B2*2"
    ws["F3"] = "=B3*2"
    ws["G5"] = "#N/A"
    ws.merge_cells("I1:J1")
    ws["I1"] = "fusion"
    wb.defined_names.append(DefinedName("PTS", attr_text="Mesures!$A$1:$D$3"))
    ws2 = wb.create_sheet("Feuil 2")
    ws2["B2"] = "sans"
    ws2["C2"] = 1
    ws2["B3"] = "entete"
    ws2["C3"] = 2
    p = os.path.join(d, "types.xlsx")
    wb.save(p)
    # Cached values for the formulas, and an inline string, as Excel writes them.
    patch(p, "xl/worksheets/sheet1.xml",
          [("<f>B2*2</f><v></v>", "<f>B2*2</f><v>3001</v>"),
           ("<f>B3*2</f><v></v>", "<f>B3*2</f><v>-4</v>"),
           ('<c r="A5" t="inlineStr"></c>', '<c r="A5" t="inlineStr"><is><t>en ligne</t></is></c>'),
           ('<c r="G5" t="e">', '<c r="H5" t="s"><v>0</v></c><c r="G5" t="e">')])
    shared(p, keep=("A5",))

    # The 1904 date system.
    wb = openpyxl.Workbook()
    wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "D"
    ws.append(["QUAND"])
    ws.append([datetime.datetime(2020, 2, 29, 6, 0)])
    ws.append([datetime.datetime(1904, 1, 2)])
    wb.save(os.path.join(d, "dates1904.xlsx"))

    # The parcel export's template, an OOXML workbook under an .XLS name.
    wb = openpyxl.Workbook()
    sheets = {
        "PARAM": ["CLE", "VALEUR"],
        "PARCELLES": ["ACleParc", "AGEOF", "AINSEE", "ASect", "ANParc", "ASurfCad", "ANat", "Alieudit", "ASELECT"],
        "LOTS": ["LCleParc", "LCleLot", "LNoLot", "LInfosLot", "LTantieme", "LNTantieme", "LNomProp", "LSELECT"],
        "PERSONNES": ["PIndex", "PTitre", "PNom", "Pprenom", "PAutrePrenom", "PDnais", "PDepNais", "Plnais", "PCNom",
                      "PCprenom", "PMmeMr", "PNomUsage", "PPrenomUsage", "PADres1", "PADres2", "PADresCp", "PSELECT"],
        "REL_PERS": ["RCleParc", "RPIndex", "RSelect", "RDroit"],
        "ILOT_PERS": ["ICleLot", "IPIndex", "ISelect", "IDroit"],
    }
    first = True
    for name, cols in sheets.items():
        ws = wb.active if first else wb.create_sheet(name)
        ws.title = name
        first = False
        ws.append(cols)
        for c in ws[1]:
            c.font = Font(bold=True)
        ws.column_dimensions["A"].width = 20
    wb["PARAM"].append(["NO_AFFAIRE", None])
    wb["PARAM"].append(["OBJET", "gardé"])
    wb.save(os.path.join(d, "DUDI.XLS"))
    shared(os.path.join(d, "DUDI.XLS"))

    # The croquis table: a name over a header and a placeholder row.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Croquis"
    ws.append(["NATURE", "MATRICULE", "MATERIALISATION", "DATECREA", "DOROVEVOR", "X", "Y", "Z", "NUM"])
    ws.append([None, "0.0", None, None, None, None, None, None, None])
    ws["K1"] = "=SUM(F:F)"
    wb.defined_names.append(DefinedName("PTS_DRAVO", attr_text="Croquis!$A$1:$I$2"))
    wb.save(os.path.join(d, "croquis.xlsx"))
    patch(os.path.join(d, "croquis.xlsx"), "xl/worksheets/sheet1.xml", [("<f>SUM(F:F)</f><v></v>", "<f>SUM(F:F)</f><v>0</v>")])

    # The area table: a row of defaults, then rows by drawing name.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TABLEACAD"
    ws.append(["Nom_du_dwg", "BATI", "JARDIN", "*NOTE"])
    ws.append(["**", 0, 0, "défaut"])
    ws.append(["PLAN02", 10, 20, "garde"])
    wb.create_sheet("NUMERIQUE").append(["Nom_du_dwg", "BATI"])
    wb["NUMERIQUE"].append([12, 1])
    wb.save(os.path.join(d, "surfaces.xlsx"))

    # BIFF8 by xlwt.
    import xlwt
    book = xlwt.Workbook(encoding="cp1252")
    s = book.add_sheet("Points")
    date = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    for c, h in enumerate(["NOM", "X", "QUAND", "OK"]):
        s.write(0, c, h)
    s.write(1, 0, "Borne é")
    s.write(1, 1, 652469.0227)
    s.write(1, 2, datetime.date(2020, 2, 29), date)
    s.write(1, 3, True)
    s.write(2, 0, "B2")
    s.write(2, 1, 12)
    s.write(2, 2, datetime.date(1999, 12, 31), date)
    s.write(2, 3, False)
    t = book.add_sheet("Autre")
    t.write(0, 0, "A")
    t.write(1, 0, 1.5)
    book.save(os.path.join(d, "points.xls"))

    # Shared strings over several records: many texts, Latin-1 and wider
    # ones, a rich text, and texts longer than a record.
    book = xlwt.Workbook(encoding="utf-8")
    s = book.add_sheet("Textes")
    s.write(0, 0, "T")
    for r in range(1, 3001):
        s.write(r, 0, ("Borne é n°%d" if r % 3 else "Ωmega € %d") % r)
    s.write(3001, 0, "long " + "é" * 5000)
    s.write(3002, 0, "Δ" * 4500)
    s.write_rich_text(3003, 0, ("gras ", ("et maigre", xlwt.easyfont("bold true"))))
    book.save(os.path.join(d, "textes.xls"))

    formulas_xls(os.path.join(d, "formules.xls"))
    excel95_xls(os.path.join(d, "excel95.xls"))
    excel4_xls(os.path.join(d, "EXCEL4.XLS"))
    # Numbers in date and duration formats beyond Excel's dates (no reference reads them).
    excel4_xls(os.path.join(d, "HORS.XLS"), [(0, 0, 2, 1e300), (0, 1, 3, -2.5), (1, 0, 2, -5.0), (1, 1, 3, 1e20),
                                              (2, 0, 2, 2958465.0), (2, 1, 3, 2958466.0)])

    # Line feeds and OOXML's _xHHHH_ escapes in texts, as Excel writes them:
    # a carriage return as _x000D_, a literal _x000D_ as _x005F_x000D_; and
    # a line end written CR LF by a Windows writer.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Textes"
    ws.append(["T", "DUREE"])
    for t in ("ligne 1\nligne 2", "CR_x000D_\nLF", "mot_x005F_x000D_brut", "seul_x000D_", "fin de ligne", "Éa_x00e9_"):
        ws.append([t])
    ws["B2"] = 10 + 15 / 24 + 10 / 1440
    ws["B2"].number_format = "[h]:mm:ss"
    ws["B3"] = 0.75
    ws["B3"].number_format = "[h]:mm:ss"
    p = os.path.join(d, "lignes.xlsx")
    wb.save(p)
    patch(p, "xl/worksheets/sheet1.xml", [("fin de ligne", "fin de\r\nligne")])
    shared(p, keep=("A2", "A4"))

    # For LibreOffice to save as Excel 97-2003: formulas it computes on
    # load, booleans, durations, texts on two lines, a chart inside a sheet
    # and a chart sheet among the sheets, a sheet named in Cyrillic.
    from openpyxl.chart import BarChart, Reference
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Hauteurs é"
    ws.append(["POINT", "H", "DOUBLE", "NOM", "HAUT", "RATIO", "DUREE", "NOTE"])
    for r, (p_, h, dur, note) in enumerate([("P1", 101.25, 10 + 15 / 24 + 10 / 1440, "ligne 1\nligne 2"),
                                            ("P2", 98.5, 1.5, "seule"), ("P3", 0, 0.25, None)], 2):
        ws.append([p_, h, "=B%d*2" % r, '=A%d&" haut"' % r, "=B%d>100" % r, "=1/B%d" % r, dur, note])
        ws["G%d" % r].number_format = "[h]:mm:ss"
    ws.append(["P4", None, None, None, True, None, None, "Élise"])
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
    ws.add_chart(chart, "J2")
    sheet = wb.create_chartsheet("Graphique")
    other = BarChart()
    other.add_data(Reference(ws, min_col=3, min_row=1, max_row=4), titles_from_data=True)
    sheet.add_chart(other)
    wb.create_sheet("Блок")["A1"] = "кириллица"
    wb.save(os.path.join(d, "calc.xlsx"))


class Error:
    """An error cell, by its text ("#DIV/0!")."""
    def __init__(self, text):
        self.text = text

    def __str__(self):
        return self.text


def kind(v):
    if v is None:
        return "n"
    if isinstance(v, bool):
        return "b"
    if isinstance(v, (int, float)):
        return "f"
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "d"
    if isinstance(v, Error):
        return "e"
    return "s"


def text(v):
    """A value on one line: dates, times and durations as the date and time
    of their day number (a duration's days counted from 1899-12-30); a
    backslash, CR and LF of a text escaped."""
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, float):
        return repr(v)
    if isinstance(v, datetime.timedelta):
        v = datetime.datetime(1899, 12, 30) + v
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(v, datetime.time):
        return "1899-12-30 " + v.strftime("%H:%M:%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y-%m-%d 00:00:00")
    return str(v).replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def dump(path):
    out = []
    with open(path, "rb") as f:
        head = f.read(4)
    if head != b"PK\x03\x04":
        import xlrd
        from openpyxl.styles.numbers import is_timedelta_format
        book = xlrd.open_workbook(path, formatting_info=True)
        for s in book.sheets():
            for r in range(s.nrows):
                for c in range(s.ncols):
                    cell = s.cell(r, c)
                    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                        continue
                    v = cell.value
                    if cell.ctype == xlrd.XL_CELL_DATE:
                        # As openpyxl reads them: a duration, a time of day, a date.
                        fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                        if is_timedelta_format(fmt):
                            v = datetime.timedelta(days=v)
                        elif v < 1:
                            v = (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=v)).time()
                        else:
                            v = xlrd.xldate.xldate_as_datetime(v, book.datemode)
                    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                        v = bool(v)
                    elif cell.ctype == xlrd.XL_CELL_ERROR:
                        v = Error(xlrd.error_text_from_code[v])
                    out.append("%s|%d|%d|%s|%s||" % (s.name, r + 1, c + 1, kind(v), text(v)))
        print("\n".join(out))
        return
    import openpyxl
    import shutil
    import tempfile
    if not path.lower().endswith(".xlsx"):
        # openpyxl goes by the extension; an OOXML book under another name is read as a copy.
        tmp = tempfile.mkdtemp()
        shutil.copy(path, os.path.join(tmp, "copie.xlsx"))
        path = os.path.join(tmp, "copie.xlsx")
    from openpyxl.utils.escape import unescape
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path)
    for ws in values.worksheets:
        wf = formulas[ws.title]
        for row in ws.iter_rows():
            for cell in row:
                f = wf[cell.coordinate].value
                if cell.value is None and not (isinstance(f, str) and f.startswith("=")):
                    continue
                v = cell.value
                if isinstance(v, str):
                    # openpyxl's reader leaves _xHHHH_ undone (it only drops the x005F_
                    # of shared strings, which is why the fixtures keep _x005F_ in
                    # inline strings): its own decoder, once.
                    v = unescape(v)
                k = kind(v)
                if isinstance(f, str) and f.startswith("="):
                    k = "=" + f
                out.append("%s|%d|%d|%s|%s|%s|%d" % (ws.title, cell.row, cell.column, k, text(v),
                                                      cell.number_format, 1 if cell.font.b else 0))
        for col, dim in sorted(wf.column_dimensions.items()):
            if dim.width:
                out.append("width|%s|%s|%s" % (ws.title, col, dim.width))
    for dn in formulas.defined_names.definedName:
        out.append("name|%s|%s" % (dn.name, dn.attr_text))
    for ws in formulas.worksheets:
        for dn in getattr(ws, "defined_names", {}) or {}:
            out.append("name|%s|%s" % (dn, ws.defined_names[dn].attr_text))
    print("\n".join(out))


def streams(d):
    from xlrd import compdoc
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name), "rb") as f:
            data = f.read()
        if data.startswith(b"\xD0\xCF\x11\xE0"):
            doc = compdoc.CompDoc(data)
            stream = doc.get_named_stream("Workbook") or doc.get_named_stream("Book")
            with open(os.path.join(d, name + ".stream"), "wb") as f:
                f.write(bytes(stream))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "streams":
        streams(sys.argv[2])
    else:
        dump(sys.argv[2])
