// The client-firm parcel module in the console host with the test plug-in:
// drawings written by ezdxf from a description (data/tressalon_dessin.py),
// the module driven through (tsttres ...) and its dialog through
// ui::Driver, the drawings written back read by ezdxf, areas and
// inclusions against shapely, sort keys against Python's "%" formatting.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <tuple>
#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/tests/AidesVues.h"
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
    // The chantier is the process's (the console host runs here): gone
    // after the test.
    struct Garde {
        ~Garde()
        {
            chtdef.m_NomCht.clear();
            chtdef.m_Titre.clear();
        }
    } garde;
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

// A project deleted, or made again under its title, while the dialog keeps
// the contours of an integration in it (a LISP call typed while the
// dialog stays open): the contours are seen gone, never used or freed
// again (the sanitizer build aborts on either), and the next integration
// and the dialog's end go on.
TEST(Tressalon, ContoursOfADeletedProjectAreForgotten)
{
    const Dessin d = dessin(R"({"polys": [
  {"calque": "PARCELLES", "ltype": "S20_LIMITE", "pts": [[0, 0], [100, 0], [100, 60], [0, 60]], "ferme": true},
  {"calque": "PARCELLES", "ltype": "S20_LIMITE", "pts": [[100, 0], [100, 60], [180, 60], [180, 0]], "ferme": true}]})");
    const struct {
        const char* nom;
        std::string efface;  // what the user types
    } cas[] = {
        {"deleted", "(tag \"DEL\" (S_PRJDEL 0 \"PRJ1\"))\n"},
        {"made again", "(tsttres \"base\" \"PRJ1\")\n"},
    };
    for (const auto& c : cas) {
        const std::string out = lance(d, "(tsttres \"base\" \"PRJ1\")\n(tsttres \"champ\" \"projet\" \"PRJ1\")\n"
                                         "(tag \"N\" (tsttres \"integre\"))\n" +
                                             c.efface +
                                             "(tag \"E\" (tsttres \"emprises\"))\n"
                                             "(tsttres \"base\" \"PRJ1\")\n(tag \"N2\" (tsttres \"integre\"))\n"
                                             "(tag \"E2\" (tsttres \"emprises\"))\n"
                                             "(tsttres \"supprime\")\n(tag \"FIN\" 1)\n");
        const std::vector<std::string> e = sorties(out, "EMPRISE");
        // After the integration, after the deletion, after the second
        // integration (as it printed them, then seen again).
        EXPECT_EQ(e, (std::vector<std::string>{"4800.0000 1", "6000.0000 1", "4800.0000 0", "6000.0000 0",
                                               "4800.0000 1", "6000.0000 1", "4800.0000 1", "6000.0000 1"}))
            << c.nom << out;
        EXPECT_EQ(tag(out, "E"), "2") << c.nom << out;
        EXPECT_EQ(tag(out, "FIN"), "1") << c.nom << out;
    }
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

namespace {

// Two parcels 0-100 and 100-200 by 50, each cut in two divisions at 60
// and 150 (the cuts on DIVISIONS, in PAR+EMP only).
std::string parcellesDivisees()
{
    // Every segment ends at the nodes it meets.
    return R"("lignes": [
  {"calque": "PARCELLES", "a": [0, 0], "b": [60, 0]}, {"calque": "PARCELLES", "a": [60, 0], "b": [100, 0]},
  {"calque": "PARCELLES", "a": [100, 0], "b": [150, 0]}, {"calque": "PARCELLES", "a": [150, 0], "b": [200, 0]},
  {"calque": "PARCELLES", "a": [200, 0], "b": [200, 50]},
  {"calque": "PARCELLES", "a": [200, 50], "b": [150, 50]}, {"calque": "PARCELLES", "a": [150, 50], "b": [100, 50]},
  {"calque": "PARCELLES", "a": [100, 50], "b": [60, 50]}, {"calque": "PARCELLES", "a": [60, 50], "b": [0, 50]},
  {"calque": "PARCELLES", "a": [0, 50], "b": [0, 0]}, {"calque": "PARCELLES", "a": [100, 0], "b": [100, 50]},
  {"calque": "DIVISIONS", "a": [60, 0], "b": [60, 50]}, {"calque": "DIVISIONS", "a": [150, 0], "b": [150, 50]}])";
}

}  // namespace

