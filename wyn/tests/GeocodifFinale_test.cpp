// The final geocodification driven from its window in the console host:
// the snapping's choice between candidates, an empty selection, zone CI
// left as it was, and the ends found by boxes against a walk of every end;
// drawings read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <random>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/ui/Driver.h"
#include "wyn/tests/GeocodifAides.h"

namespace {

using namespace geotest;
using wyntest::lisp_reel;

std::string point(const std::string& nom, double x, double y, double z)
{
    return "TY=FF;No=" + nom + ";_X=" + lisp_reel(x) + ";_Y=" + lisp_reel(y) + ";_Z=" + lisp_reel(z);
}

// The vertices of the plug-in's polylines of a zone, sorted: linetype,
// colour, points to the millimetre.
const std::string kListe =
    "def liste(z):\n"
    "    return sorted('%s %s %s' % (e['ltype'], e['color'], [tuple(round(c, 3) for c in v[:3]) for v in e['v']]) "
    "for e in polys(m) if e['layer'].startswith(z + '$'))\n";

}  // namespace

TEST(GeocodifFinale, TwoCandidatesTheLowerScoreWinsAndZoneCiStays)
{
    // The keypad piece runs 2 m south of A. C1 lies 10 m off at 5 grads
    // (score 10 x 30 / 35 + 5 = 13.6), C2 4 m off at 15 grads (18.4): C1
    // wins, though farther. The far ends D1, D2 lie beyond 30 grads.
    const double g = M_PI / 200;
    const double c1[2] = {1000 + 10 * std::sin(5 * g), 1000 - 10 * std::cos(5 * g)};
    const double c2[2] = {1000 - 4 * std::sin(15 * g), 1000 - 4 * std::cos(15 * g)};
    chantier({"TY=FF;No=S1;_X=900;_Y=900;_Z=10", "TY=FF;No=A;_X=1000;_Y=1000;_Z=10", point("C1", c1[0], c1[1], 11),
              "TY=FF;No=D1;_X=1020;_Y=985;_Z=12", point("C2", c2[0], c2[1], 13), "TY=FF;No=D2;_X=980;_Y=996;_Z=14",
              "TY=FF;No=X;_X=2000;_Y=1000;_Z=15", "TY=FF;No=Y;_X=2000;_Y=1010;_Z=16"},
             {"TY=S;02=S1", "TY=V;05=A;60=L3.6", "TY=V;05=C1;60=L3.", "TY=V;05=D1", "TY=V;05=C2;60=L3.",
              "TY=V;05=D2", "TY=V;05=X;60=L3.6", "TY=V;05=Y;60=L3.6"});
    const std::string dxf = sortie("candidats.dxf");
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf,
                                  [&](ui::Driver& d) { d.click(1152).close(ui::IDOK).click(1153); });
    EXPECT_EQ(ezdxf(dxf, kListe + "print('\\n'.join(liste('DES')))\nprint('\\n'.join(liste('CI')), end='')\n"),
              // Zone CF: A's piece ends on C1 and chains with C1-D1.
              "BORDURE 1 [(1000.0, 1000.0, 10.0), (1000.785, 990.031, 11.0), (1020.0, 985.0, 12.0)]\n"
              "BORDURE 1 [(999.066, 996.111, 13.0), (980.0, 996.0, 14.0)]\n"
              // X's piece has no candidate: drawn alone and removed, so
              // that Y's piece, pointing at X, has none either.
              "BORDURE 230 [(2000.0, 1000.0, 15.0), (2000.0, 998.0, 789.0)]\n"
              "BORDURE 230 [(2000.0, 1010.0, 16.0), (2000.0, 1008.0, 789.0)]\n"
              // Zone CI as the codes drew it: the keypad piece still marked.
              "BORDURE 1 [(1000.0, 1000.0, 10.0), (1000.0, 998.0, 789.0)]\n"
              "BORDURE 1 [(1000.785, 990.031, 11.0), (1020.0, 985.0, 12.0)]\n"
              "BORDURE 1 [(2000.0, 1000.0, 15.0), (2000.0, 998.0, 789.0)]\n"
              "BORDURE 1 [(2000.0, 1010.0, 16.0), (2000.0, 1008.0, 789.0)]\n"
              "BORDURE 1 [(999.066, 996.111, 13.0), (980.0, 996.0, 14.0)]")
        << out;
}

