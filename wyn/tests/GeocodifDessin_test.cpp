// The geocodification window driven in the console host: the semi and the
// traverse drawn into their zones, the field-book codes drawn into zone CI,
// the parameters stored, the points exported; drawings read back by
// python3-ezdxf, the points file by the survey library's reader.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <string>

#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/cad/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "widgal/chantier/Cchantier.h"
#include "platform/sys/msgbox.h"
#include "wyn/geocodif/Export.h"
#include "wyn/tests/GeocodifAides.h"

namespace {

using namespace geotest;
using wyntest::tag;

const std::vector<std::string> kPts = {
    "TY=FF;No=S1;_X=100;_Y=200;_Z=10",   "TY=FF;No=S2;_X=130;_Y=240;_Z=12", "TY=FF;No=101;_X=110;_Y=205;_Z=10.5",
    "TY=FF;No=102;_X=120;_Y=205;_Z=11",  "TY=FF;No=103;_X=125;_Y=215;_Z=11.5", "TY=FF;No=104;_X=140;_Y=200;_Z=9"};
const std::vector<std::string> kCar = {
    "TY=S;02=S1",
    "TY=V;05=S2",
    "TY=V;05=101;60=12",
    "TY=V;05=102;60=L3.",
    "TY=V;05=103;60=Tx/Mur:12..;62=12..",
    "TY=S;02=S2",
    "TY=V;05=S1",
    "TY=V;05=104;60=.256",
};

// The chantier's PARAM_CODIF record ("" when none).
std::string param_chantier()
{
    Cchantier c;
    c.m_NomCht = kCht;
    CStringArray v;
    c.Getvar("$Geomesure", "PARAM_CODIF", 40, v);
    std::string r;
    for (size_t i = 2; i < v.size(); ++i) r += (i > 2 ? ";" : "") + v[i];
    return r;
}

// A number as Python prints a float.
std::string python_reel(double v)
{
    char t[40];
    const auto r = std::to_chars(t, t + sizeof t, v);
    std::string s(t, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

TEST(GeocodifDessin, SemiAndTraverseGoIntoTheirZonesOnce)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("semi.dxf");
    int fois = 0;
    const std::string out = lance("SCODIF\nTPILOTE\nTPILOTE\n(tag \"Z\" (tstgz \"zones\"))\n", dxf, [&](ui::Driver& d) {
        // The first step shows the parameters (OK), then the semi and the
        // traverse; the second draws the semi again.
        if (fois++ == 0) d.click(1149).close(ui::IDOK).click(1154);
        else d.click(1149);
    });
    // The zone files from the field book's path ($C at the start).
    const std::string z = tag(out, "Z");
    EXPECT_NE(z.find("C:\\\\CH\\\\VADUD\\\\Rue Neuve_SEMI.dwg|SEMI|"), std::string::npos) << out;
    EXPECT_NE(z.find("C:\\\\CH\\\\VADUD\\\\Rue Neuve_POLYGO.dwg|POLYGO|"), std::string::npos) << out;
    // Six points, each with its number, once; the sights between stations
    // only (S1-S2 and S2-S1), each with its two strokes.
    EXPECT_EQ(ezdxf(dxf, "pt = [e for e in m.query('POINT') if e.dxf.layer == 'SEMI$PTSEMI']\n"
                         "tx = sorted(e.dxf.text for e in m.query('TEXT') if e.dxf.layer == 'SEMI$NOSEMI')\n"
                         "p = [e for e in polys(m) if e['layer'] == 'POLYGO$POLYGO' and e['color'] == 1]\n"
                         "longs = sorted(round(math.dist(e['v'][0][:2], e['v'][1][:2]), 3) for e in p)\n"
                         "print(len(pt), ' '.join(tx), len(p), longs[-2:], end='')\n"),
              "6 101 102 103 104 S1 S2 6 [50.0, 50.0]")
        << out;
}

TEST(GeocodifDessin, CodesAreDrawnIntoZoneCiWithTheirGeocode)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("ci.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf,
                                  [&](ui::Driver& d) { d.click(1152).close(ui::IDOK); });
    // The parameters stored in the chantier; texts sH high, errors 2 sH.
    const std::string r = param_chantier();
    EXPECT_NE(r.find(";cH=1;cT=1;sH="), std::string::npos) << r << out;
    EXPECT_NE(r.find(";zS=SEMI;zP=POLYGO;zC=CI;zD=DES;tD=2;cN=1;cA=0;DCI=$C;DCF="), std::string::npos) << r;
    const size_t h = r.find(";sH=") + 4;
    const double sH = std::stod(r.substr(h, r.find(';', h) - h));
    EXPECT_NE(r.find("WS= 3 : SYMTOPO:Symboles, terrain"), std::string::npos) << r;
    EXPECT_EQ(ezdxf(dxf,
                    "ins = sorted('%s %s %.4f,%.4f r%.4f x%.4f y%.4f' % (e.dxf.name, e.dxf.layer, e.dxf.insert.x, "
                    "e.dxf.insert.y, e.dxf.rotation, e.dxf.xscale, e.dxf.yscale) for e in m.query('INSERT') "
                    "if e.dxf.layer.startswith('CI$'))\n"
                    "print(' | '.join(ins))\n"
                    "for e in polys(m):\n"
                    "    if e['layer'].startswith('CI$'):\n"
                    "        print(e['layer'], e['ltype'], [tuple(round(c, 4) for c in v[:3]) for v in e['v']], "
                    "e['geocode'])\n"
                    "for e in m.query('TEXT'):\n"
                    "    if e.dxf.layer.startswith('CI$'):\n"
                    "        print(e.dxf.layer, e.dxf.text, e.dxf.color, e.dxf.height)\n"),
              "1ARBRE CI$VEGETAL 110.0000,205.0000 r0.0000 x1.0000 y1.0000 | "
              "2ARBRE CI$VEGETAL 125.0000,215.0000 r78.6901 x25.4951 y25.4951\n"
              "CI$VOIRIE BORDURE [(120.0, 205.0, 11.0), (125.0, 215.0, 11.5)] 102;60;L3.\n"
              "CI$0 Mur 256 " + python_reel(sH) + "\n"
              "CI$0 Err=4;Index=7:.256 230 " + python_reel(2 * sH) + "\n")
        << out;
}

TEST(GeocodifDessin, FinalGeocodificationSnapsWithin30GradsAndChains)
{
    // A piece oriented by the keypad (2 m south of A) and a point C 5 m
    // off, 6.4 grads from its direction: snapped and chained with C-D.
    // The same 100 m east with C2 at 31 grads: left alone in colour 230.
    const double g31 = 31 * M_PI / 200;
    // The plug-in's French locale: numbers written with std::to_chars.
    const std::string c2 = "TY=FF;No=C2;_X=" + wyntest::lisp_reel(1100 + 5 * std::sin(g31)) +
                           ";_Y=" + wyntest::lisp_reel(1010 - 5 * std::cos(g31)) + ";_Z=11";
    chantier({"TY=FF;No=S1;_X=900;_Y=900;_Z=10", "TY=FF;No=A;_X=1000;_Y=1000;_Z=10",
              "TY=FF;No=C;_X=1000.5;_Y=995.025;_Z=11", "TY=FF;No=D;_X=1010;_Y=995;_Z=11",
              "TY=FF;No=B2;_X=1100;_Y=1010;_Z=10", c2, "TY=FF;No=D2;_X=1112;_Y=1005;_Z=11"},
             {"TY=S;02=S1", "TY=V;05=A;60=L3.6", "TY=V;05=C;60=L3.", "TY=V;05=D", "TY=V;05=B2;60=L3.6",
              "TY=V;05=C2;60=L3.", "TY=V;05=D2"});
    const std::string dxf = sortie("cf.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf,
                                  [&](ui::Driver& d) { d.click(1152).close(ui::IDOK).click(1153); });
    EXPECT_EQ(ezdxf(dxf, "for e in sorted(polys(m), key=lambda e: (e['color'], len(e['v']))):\n"
                         "    if e['layer'].startswith('DES$'):\n"
                         "        print(e['ltype'], e['color'], [tuple(round(c, 3) for c in v[:3]) for v in e['v']])\n"),
              "BORDURE 1 [(1102.34, 1005.581, 11.0), (1112.0, 1005.0, 11.0)]\n"
              "BORDURE 1 [(1000.0, 1000.0, 10.0), (1000.5, 995.025, 11.0), (1010.0, 995.0, 11.0)]\n"
              "BORDURE 230 [(1100.0, 1010.0, 10.0), (1100.0, 1008.0, 789.0)]\n")
        << out;
}

TEST(GeocodifDessin, EntitiesExportedAsSurveyPoints)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("export.dxf");
    const std::string fichier = "C:\\CH\\EXP.points";
    const std::string bloc =
        "(entmake '((0 . \"INSERT\") (2 . \"1TOPOPT\") (8 . \"0\") (10 50.0 50.0 7.0) (66 . 1)))\n"
        "(entmake '((0 . \"ATTRIB\") (2 . \"NOM\") (1 . \"101\") (10 50.0 50.0 7.0) (40 . 1.0)))\n"
        "(entmake '((0 . \"ATTRIB\") (2 . \"ALTI\") (1 . \"7.00\") (10 50.0 49.0 7.0) (40 . 1.0)))\n"
        "(entmake '((0 . \"SEQEND\")))\n";
    const std::string out = lance(
        "(entmake '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 10.0 5.0 0.0)))\n" + bloc +
            "SCODIF\n"
            // A new file: the line's two ends named from the prefix, the block by NOM.
            "TPILOTE\n" + fichier + "\n\n\n_ALL\n\n"
            // Again at 0.0001: nothing; at -1: two more, the block's name kept (No).
            // (the boxes answered from the script's lines)
            "TPILOTE\n" + fichier + "\nOui\n\n\n_ALL\n\nTPILOTE\n" + fichier + "\nNon\n\n-1\n_ALL\n\n",
        dxf, [&](ui::Driver& d) { d.command(32809); });
    CLinesPoints t;
    ASSERT_GT(t.LoadFromFile(fichier.c_str(), 0), 0) << out;
    std::string noms;
    for (int i = 0; i < t.GetSize(); ++i) {
        CLinePoint* p = t.At(static_cast<unsigned>(i));
        noms += std::string(p->m_Nom) + "=" + wyntest::lisp_reel(p->m_Pt.x) + "," + wyntest::lisp_reel(p->m_Pt.y) +
                ":" + p->GetValuePtr(__Code("04")) + " ";
    }
    EXPECT_EQ(noms, "101=50.0000,50.0000:1TOPOPT AC0001=0.0000,0.0000: AC0002=10.0000,5.0000: "
                    "AC0003=0.0000,0.0000: AC0004=10.0000,5.0000: ")
        << out;
    EXPECT_EQ(wyntest::occurrences(out, "Ce Fichier existe"), 2) << out;
}

