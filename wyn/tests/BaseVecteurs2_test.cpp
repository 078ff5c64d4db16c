// The BASIC functions of the vector base's vectors, point base, boxes,
// selections and contours through the console host and basicrun: the
// contours of random layers written by python3-ezdxf against
// python3-shapely's polygonize, point inclusion against its predicates,
// the other outputs against bytes built by Python's struct.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::Script;
using b2ctest::tour;

// A random layer of closed rings (rectangles and triangles) and open
// lines, each in a cell of its own, as LINE entities: VCONTS after VCRAZ
// gives every ring once, one 0, the lines left (every open line once; a
// ring's outline, which bounds one face only, may come again as a line),
// then -1; the rings are those of shapely's polygonize of the same lines.
TEST(BaseVecteurs2, ContoursOfARandomLayerAgainstShapely)
{
    // The script opens the file by this backslash path, while Python is given sys::hostPath of the
    // same name; both forms must lead to one file.
    const std::string d = b2ctest::dossierTest(), dxf = d + "\\reseau.dxf";
    // Cells are 100 apart and no shape reaches past 70 from its cell's corner, so shapes of
    // different cells never touch and the number of rings and open lines is known in advance. A
    // draw below 0.45 gives four corners, below 0.75 a triangle, otherwise an open line of two
    // segments. The seed comes from GoogleTest's own, so the same seed draws the same layer again.
    const auto donnees = python(
        "import ezdxf, random\n"
        "random.seed(int(sys.argv[2]))\n"
        "doc = ezdxf.new('R2000'); m = doc.modelspace()\n"
        "anneaux = ouvertes = 0\n"
        "for i in range(5):\n"
        "  for j in range(4):\n"
        "    x0, y0 = 1000 + 100 * i, 2000 + 100 * j\n"
        "    r = lambda: round(random.uniform(5, 40), 2)\n"
        "    k = random.random()\n"
        "    if k < 0.45:\n"
        "      p = [(x0 + 5, y0 + 5), (x0 + 5 + r(), y0 + 5), (x0 + 50, y0 + 50), (x0 + 5, y0 + 5 + r())]\n"
        "    elif k < 0.75:\n"
        "      p = [(x0 + 10, y0 + 10), (x0 + 60, y0 + 10 + r()), (x0 + 20, y0 + 70)]\n"
        "    else:\n"
        "      p = [(x0 + 5, y0 + 5), (x0 + 30, y0 + 5 + r()), (x0 + 60, y0 + 20)]\n"
        "      for a, b in zip(p, p[1:]): m.add_line(a, b)\n"
        "      ouvertes += 1\n"
        "      continue\n"
        "    for a, b in zip(p, p[1:] + p[:1]): m.add_line(a, b)\n"
        "    anneaux += 1\n"
        "doc.saveas(sys.argv[1])\n"
        "print('ANNEAUX', anneaux); print('OUVERTES', ouvertes)\n",
        {sys::hostPath(dxf), std::to_string(::testing::UnitTest::GetInstance()->random_seed() + 70)});
    const int anneaux = std::stoi(donnees.at("ANNEAUX")), ouvertes = std::stoi(donnees.at("OUVERTES"));
    // A draw with no ring at all would leave the ring half of the walk untested, so the test stops
    // here.
    ASSERT_GT(anneaux, 0);
    // The calls are gathered as text and run together by tour() further down. What s() returns is
    // therefore not a status but a number by which Script::cle refers to that call's result in
    // later calls.
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int couche = s("VCINIT 1 \"RESEAU|*|1\"");
    s("DROPEN 5 \"" + dxf + "\"");
    s("DVCOPY 5 " + Script::cle(couche));
    s("VCRAZ 0 " + Script::cle(couche));
    // The script cannot react to a status, so the number of calls is fixed for the longest walk:
    // the rings, one 0, the open lines, each ring's outline once more, the -1 and one to spare.
    // With 12 rings and 8 open lines that is 2 * 12 + 8 + 3 = 35, of which 12 + 1 + 20 = 33 can
    // come before the -1.
    const int appels = 2 * anneaux + ouvertes + 3;
    for (int i = 0; i < appels; ++i) {
        const int c = s("VCONTS 1 " + Script::cle(couche));
        // The copy is made after every VCONTS, even one that gives no contour, so that ESLCOPY
        // number i belongs to VCONTS number i; the reading loop below counts on this pairing.
        s("ESLCOPY 1 " + Script::cle(c) + " \"0,10\" cap=4000");
    }
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // The statuses: the rings, one 0, lines, then -1 to the end.
    std::string contours;
    // phase goes to 1 at the first status other than 1 after the 0; lignes counts the lines met
    // before that.
    int phase = 0, lignes = 0;
    for (int i = 0; i < appels; ++i) {
        const b2ctest::Appel v = t.appel("VCONTS", i), l = t.appel("ESLCOPY", i);
        // The position decides first, then the status: with 3 rings, calls 0 to 2 must give 1,
        // call 3 must give 0, and from call 4 on each 1 is a line until the walk ends.
        if (i < anneaux) EXPECT_EQ(v.statut, 1) << i;
        else if (i == anneaux) EXPECT_EQ(v.statut, 0);
        else if (phase == 1) continue;  // after -1 the walk starts again
        else if (v.statut == 1) ++lignes;
        else {
            phase = 1;
            EXPECT_EQ(v.statut, -1) << i;
        }
        // Each contour becomes one word, "A:" for a ring or "O:" for a line followed by its bytes
        // in hexadecimal. Hexadecimal holds neither colon nor space, so Python can split the whole
        // string on both.
        if (i != anneaux && v.statut == 1) contours += (i < anneaux ? "A:" : "O:") + l.sortie + " ";
    }
    // Without this, a walk that never reached its -1 within the calls allowed would pass
    // unnoticed.
    EXPECT_EQ(phase, 1);
    EXPECT_GE(lignes, ouvertes);
    // Python rebuilds the truth from the drawing: polygonize gives the rings, and linemerge joins
    // the segments lying on no ring into open lines. points() skips 4 bytes, then walks records
    // headed by a big-endian code and a size that counts its own 4-byte header; a size under 4
    // ends the walk, since it could not move forward properly. Only code 10 after a VERTEX is
    // kept, as x and y. Shapes are compared by Hausdorff distance, so neither the starting vertex
    // nor the direction matters. A ring must match exactly one expected ring and not come twice.
    const auto verdict = python(
        "import ezdxf\n"
        "from shapely.geometry import LineString, Polygon, MultiLineString\n"
        "from shapely.ops import polygonize, linemerge\n"
        "lignes = [LineString([(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]) for e in ezdxf.readfile(sys.argv[1]).modelspace()]\n"
        "rings = list(polygonize(lignes))\n"
        "poly = set(); libres = []\n"
        "for l in lignes:\n"
        "  if not any(r.exterior.covers(l) for r in rings): libres.append(l)\n"
        "fils = linemerge(MultiLineString(libres)) if libres else None\n"
        "fils = [] if fils is None else ([fils] if fils.geom_type == 'LineString' else list(fils.geoms))\n"
        "def points(h):\n"
        "  b = bytes.fromhex(h); p = 4; pts = []; sommet = False\n"
        "  while p + 4 <= len(b):\n"
        "    code, taille = struct.unpack('>hH', b[p:p + 4])\n"
        "    if taille < 4: break\n"
        "    if code == 0: sommet = b[p + 4:p + 10] == b'VERTEX'\n"
        "    if code == 10 and sommet: pts.append(struct.unpack('<3d', b[p + 4:p + 28])[:2])\n"
        "    p += taille\n"
        "  return pts\n"
        "def meme(a, b): return a.geom_type == b.geom_type and a.hausdorff_distance(b) < 1e-3\n"
        "vus = []; fils_vus = []; ok = True\n"
        "for item in sys.argv[2].split():\n"
        "  genre, h = item.split(':')\n"
        "  pts = points(h)\n"
        "  if genre == 'A':\n"
        "    g = Polygon(pts)\n"
        "    m = [r for r in rings if meme(r, g)]\n"
        "    if len(m) != 1 or any(meme(x, g) for x in vus): ok = False; print('MANQUE', genre, pts)\n"
        "    vus.append(g)\n"
        "  else:\n"
        "    g = LineString(pts)\n"
        "    m = [f for f in fils if meme(f, g)]\n"
        "    if m: fils_vus.append(g)\n"
        "    elif not any(meme(LineString(r.exterior.coords), g) for r in rings): ok = False; print('INCONNUE', pts)\n"
        "if len(vus) != len(rings) or len(fils_vus) != len(fils): ok = False; print('COMPTES', len(vus), len(fils_vus), len(rings), len(fils), [list(f.coords) for f in fils], [list(f.coords) for f in fils_vus])\n"
        "print('ANNEAUX', len(rings)); print('FILS', len(fils)); print('OK', ok)\n",
        {sys::hostPath(dxf), contours});
    EXPECT_EQ(std::stoi(verdict.at("ANNEAUX")), anneaux);
    // Each open line was drawn as two segments sharing a point; linemerge makes one line of them,
    // hence one per open shape and not two.
    EXPECT_EQ(std::stoi(verdict.at("FILS")), ouvertes);
    // The whole verdict goes into the failure message, so that the points of an unmatched contour
    // can be seen.
    std::string detail;
    for (const auto& [k, v] : verdict) detail += k + " " + v + "\n";
    EXPECT_EQ(verdict.at("OK"), "True") << detail;
}

