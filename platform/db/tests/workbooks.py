"""Workbooks for the workbook back end's tests, made and read by independent
tools: openpyxl (.xlsx) and xlwt/xlrd (.xls). Debian's /usr/bin/python3.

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
    cell = re.compile(r'<c r="([A-Z]+[0-9]+)"((?: s="[0-9]+")?) t="inlineStr"><is><t>(.*?)</t></is></c>')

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


def kind(v):
    if v is None:
        return "n"
    if isinstance(v, bool):
        return "b"
    if isinstance(v, (int, float)):
        return "f"
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return "d"
    return "s"


def text(v):
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, float):
        return repr(v)
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(v, datetime.time):
        return "1899-12-30 " + v.strftime("%H:%M:%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y-%m-%d 00:00:00")
    return str(v).replace("\n", "\\n")


def dump(path):
    out = []
    with open(path, "rb") as f:
        head = f.read(4)
    if head != b"PK\x03\x04":
        import xlrd
        book = xlrd.open_workbook(path)
        for s in book.sheets():
            for r in range(s.nrows):
                for c in range(s.ncols):
                    cell = s.cell(r, c)
                    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                        continue
                    v = cell.value
                    if cell.ctype == xlrd.XL_CELL_DATE:
                        v = xlrd.xldate.xldate_as_datetime(v, book.datemode)
                    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                        v = bool(v)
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
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path)
    for ws in values.worksheets:
        wf = formulas[ws.title]
        for row in ws.iter_rows():
            for cell in row:
                f = wf[cell.coordinate].value
                if cell.value is None and not (isinstance(f, str) and f.startswith("=")):
                    continue
                k = kind(cell.value)
                if isinstance(f, str) and f.startswith("="):
                    k = "=" + f
                out.append("%s|%d|%d|%s|%s|%s|%d" % (ws.title, cell.row, cell.column, k, text(cell.value),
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
            with open(os.path.join(d, name + ".stream"), "wb") as f:
                f.write(bytes(doc.get_named_stream("Workbook")))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "streams":
        streams(sys.argv[2])
    else:
        dump(sys.argv[2])