TEST(GeocodifDessin, ExportPrefixNumbersAndItsMends)
{
    CLinesPoints t;
    const double p[3][3] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    struct Cas {
        const char* prefixe;
        const char* noms;   // the names given to three unnamed points
        const char* apres;  // the prefix then
    } cas[] = {
        {"AC0009", "AC0009 AC0010 AC0011", "AC0012"},
        // A number outgrowing its digits takes one more.
        {"AC99", "AC99 AC100 AC101", "AC102"},
        // Without a number only the first is named; the others are refused.
        {"PT", "PT", "PT"},
    };
    for (const Cas& c : cas) {
        t.RemoveAll(1);
        std::string prefixe = c.prefixe, noms;
        for (const auto& q : p) point_ajoute_tol(&t, prefixe, sys::IDYES, q, "CODE", -1, nullptr);
        for (int i = 0; i < t.GetSize(); ++i) noms += (i ? " " : "") + std::string(t.At(static_cast<unsigned>(i))->m_Nom);
        EXPECT_EQ(noms, c.noms) << c.prefixe;
        EXPECT_EQ(prefixe, c.apres) << c.prefixe;
    }
    // Within the tolerance a point is not added again: |dx| <= tol, |dy| < tol.
    t.RemoveAll(1);
    std::string prefixe = "AC0001";
    const double a[3] = {10, 10, 0}, b[3] = {10.0001, 10.00005, 0}, c[3] = {10, 10.0002, 0};
    EXPECT_EQ(point_ajoute_tol(&t, prefixe, sys::IDYES, a, "", 0.0001, nullptr), 1);
    EXPECT_EQ(point_ajoute_tol(&t, prefixe, sys::IDYES, b, "", 0.0001, nullptr), 0);
    EXPECT_EQ(point_ajoute_tol(&t, prefixe, sys::IDYES, c, "", 0.0001, nullptr), 1);
    // A named point met again: replaced with Yes, kept otherwise.
    EXPECT_EQ(point_ajoute_tol(&t, prefixe, sys::IDNO, b, "", -1, "AC0001"), 0);
    EXPECT_EQ(t.Find("AC0001")->m_Pt.x, 10);
    EXPECT_EQ(point_ajoute_tol(&t, prefixe, sys::IDYES, b, "X", -1, "AC0001"), 1);
    EXPECT_EQ(t.Find("AC0001")->m_Pt.x, 10.0001);
}

