#!/bin/sh
# The road's tests:
#   route_test.sh racine BUILD       the road with $TAVIK_ROOT set
#   route_test.sh sans-racine BUILD  without it (the suite's default root,
#                                    under a temporary $HOME)
#   route_test.sh clone SOURCE       ./build.sh run in a temporary clone of
#                                    SOURCE: only when TAVIK_ROAD_CLONE=1
#                                    (exit 77, skipped, otherwise)
# Outputs go under a temporary folder, removed at the end. The road's lines
# must be one per step, its outputs there and right (verifie_route.py).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The plug-in's vector base keeps its layers until the host's process ends:
# the sanitizer's leak report would fail every child.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

verifie() {  # DEMO OUTPUT
    n=$(grep -c . "$2")
    if [ "$n" -ne 7 ]; then
        echo "7 lignes attendues, $n écrites :" >&2
        cat "$2" >&2
        exit 1
    fi
    for t in "^Calcul : 153 lignes de carnet, 3 points connus, 145 points calculés" \
             "^Points : 148 points" "^Maillage : [0-9]* faces" "^Courbes : [0-9]* courbes" \
             "^Cadastre : section AB importée en zone (calque 300AB\$0), 6 centroïdes de parcelles lus (blocs 1PARC), parcelle 300AB&1 : [0-9.]* m2" \
             "^Plan : tracés au 1/500" "^Dessin : "; do
        grep -q "$t" "$2" || { echo "pas de ligne « $t »" >&2; cat "$2" >&2; exit 1; }
    done
    for f in LEVE_BLOC.HTM LEVE.Points route.dxf route.svg route_500.pdf route_500.svg CADASTRE.MDB; do
        [ -s "$1/$f" ] || { echo "$f absent" >&2; exit 1; }
    done
    /usr/bin/python3 "$here/verifie_route.py" "$here/.." "$1"
}

case "$1" in
racine)
    # The user's carto parameters, which the run's SCARTO changes, are put
    # back after it.
    export TAVIK_ROOT="$tmp/racine"
    mkdir -p "$TAVIK_ROOT/registry"
    carto='"dialcarto"="MON.LGN;CARTO;MA.WAU;CARTO;1/200;ZEIWCL;256;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000"'
    printf '; HKEY_CURRENT_USER\n\n[Software\\TAVIK_32\\INI\\tavik\\autocad]\n%s\n' "$carto" \
        >"$TAVIK_ROOT/registry/HKEY_CURRENT_USER.reg"
    # And the user's cadastre database setting, which the run points at
    # its own copy.
    ini="$TAVIK_ROOT/drives/c/TAVIK_32/INI/TAVIK.ini"
    mkdir -p "$(dirname "$ini")"
    printf '[General]\r\nDirCht=C:\\CHANTIERS\\\r\n[GESULME]\r\nDataCadastre=C:\\GES\\cadastre.mdb\r\nDIRCADASTRE=C:\\GES\\\r\n' >"$ini"
    cp "$ini" "$tmp/ini"
    "$here/../route.sh" "$2" "$tmp/demo" >"$tmp/sortie"
    verifie "$tmp/demo" "$tmp/sortie"
    cmp -s "$ini" "$tmp/ini" || { echo "réglage de la base cadastre de l'utilisateur non rendu" >&2; cat -A "$ini" >&2; exit 1; }
    [ -f "$TAVIK_ROOT/drives/c/TAVIK_32/INI/Projections.DEF" ] || { echo "racine non utilisée" >&2; exit 1; }
    [ "$(grep '^"dialcarto"=' "$TAVIK_ROOT/registry/HKEY_CURRENT_USER.reg")" = "$carto" ] ||
        { echo "paramètres carto de l'utilisateur non rendus" >&2; exit 1; }
    ;;
sans-racine)
    unset TAVIK_ROOT
    export HOME="$tmp/maison"
    mkdir -p "$HOME"
    "$here/../route.sh" "$2" "$tmp/demo" >"$tmp/sortie"
    verifie "$tmp/demo" "$tmp/sortie"
    [ -f "$HOME/.local/share/tavik/drives/c/TAVIK_32/INI/Projections.DEF" ] ||
        { echo "racine par défaut non utilisée" >&2; exit 1; }
    # No carto parameters before the run, none after.
    ! grep -q '"dialcarto"=' "$HOME/.local/share/tavik/registry/HKEY_CURRENT_USER.reg" ||
        { echo "paramètres carto de la route laissés à l'utilisateur" >&2; exit 1; }
    [ ! -e "$HOME/.local/share/tavik/drives/c/TAVIK_32/INI/TAVIK.ini" ] ||
        { echo "réglage de la base cadastre de la route laissé à l'utilisateur" >&2; exit 1; }
    ;;
clone)
    [ "${TAVIK_ROAD_CLONE:-}" = 1 ] || { echo "TAVIK_ROAD_CLONE=1 pour ce test"; exit 77; }
    git clone -q "$2" "$tmp/clone"
    export TAVIK_ROOT="$tmp/racine"
    (cd "$tmp/clone" && ./build.sh run) >"$tmp/run" 2>&1 || { tail -40 "$tmp/run" >&2; exit 1; }
    grep -E '^(Calcul|Points|Maillage|Courbes|Cadastre|Plan|Dessin) : ' "$tmp/run" >"$tmp/sortie"
    verifie "$tmp/clone/build/release/demo" "$tmp/sortie"
    ;;
*)
    echo "usage : $0 racine|sans-racine BUILD | clone SOURCE" >&2
    exit 2
    ;;
esac
