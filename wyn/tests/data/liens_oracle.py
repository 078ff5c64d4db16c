# Oracle of the entity links (wyn/tests/Liens_test.cpp), python3-ezdxf and
# python3-shapely.
#   liens_oracle.py genere <dxf> <expected.json> <seed> cont|prox <distance>
#     writes random separated parcels (closed LWPOLYLINEs) and blocks B at
#     random points, kept away from the outlines and from the distance's
#     edge, and the parcel each block must take: cont, the parcel holding
#     it, else the nearest within the distance; prox, the parcel whose
#     outline is nearest within the distance; -1 none.
#   liens_oracle.py verifie <dxf> <expected.json> liens|aucun
#     prints OK when every block holds the number of its parcel (each
#     parcel's own "PARC$n"), or with "aucun" when no entity holds one;
#     else one line per difference.
import json
import random
import sys

import ezdxf
from shapely.geometry import Point, Polygon


def genere(dxf, attendu, graine, mode, distance):
    random.seed(graine)
    doc = ezdxf.new('R2000')
    m = doc.modelspace()
    b = doc.blocks.new('B')
    b.add_point((0, 0))
    parcelles = []
    for i in range(5):
        for j in range(5):
            x0, y0 = i * 20 + random.uniform(1, 3), j * 20 + random.uniform(1, 3)
            w, h = random.uniform(9, 14), random.uniform(9, 14)
            pts = [(x0 + random.uniform(-1, 1), y0 + random.uniform(-1, 1)),
                   (x0 + w + random.uniform(-1, 1), y0 + random.uniform(-1, 1)),
                   (x0 + w + random.uniform(-1, 1), y0 + h + random.uniform(-1, 1)),
                   (x0 + random.uniform(-1, 1), y0 + h + random.uniform(-1, 1))]
            m.add_lwpolyline(pts, close=True)
            parcelles.append(Polygon(pts))
    blocs = []
    while len(blocs) < 120:
        p = Point(random.uniform(-5, 105), random.uniform(-5, 105))
        bords = [q.exterior.distance(p) for q in parcelles]
        if min(bords) < 0.05 or any(abs(d - distance) < 0.05 for d in bords):
            continue
        if mode == 'cont':
            dedans = [k for k, q in enumerate(parcelles) if q.contains(p)]
            if dedans:
                choix = dedans[0]
            else:
                proches = [(q.distance(p), k) for k, q in enumerate(parcelles) if q.distance(p) < distance]
                choix = min(proches)[1] if proches else -1
        else:
            proches = [(d, k) for k, d in enumerate(bords) if d < distance]
            choix = min(proches)[1] if proches else -1
        m.add_blockref('B', (p.x, p.y))
        blocs.append([p.x, p.y, choix])
    doc.saveas(dxf)
    with open(attendu, 'w') as f:
        json.dump({'parcelles': [list(q.exterior.coords)[0] for q in parcelles], 'blocs': blocs}, f)


def numero(e):
    if not e.has_xdata('WYN'):
        return None
    for code, v in e.get_xdata('WYN'):
        if code == 1000 and v.startswith('PARC$'):
            return int(v[5:])
    return None


def verifie(dxf, attendu, quoi):
    with open(attendu) as f:
        a = json.load(f)
    doc = ezdxf.readfile(dxf)
    m = doc.modelspace()
    erreurs = []
    if quoi == 'aucun':
        for e in m:
            if e.dxftype() in ('LWPOLYLINE', 'INSERT', 'POLYLINE') and numero(e) is not None:
                erreurs.append('%s %s lie' % (e.dxftype(), e.dxf.handle))
    else:
        parcs = {}
        for e in m:
            if e.dxftype() == 'LWPOLYLINE':
                x, y = list(e.get_points('xy'))[0]
                parcs[(round(x, 3), round(y, 3))] = numero(e)
        numeros = [parcs.get((round(x, 3), round(y, 3))) for x, y in a['parcelles']]
        if any(n is None for n in numeros) or len(set(numeros)) != len(numeros):
            erreurs.append('parcelles %s' % numeros)
        blocs = {}
        for e in m.query('INSERT'):
            blocs[(round(e.dxf.insert.x, 3), round(e.dxf.insert.y, 3))] = numero(e)
        for x, y, k in a['blocs']:
            voulu = numeros[k] if k >= 0 else None
            lu = blocs.get((round(x, 3), round(y, 3)), 'absent')
            if lu != voulu:
                erreurs.append('bloc %.3f %.3f: %s au lieu de %s' % (x, y, lu, voulu))
    print('\n'.join(erreurs) if erreurs else 'OK')


if sys.argv[1] == 'genere':
    genere(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], float(sys.argv[6]))
else:
    verifie(sys.argv[2], sys.argv[3], sys.argv[4])