TEST(GeocodifDessin, CodeGrammarEdgeCases)
{
    std::vector<std::string> pts = {"TY=FF;No=S1;_X=0;_Y=0;_Z=1"};
    const double xy[13][2] = {{10, 0}, {10, 10}, {20, 10}, {30, 10}, {30, 20}, {40, 10}, {41, 20},
                              {50, 10}, {60, 10}, {70, 10}, {80, 10}, {90, 10}, {100, 10}};
    for (int i = 0; i < 13; ++i)
        pts.push_back("TY=FF;No=P" + std::to_string(i + 1) + ";_X=" + wyntest::lisp_reel(xy[i][0]) +
                      ";_Y=" + wyntest::lisp_reel(xy[i][1]) + ";_Z=" + std::to_string(i + 2));
    const char* codes[13] = {"..",      "12.6", "L5",  "L5.D/3", "L5.D",  "L5.6",        "-L5.",
                             "C3/2.5", ".0",   "Tx/Mur:TywHaut", "12:13", "L3./E0", ""};
    std::vector<std::string> car = {"TY=S;02=S1"};
    for (int i = 0; i < 13; ++i)
        car.push_back("TY=V;05=P" + std::to_string(i + 1) + (codes[i][0] ? std::string(";60=") + codes[i] : ""));
    chantier(pts, car);
    const std::string dxf = sortie("codes.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) { d.click(1152).close(ui::IDOK); });
    const std::string r = param_chantier();
    const size_t h = r.find(";sH=") + 4;
    const double sH = std::stod(r.substr(h, r.find(';', h) - h));
    EXPECT_EQ(ezdxf(dxf,
                    "def f(v): return ('%.4f' % v).rstrip('0').rstrip('.')\n"
                    "for e in m.query('INSERT'):\n"
                    "    if e.dxf.layer.startswith('CI$'):\n"
                    "        print('I', e.dxf.name, f(e.dxf.insert.x), f(e.dxf.insert.y), f(e.dxf.rotation))\n"
                    "for e in polys(m):\n"
                    "    if e['layer'].startswith('CI$'):\n"
                    "        print('P', e['ltype'], e['flags'] & 1, ' '.join('%s,%s,%s,%s,%d%d' % (f(v[0]), f(v[1]), "
                    "f(v[2]), f(v[3]), v[4], v[5]) for v in e['v']))\n"
                    "for e in m.query('POINT'):\n"
                    "    if e.dxf.layer.startswith('CI$'):\n"
                    "        print('O', e.dxf.layer, e.dxf.color, f(e.dxf.location.x))\n"
                    "for e in m.query('TEXT'):\n"
                    "    if e.dxf.layer.startswith('CI$'):\n"
                    "        print('T', e.dxf.layer, e.dxf.text, f(e.dxf.insert.x), f(e.dxf.insert.y), e.dxf.color, "
                    "f(e.dxf.height / float(sys.argv[2])))\n",
                    {python_reel(sH)}),
              // 12.6 turned a quarter clockwise from the bearing of "..";
              // L5 alone and L5.D without a length draw nothing.
              "I 1ARBRE 10 10 0\n"
              "I 1ARBRE 80 10 90\n"
              // L5.D/3: 3 m a quarter clockwise from the next point's
              // direction, ending at its height; L5.6: 2 m, ending at 789.
              "P SMUR 0 30,10,5,0,00 33,10,6,0,00\n"
              "P SMUR 0 40,10,7,0,00 42,10,789,0,00\n"
              // -L5.: its first segment hidden (form and qualifier 01).
              "P SMUR 0 41,20,8,0,01 50,10,9,0,00\n"
              // C3/2.5: closed, radius 2.5 about the point, bulges tan(pi/6).
              "P BORDURE 1 50,12.5,9,0.5774,00 47.8349,8.75,9,0.5774,00 52.1651,8.75,9,0.5774,00\n"
              // .0: colour 0 (by block); its number beside it.
              "O CI$PCOUL 0 60\n"
              "T CI$PCOUL P9 60 10 0 1\n"
              // Two T codes stacked 1.2 heights apart; w as "/".
              "T CI$0 Mur 70 10 256 1\n"
              "T CI$0 Haut 71.2 10 256 1\n"
              // 12:13, two codes: 13 has no symbol; E0 is error 1.
              "T CI$0 Err=8;Index=11:13 80 10 230 2\n"
              "T CI$0 Err=1;Index=12:L3./E0 90 10 230 2\n")
        << out << sH;
}

TEST(GeocodifDessin, ZoneFileBasesAndBlockSemi)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("bases.dxf");
    int fois = 0;
    const std::string out = lance(
        "SCODIF\nTPILOTE\n(tag \"Z1\" (tstgz \"zones\"))\nTPILOTE\n(tag \"Z2\" (tstgz \"zones\"))\n", dxf,
        [&](ui::Driver& d) {
            // "$c" further on: the field book's name, blanks made "_"; the
            // block method without number nor altitude.
            if (fois++ == 0)
                d.click(1158).type(1318, "D:\\Plans\\$c").click(1312).check(1314, false).close(ui::IDOK).click(1149);
            else
                d.click(1158).type(1318, "D:\\Plans\\Base").close(ui::IDOK).click(1149);
        });
    EXPECT_NE(tag(out, "Z1").find("D:\\\\Plans\\\\Rue_Neuve_SEMI.dwg|SEMI|"), std::string::npos) << out;
    EXPECT_NE(tag(out, "Z2").find("D:\\\\Plans\\\\Base_SEMI.dwg|SEMI|"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "Z2").find("Rue_Neuve"), std::string::npos) << out;
    EXPECT_NE(param_chantier().find(";tD=1;cN=0;cA=0;DCI=D:\\Plans\\Base;"), std::string::npos) << param_chantier();
    // Six blocks on the semi's block layer, their attributes erased; the
    // drawing twice left one copy.
    EXPECT_EQ(ezdxf(dxf, "b = [e for e in m.query('INSERT') if e.dxf.layer == 'SEMI$NUMPT']\n"
                         "print(len(b), sum(len(e.attribs) for e in b), set(e.dxf.name for e in b), "
                         "set((e.dxf.xscale, e.dxf.yscale) for e in b), end='')\n"),
              "6 0 {'1TOPOPT'} {(0.1, 0.1)}")
        << out;
}

