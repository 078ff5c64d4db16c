#!/bin/sh
# Set-up, build and run on a Debian machine.
#   ./build.sh run    installs what the build needs, builds the suite in
#                     build/release and runs its main job, the road on the
#                     sample survey of samples/road/ (samples/road/route.sh:
#                     the survey computed with its report, the points, mesh
#                     and contour lines drawn by the CAD host with the
#                     plug-in Wyn, the drawing and its picture), then the
#                     small plug-in demo on samples/wyn/, all written to
#                     build/release/demo/
#   ./build.sh test   installs what the build and the tests need, builds in
#                     build/test (AddressSanitizer + UBSan) and runs every test
# Packages are installed only when missing (apt-get, as root or with sudo).
set -eu
cd "$(dirname "$0")"

BUILD_PACKAGES="g++ cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev libedit-dev
  libbenchmark-dev zlib1g-dev libminizip-dev libtinyxml-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev locales-all libcairo2-dev libpng-dev libtiff-dev libjpeg-dev nlohmann-json3-dev
  chromium"
# Independent references the tests compare against (ezdxf makes the arc
# fixtures of fundal/tests/data and checks the DXF files; Eigen is compiled
# into the matrix tests and the benchmarks; unzip and Python's zipfile check
# the ZIP archives; shapely checks curve offsets and intersections; clang
# builds the DXF reader's fuzz target; PROJ's cs2cs and projinfo make the
# geodesy fixtures and check that samples/Projections.DEF still derives from
# PROJ's definitions; aiosmtpd is the SMTP server the mail tests send to,
# whose mails Python's email parser reads back; poppler's pdfinfo and
# pdftotext read the printed PDF files back (the web layer's prints too);
# headless Chromium reads the lists' HTML pages (it is also the web layer's
# browser, installed with the build's packages); python3's http.server
# serves the remote pages the web bridge must refuse; tidy checks the survey
# library's HTML reports; numpy measures how far the CAD host's R12
# polylines lie from ezdxf's curves; rsvg-convert renders the
# CAD host's SVG pictures and tiffinfo reads its plotted TIFF files back;
# openpyxl, xlwt and xlrd write the workbook fixtures and read the written
# workbooks back, LibreOffice Calc saves a workbook as Excel 97-2003 for the
# reader to open, libxlsxwriter and libfreexl are the workbook benchmark's
# peers; CHOLMOD of
# SuiteSparse is the benchmarks' peer of the block adjustment's solve;
# python3-lxml reads the pages the control library saves; xmllint of
# libxml2-utils checks the BASIC database's saved rowset XML; the sqlite3 shell
# reads the office databases back; GDAL's ogr2ogr writes
# the DXF drawings the channels open; GEOS is the benchmarks' peer of the
# element chains' noding and of the contour areas; nanoflann is the
# benchmarks' peer of the DXF symbol size's nearest neighbours and of the
# automatic altitudes' and SALTIPT's searches; CGAL's
# Delaunay and constrained triangulations and scipy.spatial.Delaunay are
# the references of the TIN mesh, CGAL its benchmark's peer too; chmcmd of
# fp-utils compiles the help projects of zuvuzerevu, which python3-chm
# reads back; rsync is Trox's benchmark peer; gdal_contour and python3-gdal
# are the contour lines' reference and their benchmark's peer; hp2xx
# parses the launcher's HP-GL label files; numpy, scipy, ezdxf, GDAL and
# shapely check the road on the sample survey).
TEST_PACKAGES="python3 socat sqlite3 python3-ezdxf python3-numpy python3-shapely libeigen3-dev unzip clang proj-bin
  proj-data python3-aiosmtpd poppler-utils chromium tidy python3-lxml
  librsvg2-bin libtiff-tools libxml2-utils python3-openpyxl python3-xlwt python3-xlrd libreoffice-calc libxlsxwriter-dev libfreexl-dev
  libsuitesparse-dev gdal-bin libgeos-dev libnanoflann-dev libcgal-dev python3-scipy
  fp-utils python3-chm rsync python3-gdal hp2xx"

install_packages() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing:$missing"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
run)
    install_packages $BUILD_PACKAGES
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF
    ninja -C build/release
    echo "Built:"
    find build/release -type f \( -name '*.so' -o -perm -u+x \) ! -path '*/CMakeFiles/*' \
        ! -name '*.sh' | sort | sed 's/^/  /'
    root="${TAVIK_ROOT:-$HOME/.local/share/tavik}"
    mkdir -p "$root/drives/c/TAVIK_32/DLL" "$root/drives/c/TAVIK_32/INI" build/release/demo
    # The report template of SVSUR3D, under the suite's default folder.
    mkdir -p "$root/drives/c/TAVIK_32/ACCESS/WYNARX"
    cp samples/TAVIK_32/ACCESS/WYNARX/SURF3D.HTM "$root/drives/c/TAVIK_32/ACCESS/WYNARX/"
    build/release/platform/cad/cadconsole -i samples/wyn/parcelle.dxf \
        -l build/release/wyn/libwyn.so -s samples/wyn/demo.scr \
        -o build/release/demo/parcelle.dxf --svg build/release/demo/parcelle.svg
    echo "Wrote build/release/demo/parcelle.dxf and build/release/demo/parcelle.svg"
    TAVIK_ROOT="$root" samples/road/route.sh build/release build/release/demo
    ;;
test)
    install_packages $BUILD_PACKAGES $TEST_PACKAGES
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIK_SANITIZE=ON
    ninja -C build/test
    ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