// DANUM keys from the 1PARCDA labels in each division's contour (Yes:
// rebuilt), the IR of a relic cleared, a complete text left unwritten on
// No (no object modified), and the reference refused beside a DANUM.
TEST(Tressalon, DanumKeysFromTheNewParcelLabels)
{
    const Dessin d = dessin("{" + parcellesDivisees() + R"(, "inserts": [
  {"nom": "1PARCDA", "x": 30, "y": 25, "attribs": [["PARCDA", "0123", 30, 24]]},
  {"nom": "1PARCDA", "x": 80, "y": 25, "attribs": [["PARCDA", "0124", 80, 24]]},
  {"nom": "1PARCDA", "x": 125, "y": 25, "attribs": [["PARCDA", "0125", 125, 24]]},
  {"nom": "1PARC", "x": 20, "y": 20, "attribs": [["PARC", "12AB&0045", 20, 19]]},
  {"nom": "1TERTRES", "x": 50, "y": 10, "attribs": [["PARC", "12AB&0045", 50, 9], ["NPAR", "45", 50, 8],
     ["R1", "E1", 30, 30], ["SR1", "E1=10", 30, 29], ["R2", "R", 80, 30], ["SR2", "R=5", 80, 29], ["IR2", "R", 82, 30]]},
  {"nom": "1TERTRES", "x": 140, "y": 10, "attribs": [["PARC", "12AB&0046", 140, 9], ["NPAR", "46", 140, 8],
     ["R1", "E1", 120, 30], ["SR1", "E1=10", 120, 29], ["DANUM", "E1=0125;", 140, 7]]},
  {"nom": "1TERTRES", "x": 300, "y": 10, "attribs": [["PARC", "", 300, 9], ["DANUM", "E1=12", 300, 7]]}]})");
    const std::string out = lance(d,
                                  "(tsttres \"base\" \"PRJ1\")\n(tsttres \"champ\" \"projet\" \"PRJ1\")\n"
                                  "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"integre\")\n"
                                  "(tsttres \"reference\" 0)\n(tsttres \"erreurs\")\n"
                                  "(tsttres \"modifs\" 0)\n(tsttres \"op\" \"majdanum\")\nOui\n"
                                  "(tag \"M1\" (tsttres \"modifs\"))\n(tsttres \"modifs\" 0)\n(tsttres \"op\" \"majdanum\")\nNon\n(tag \"M\" (tsttres \"modifs\"))\n");
    // The centroids rewritten (references and attributes), then none.
    EXPECT_NE(tag(out, "M1"), "0") << out;
    EXPECT_NE(tag(out, "M1"), "?") << out;
    EXPECT_EQ(tag(out, "M"), "0") << out;
    const std::vector<std::string> l = lignes(inserts(d.sortie));
    std::string a, b, c;
    for (const std::string& s : l) {
        if (s.rfind("1TERTRES 50.0 ", 0) == 0) a = s;
        if (s.rfind("1TERTRES 140.0 ", 0) == 0) b = s;
        if (s.rfind("1TERTRES 300.0 ", 0) == 0) c = s;
    }
    EXPECT_NE(a.find(" DANUM=E1=0123;R=0124;"), std::string::npos) << a << out;
    EXPECT_NE(a.find(" IR2= "), std::string::npos) << a;
    // With Yes the text is rebuilt: the E1 of the second parcel finds its label.
    EXPECT_NE(b.find(" DANUM=E1=0125;"), std::string::npos) << b;
    // Rebuilt from nothing: a centroid without divisions loses its DANUM.
    EXPECT_EQ(c.find(" DANUM="), std::string::npos) << c;
    EXPECT_NE(out.find("\nReference parcellaires Impossible car il y a un DANUM non Vide xy=300.0,10.0"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\nERREURS \nReference parcellaires Impossible"), std::string::npos) << out;
    // The DANUM made is a copy of the PARC attribute, flags 9 (the host's
    // attributes keep the invisible bit of them).
    const std::string flags = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT[name=="1TERTRES"]'):
    if abs(i.dxf.insert.x - 50) < 1e-6:
        a = i.get_attrib('DANUM')
        print(a.dxf.flags, a.dxf.layer, a.dxf.height)
)",
                                     d.sortie);
    EXPECT_EQ(flags, "1 0 1.0\n");
}