namespace {

std::vector<std::string> macros_prises;
std::mutex macros_verrou;
void observe_macro(int genre, const char* t)
{
    if (genre != 0) return;
    std::lock_guard<std::mutex> l(macros_verrou);
    macros_prises.emplace_back(t);
}

}  // namespace

TEST(GeocodifDessin, WindowSearchesLinksAndErrorSelection)
{
    std::vector<std::string> car = kCar;
    car.push_back("TY=V;05=101;60=L3.");
    car.push_back("TY=V;05=101;60=12.6");
    chantier(kPts, car);
    const std::string dxf = sortie("liens.dxf");
    std::vector<int> courantes;
    std::string modes, titre, statut;
    bool macro = false;
    int fois = 0;
    const std::string out = lance(
        "SCODIF\nTPILOTE\n_W\n105,200.5\n115,210\n\n\nTPILOTE\n(tag \"Z\" (tstgz \"noms\"))\n", dxf,
        [&](ui::Driver& d) {
            const sys::Hwnd h = dialogue_codif();
            // The steps run after this function returns: copies only.
            auto courante = [h, &courantes] {
                ui::ListView l(sys::getDlgItem(h, 1004));
                courantes.push_back(l.nextItem(-1, ui::LVNI_FOCUSED));
            };
            if (fois == 0) {
                // "=>" twice: the field book's next lines of point 101.
                d.type(1000, "101").click(1148).call(courante).click(1148).call(courante).click(1148).call(courante);
                d.call([h, &titre, &statut] {
                    titre = sys::getWindowText(h);
                    statut = sys::getWindowText(sys::getDlgItem(h, 1315));
                });
                // The codes drawn, then "Acad->Carnet" on the symbol of 101.
                d.click(1152).close(ui::IDOK).click(1290);
            } else if (fois == 1) {
                d.call([h, &courantes] {
                    ui::ListView l(sys::getDlgItem(h, 1004));
                    for (int i = l.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = l.nextItem(i, ui::LVNI_SELECTED))
                        courantes.push_back(100 + i);
                });
                // "Select Erreurs": the mode stored, SALTIAUTO sent.
                void* mod = cad::loadedModules().back().handle;
                auto observe = reinterpret_cast<void (*)(void (*)(int, const char*))>(dlsym(mod, "tst_observe"));
                auto lit = reinterpret_cast<const char* (*)()>(dlsym(mod, "tst_alti_modes"));
                ASSERT_TRUE(observe && lit);
                observe(observe_macro);
                d.click(1160).call([&modes, &macro, lit, observe] {
                    modes = lit();
                    for (int i = 0; i < 2000 && !macro; ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        std::lock_guard<std::mutex> l(macros_verrou);
                        for (const std::string& m : macros_prises) macro = macro || m.find("SALTIAUTO") != std::string::npos;
                    }
                    observe(nullptr);
                });
                // "X" on CI: the zone emptied and removed.
                d.click(1151);
            }
            ++fois;
        });
    EXPECT_EQ(courantes, (std::vector<int>{2, 8, 9, 102, 108, 109})) << out;
    // The title shows the help of the control under the mouse.
    EXPECT_EQ(titre, "Se positionner sur le No de point mentionné par le texte à gauche");
    EXPECT_EQ(statut, "6 Points (" + kPoints + ")  ; 10 Li.Carnet (" + kCarnet + ")");
    EXPECT_NE(out.find("Ind=2,101:12 ! "), std::string::npos) << out;
    EXPECT_NE(out.find("\n 3 Lignes Carnet sélectionnées"), std::string::npos) << out;
    EXPECT_EQ(modes, "SEL_ERR");
    EXPECT_TRUE(macro);
    EXPECT_EQ(tag(out, "Z").find("CI"), std::string::npos) << out;
}

