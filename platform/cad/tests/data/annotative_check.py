# What ezdxf reads of annotative styles, blocks and entities, the scale list
# and CANNOSCALE (argv[1]: the drawing), one line each.
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])


def flag(e):
    if not e.has_xdata("AcadAnnotative"):
        return None
    tags = [t.value for t in e.get_xdata("AcadAnnotative") if t.code == 1070]
    return tags[1] if len(tags) > 1 else None


def tags(e, code):
    # Objects ezdxf keeps as tags (SCALE, context data): every subclass.
    return [t.value for sub in e.xtags.subclasses for t in sub if t.code == code]


scales = {}
for name, s in doc.rootdict["ACAD_SCALELIST"].items():
    scales[s.dxf.handle] = tags(s, 300)[0]
    print("scale", name, s.dxftype(), tags(s, 300)[0], tags(s, 140)[0], tags(s, 141)[0])
print("cannoscale", doc.rootdict["AcDbVariableDictionary"]["CANNOSCALE"].dxf.value)
print("style", flag(doc.styles.get("ANNO")), flag(doc.styles.get("Standard")))
print("block", flag(doc.block_records.get("BORNE")))
for e in doc.modelspace():
    line = [e.dxftype(), flag(e)]
    if e.has_extension_dict:
        ctx = e.get_extension_dict()["AcDbContextDataManager"]["ACDB_ANNOTATIONSCALES"]
        for key, c in ctx.items():
            line.append((key, c.dxftype(), [scales.get(h) for h in tags(c, 340)]))
    print(*line)