// The IR attributes in the three modes: made after PR (style J, group 51
// -16) for a letter whose second character is a digit 1-9, removed
// otherwise; all removed; only the relics named by DANUM cleared.
TEST(Tressalon, IrAttributesInTheThreeModes)
{
    const Dessin d = dessin(R"({"inserts": [
  {"nom": "1TERTRES", "x": 50, "y": 10, "attribs": [["PARC", "12AB&0045", 50, 9], ["NPAR", "45", 50, 8],
     ["R1", "E2", 30, 30], ["SR1", "E2=10", 30, 28.5], ["PR1", "", 30, 27],
     ["R2", "E", 60, 30], ["SR2", "E=5", 60, 28.5], ["IR2", "X", 62, 30],
     ["R3", "R1", 90, 30], ["SR3", "R1=5", 90, 28.5], ["IR3", "R1", 92, 30],
     ["DANUM", "R1=0005;", 50, 7]]}]})");
    const char* lire = R"(import sys, ezdxf, math
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT[name=="1TERTRES"]'):
    print(' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in i.attribs))
    for a in i.attribs:
        if a.dxf.tag == 'IR1':
            print('IR1', a.dxf.style, round(math.radians(a.dxf.oblique), 6), a.dxf.insert.x, a.dxf.insert.y)
)";
    std::map<std::string, std::string> lu;
    for (const char* mode : {"Maj", "Sup", "Rel"}) {
        const Dessin e{d.entree, d.sortie + mode + ".dxf"};
        const std::string out = lance(e, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"op\" \"gestionir\")\n" +
                                             std::string(mode) + "\n");
        EXPECT_NE(out.find("\n1 Centroides traités "), std::string::npos) << out;
        lu[mode] = python(lire, e.sortie);
    }
    EXPECT_EQ(lu["Maj"],
              "PARC=12AB&0045 NPAR=45 R1=E2 SR1=E2=10 PR1= IR1=E2 R2=E SR2=E=5 R3=R1 SR3=R1=5 IR3= DANUM=R1=0005;\n"
              "IR1 J -16.0 30.0 30.0\n");
    EXPECT_EQ(lu["Sup"], "PARC=12AB&0045 NPAR=45 R1=E2 SR1=E2=10 PR1= R2=E SR2=E=5 R3=R1 SR3=R1=5 DANUM=R1=0005;\n");
    EXPECT_EQ(lu["Rel"],
              "PARC=12AB&0045 NPAR=45 R1=E2 SR1=E2=10 PR1= R2=E SR2=E=5 IR2=X R3=R1 SR3=R1=5 IR3= DANUM=R1=0005;\n");
}

// Provisional public-domain numbers below 200 moved by 200.
TEST(Tressalon, ProvisionalPublicDomainNumbers)
{
    const Dessin d = dessin(R"({"inserts": [
  {"nom": "1TERTRES", "x": 10, "y": 0, "attribs": [["PARC", "12AB&+15", 10, -1]]},
  {"nom": "1TERTRES", "x": 20, "y": 0, "attribs": [["PARC", "12AB&+250", 20, -1]]},
  {"nom": "1TERTRES", "x": 30, "y": 0, "attribs": [["PARC", "+3", 30, -1]]},
  {"nom": "1TERTRES", "x": 40, "y": 0, "attribs": [["PARC", "12AB&0015", 40, -1]]}]})");
    lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"op\" \"provisoire\")\n");
    EXPECT_EQ(inserts(d.sortie), "1TERTRES 10.0 0 256 1.00 1.00 PARC=12AB&+215\n"
                                 "1TERTRES 20.0 0 256 1.00 1.00 PARC=12AB&+250\n"
                                 "1TERTRES 30.0 0 256 1.00 1.00 PARC=+203\n"
                                 "1TERTRES 40.0 0 256 1.00 1.00 PARC=12AB&0015\n");
}

namespace {

// A terrier centroid of the renumbering tests: commune 12 or 5 by its
// reference, its NPAR, NTER and folio.
std::string terrier(double x, int commune, int numero, const std::string& npar, const std::string& nter,
                    const std::string& folio)
{
    char ref[40];
    std::snprintf(ref, sizeof ref, "%dAB&%04d", commune, numero);
    return R"({"nom": "1TERTRES", "x": )" + num(x) + R"(, "y": 0, "attribs": [)" + att("PARC", ref, x, -1) + "," +
           att("NPAR", npar, x, -2) + "," + att("NTER", nter, x, -3) + "," + att("FOL", folio + ":NOM", x, -4) + "]}";
}

std::string dessinTerriers(const std::vector<std::string>& centroides)
{
    std::string j = R"({"inserts": [)";
    for (size_t i = 0; i < centroides.size(); ++i) j += (i ? "," : "") + centroides[i];
    return j + "]}";
}

// NPAR and NTER of the written centroids by x.
std::map<int, std::string> numeros(const std::string& chemin)
{
    std::map<int, std::string> r;
    const std::string s = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT[name=="1TERTRES"]'):
    print(int(i.dxf.insert.x), i.get_attrib_text('NPAR'), i.get_attrib_text('NTER'))
)",
                                 chemin);
    for (const std::string& l : lignes(s))
        if (!l.empty()) r[std::stoi(l)] = l.substr(l.find(' ') + 1);
    return r;
}

}  // namespace

