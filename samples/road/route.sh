#!/bin/sh
# The suite's road on the sample survey:
#   samples/road/route.sh BUILD DEMO
# BUILD the build folder (build/release), DEMO the folder of the outputs.
# The survey library computes the field book against its known marks (with
# its HTML report), then the console CAD host, with the plug-in Wyn, runs
# samples/road/route.scr: the carto parameters (the code set's carto lines,
# 1/500), the computed points drawn with their codes by the geocodification
# window, the mesh with the coded lines as break lines, the contour lines,
# the cadastral exchange set imported as a zone and one parcel's area, the
# plan with its title block plotted at 1/500 as PDF and SVG (the dialogs'
# input in samples/road/route.pilote), and writes the drawing as DXF 2013
# and its picture as SVG. One line per step on the terminal; the host's
# whole output goes to DEMO/route.log.
# Uses $TAVIK_ROOT (the suite's default when unset); the user's carto
# parameters and cadastre database setting there are kept.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
demo=$(cd "$2" && pwd)
root="${TAVIK_ROOT:-$HOME/.local/share/tavik}"
# What the suite finds in its installation folder.
mkdir -p "$root/drives/c/TAVIK_32/DLL" "$root/drives/c/TAVIK_32/INI"
[ -f "$root/drives/c/TAVIK_32/INI/Projections.DEF" ] ||
    cp "$here/../Projections.DEF" "$root/drives/c/TAVIK_32/INI/"

"$build/tools/tavikleve/tavikleve" "$here/REPERES.Points" "$here/LEVE.GSI" "$demo"

# The plot configurations of the plan: A1, PDF and SVG.
mkdir -p "$root/drives/c/TAVIK_32/PLOTTERS"
for f in PDF SVG; do
    printf '[PLOTTER]\r\nFORMAT=%s\r\nMEDIA=ISO_A1\r\n[MEDIA]\r\nISO_A1=A1,594,841\r\n' "$f" \
        >"$root/drives/c/TAVIK_32/PLOTTERS/ROUTE_$f.PC3"
done

# The survey's chantier: its code set (and the cadastral import's mapping
# table), the computed points and the field book, and the geocodification's
# parameters (the code set's pages, the plan at 1/500).
cp "$here/DEMO.WAU" "$here/DEMO.LGN" "$here/EToCadastre.EDIGEO" "$demo/"
w=$(printf 'Z:%s' "$demo" | sed 's#/#\\#g')
printf '%s\r\n' '$VARCHT;TITRE;Route de Lons-le-Saunier' '$VARCHT;TABLES_DEF;DEMO.WAU;DEMO.LGN' \
    "\$Geomesure;FILES;$w\\LEVE.Points;$w\\LEVE.Carnet" \
    '$Geomesure;PARAM_CODIF;WT=DEMO.WAU;WS= 3 : SYMTOPO:Symboles du terrain;WL= 4 : LIGTOPO:Lignes du terrain;Ec=3;cH=1;cT=1;sH=;sT=;zS=SEMI;zP=POLYGO;zC=CI;zD=DES;tD=2;cN=1;cA=0;DCI=$C;DCF=' \
    >"$demo/LEVE.CHT"

# The script with its folders, as the host's LISP reads them (Z: is /).
enleve() { printf 'Z:%s' "$1" | sed 's#/#\\\\\\\\#g'; }
sed -e "s#@ROUTE@#$(enleve "$here")#g" -e "s#@DEMO@#$(enleve "$demo")#g" \
    -e "s#@SORTIE@#Z:$(printf '%s' "$demo" | sed 's#/#\\\\#g')#g" \
    "$here/route.scr" >"$demo/route.scr"
