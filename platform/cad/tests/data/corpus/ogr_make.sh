#!/bin/sh
# sh platform/cad/tests/data/corpus/ogr_make.sh platform/cad/tests/data/corpus : a survey drawing written by GDAL's DXF driver (ogr2ogr): parcels, boundary marks, a road, labels
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/plan.geojson" <<'JSON'
{"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"Layer": "PARCELLES"}, "geometry": {"type": "Polygon", "coordinates": [[[652000, 6862000], [652040, 6862000], [652040, 6862030], [652000, 6862030], [652000, 6862000]]]}},
{"type": "Feature", "properties": {"Layer": "PARCELLES"}, "geometry": {"type": "Polygon", "coordinates": [[[652040, 6862000], [652075.5, 6862004.25], [652070, 6862031], [652040, 6862030], [652040, 6862000]], [[652050, 6862010], [652060, 6862010], [652060, 6862020], [652050, 6862010]]]}},
{"type": "Feature", "properties": {"Layer": "BORNES"}, "geometry": {"type": "Point", "coordinates": [652000, 6862000, 101.25]}},
{"type": "Feature", "properties": {"Layer": "VOIRIE"}, "geometry": {"type": "LineString", "coordinates": [[651990, 6861990, 100], [652030, 6861992, 100.5], [652080, 6861995, 101]]}},
{"type": "Feature", "properties": {"Layer": "VOIRIE"}, "geometry": {"type": "MultiLineString", "coordinates": [[[651990, 6861985], [652080, 6861990]], [[651990, 6861980], [652080, 6861985]]]}},
{"type": "Feature", "properties": {"Layer": "TEXTES", "OGR_STYLE": "LABEL(f:\"Arial\",t:\"Parcelle 12\",s:2.5g,a:15,c:#ff0000)"}, "geometry": {"type": "Point", "coordinates": [652010, 6862015]}},
{"type": "Feature", "properties": {"Layer": "TEXTES", "OGR_STYLE": "LABEL(f:\"Arial\",t:\"Rue des Écoles\",s:2g)"}, "geometry": {"type": "Point", "coordinates": [652030, 6861993]}}
]}
JSON
ogr2ogr -f DXF "$1/ogr2ogr_plan.dxf" "$tmp/plan.geojson"