// Parcel numbers from the first of each commune (an empty first gives 1),
// "+" centroids neither renumbered nor printed; mode 2 numbers the folios
// from 1 in the order of their first centroid.
TEST(Tressalon, RenumberingParcelsAndCompleteTerriers)
{
    const Dessin d = dessin(dessinTerriers(
        {terrier(10, 12, 1, "20", "5", "00123"), terrier(20, 12, 2, "12", "8", "00456"), terrier(30, 12, 3, "30", "", "00456"),
         terrier(40, 12, 4, "+4", "9", "00999"), terrier(50, 5, 5, "7", "1", "00777"), terrier(60, 5, 6, "", "", "00778")}));
    // (The lines of the output window go to the text window program: the
    // attributes written are what is checked.)
    const std::string fenetre = lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"op\" \"renumerote\" 5)\n");
    // Commune 5 first: "" (key byte 0) then 7; commune 12: 12, 20, 30.
    // Terriers: the folios 00456, 00123, 00456 in sorted order give 1, 2, 1.
    const std::map<int, std::string> attendu = {{10, "13 2"}, {20, "12 1"}, {30, "14 1"}, {40, "+4 9"},
                                                {50, "2 2"},  {60, "1 1"}};
    EXPECT_EQ(numeros(d.sortie), attendu) << fenetre;
}

// F1 in the dialog: the module's page of the help file, from any control;
// over the error selection button, its own topic.
TEST(Tressalon, F1OpensTheHelpPages)
{
    wyntest::AidesVues aides;
    const Dessin d = dessin(R"({"inserts": []})");
    ui::Driver pilote;
    ui::Hwnd h = 0;
    std::vector<std::string> apres_edit, apres_select;
    auto focus = [&](int id) { ui::Window(ui::findItem(h, id)).setFocus(); };
    pilote.call([&] {
              h = sys::findWindow("", "Création Modification Edition DMPC");
              focus(CDialTressalon::IDC_TITRE);
          })
        .key(ui::VK_F1)
        .call([&] {
            apres_edit = aides.prend();
            focus(CDialTressalon::IDC_SELECT);
        })
        .key(ui::VK_F1)
        .call([&] { apres_select = aides.prend(); });
    const std::string out = lance(d, "STRESSALON\n(tsttres \"pilote\")\n");
    EXPECT_EQ(apres_edit, (std::vector<std::string>{"C:\\TAVIK_32\\DLL\\VEK.CHM|0|DIAL_TRESSALON.HTM"})) << out;
    EXPECT_EQ(apres_select, (std::vector<std::string>{"C:\\TAVIK_32\\DLL\\VEK.CHM|0|TEXTE D'AIDE.HTM"})) << out;
}

// The listing of a renumbering in the text window: one line a centroid in
// sorted order, old and new parcel number and terrier, folio and
// position, as Python's "%" formatting writes them; "+" centroids absent.
TEST(Tressalon, RenumberingListingLines)
{
    const Dessin d = dessin(dessinTerriers(
        {terrier(10, 12, 1, "20", "5", "00123"), terrier(20, 12, 2, "12", "8", "00456"), terrier(30, 12, 3, "30", "", "00456"),
         terrier(40, 12, 4, "+4", "9", "00999"), terrier(50, 5, 5, "7", "1", "00777"), terrier(60, 5, 6, "", "", "00778")}));
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput(
        [&] { out = lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"op\" \"renumerote\" 5)\n"); });
    // commune, number, old and new parcel number, folio, old and new
    // terrier, x; in the order of the sort.
    const std::string attendu = python(R"(import sys
cas = [(5, '0006', '', 1, '00778', '', 1, 60), (5, '0005', '7', 2, '00777', '1', 2, 50),
       (12, '0002', '12', 12, '00456', '8', 1, 20), (12, '0001', '20', 13, '00123', '5', 2, 10),
       (12, '0003', '30', 14, '00456', '', 1, 30)]
sys.stdout.write('\n********************************\n')
for c, n, a, b, f, ta, tb, x in cas:
    sys.stdout.write('\nComm:%4d %5s %4s!NoParc:%s !Folio:%10s !Terrier:%s !XY=%.0f,%.0f!'
                     % (c, 'AB', n, '%5s >>%5s' % (a, b), f, '%5s >>%5d' % (ta, tb), x, 0))
)",
                                       d.entree);
    ASSERT_EQ(std::count(attendu.begin(), attendu.end(), '!'), 25) << attendu;
    EXPECT_NE(fenetre.find(attendu), std::string::npos) << attendu << "\n---\n" << fenetre << out;
    EXPECT_EQ(fenetre.find("+4"), std::string::npos) << fenetre;
}