TEST(GeocodifDessin, ErrorsAndTheChantiersParameters)
{
    // The drawing has no parameters: the chantier's record is read (zone
    // CI named BRUT there).
    const std::vector<std::string> pts = {"TY=FF;No=S1;_X=-50;_Y=0;_Z=1", "TY=FF;No=P1;_X=-40;_Y=0;_Z=1",
                                          "TY=FF;No=P2;_X=-30;_Y=0;_Z=1", "TY=FF;No=P3;_X=-20;_Y=0;_Z=1",
                                          "TY=FF;No=P4;_X=0;_Y=0;_Z=1",   "TY=FF;No=P5;_X=10;_Y=0;_Z=1",
                                          "TY=FF;No=P6;_X=20;_Y=0;_Z=1"};
    const std::vector<std::string> car = {"TY=S;02=S1",           "TY=V;05=P1;60=L3./FF", "TY=V;05=P2;60=L3./FXX",
                                          "TY=V;05=P3;60=L3.0",   "TY=V;05=P4;60=12...",  "TY=V;05=P5;60=L7.",
                                          "TY=V;05=P6;60=12.."};
    chantier(pts, car,
             "$Geomesure;PARAM_CODIF;WT=TABL0020.WAU;WS= 3 : SYMTOPO;WL= 4 : LIGTOPO;Ec=4;cH=1;cT=1;sH=1.00000;"
             "sT=0.05000;zS=SEMI;zP=POLYGO;zC=BRUT;zD=DES;tD=2;cN=1;cA=0;DCI=$C;DCF=\r\n");
    const std::string dxf = sortie("erreurs.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) { d.click(1152).close(ui::IDOK); });
    EXPECT_EQ(ezdxf(dxf, "print(' | '.join(sorted('%s %s %d' % (e.dxf.layer, e.dxf.text, e.dxf.color) "
                         "for e in m.query('TEXT') if e.dxf.text.startswith('Err'))), end='')\n"),
              "BRUT$0 Err=2;Index=1:L3./FF 230 | BRUT$0 Err=3;Index=2:L3./FXX 230 | BRUT$0 Err=5;Index=3:L3.0 230 | "
              "BRUT$0 Err=6;Index=6:12.. 230 | BRUT$0 Err=7;Index=4:12... 230 | BRUT$0 Err=9;Index=5:L7. 230")
        << out;
}

TEST(GeocodifDessin, FinalGeocodificationClosesSurfacesBendsShortArcsAlignsSymbols)
{
    chantier({"TY=FF;No=S1;_X=-50;_Y=-50;_Z=1", "TY=FF;No=Q1;_X=0;_Y=0;_Z=1", "TY=FF;No=Q2;_X=10;_Y=0;_Z=1",
              "TY=FF;No=Q3;_X=10;_Y=10;_Z=1", "TY=FF;No=Q4;_X=0;_Y=10;_Z=1", "TY=FF;No=M;_X=5;_Y=0;_Z=1",
              "TY=FF;No=R1;_X=6;_Y=3;_Z=1", "TY=FF;No=R2;_X=7;_Y=3;_Z=1", "TY=FF;No=R3;_X=500;_Y=500;_Z=1",
              "TY=FF;No=W1;_X=300;_Y=0;_Z=1", "TY=FF;No=W2;_X=290;_Y=0;_Z=1", "TY=FF;No=W3;_X=280;_Y=1;_Z=1"},
             {"TY=S;02=S1", "TY=V;05=Q1;60=L5.", "TY=V;05=Q2;60=L5.", "TY=V;05=Q3;60=L5.", "TY=V;05=Q4;60=L5.",
              "TY=V;05=Q1", "TY=V;05=M;60=12.5", "TY=V;05=R1;60=A3.", "TY=V;05=R2", "TY=V;05=R3;60=A3.6",
              "TY=V;05=W1;60=L3.", "TY=V;05=W2;60=L3.", "TY=V;05=W3"});
    const std::string dxf = sortie("surfaces.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf,
                                  [&](ui::Driver& d) { d.click(1152).close(ui::IDOK).click(1153); });
    EXPECT_EQ(ezdxf(dxf,
                    "from shapely.geometry import LineString, Polygon\n"
                    "from shapely.ops import polygonize\n"
                    "p = polys(m)\n"
                    // The pieces of zone CI, polygonized by shapely, against the
                    // closed polylines of zone DES.
                    "bruts = [LineString([v[:2] for v in e['v']]) for e in p if e['layer'].startswith('CI$') and "
                    "e['ltype'] == 'SMUR']\n"
                    "ref = list(polygonize(bruts))\n"
                    "faits = [Polygon([v[:2] for v in e['v']]) for e in p if e['layer'].startswith('DES$') and "
                    "e['ltype'] == 'SMUR' and e['flags'] & 1]\n"
                    "ok = len(ref) == 1 and len(faits) == 1 and all(ref[0].symmetric_difference(f).area < 1e-6 for f in faits)\n"
                    // The lines: points, and the bulge of each segment.
                    "arc = sorted((e['color'], [(round(v[0], 2), round(v[1], 2)) for v in e['v']], "
                    "[round(v[3], 4) for v in e['v'][:-1]]) for e in p if e['layer'].startswith('DES$') and "
                    "e['ltype'] == 'BORDURE')\n"
                    "sym = [(e.dxf.rotation % 180, e.dxf.lineweight) for e in m.query('INSERT') if e.dxf.layer.startswith('DES$')]\n"
                    "ci = [(round(e.dxf.rotation, 1), e.dxf.lineweight) for e in m.query('INSERT') if e.dxf.layer.startswith('CI$')]\n"
                    "print(ok, round(ref[0].area, 3) if ref else None, arc, sym, ci, end='' if ok else "
                    "str([(e['flags'], e['v']) for e in p if e['layer'].startswith('DES$')]))\n"),
              // The lone arc smoothed: no neighbour gives a tangent, its
              // soft vertex goes to the chord's middle. The westward
              // chain drawn the way its pieces were; the keypad arc alone
              // (2 m, below 42 sT) keeps its bend 0.4 in colour 230.
              "True 100.0 [(1, [(6.0, 3.0), (6.5, 3.0), (7.0, 3.0)], [0.0, 0.0]), "
              "(1, [(300.0, 0.0), (290.0, 0.0), (280.0, 1.0)], [0.0, 0.0]), "
              "(230, [(500.0, 500.0), (500.0, 498.0)], [0.4])] [(0, -1)] [(71.6, 25)]")
        << out;
}
