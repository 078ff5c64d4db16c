// The client-firm parcel module in the console host with the test plug-in:
// drawings written by ezdxf from a description (data/tressalon_dessin.py),
// the module driven through (tsttres ...) and its dialog through
// ui::Driver, the drawings written back read by ezdxf, areas and
// inclusions against shapely, sort keys against Python's "%" formatting.
#include <charconv>
#include <iostream>
#include <tuple>
#include <clocale>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

struct Dessin {
    std::string entree, sortie;  // host paths
};

// The drawing of the description, and the path its run writes back.
Dessin dessin(const std::string& json)
{
    static int serie = 0;
    const std::string base = tavik::test::rootPath() + "/tres" + std::to_string(++serie);
    tavik::test::writeHostFile(base + ".json", json);
    lanceOracle("tressalon_dessin.py", {base + ".dxf", base + ".json"});
    return {base + ".dxf", base + "_sortie.dxf"};
}

std::string lance(const Dessin& d, const std::string& script)
{
    return wyntest::console(wyntest::kTag + script, {"-i", "Z:" + d.entree, "-o", "Z:" + d.sortie});
}

// The inserts of the written drawing, sorted by x: "NAME x layer colour
// xscale yscale TAG=text ..." a line.
std::string inserts(const std::string& chemin)
{
    return python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in sorted(d.modelspace().query('INSERT'), key=lambda i: (i.dxf.insert.x, i.dxf.insert.y)):
    print(i.dxf.name, '%.1f' % i.dxf.insert.x, i.dxf.layer, i.dxf.color, '%.2f' % i.dxf.xscale, '%.2f' % i.dxf.yscale,
          ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in i.attribs))
)",
                  chemin);
}

std::vector<std::string> lignes(const std::string& s)
{
    std::vector<std::string> r;
    size_t d = 0;
    for (size_t f; (f = s.find('\n', d)) != std::string::npos; d = f + 1) r.push_back(s.substr(d, f - d));
    if (d < s.size()) r.push_back(s.substr(d));
    return r;
}

// The lines of the output beginning with the word, the word removed.
std::vector<std::string> sorties(const std::string& out, const std::string& mot)
{
    std::vector<std::string> r;
    for (const std::string& l : lignes(out))
        if (l.rfind(mot + " ", 0) == 0) r.push_back(l.substr(mot.size() + 1));
    return r;
}

// A number for the JSON, whatever the process's locale.
std::string num(double v)
{
    char t[40];
    const auto r = std::to_chars(t, t + sizeof t, v);
    return std::string(t, r.ptr);
}

// An attribute "[tag, text, x, y]" of the JSON.
std::string att(const std::string& t, const std::string& v, double x, double y)
{
    return "[\"" + t + "\", \"" + v + "\", " + num(x) + ", " + num(y) + "]";
}

}  // namespace