// Mode 1: the numbers given are kept and checked (a terrier taken by two
// folios, a folio with two terriers: both in a box), a new folio gets one
// more than the highest, a terrier above 9999 is reported and not kept.
TEST(Tressalon, RenumberingTerriersKeepsAndChecks)
{
    const Dessin d = dessin(dessinTerriers(
        {terrier(10, 12, 1, "1", "7", "00100"), terrier(20, 12, 2, "2", "7", "00200"), terrier(30, 12, 3, "3", "3", "00300"),
         terrier(40, 12, 4, "4", "4", "00300"), terrier(50, 12, 5, "5", "9", "00500"), terrier(60, 12, 6, "6", "", "00600"),
         terrier(70, 5, 7, "1", "12000", "00700")}));
    // The two boxes are answered by the script's empty lines.
    const std::string out =
        lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"op\" \"renumerote\" 2)\n\n\n(tag \"FIN\" 1)\n");
    EXPECT_EQ(tag(out, "FIN"), "1") << out;
    for (const char* m : {"\n**** ERROR Parc.No     2r!0007 Folio=00200 Terrier 7 déja utilisé par le folio '00100=7!'",
                          "\n**** ERROR Parc.No     4t!0004 Folio=00300 a Plusieurs Nos de Terrier (4 et 3) XY=40,0"}) {
        EXPECT_NE(out.find(std::string("Wyn : ") + m), std::string::npos) << m << out;
    }
    // Kept: 7, 7 (after the error), 3 for both of 00300, 9; 00600 gets 10;
    // the 12000 of commune 5 is not kept: its folio gets 1.
    const std::map<int, std::string> attendu = {{10, "1 7"}, {20, "2 7"}, {30, "3 3"}, {40, "4 3"},
                                                {50, "5 9"}, {60, "6 10"}, {70, "1 1"}};
    EXPECT_EQ(numeros(d.sortie), attendu) << out;
    EXPECT_NE(out.find("\n**** ERROR Parc.No     1q!12000 Terrier 12000 hors limites"), std::string::npos) << out;
}

// The error markers: all of colour 230 selected; only those of the error
// layer erased (a boundary-marker block of that colour and the user's own
// entities stay), nothing without an error layer.
TEST(Tressalon, ErrorMarkersSelectedAndErased)
{
    const Dessin d = dessin(R"({"points": [
  {"calque": "$ERR_TRES", "x": 1, "y": 1, "couleur": 230}, {"calque": "$ERR_TRES", "x": 2, "y": 2, "couleur": 5},
  {"calque": "AUTRE", "x": 3, "y": 3, "couleur": 230}],
 "inserts": [{"nom": "BORNE", "x": 4, "y": 4, "couleur": 230, "calque": "$ERR_TRES_NON"},
             {"nom": "BORNE", "x": 5, "y": 5, "couleur": 230, "calque": "$err_tres"}]})");
    const std::string out = lance(d, "(tsttres \"op\" \"select\")\n\n"
                                     "(tsttres \"op\" \"efface\")\n"
                                     "(tsttres \"champ\" \"erreurs\" \"$ERR_TRES\")\n(tsttres \"op\" \"efface\")\n");
    EXPECT_NE(out.find("\n** 4 Erreurs en Cours"), std::string::npos) << out;
    // The selection made the previous one, the zoom commands sent (the
    // host has none of that name).
    EXPECT_NE(out.find("Choix des objets"), std::string::npos) << out;
    EXPECT_NE(out.find("commande inconnue \"zomsel\""), std::string::npos) << out;
    EXPECT_NE(out.find("\n** Pas de calque d'erreurs : rien n'est effacé"), std::string::npos) << out;
    EXPECT_NE(out.find("\n** 2 Erreurs en Cours"), std::string::npos) << out;
    const std::string reste = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
