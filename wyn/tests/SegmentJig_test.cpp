// The segment jig: its key filter fed through the message bus on a test
// clock (the host's loop runs the filters), the contour-altitude mode, the
// unmoved cursor, and the 4-pixel band of mode Way in the view's SVG
// picture taken at the prompt (cadconsole).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "testsupport/child.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/SegmentJig.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/tests/PolyConsole.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

uint32_t horloge = 0;
std::vector<std::string> envoyes;

void note(const std::u16string& t)
{
    std::string s;
    for (char16_t c : t) s += c == u'\r' ? '|' : static_cast<char>(c);
    envoyes.push_back(s);
}

struct Jig : ::testing::Test {
    void SetUp() override
    {
        enregistrePolys();
        cad::createHostWindows();
        cad::newDocument();
        sys::setMessageClock([] { return horloge; });
        horloge = 100000;
        envoyes.clear();
        ancien = SegmentJig::envoi;
        SegmentJig::envoi = note;
    }
    void TearDown() override
    {
        SegmentJig::glisse = nullptr;
        SegmentJig::envoi = ancien;
        sys::setMessageClock(nullptr);
        cad::shutdownHost();
    }
    // A key pressed (repeat: the key was already down) or released at a
    // time, through the bus to the document view and the host's loop.
    void touche(unsigned vk, bool bas, uint32_t temps, bool repete = false)
    {
        horloge = temps;
        const sys::LParam l = bas ? (repete ? (1u << 30) | 1 : 1) : (3u << 30) | 1;
        sys::postMessage(static_cast<sys::Hwnd>(cad::documentWindow()), bas ? sys::WM_KEYDOWN : sys::WM_KEYUP, vk, l);
        cad::updateDisplay();
    }
    void (*ancien)(const std::u16string&) = nullptr;
};

constexpr unsigned kBack = 0x08, kShift = 0x10, kEspace = 0x20, kGauche = 0x25, kDroite = 0x27, kBas = 0x28,
                   kSuppr = 0x2E, kDebut = 0x24, kA = 0x41;

}  // namespace

TEST_F(Jig, KeysThroughTheBus)
{
    tavik_poly p;
    SegmentJig j(&p);
    j.setMode(2);
    SegmentJig::glisse = &j;
    SegmentJig::autresTouches = 0;
    SegmentJig::appuis = 0;
    SegmentJig::tempsShift = 1;
    // An arrow held sends once; pressed again, again.
    touche(kDroite, true, 100000);
    touche(kDroite, true, 100030, true);
    touche(kDroite, true, 100060, true);
    touche(kDroite, false, 100090);
    touche(kDroite, true, 100200);
    touche(kDroite, false, 100250);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_N|", "_N|"}));
    // Backspace repeats; Down and Home.
    envoyes.clear();
    touche(kBack, true, 101000);
    touche(kBack, true, 101030, true);
    touche(kBack, false, 101060);
    touche(kBas, true, 101100);
    touche(kBas, false, 101150);
    touche(kDebut, true, 101200);
    touche(kDebut, false, 101250);
    touche(kSuppr, true, 101300);
    touche(kSuppr, false, 101350);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_U|", "_U|", "_HA|", "_GH|", "_FD|"}));
    // Shift tapped under 2000 ms: "_W"; held longer: nothing.
    envoyes.clear();
    touche(kShift, true, 110000);
    touche(kShift, false, 110500);
    touche(kShift, true, 120000);
    touche(kShift, false, 122500);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_W|"}));
    // Shift then Right within 2000 ms: one text; the release of Shift then
    // sends nothing more.
    envoyes.clear();
    touche(kShift, true, 130000);
    touche(kDroite, true, 130800);
    touche(kDroite, false, 130900);
    touche(kShift, false, 131000);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_W|_N|"}));
    // Space forgets the Shift press.
    envoyes.clear();
    touche(kShift, true, 140000);
    touche(kEspace, true, 140100);
    touche(kEspace, false, 140150);
    touche(kShift, false, 140300);
    touche(kGauche, true, 140400);
    touche(kGauche, false, 140450);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_B|"}));
    // Another key typed: arrows and Delete send nothing until Backspace or
    // Delete have taken the count back to 0.
    envoyes.clear();
    touche(kA, true, 150000);
    touche(kA, false, 150050);
    EXPECT_EQ(SegmentJig::autresTouches, 1);
    touche(kGauche, true, 150100);
    touche(kGauche, false, 150150);
    touche(kBack, true, 150200);
    touche(kBack, false, 150250);
    EXPECT_EQ(SegmentJig::autresTouches, 0);
    touche(kGauche, true, 150300);
    touche(kGauche, false, 150350);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_B|"}));
    // In mode Way no Shift prefix and no "_W"; outside a drag nothing.
    envoyes.clear();
    j.setMode(5);
    touche(kShift, true, 160000);
    touche(kDroite, true, 160100);
    touche(kDroite, false, 160150);
    touche(kShift, false, 160200);
    SegmentJig::glisse = nullptr;
    touche(kDroite, true, 160300);
    touche(kDroite, false, 160350);
    EXPECT_EQ(envoyes, (std::vector<std::string>{"_N|"}));
}