// A contour made from a polyline record: points inside, on its boundary
// and outside as shapely's contains, touches and disjoint say; every
// point of an entity record counted by EINCLUS.
TEST(BaseVecteurs2, PointInclusionAgainstShapely)
{
    // The trial points cover each answer: (10, 10) and (39.9, 29.9) are inside, (50, 10) and (-1,
    // 31) outside, (0, 0) is a vertex, and (27.5, 37.5) is the middle of the slanting side from
    // (40, 30) to (15, 45). The expected statuses are thus 1 2 2 2 -1 -1 1 2. Pairs are printed
    // without inner spaces, so that >> reads one at a time.
    const auto p = python("from shapely.geometry import Polygon, Point\n"
                          "anneau = [(0, 0), (40, 0), (40, 30), (15, 45), (0, 30)]\n"
                          "g = Polygon(anneau)\n"
                          "essais = [(10, 10), (20, 0), (40, 15), (27.5, 37.5), (50, 10), (-1, 31), (39.9, 29.9), (0, 0)]\n"
                          "print('ANNEAU', ' '.join('%r,%r' % a for a in anneau))\n"
                          "print('ESSAIS', ' '.join('%r,%r' % a for a in essais))\n"
                          "print('ATTENDU', ' '.join('1' if g.contains(Point(q)) else '2' if g.touches(Point(q)) else '-1'"
                          " for q in essais))\n");
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int poly = s("EINIT 1008");
    std::istringstream anneau(p.at("ANNEAU"));
    std::vector<std::string> sommets;
    for (std::string xy; anneau >> xy;) sommets.push_back(xy);
    // The first vertex is repeated to close the ring: the five corners become six vertices, the
    // number EINCLUS must count.
    sommets.push_back(sommets.front());
    for (const std::string& xy : sommets) {
        const int v = s("EADD 2009 " + Script::cle(poly));
        const std::string x = xy.substr(0, xy.find(',')), y = xy.substr(xy.find(',') + 1);
        s("EWRITE 10 " + Script::cle(v) + " f:" + x + " f:" + y + " f:0");
    }
    s("EMAJ 0 " + Script::cle(poly));
    const int contour = s("POLYFAB 1 " + Script::cle(poly));
    std::istringstream essais(p.at("ESSAIS"));
    int n = 0;
    for (std::string xy; essais >> xy; ++n) {
        const std::string x = xy.substr(0, xy.find(',')), y = xy.substr(xy.find(',') + 1);
        s("PINCLUS 0 " + Script::cle(contour) + " f:" + x + " f:" + y + " f:0");
    }
    // The polyline is tested against the contour made from it, so each of its vertices lies on the
    // boundary.
    s("EINCLUS 0 " + Script::cle(contour) + " " + Script::cle(poly));
    s("PINCLUS 0 " + Script::cle(contour) + " f:1");  // short: help, the end
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    std::istringstream attendu(p.at("ATTENDU"));
    int i = 0;
    for (long a; attendu >> a; ++i) EXPECT_EQ(t.appel("PINCLUS", i).statut, a) << i;
    // The loop stops at the end of the expected values; this makes sure that there were as many of
    // them as points tried.
    EXPECT_EQ(i, n);
    // Six vertices, all on the contour: all inside or on it.
    EXPECT_EQ(t.appel("EINCLUS").statut, 1);
    const std::string comptes = t.appel("EINCLUS").sortie;
    // Twelve hexadecimal digits are six bytes; the first two, high byte first, hold the count 6.
    // The size is asserted before the digits are cut out.
    ASSERT_EQ(comptes.size(), 12u);
    EXPECT_EQ(comptes.substr(0, 4), "0006");
    // The trial points used indices 0 to n - 1, so index n is the call with one coordinate only.
    EXPECT_EQ(t.appel("PINCLUS", n).statut, 0);
}