// The module's project (the "**Courant**" marker, the two applications),
// the centroids read (1PARDMPC yes, 1PARC no) and the client's division
// letters and block scales.
TEST(Tressalon, ProjectReadingAndDivisionLetters)
{
    const Dessin d = dessin(R"({"inserts": [
 {"nom": "1TERTRES", "x": 10, "y": 10, "attribs": [["PARC", "12AB&0045", 10, 8], ["NPAR", "1234", 10, 6],
   ["NTER", "3", 10, 4], ["R1", "E0", 20, 20], ["SR1", "E=125", 20, 18], ["R2", "E1", 30, 20], ["R3", "P0", 40, 20],
   ["SR3", "P=40", 40, 18]]},
 {"nom": "1PARDMPC", "x": 100, "y": 10, "attribs": [["PARC", "12AB&0046", 100, 8], ["NPAR", "123", 100, 6],
   ["R1", "E0.", 120, 20], ["R2", "E12", 130, 20], ["R3", "X0", 140, 20]]},
 {"nom": "1PARC", "x": 200, "y": 10, "attribs": [["PARC", "12AB&0047", 200, 8]]}]})");
    const std::string out = lance(d,
                                  "(tsttres \"base\" \"PRJ1\")\n"
                                  "(tsttres \"champ\" \"projet\" \"**Courant**=AUTRE\")\n"
                                  "(tag \"P1\" (tsttres \"projet\"))\n"
                                  "(tag \"LUS\" (tsttres \"complete\"))\n"
                                  "(tsttres \"base\" \"PRJ2\" \"sans\")\n"
                                  "(tsttres \"champ\" \"projet\" \"prj2\")\n"
                                  "(tag \"P2\" (tsttres \"projet\"))\n\n");
    EXPECT_EQ(tag(out, "P1"), "\"PRJ1\"") << out;
    EXPECT_EQ(tag(out, "LUS"), "2") << out;
    EXPECT_EQ(tag(out, "P2"), "nil") << out;
    EXPECT_NE(out.find("Votre Projet n'a pas d'aplication '1TERTRES' ou 'PAR+EMP'"), std::string::npos) << out;
    const std::vector<std::string> l = lignes(inserts(d.sortie));
    ASSERT_EQ(l.size(), 3u) << out;
    // E0/E1/P0 -> E1/E1/P0, SR E=125 -> E1=125, P=40 kept; scale 1.2 for a
    // four-character NPAR.
    EXPECT_NE(l[0].find("1TERTRES 10.0 0 256 1.20 1.20 "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R1=E1 SR1=E1=125"), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R2=E1 "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R3=P0 SR3=P=40"), std::string::npos) << l[0];
    // "E0." and "E12" left; the lone X0 stays X0; scale 1.0.
    EXPECT_NE(l[1].find("1PARDMPC 100.0 0 256 1.00 1.00 "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R1=E0. "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R2=E12 "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R3=X0 "), std::string::npos) << l[1];
    EXPECT_EQ(l[2], "1PARC 200.0 0 256 1.00 1.00 PARC=12AB&0047") << out;
}

namespace {

// A host path of a Windows path on drive C.
std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

// The logical lines of a chantier file of a section (physical lines
// without their leading blanks, a final "+" continuing on the next).
std::string ligneChantier(const std::string& windows, const std::string& section)
{
    return python(R"(import sys
data = open(sys.argv[1], 'rb').read().decode('cp1252')
logiques, cur = [], ''
for l in data.replace('\r\n', '\n').split('\n'):
    l = l.lstrip(' \t').rstrip(' \t')
    if l.endswith('+'):
        cur += l[:-1]
        continue
    logiques.append(cur + l)
    cur = ''
for l in logiques:
    if l.upper().startswith(sys.argv[2] + ';'):
        print(l)
)",
                  hote(windows), {section});
}

}  // namespace

// The settings: six texts in the drawing keep the series suffix, the
// numbers read with the C rules, both stores written on TERMINE (the
// drawing's section read again by a second run, the chantier line), and
// the chantier line used when the drawing has none.
TEST(Tressalon, SettingsInTheDrawingAndTheChantier)
{
    const std::string cht = "C:\\TRES1\\AFF.CHT";
    sys::createDirectories(hote("C:\\TRES1"));
    tavik::test::writeHostFile(hote(cht), "$VARCHT;TITRE;Chantier d'essai\r\n");
    const Dessin d = dessin(R"({"inserts": []})");
    ui::Driver pilote;
    pilote.close(CDialTressalon::IDC_TERMINE);
    const std::string out = lance(d,
                                  "(tsttres \"chantier\" \"C:\\\\TRES1\\\\AFF.CHT\" \"Chantier d'essai\")\n"
                                  "(tsttres \"dicw\" \"1TEREXCE\" \"1,5,0,500,1.5,3,0.01\" \"Titre X\" \"DWGX\" "
                                  "\"$ERR_TRES\" \"PRJ1\")\n"
                                  "(tsttres \"etat\")\n"
                                  "(tsttres \"pilote\")\n");
    const std::vector<std::string> e = sorties(out, "TRES");
    ASSERT_EQ(e.size(), 1u) << out;
    // Numbering on, first 5, scale 500, 1.5, type 1 (3 reduced), 0.01;
    // the suffix stays empty.
    EXPECT_EQ(e[0], "1TEREXCE|1,5,0,500.000000,1.500000,1,0.010000|Titre X|DWGX|$ERR_TRES|PRJ1|") << out;
    EXPECT_EQ(ligneChantier(cht, "DIAL_TRESSALON"),
              "DIAL_TRESSALON;CALCPARC;1TEREXCE;1,5,0,500.000000,1.500000,1,0.010000;Titre X;DWGX;$ERR_TRES;PRJ1;\n")
        << out;

    // The drawing written back holds the section.
    Dessin d2{d.sortie, d.sortie + "2.dxf"};
    const std::string out2 = lance(d2, "(tsttres \"etat\")\n");
    const std::vector<std::string> e2 = sorties(out2, "TRES");
    ASSERT_EQ(e2.size(), 1u) << out2;
    EXPECT_EQ(e2[0], e[0]) << out2;

    // A drawing without the section: the chantier's line.
    const Dessin d3 = dessin(R"({"inserts": []})");
    const std::string out3 =
        lance(d3, "(tsttres \"chantier\" \"C:\\\\TRES1\\\\AFF.CHT\" \"Chantier d'essai\")\n(tsttres \"etat\")\n");
    const std::vector<std::string> e3 = sorties(out3, "TRES");
    ASSERT_EQ(e3.size(), 1u) << out3;
    EXPECT_EQ(e3[0], e[0]) << out3;
}

TEST(Tressalon, SettingsNumbersWithTheCRules)
{
    struct Cas {
        const char* texte;
        tressalon_nombres attendu;
    };
    // A decimal comma locale, as the plug-in sets.
    const std::string avant = std::setlocale(LC_ALL, nullptr);
    const bool francais = std::setlocale(LC_ALL, "fr_FR.UTF-8") || std::setlocale(LC_ALL, "fr_FR");
    EXPECT_TRUE(francais);
    tressalon_nombres defaut;
    const Cas cas[] = {
        {"1,5,0,500,1.5,3,0.01", {1, 5, 0, 500.0, 1.5, 1, 0.01}},
        {"0,7,1,2500.000000,1.300000,0,0.001000", {0, 7, 1, 2500.0, 1.3, 0, 0.001}},
        // A text that does not scan stops the reading: the rest keeps its defaults.
        {"1,2,0,500;5,1,1", {1, 2, 0, 500.0, 1.3, 0, 0.001}},
        {"x", defaut},
        {"1,2", {1, 2, 0, 2000.0, 1.3, 0, 0.001}},
        {" 1, 2, 1, 1e3, -2.5, -4, .5", {1, 2, 1, 1000.0, -2.5, 1, 0.5}},
    };
    for (const Cas& c : cas) {
        tressalon_nombres n;
        tressalon_nombres_lit(c.texte, n);
        EXPECT_EQ(n.numeroter, c.attendu.numeroter) << c.texte;
        EXPECT_EQ(n.premier_no, c.attendu.premier_no) << c.texte;
        EXPECT_EQ(n.listing_complet, c.attendu.listing_complet) << c.texte;
        EXPECT_DOUBLE_EQ(n.echelle_plan, c.attendu.echelle_plan) << c.texte;
        EXPECT_DOUBLE_EQ(n.coef_tol, c.attendu.coef_tol) << c.texte;
        EXPECT_EQ(n.type_calcul, c.attendu.type_calcul) << c.texte;
        EXPECT_DOUBLE_EQ(n.tol_confusion, c.attendu.tol_confusion) << c.texte;
    }
    // Written with the C rules whatever the process's locale.
    tressalon_nombres n{1, 5, 0, 2000.0, 1.5, 1, 0.01};
    EXPECT_EQ(tressalon_nombres_texte(n), "1,5,0,2000.000000,1.500000,1,0.010000");
    std::setlocale(LC_ALL, avant.c_str());
}

// The dialog: the series suffix from the typed or chosen centroid name,
// the title-bar help over the edit part of a combo (and nothing over a
// static without id), the empty integration refused, no error marker.
TEST(Tressalon, DialogSuffixTitleHelpAndServices)
{
    const Dessin d = dessin(R"({"inserts": []})");
    std::string serie1, serie2, titre1, titre2, titre0;
    ui::Driver pilote;
    // The test's process holds its own copy of the module: the window is
    // found by its caption.
    ui::Hwnd h = 0;
    auto fenetre = [&] { return h; };
    auto texteDe = [&](int id) { return ui::Window(ui::findItem(fenetre(), id)).text(); };
    pilote.call([&] {
              h = sys::findWindow("", "Création Modification Edition DMPC");
              titre0 = ui::Window(fenetre()).text();
          })
        .type(CDialTressalon::IDC_CENTRO, "1TERDIV01")
        .call([&] { serie1 = texteDe(CDialTressalon::IDC_SERIE); })
        .select(CDialTressalon::IDC_CENTRO, "1TERQPN")
        .call([&] { serie2 = texteDe(CDialTressalon::IDC_SERIE); })
        // The edit part of the "Centro:" combo (the first combo with an edit
        // in the dialog), then a static without id.
        .hover(1001)
        .call([&] { titre1 = ui::Window(fenetre()).text(); })
        .hover(-1)
        .call([&] { titre2 = ui::Window(fenetre()).text(); });
    const std::string out = lance(d,
                                  "STRESSALON\n(tsttres \"pilote\")\n"
                                  "(tag \"C\" (tsttres \"collecte\" 1))\n\n"
                                  "(tsttres \"op\" \"select\")\n");
    EXPECT_EQ(titre0, "Création Modification Edition DMPC");
    EXPECT_EQ(serie1, "DIV01");
    EXPECT_EQ(serie2, "");
    EXPECT_EQ(titre1, "Nom des Centroides Parcellaires (1TER*)");
    EXPECT_EQ(titre2, titre1);
    EXPECT_NE(out.find("Base de donnée d'intégration Vide"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "C"), "0") << out;
    EXPECT_NE(out.find("\n** Pas d'erreurs en Cours (couleur 230)**"), std::string::npos) << out;
    EXPECT_EQ(out.find("_SELECT"), std::string::npos) << out;
    EXPECT_EQ(out.find("zomsel"), std::string::npos) << out;
}

// CollecteCentros' sort keys against Python's "%5d%c!%04d" of the rules,
// and their order (commune, then the key's bytes).
TEST(Tressalon, CollectedKeysAndTheirOrder)
{
    // (commune, npar, nter, folio)
    const std::vector<std::tuple<int, std::string, std::string, std::string>> cas = {
        {12, "12", "3", "00123"}, {12, "-5", "1", "00007"}, {12, "", "2", "A1"},   {12, "A12", "", "00124"},
        {12, "12B", "4", "00125"}, {5, "7", "12", "00999"},  {12, "1234567", "9999", "00001"},
        {12, "9", "-3", "00002"}, {5, "+3", "", "00003"},    {12, "12", "2", "00123"},
    };
    std::string json = R"({"inserts": [)", py = "[";
    for (size_t i = 0; i < cas.size(); ++i) {
        const auto& [commune, npar, nter, folio] = cas[i];
        const double x = 10.0 * static_cast<double>(i);
        json += std::string(i ? "," : "") + R"({"nom": "1TERTRES", "x": )" + num(x) + R"(, "y": 0, "attribs": [)" +
                att("PARC", std::to_string(commune) + "AB&" + std::to_string(100 + i), x, -2) + "," +
                att("NPAR", npar, x, -4) + "," + att("NTER", nter, x, -6) + "," + att("FOL", folio + ":NOM", x, -8) +
                "]}";
        py += std::string(i ? "," : "") + "(" + std::to_string(commune) + ",'" + npar + "','" + nter + "','" + folio + "')";
    }
    json += "]}";
    py += "]";
    const Dessin d = dessin(json);
    const std::string out = lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tag \"N\" (tsttres \"collecte\"))\n");
    EXPECT_EQ(tag(out, "N"), std::to_string(cas.size())) << out;
    // The Python model: the key, its first character replaced, the order.
    const std::string attendu = python(R"(import sys
cas = )" + py + R"(
def entier(t):
    # C's atoi
    t = t.lstrip(' ')
    s, i = 1, 0
    if t[:1] and t[:1] in '+-':
        s, t = (-1 if t[0] == '-' else 1), t[1:]
    while i < len(t) and t[i].isdigit(): i += 1
    return s * int(t[:i]) if i else 0
r = []
for c, npar, nter, folio in cas:
    chiffre = npar[:1].isdigit()
    n = entier(npar[1:] if npar and not chiffre else npar)
    dernier = (ord(npar[-1]) if npar else 32) + 64
    cle = bytearray(b'%5d%c!%04d' % (n, dernier, entier(nter)))
    if npar.startswith('-'): cle[0] = 31
    elif not npar: cle[0] = 0
    elif not chiffre: cle[0] = ord(npar[0])
    # The element compares its key as text: a zero byte ends it.
    tri = bytes(cle).split(b'\0')[0] if cle[0] else b''
    r.append((c, tri, bytes(cle).hex(), folio))
for c, tri, h, folio in sorted(r, key=lambda x: (x[0], x[1])):
    print(h, folio)
)",
                                       d.entree);
    std::string lu;
    for (const std::string& l : sorties(out, "CLE")) lu += l + "\n";
    EXPECT_EQ(lu, attendu) << out;
    // The issue's example: 12 and 3.
    EXPECT_NE(lu.find(std::string("2020203132") + "72" + "21" + "30303033"), std::string::npos) << lu;
}