TEST_F(Jig, AltitudeModeTakesANumberOrAPoint)
{
    tavik_poly p;
    SegmentJig j(&p);
    j.setMode(8);
    j.mobile = j.entite->ajouteVertex();
    j.setInvite(u"\nAltitude ", u"*");
    cad::pushText(u"1,2\n12\n0\n", u"essai");
    EXPECT_EQ(j.acquiert(), 0);  // "1,2": a point
    EXPECT_EQ(j.acquis.x, 1);
    EXPECT_EQ(j.acquis.y, 2);
    EXPECT_EQ(j.acquiert(), 12);  // "12": the altitude
    EXPECT_EQ(j.acquis.z, 12);
    EXPECT_EQ(j.acquiert(), -1);  // "0": no altitude
    // Without a moving vertex: -3.
    SegmentJig vide(&p);
    vide.setMode(8);
    EXPECT_EQ(vide.acquiert(), -3);
}

TEST_F(Jig, AnUnmovedCursorRedrawsNothing)
{
    tavik_poly p;
    SegmentJig j(&p);
    j.setMode(4);
    j.entite->ajouteVertex();
    j.mobile = j.entite->ajouteVertex();
    j.setInvite(u"\nPoint ", u"*");
    cad::pushText(u"5,5\n5,5\n6,5\n", u"essai");
    EXPECT_EQ(j.acquiert(), 0);
    EXPECT_EQ(j.mises, 1);
    EXPECT_EQ(j.acquiert(), 0);  // the same point: answered, not drawn again
    EXPECT_EQ(j.mises, 1);
    EXPECT_EQ(j.acquiert(), 0);
    EXPECT_EQ(j.mises, 2);
    EXPECT_EQ(j.mobile->m_Pt.x, 6);
}

TEST(JigSvg, ModeWayDrawsTheStretchAsA4PixelBand)
{
    // The view: 50 units over 900 pixels high... the window from (-5, -5)
    // to (45, 15) on 1600 x 900: 32 pixels a unit. The stretch (0, 0) -
    // (10, 0) - (20, 10) is drawn with its band 4 pixels to the right.
    const std::string svg = tavik::test::rootPath() + "/way.svg";
    const Console c = console("(tstpoly \"\" 0 \"0 0\" \"10 0\" \"20 10\" \"30 10\" \"40 0\")\n_ZOOM\n_W\n-5,-5\n45,15\n"
                              "SMOD\n5,0\nW\nN\n'SVGOUT\nZ:" +
                              svg + "\n\nQ\n");
    int rc = -1;
    const std::string r = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import re, sys\ns = open(sys.argv[1]).read()\np = s[s.index('id=\"provisoire\"'):]\n"
         "segs = [tuple(map(float, m)) for m in re.findall(r'd=\"M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)\"', p)]\n"
         "ligne = [g for g in segs if g[1] == g[3] and g[0] < g[2] and g[2] - g[0] > 300]\n"
         "ys = sorted(set(g[1] for g in ligne))\n"
         "print(len(ys), ys[1] - ys[0] if len(ys) > 1 else 0)\n",
         svg},
        &rc);
    EXPECT_EQ(r, "2 4.0\n") << c.sortie;
}

TEST_F(Jig, FreprendsSessionNeverErasesThePolylineItPicked)
{
    // A polyline of one vertex: an ordinary session erases it at its end,
    // one made with the fallback flag (FReprend's) leaves it.
    const auto une = [] {
        auto* p = new tavik_poly();
        p->ajouteVertex();
        cad::ObjectPtr<cad::BlockTableRecord> ms(cad::workingDatabase()->modelSpaceId(), cad::OpenMode::Write);
        cad::ObjectId id;
        ms->appendEntity(id, p);
        p->close();
        return id;
    };
    const cad::ObjectId a = une(), b = une();
    { spoly_edit s(a, nullptr, true); }
    { spoly_edit s(b, nullptr); }
    EXPECT_FALSE(a.isErased());
    EXPECT_TRUE(b.isErased());
}

TEST_F(Jig, ZoomPointRefusesXZeroTheEmptyValueAndFarPoints)
{
    const double kVide = -2.356194490192345;  // the base library's empty value
    const double cas[][3] = {{0, 5, 0}, {kVide, 5, 0}, {2e9, 5, 0}, {-2e9, 5, 0}};
    cad::ViewState v = cad::currentView();
    v.center = {1, 1, 0};
    cad::setCurrentView(v);
    for (const auto& p : cas) {
        ut_zoom_point(p, nullptr, 0);
        EXPECT_EQ(cad::currentView().center.x, 1) << p[0];
    }
    const double bon[3] = {10, 5, 0};
    ut_zoom_point(bon, nullptr, 0);
    EXPECT_EQ(cad::currentView().center.x, 10);
    EXPECT_EQ(cad::currentView().center.y, 5);
}