pos = lambda e: e.dxf.location if e.dxftype() == 'POINT' else e.dxf.insert
for e in sorted(d.modelspace().query('POINT INSERT'), key=lambda e: pos(e)[0]):
    p = pos(e)
    print(e.dxftype(), int(p[0]), e.dxf.layer.upper(), e.dxf.color)
)",
                                     d.sortie);
    EXPECT_EQ(reste, "POINT 2 $ERR_TRES 5\nPOINT 3 AUTRE 230\nINSERT 4 $ERR_TRES_NON 230\n") << out;
}

// The popup menu of "Menu Autres traitements >>>": its items, and the
// choice run (50: the provisional numbers).
TEST(Tressalon, PopupMenuRunsTheChoice)
{
    const Dessin d = dessin(R"({"inserts": [{"nom": "1TERTRES", "x": 10, "y": 0, "attribs": [["PARC", "12AB&+15", 10, -1]]}]})");
    ui::Driver pilote;
    pilote.click(CDialTressalon::IDC_MENU).menu(50);
    const std::string out = lance(d, "(tsttres \"champ\" \"centros\" \"A\")\n(tsttres \"pilote\")\n");
    ASSERT_EQ(pilote.menus().size(), 1u) << out;
    EXPECT_EQ(pilote.menus()[0].chosen, 50) << out;
    const std::string& m = pilote.menus()[0].items;
    for (const char* t : {"Terrier/Folio ACCESS > ACAD (Suite à un importSCRIB)",
                          "MAJ Nouveaux Nos parc (Attrib DANUM) grace aux centros 1PARCDA",
                          "MAJ DANUM et Graphique AUTOCAD en Exploitant les DMPC saisis dans ACCESS",
                          "NUMEROTATION bornes (Attrib:NO) en fonction du Z pris sur une TAVIKPOLY (Axe)",
                          "Creer des parcelles ACCESS à partir de Centros 1PARC* ou de Contours EDIGEO",
                          "Traitement Provisoire 1TERTRES pour Nos DP = Nos DP+200"})
        EXPECT_NE(m.find(t), std::string::npos) << t << "\n" << m;
    EXPECT_EQ(inserts(d.sortie), "1TERTRES 10.0 0 256 1.00 1.00 PARC=12AB&+215\n") << out;
}

// The check mode of the references: a centroid whose reference differs
// from the label of its contour is reported (its attribute kept); one that
// agrees, or a label without "&" of the same number, is not.
TEST(Tressalon, ReferenceCheckReportsADifferentLabel)
{
    const Dessin d = dessin("{" + parcellesDivisees() + R"(, "inserts": [
  {"nom": "1PARC", "x": 20, "y": 20, "attribs": [["PARC", "12AB&0045", 20, 19]]},
  {"nom": "1PARC", "x": 120, "y": 20, "attribs": [["ID", "0046", 120, 19]]},
  {"nom": "1TERTRES", "x": 30, "y": 10, "attribs": [["PARC", "12AB&0044", 30, 9]]},
  {"nom": "1TERTRES", "x": 40, "y": 10, "attribs": [["PARC", "12AB&0045", 40, 9]]},
  {"nom": "1TERTRES", "x": 130, "y": 10, "attribs": [["PARC", "12AB&0046", 130, 9]]}]})");
    const std::string out = lance(d, "(tsttres \"base\" \"PRJ1\")\n(tsttres \"champ\" \"projet\" \"PRJ1\")\n"
                                     "(tsttres \"integre\")\n(tsttres \"reference\" 2)\n(tsttres \"erreurs\")\n");
    EXPECT_EQ(wyntest::occurrences(out, "\nReference parcellaires Attrib PARC="), 2) << out;  // printed and listed
    EXPECT_NE(out.find("\nERREURS \nReference parcellaires Attrib PARC=12AB&0044 Différent de 1PARC=12AB&0045 "),
              std::string::npos)
        << out;
    EXPECT_EQ(sorties(out, "REF"), (std::vector<std::string>{"30.00 10.00 1 12AB&0044", "40.00 10.00 1 12AB&0045",
                                                             "130.00 10.00 1 12AB&0046"}))
        << out;
}