// The integration: closed contours (one drawn counter-clockwise, reversed,
// its area added as shapely gives it), open ones counted apart, the label
// blocks and the attribute they take, newest first.
TEST(Tressalon, IntegrationListsContoursAndLabels)
{
    const Dessin d = dessin(R"({"polys": [
  {"calque": "PARCELLES", "ltype": "S20_LIMITE", "pts": [[0, 0], [100, 0], [100, 60], [0, 60]], "ferme": true},
  {"calque": "PARCELLES", "ltype": "S20_LIMITE", "pts": [[100, 0], [100, 60], [180, 60], [180, 0]], "ferme": true},
  {"calque": "EMPRISES", "ltype": "S-P", "pts": [[0, 70], [50, 70], [50, 90]], "ferme": false},
  {"calque": "PARCELLES", "ltype": "CONTINUOUS", "pts": [[0, 200], [10, 200], [10, 210]], "ferme": true}],
 "lignes": [{"calque": "EMPRISES", "ltype": "S20", "a": [0, 100], "b": [50, 100]}],
 "inserts": [
  {"nom": "1PARC", "x": 10, "y": 10, "attribs": [["NUM", "99", 10, 8], ["ID", "12AB&0045", 10, 6]], "echelle": 500},
  {"nom": "1PARCANC", "x": 20, "y": 10, "attribs": [["PARC", "12AB&0046", 20, 8]]},
  {"nom": "1PARCDA", "x": 30, "y": 10, "attribs": [["PARCDA", "12AB&0123", 30, 8]]},
  {"nom": "1PARCDA2", "x": 40, "y": 10, "attribs": [["PARCDA", "12AB&0124", 40, 8]]},
  {"nom": "1S211X", "x": 50, "y": 10, "attribs": [["ILOT", "7", 50, 8]]},
  {"nom": "1PARC", "x": 60, "y": 10, "attribs": [["NUM", "1", 60, 8]]},
  {"nom": "1TERTRES", "x": 70, "y": 10, "attribs": [["PARC", "", 70, 8]]}]})");
    const std::string out = lance(d, "(tsttres \"base\" \"PRJ1\")\n(tsttres \"champ\" \"projet\" \"PRJ1\")\n"
                                     "(tag \"N\" (tsttres \"integre\"))\n");
    const std::vector<std::string> e = sorties(out, "EMPRISES");
    ASSERT_EQ(e.size(), 1u) << out;
    // Two closed contours; the open S-P polyline and the S20 line.
    const std::string aire = python(R"(import sys
from shapely.geometry import Polygon
a = Polygon([(0, 0), (100, 0), (100, 60), (0, 60)]).area + Polygon([(100, 0), (100, 60), (180, 60), (180, 0)]).area
print('%.4f' % a)
)",
                                    d.entree);
    EXPECT_EQ(e[0] + "\n", "2 2 " + aire) << out;
    EXPECT_EQ(sorties(out, "EMPRISE"), (std::vector<std::string>{"4800.0000 1", "6000.0000 1"})) << out;
    EXPECT_EQ(sorties(out, "ETIQ"), (std::vector<std::string>{"7 0 0 50.0000 10.0000", "12AB&0124 0 0 40.0000 10.0000",
                                                              "12AB&0123 1 0 30.0000 10.0000",
                                                              "12AB&0045 0 500 10.0000 10.0000"}))
        << out;
    EXPECT_NE(out.find("\n Entite '1PARC' Sans Attrib 'ILOT/ID/PARC*'"), std::string::npos) << out;
    EXPECT_NE(out.find(" Vecteurs Intégrés \n"), std::string::npos) << out;
}