sed -e "s#@ROUTE@#Z:$(printf '%s' "$here" | sed 's#/#\\\\#g')#g" "$here/route.pilote" >"$demo/route.pilote"
# The carto parameters the script chooses in SCARTO's dialog are the
# user's setting (the dialog stores them): the user's own are put back after
# the run.
reg="$root/registry/HKEY_CURRENT_USER.reg"
export ROUTE_SECTION='[Software\TAVIK_32\INI\tavik\autocad]'
# The section's value line (awk -v would read the backslashes as escapes).
lit='{ l = $0; sub(/\r$/, "", l) } /^\[/ { dans = (l == ENVIRON["ROUTE_SECTION"]) }'
ROUTE_AVANT=$(awk "$lit"' dans && /^"dialcarto"=/ { print; exit }' "$reg" 2>/dev/null || true)
export ROUTE_AVANT
# The cadastre database the import fills with the parcels' centroids: a
# copy of the sample office's (samples/TAVIK_32/GESULME), named by the
# user's setting [GESULME] DataCadastre for the run only.
cp "$here/../TAVIK_32/GESULME/cadastre.mdb" "$demo/CADASTRE.MDB"
ini="$root/drives/c/TAVIK_32/INI/TAVIK.ini"
# pose VALUE: the setting's line in the file (none for an empty VALUE).
pose() {
    ROUTE_VALEUR="$1" awk '
        { l = $0; sub(/\r$/, "", l) }
        /^\[/ { if (dans && !fait && ENVIRON["ROUTE_VALEUR"] != "") { print ENVIRON["ROUTE_VALEUR"] "\r"; fait = 1 }
                dans = (toupper(l) == "[GESULME]"); vu = vu || dans }
        dans && toupper(l) ~ /^DATACADASTRE=/ { if (!fait && ENVIRON["ROUTE_VALEUR"] != "") print ENVIRON["ROUTE_VALEUR"] "\r"; fait = 1; next }
        { print }
        END { if (!fait && ENVIRON["ROUTE_VALEUR"] != "") { if (!vu) print "[GESULME]\r"; print ENVIRON["ROUTE_VALEUR"] "\r" } }
    ' "$ini" >"$ini.route" && mv "$ini.route" "$ini"
}
avait_ini=1
[ -f "$ini" ] || { avait_ini=0; : >"$ini"; }
ROUTE_CADASTRE=$(awk '{ l = $0; sub(/\r$/, "", l) } /^\[/ { dans = (toupper(l) == "[GESULME]") }
    dans && toupper(l) ~ /^DATACADASTRE=/ { print l; exit }' "$ini")
pose "DataCadastre=Z:$(printf '%s' "$demo" | sed 's#/#\\#g')\CADASTRE.MDB"
status=0
"$build/platform/cad/cadconsole" -l "$build/wyn/libwyn.so" -s "$demo/route.scr" \
    --pilote "$demo/route.pilote" -o "$demo/route.dxf" -v 2013 --svg "$demo/route.svg" >"$demo/route.log" 2>&1 ||
    status=$?
if [ -f "$reg" ]; then
    awk "$lit"' dans && /^"dialcarto"=/ { if (ENVIRON["ROUTE_AVANT"] != "") print ENVIRON["ROUTE_AVANT"]; next }
        { print }' "$reg" >"$reg.route" && mv "$reg.route" "$reg"
fi
pose "$ROUTE_CADASTRE"
if [ "$avait_ini" -eq 0 ] && [ -z "$(tr -d '\r' <"$ini" | grep -iv '^\[GESULME\]$' || true)" ]; then
    rm -f "$ini"
fi
sed -n "s/^#ROUTE# //p" "$demo/route.log"
if [ "$status" -ne 0 ]; then
    echo "cadconsole : échec ($status), voir $demo/route.log" >&2
    exit "$status"
fi
echo "Dessin : $demo/route.dxf (DXF 2013), plan au 1/500 : $demo/route_500.pdf et $demo/route_500.svg, image : $demo/route.svg, rapport : $demo/LEVE_BLOC.HTM, base cadastre : $demo/CADASTRE.MDB"