// Vectors read and written by code, walked, copied, deleted; the point
// base searched; vectors in a box.
TEST(BaseVecteurs2, VectorsPointsAndBoxes)
{
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int c = s("VCINIT 1 \"L|*|1\"");
    const int v1 = s("VADD 52 " + Script::cle(c));
    s("VWRITE 10 " + Script::cle(v1) + " f:1 f:2 f:3");
    s("VWRITE 11 " + Script::cle(v1) + " f:4 f:6 f:3");
    const int v2 = s("VADD 51 " + Script::cle(c));
    s("VWRITE 10 " + Script::cle(v2) + " f:10 f:10 f:0");
    // This third vector gets no points; it serves as the last one for VPOS and is then deleted.
    const int v3 = s("VADD 52 " + Script::cle(c));
    s("VREAD 11 " + Script::cle(v1));                  // the point
    s("VREAD 40 " + Script::cle(v1));                  // not held: 8 zero bytes
    s("VREAD 6001 " + Script::cle(v1));                // -3
    s("VPOS -1 " + Script::cle(c));                    // the first
    s("VPOS 1 " + Script::cle(c) + " " + Script::cle(v1));
    s("VPOS 0 " + Script::cle(c) + " " + Script::cle(v2));
    // This must stay ahead of VDEL: the last vector expected below is the third, which VDEL
    // removes.
    s("VPOS 0 " + Script::cle(c));                     // the last
    s("VPOS 5 " + Script::cle(c) + " " + Script::cle(v1));
    s("VPOS 1 " + Script::cle(c) + " " + Script::cle(c));  // -3
    s("VDEL 0 " + Script::cle(v3));
    s("VCOMPTE 1 " + Script::cle(c));
    // Two ways of making an entity from a vector; read back by code 11, both must give the end
    // point written above, (4, 6, 3).
    const int e = s("VECOPY 1 " + Script::cle(v1));
    s("EREAD 11 " + Script::cle(e));
    const int k = s("VECOPY 4 " + Script::cle(v1));
    s("EREAD 11 " + Script::cle(k));
    s("VECOPY 9 " + Script::cle(v1));                  // 0
    const int cible = s("VCINIT 1 \"M|*|1\"");
    const int copie = s("VCOPY 0 " + Script::cle(v1) + " " + Script::cle(cible));
    s("VREAD 10 " + Script::cle(copie));
    s("VLCOPY 0 " + Script::cle(v2));
    // The point base.
    const int base = s("PTINIT 3 \"830,20\"");
    // The same base is asked for a second time on purpose; the repeat must be refused with -3.
    s("PTINIT 3 \"830,20\"");
    s("PTCOPY 1 f:100 f:200 f:5 \"P1\"");
    // P2 lies 0.0003 from P1 in x and 5 lower. The searches at x = 100.0001 are 0.0001 from P1 and
    // 0.0002 from P2 in plan, so P1 is the nearest with or without the height.
    s("PTCOPY 1 f:100.0003 f:200 f:0 \"P2\"");
    s("PTCOPY 2 f:300 f:300 f:0 \"N1\"");
    s("VPOINT 2 r:" + std::to_string(base) + ":8:8 f:100.0001 f:200 f:5");
    s("VPOINT 12 r:" + std::to_string(base) + ":8:8 f:100.0001 f:200 f:5");
    s("VPOINT 22 r:" + std::to_string(base) + ":8:8 f:100.0001 f:200 f:5");
    // Two refusals with statuses of their own: an unsuitable first number gives -4, missing
    // coordinates give -2.
    s("VPOINT 5 r:" + std::to_string(base) + ":8:8 f:100 f:200 f:5");
    s("VPOINT 2 r:" + std::to_string(base) + ":8:8 f:100");
    // Boxes: two corners, a centre with -1, the first only, none.
    s("VBOITE 0 " + Script::cle(c) + " f:0 f:0 f:-10 f:20 f:20 f:10");
    s("VBOITE 0 " + Script::cle(c) + " f:10 f:10 f:0 f:0.5 f:1 f:-1");
    s("VBOITE 1 " + Script::cle(c) + " f:50 f:50 f:0 f:60 f:60 f:1");
    s("VBOITE 0 " + Script::cle(c) + " f:0 f:0");
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    auto sortie = [&t](const char* nom, int i) { return t.appel(nom, i).sortie; };
    // The first 16 hexadecimal digits of a VADD output are the vector's key, 8 bytes; VPOS and
    // VBOITE are checked against it.
    const std::string k1 = sortie("VADD", 0).substr(0, 16), k2 = sortie("VADD", 1).substr(0, 16);
    const auto attendu = python("out('P11', dbl(4) + dbl(6) + dbl(3))\n"
                                "out('P10', dbl(1) + dbl(2) + dbl(3))\n"
                                "out('Z8', b'\\0' * 8)\n");
    EXPECT_EQ(t.appel("VREAD", 0).statut, 11);
    EXPECT_EQ(sortie("VREAD", 0), attendu.at("P11"));
    EXPECT_EQ(t.appel("VREAD", 1).statut, 0);
    EXPECT_EQ(sortie("VREAD", 1), attendu.at("Z8"));
    EXPECT_EQ(t.appel("VREAD", 2).statut, -3);
    EXPECT_EQ(t.appel("VPOS", 0).statut, 1);
    EXPECT_EQ(sortie("VPOS", 0), k1);
    EXPECT_EQ(sortie("VPOS", 1), k2);
    EXPECT_EQ(t.appel("VPOS", 2).statut, 0);
    EXPECT_EQ(sortie("VPOS", 2), k2);
    EXPECT_EQ(sortie("VPOS", 3), sortie("VADD", 2).substr(0, 16));
    EXPECT_EQ(t.appel("VPOS", 4).statut, 0);
    EXPECT_EQ(t.appel("VPOS", 5).statut, -3);
    EXPECT_EQ(t.appel("VDEL").statut, 2);
    EXPECT_EQ(t.appel("VCOMPTE").statut, 2);
    EXPECT_GT(t.appel("VECOPY", 0).statut, 0);
    EXPECT_EQ(sortie("EREAD", 0), attendu.at("P11"));
    EXPECT_EQ(t.appel("VECOPY", 1).statut, 52);
    EXPECT_EQ(sortie("EREAD", 1), attendu.at("P11"));
    EXPECT_EQ(t.appel("VECOPY", 2).statut, 0);
    EXPECT_EQ(t.appel("VCOPY").statut, 1);
    // Index 3 is the read of the copy, after the three reads of the first vector; the start point
    // must have come along into the other layer.
    EXPECT_EQ(sortie("VREAD", 3), attendu.at("P10"));
    EXPECT_GT(t.appel("VLCOPY").statut, 0);
    EXPECT_EQ(t.appel("PTINIT", 0).statut, 3);
    // 48 digits are 24 bytes, the size of three 8-byte keys, in step with the status 3.
    EXPECT_EQ(sortie("PTINIT", 0).size(), 48u);
    EXPECT_EQ(t.appel("PTINIT", 1).statut, -3);
    EXPECT_EQ(t.appel("PTCOPY", 0).statut, 1);
    // The nearest point: P1 (0.0001 away) at every height.
    const std::string p1 = sortie("PTCOPY", 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.appel("VPOINT", i).statut, 1) << i;
        EXPECT_EQ(sortie("VPOINT", i), p1) << i;
    }
    EXPECT_EQ(t.appel("VPOINT", 3).statut, -4);
    EXPECT_EQ(t.appel("VPOINT", 4).statut, -2);
    // Two corners: both vectors as keys in the result list.
    const auto boites = python("import binascii\n"
                               "a, b = (binascii.unhexlify(x) for x in sys.argv[1:3])\n"
                               "out('DEUX', liste(elem(5006, a), elem(5006, b)))\n"
                               "out('UN', liste(elem(5006, b)))\n",
                               {k1, k2});
    EXPECT_EQ(t.appel("VBOITE", 0).statut, 2);
    EXPECT_EQ(sortie("VBOITE", 0), boites.at("DEUX"));
    EXPECT_EQ(t.appel("VBOITE", 1).statut, 1);  // -1 sixth: centre 10,10, half-width 0.5
    EXPECT_EQ(sortie("VBOITE", 1), boites.at("UN"));
    EXPECT_EQ(t.appel("VBOITE", 2).statut, 0);
    EXPECT_EQ(sortie("VBOITE", 2), "");
    EXPECT_EQ(t.appel("VBOITE", 3).statut, -1);
}