TEST(GeocodifFinale, AnEmptySelectionDrawsNothing)
{
    chantier({"TY=FF;No=S1;_X=0;_Y=0;_Z=1", "TY=FF;No=P1;_X=10;_Y=0;_Z=1", "TY=FF;No=P2;_X=20;_Y=0;_Z=1"},
             {"TY=S;02=S1", "TY=V;05=P1;60=L3.:12", "TY=V;05=P2"});
    const std::string dxf = sortie("vide.dxf");
    // "Codif. Finale sur Sel.Acad" answered by Enter: nothing selected.
    const std::string out = lance("SCODIF\nTPILOTE\n\n", dxf,
                                  [&](ui::Driver& d) { d.click(1152).close(ui::IDOK).click(1159); });
    EXPECT_NE(out.find("Sélectionez les Entités à Traiter en Codif Finale"), std::string::npos) << out;
    EXPECT_EQ(ezdxf(dxf, "def couche(e):\n"
                         "    try:\n"
                         "        return e.dxf.layer\n"
                         "    except Exception:\n"
                         "        return ''\n"
                         "def zone(z):\n"
                         "    return [e['ltype'] for e in polys(m) if e['layer'].startswith(z)] + "
                         "[e.dxftype() for e in m if couche(e).startswith(z)]\n"
                         "print(len(zone('DES$')), sorted(zone('CI$')), end='')\n"),
              "0 ['BORDURE', 'INSERT']")
        << out;
}

TEST(GeocodifFinale, EndsFoundByBoxesSnapAsAWalkOfEveryEnd)
{
    // Random points, each coded with a keypad piece, a piece to the next
    // line's point or nothing, in two linetypes (one a surface's); the
    // same zone CI made final twice: by boxes into DES, by every end into
    // DESB.
    std::mt19937 alea(78);
    std::uniform_real_distribution<double> xy(0, 60);
    std::uniform_int_distribution<int> choix(0, 9);
    const char pave[] = "96321478";
    std::vector<std::string> pts = {"TY=FF;No=S1;_X=-100;_Y=-100;_Z=1"}, car = {"TY=S;02=S1"};
    for (int i = 0; i < 60; ++i) {
        const std::string nom = "P" + std::to_string(i);
        pts.push_back(point(nom, xy(alea), xy(alea), 10 + i * 0.1));
        const int c = choix(alea);
        const std::string ligne = c < 5 ? "L3" : "L5";
        std::string code;
        if (c % 5 < 2) code = ligne + "." + pave[choix(alea) % 8];
        else if (c % 5 < 4) code = ligne + ".";
        car.push_back("TY=V;05=" + nom + (code.empty() ? "" : ";60=" + code));
    }
    chantier(pts, car);
    const std::string dxf = sortie("boites.dxf");
    int fois = 0;
    const std::string out = lance("SCODIF\nTPILOTE\nTPILOTE\n", dxf, [&](ui::Driver& d) {
        void* mod = cad::loadedModules().back().handle;
        auto parcours = reinterpret_cast<void (*)(int)>(dlsym(mod, "tst_codif_parcours"));
        ASSERT_TRUE(parcours);
        if (fois++ == 0) {
            d.call([parcours] { parcours(0); }).click(1152).close(ui::IDOK).click(1153);
        } else {
            d.click(1158).type(1006, "DESB").close(ui::IDOK);
            d.call([parcours] { parcours(1); }).click(1153).call([parcours] { parcours(0); });
        }
    });
    const std::string r = ezdxf(dxf, kListe +
                                         "a, b = liste('DES'), liste('DESB')\n"
                                         "seuls = sum(1 for e in a if ' 230 ' in e)\n"
                                         "pieces = sum(1 for e in liste('CI') if '789.0)' in e)\n"
                                         "print(a == b, len(a) > 10, pieces > 10, pieces > seuls, end='')\n");
    EXPECT_EQ(r, "True True True True") << out;
}
