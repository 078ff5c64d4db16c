# Summary of an SVG picture of the CAD host, read with xml.etree: its size,
# then one line per entity group (type, layer, element tags and the first
# element's geometry), then the transient graphics' elements.
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
print("svg", root.get("width"), root.get("height"))


def geometry(e):
    tag = e.tag.replace(NS, "")
    keys = {"path": ["d"], "circle": ["cx", "cy", "r"], "text": ["textLength"], "image": ["width", "height"]}
    return tag + " " + " ".join(e.get(k, "") for k in keys.get(tag, []))


for layer in root.iter(NS + "g"):
    if layer.get("id") == "provisoire":
        for e in layer.iter():
            if e is not layer and e.tag != NS + "g":
                print("provisoire", geometry(e))
    t = layer.get("data-type")
    if t is None:
        continue
    kids = list(layer)
    tags = ",".join(sorted(set(k.tag.replace(NS, "") for k in kids)))
    print("g", t, layer.get("data-layer"), len(kids), tags, geometry(kids[0]) if kids else "")