// Selections: VCOUI 99 and 111 take rule 0 (crossing), 101 rule 1
// (inside); VCSELFA's "]" and "[" leave out faces at either bound; marks
// saved, cleared and restored; the selected vectors extracted.
TEST(BaseVecteurs2, SelectionsAndMarks)
{
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int poly = s("EINIT 1008");
    // Each piece is completed to three coordinates by the "f:" and " f:0" around it; the fifth
    // repeats the first and closes a square of side 10.
    for (const char* xy : {"0 f:0", "10 f:0", "10 f:10", "0 f:10", "0 f:0"}) {
        const int v = s("EADD 2009 " + Script::cle(poly));
        s("EWRITE 10 " + Script::cle(v) + " f:" + xy + " f:0");
    }
    s("EMAJ 0 " + Script::cle(poly));
    const int filtre = s("POLYFAB 1 " + Script::cle(poly));
    const int c = s("VCINIT 1 \"L|*|1\"");
    auto ligne = [&](const std::string& a, const std::string& b) {
        const int v = s("VADD 52 " + Script::cle(c));
        s("VWRITE 10 " + Script::cle(v) + " " + a);
        s("VWRITE 11 " + Script::cle(v) + " " + b);
        return v;
    };
    ligne("f:-5 f:5 f:0", "f:5 f:5 f:0");    // crossing
    ligne("f:2 f:2 f:0", "f:4 f:4 f:0");     // inside
    ligne("f:20 f:20 f:0", "f:30 f:20 f:0"); // outside
    s("VCOUI 99 " + Script::cle(c) + " " + Script::cle(filtre));
    // The selection is emptied again, so that rule 111 starts from the same state as 99 did.
    s("VCNON 99 " + Script::cle(c) + " " + Script::cle(filtre));
    s("VCOUI 111 " + Script::cle(c) + " " + Script::cle(filtre));
    s("VCINV 0 " + Script::cle(c));
    // Inverting twice brings the selection back: first only the outside line is selected, then
    // again the crossing and inside ones, which is why VCEXTR finds 2.
    s("VCINV 0 " + Script::cle(c));
    const int cible = s("VCINIT 1 \"X|*|1\"");
    s("VCEXTR 0 " + Script::cle(c) + " " + Script::cle(cible));
    s("VCOMPTE 1 " + Script::cle(cible));
    s("VCNON 111 " + Script::cle(c) + " " + Script::cle(filtre));
    // The last argument names the code the lines were added with, so here the contour rule alone
    // decides which are taken.
    s("VCOUI 101 " + Script::cle(c) + " " + Script::cle(filtre) + " \"52\"");
    s("VCOUI 101 x:01");
    // The marks are saved before being cleared, or there would be nothing to restore.
    s("VCDRSAUV 0 " + Script::cle(c));
    s("VCDG0 0 " + Script::cle(c));
    s("VCDRREST 0 " + Script::cle(c));
    s("VCSELDG0 0 " + Script::cle(c));
    // Faces: flat and sloping.
    const int f = s("VCINIT 1 \"F|*|1\"");
    auto face = [&](const std::string& z) {
        const int v = s("VADD 54 " + Script::cle(f));
        s("VWRITE 10 " + Script::cle(v) + " f:0 f:0 f:0");
        s("VWRITE 11 " + Script::cle(v) + " f:10 f:0 f:0");
        // Only the third corner's height varies: 0 gives a flat face, while 5 over a run of 10
        // gives a slope of about 26.6 degrees, well between the bounds 0 and 40. The flat face
        // sits exactly on the lower bound, so only the first bracket decides whether it is taken.
        s("VWRITE 12 " + Script::cle(v) + " f:0 f:10 f:" + z);
    };
    face("0");
    face("5");
    s("VCSELFA 1 " + Script::cle(f) + " f:0 f:40 \"[]\"");
    s("VCSELFA -1 " + Script::cle(f) + " f:0 f:40 \"[]\"");
    s("VCSELFA 1 " + Script::cle(f) + " f:0 f:40 \"][\"");
    s("VCSELFA 1 " + Script::cle(f) + " f:0");
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // Rule 0 takes the vectors that meet the contour: crossing or inside.
    EXPECT_EQ(t.appel("VCOUI", 0).statut, 2);
    // The status counts the vectors the call acted on, not those still selected: none is left
    // here, yet it is 2. VCINV likewise gives 3, every vector of the layer.
    EXPECT_EQ(t.appel("VCNON", 0).statut, 2);
    EXPECT_EQ(t.appel("VCOUI", 1).statut, 2);
    EXPECT_EQ(t.appel("VCINV", 0).statut, 3);
    EXPECT_EQ(t.appel("VCEXTR").statut, 2);
    EXPECT_EQ(t.appel("VCOMPTE").statut, 2);
    EXPECT_EQ(t.appel("VCOUI", 2).statut, 1);  // rule 1: the one inside
    EXPECT_EQ(t.appel("VCOUI", 3).statut, -2);
    EXPECT_EQ(t.appel("VCDRSAUV").statut, 3);
    EXPECT_EQ(t.appel("VCSELFA", 0).statut, 2);
    EXPECT_EQ(t.appel("VCSELFA", 1).statut, 2);
    EXPECT_EQ(t.appel("VCSELFA", 2).statut, 1);  // the flat face at the open bound left out
    // With the upper bound and the brackets left out, the call is refused.
    EXPECT_EQ(t.appel("VCSELFA", 3).statut, -1);
}

}  // namespace