// Cadastral references on a random layout: which labels fall in the
// contour around each centroid is shapely's "contains", the walk of the
// list newest first leaving the oldest label read in PARC; a centroid out
// of every contour keeps its reference.
TEST(Tressalon, ReferencesFollowShapelyOnARandomLayout)
{
    const std::string gen = python(R"(import json, random, sys
from shapely.geometry import Point, Polygon
random.seed(88)
N, M, L = 6, 5, 20.0
v = {}
for i in range(N + 1):
    for j in range(M + 1):
        dx = dy = 0
        if 0 < i < N and 0 < j < M:
            dx, dy = random.uniform(-3, 3), random.uniform(-3, 3)
        v[i, j] = (round(i * L + dx, 3), round(j * L + dy, 3))
lignes, cells = [], []
for i in range(N + 1):
    for j in range(M + 1):
        if i < N: lignes.append({"calque": "PARCELLES", "a": v[i, j], "b": v[i + 1, j]})
        if j < M: lignes.append({"calque": "PARCELLES", "a": v[i, j], "b": v[i, j + 1]})
for i in range(N):
    for j in range(M):
        cells.append(Polygon([v[i, j], v[i + 1, j], v[i + 1, j + 1], v[i, j + 1]]))
inserts, etiq, n = [], [], 0
for c in cells:
    inner = c.buffer(-0.05)
    x0, y0, x1, y1 = c.bounds
    for k in range(random.randint(0, 3)):
        while True:
            p = Point(random.uniform(x0, x1), random.uniform(y0, y1))
            if inner.contains(p): break
        n += 1
        t = '12AB&%04d' % n
        etiq.append((p.x, p.y, t))
        inserts.append({"nom": "1PARC", "x": p.x, "y": p.y, "attribs": [["PARC", t, p.x, p.y - 1]]})
cent = []
for c in cells:
    p = c.representative_point()
    cent.append((p.x, p.y))
cent.append((500.0, 500.0))
for x, y in cent:
    inserts.append({"nom": "1TERTRES", "x": x, "y": y, "attribs": [["PARC", "", x, y - 1], ["NPAR", "1", x, y - 2]]})
json.dump({"lignes": lignes, "inserts": inserts}, open(sys.argv[2], "w"))
# The walk: newest first, each label inside written, the last one stays.
for x, y in cent:
    cell = next((c for c in cells if c.contains(Point(x, y))), None)
    r = '-'
    if cell is not None:
        for ex, ey, t in reversed(etiq):
            if cell.contains(Point(ex, ey)): r = t
    print('%.2f %.2f %s' % (x, y, r))
)",
                                   tavik::test::rootPath() + "/ref_dummy", {tavik::test::rootPath() + "/ref.json"});
    const std::string base = tavik::test::rootPath() + "/ref";
    lanceOracle("tressalon_dessin.py", {base + ".dxf", base + ".json"});
    const Dessin d{base + ".dxf", base + "_sortie.dxf"};
    const std::string out = lance(d, "(tsttres \"base\" \"PRJ1\")\n(tsttres \"champ\" \"projet\" \"PRJ1\")\n"
                                     "(tsttres \"integre\")\n(tag \"N\" (tsttres \"reference\" 0))\n");
    std::map<std::string, std::string> attendu, lu;
    for (const std::string& l : lignes(gen))
        if (!l.empty()) attendu[l.substr(0, l.rfind(' '))] = l.substr(l.rfind(' ') + 1);
    for (const std::string& l : sorties(out, "REF")) {
        // "x y answer text"
        const size_t a = l.find(' '), b = l.find(' ', a + 1), c = l.find(' ', b + 1);
        lu[l.substr(0, b)] = l.substr(c + 1);
    }
    ASSERT_EQ(attendu.size(), 31u) << gen;
    EXPECT_EQ(lu, attendu) << out;
    // Most cells hold a label; the outsider none.
    int avec = 0;
    for (const auto& [p, t] : attendu) avec += t != "-";
    EXPECT_GT(avec, 15) << gen;
    EXPECT_EQ(attendu["500.00 500.00"], "-");
}
