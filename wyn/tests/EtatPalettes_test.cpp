// The palettes' and tablets' state under the profile's registry key, the
// monitors, the window-message filter on the document view, the input
// point filter and the multiple-selection keys, in the console host.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/CMonitors.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/ViewInput.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/screen.h"
#include "platform/cad/Display.h"
#include "platform/cad/Reactors.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CDialCasesWau.h"
#include "wyn/tests/Macros.h"

namespace {

constexpr unsigned kMDown = 0x0207, kMUp = 0x0208, kRoue = 0x020A, kXUp = 0x020C;

sys::LParam lp(sys::Point p)
{
    return static_cast<sys::LParam>((static_cast<unsigned>(p.x) & 0xFFFF) | ((static_cast<unsigned>(p.y) & 0xFFFF) << 16));
}

bool envoie(unsigned message, sys::WParam w, sys::Point p = {200, 100}, std::uint32_t temps = 0)
{
    sys::Msg m;
    m.hwnd = static_cast<sys::Hwnd>(cad::documentWindow());
    m.message = message;
    m.wParam = w;
    m.lParam = lp(p);
    m.time = temps;
    return filtre_messages(&m);
}

void ecrans(const char* lignes)
{
    ASSERT_TRUE(sys::replaceFile(sys::platformIni(), std::string("[SCREEN]\r\n") + lignes));
    g_Monitors.Update();
}

std::string macro(size_t n)
{
    std::string t;
    for (int i = 0; i < 2000; ++i) {
        if (macros::prise(n, t)) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

// The button menus' settings file written, the feeder's macros watched.
bool boutons_ecrits(const char* texte)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    if (!sys::createDirectories(std::string(local) + "INI") ||
        !sys::replaceFile(std::string(local) + "INI\\AcadButtons.ini", texte))
        return false;
    macros::ecoute();
    return true;
}

struct Hote : ::testing::Test {
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        filtre_messages_raz();
        vfVar.EtatVue = 0;
        var_No_WM_INPUT_StereoMouse = 0;
    }
    void TearDown() override
    {
        if (boutons_wyn) {
            boutons_libere(*boutons_wyn);
            delete boutons_wyn;
            boutons_wyn = nullptr;
        }
        delete filtre_points;
        HookFin(3);
        SelectAcAdInputEnCours = 0;
        // Input a test posted and left (synthetic keys, passed clicks)
        // would reach the next test's windows.
        sys::Msg m;
        while (sys::peekMessage(m, 0, 0, 0, sys::PM_REMOVE)) {
        }
        cad::shutdownHost();
    }
};

}  // namespace

TEST_F(Hote, TwoWheelNotchesWithin60msZoomOnceByTheirProductAboutTheCursor)
{
    cad::ViewState v;
    v.center = {100, 50, 0};
    v.height = 90;
    cad::setCurrentView(v);
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    const sys::Point client{300, 120};
    const sys::Point ecran = ui::clientToScreen(vue, client);
    const cad::Point3 c = cad::viewPixelToDisplay(client.x, client.y);
    // The first notch zooms by the square root of 2.
    EXPECT_TRUE(envoie(kRoue, 120u << 16, ecran, 1000));
    cad::ViewState z = cad::currentView();
    EXPECT_NEAR(z.height, 90 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(z.center.x, c.x + (100 - c.x) / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(z.center.y, c.y + (50 - c.y) / std::sqrt(2.0), 1e-9);
    // The drawing point under the cursor stays under it.
    const cad::Point3 c2 = cad::viewPixelToDisplay(client.x, client.y);
    EXPECT_NEAR(c2.x, c.x, 1e-9);
    EXPECT_NEAR(c2.y, c.y, 1e-9);
    // Within 60 ms: swallowed, accumulated only; after: one zoom by 2.
    EXPECT_TRUE(envoie(kRoue, 120u << 16, ecran, 1030));
    EXPECT_NEAR(cad::currentView().height, z.height, 1e-12);
    EXPECT_TRUE(envoie(kRoue, 120u << 16, ecran, 1100));
    const cad::ViewState z2 = cad::currentView();
    EXPECT_NEAR(z2.height, z.height / 2, 1e-9);
    EXPECT_NEAR(z2.center.x, c.x + (z.center.x - c.x) / 2, 1e-9);
    EXPECT_NEAR(z2.center.y, c.y + (z.center.y - c.y) / 2, 1e-9);
    // Backwards.
    EXPECT_TRUE(envoie(kRoue, static_cast<sys::WParam>(static_cast<std::uint16_t>(-120)) << 16, ecran, 2000));
    EXPECT_NEAR(cad::currentView().height, z2.height * std::sqrt(2.0), 1e-9);
    // The filter suspended, the stereo mouse, paper space: passed, no zoom.
    vfVar.EtatVue = 4;
    EXPECT_FALSE(envoie(kRoue, 120u << 16, ecran, 3000));
    vfVar.EtatVue = 0;
    var_No_WM_INPUT_StereoMouse = 1;
    EXPECT_FALSE(envoie(kRoue, 120u << 16, ecran, 3000));
    var_No_WM_INPUT_StereoMouse = 0;
    EXPECT_FALSE(envoie(kMDown, 0x10 | 0x10000 | 8));  // the pass-through bit
    EXPECT_NEAR(cad::currentView().height, z2.height * std::sqrt(2.0), 1e-9);
}

namespace {

// The messages that went past the filter (a filter registered after it).
std::vector<unsigned> g_passes;
bool apres_filtre(sys::Msg* m)
{
    if (m->message != sys::WM_MOUSEMOVE && m->message != kRoue + 100) g_passes.push_back(m->message);
    return false;
}

}  // namespace

TEST_F(Hote, TheFilterInTheHostsLoopUnderADriversMouseAndKeys)
{
    ASSERT_TRUE(boutons_ecrits("[DEFAULT]\r\nSL=$ST_SL\r\nX1=$ST_X1\r\nX3=$ST_X3\r\n"));
    ASSERT_TRUE(cad::registerFilterWinMsg(filtre_messages));
    ASSERT_TRUE(cad::registerFilterWinMsg(apres_filtre));
    g_passes.clear();
    cad::ViewState v;
    v.center = {100, 50, 0};
    v.height = 90;
    cad::setCurrentView(v);
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    sys::setFocus(vue);
    const sys::Point client{300, 120};
    const sys::Point ecran = ui::clientToScreen(vue, client);
    const cad::Point3 c = cad::viewPixelToDisplay(client.x, client.y);
    {
        // The wheel: a notch zooms by the square root of 2; one 30 ms later
        // is kept; the next, 40 ms after it, zooms by their product, 2.
        ui::Driver d;
        d.wheelAt(ecran, 1);
        cad::updateDisplay();
        EXPECT_NEAR(cad::currentView().height, 90 / std::sqrt(2.0), 1e-9);
        d.wait(30).wheelAt(ecran, 1);
        cad::updateDisplay();
        EXPECT_NEAR(cad::currentView().height, 90 / std::sqrt(2.0), 1e-9);
        d.wait(40).wheelAt(ecran, 1);
        cad::updateDisplay();
        const cad::ViewState z = cad::currentView();
        EXPECT_NEAR(z.height, 90 / std::sqrt(2.0) / 2, 1e-9);
        // The drawing point under the cursor stays under it.
        const cad::Point3 c2 = cad::viewPixelToDisplay(client.x, client.y);
        EXPECT_NEAR(c2.x, c.x, 1e-9);
        EXPECT_NEAR(c2.y, c.y, 1e-9);
        EXPECT_TRUE(g_passes.empty());  // every notch swallowed
    }
    {
        // Shift and left without button menus: passed.
        ui::Driver d;
        d.leftClickScreen(ecran, ui::kShift);
        cad::updateDisplay();
        EXPECT_NE(std::find(g_passes.begin(), g_passes.end(), sys::WM_LBUTTONDOWN), g_passes.end());
    }
    boutons_wyn = new boutons;
    boutons_init(*boutons_wyn);
    boutons_charge(*boutons_wyn, "AcadButtons", "DEFAULT");
    g_passes.clear();
    {
        // With them: swallowed, its entry run; X1 runs and passes; Alt+F3
        // swallowed, its entry X3 run.
        // (The feeder sends one macro at a time: each is awaited.)
        ui::Driver d;
        d.leftClickScreen(ecran, ui::kShift);
        cad::updateDisplay();
        EXPECT_EQ(macro(1), "$ST_SL\r");
        d.xClickAt(ecran, 1);
        cad::updateDisplay();
        EXPECT_EQ(macro(2), "$ST_X1\r");
        d.key(0x72, ui::kAlt);
        cad::updateDisplay();
        EXPECT_EQ(macro(3), "$ST_X3\r");
        EXPECT_EQ(std::count(g_passes.begin(), g_passes.end(), sys::WM_LBUTTONDOWN), 0);
        EXPECT_EQ(std::count(g_passes.begin(), g_passes.end(), kXUp), 1);
        // Alt passes, F3 within 30 ms of it does not.
        EXPECT_EQ(std::count(g_passes.begin(), g_passes.end(), sys::WM_SYSKEYDOWN), 1);
        EXPECT_TRUE(d.done());
    }
    {
        // Control, Shift, both with the middle button: swallowed.
        g_passes.clear();
        ui::Driver d;
        d.middleClickAt(ecran, ui::kCtrl).middleClickAt(ecran, ui::kShift).middleClickAt(ecran, ui::kCtrl | ui::kShift);
        cad::updateDisplay();
        EXPECT_EQ(std::count(g_passes.begin(), g_passes.end(), kMDown), 0);
        EXPECT_EQ(std::count(g_passes.begin(), g_passes.end(), kMUp), 0);
    }
    cad::removeFilterWinMsg(apres_filtre);
    cad::removeFilterWinMsg(filtre_messages);
    fil_commandes_arrete();
    fil_commandes_observe(nullptr);
}

TEST_F(Hote, ButtonsAndKeysSwallowedOrPassed)
{
    // Middle button: a plain click acts; a drag or wParam 256 passes.
    EXPECT_FALSE(envoie(kMDown, 0x10));
    EXPECT_TRUE(envoie(kMUp, 0));
    EXPECT_FALSE(envoie(kMDown, 0x10));
    EXPECT_FALSE(envoie(sys::WM_MOUSEMOVE, 0x10, {204, 100}));
    EXPECT_FALSE(envoie(kMUp, 0, {204, 100}));
    EXPECT_FALSE(envoie(kMDown, 0x10, {200, 100}));
    EXPECT_FALSE(envoie(sys::WM_MOUSEMOVE, 0x10, {203, 103}));  // 3 across, 3 down: no drag
    EXPECT_TRUE(envoie(kMUp, 0, {203, 103}));
    EXPECT_FALSE(envoie(kMDown, 0x10));
    EXPECT_FALSE(envoie(kMUp, 256));
    // Control, Shift, both: swallowed down and up.
    for (sys::WParam t : {sys::WParam{8}, sys::WParam{4}, sys::WParam{12}}) {
        EXPECT_TRUE(envoie(kMDown, 0x10 | t)) << t;
        EXPECT_TRUE(envoie(kMUp, t)) << t;
    }
    // Shift and left: passed without button menus.
    EXPECT_FALSE(envoie(sys::WM_LBUTTONDOWN, 1 | 4));
    EXPECT_FALSE(envoie(sys::WM_LBUTTONUP, 4));

    ASSERT_TRUE(boutons_ecrits("[DEFAULT]\r\nSL=$ST_SL\r\nSCL=$ST_SCL\r\nSR=$ST_SR\r\nX1=$ST_X1\r\nX3=$ST_X3\r\n"));
    boutons_wyn = new boutons;
    boutons_init(*boutons_wyn);
    boutons_charge(*boutons_wyn, "AcadButtons", "DEFAULT");
    // Shift and left: swallowed, the entry runs on release.
    EXPECT_TRUE(envoie(sys::WM_LBUTTONDOWN, 1 | 4));
    EXPECT_TRUE(envoie(sys::WM_LBUTTONUP, 4));
    EXPECT_EQ(macro(1), "$ST_SL\r");
    EXPECT_TRUE(envoie(sys::WM_LBUTTONDOWN, 1 | 4 | 8));
    EXPECT_TRUE(envoie(sys::WM_LBUTTONUP, 0));
    EXPECT_EQ(macro(2), "$ST_SCL\r");
    // Control alone passes; during a selection Shift passes.
    EXPECT_FALSE(envoie(sys::WM_LBUTTONDOWN, 1 | 8));
    SelectAcAdInputEnCours = 1;
    EXPECT_FALSE(envoie(sys::WM_LBUTTONDOWN, 1 | 4));
    SelectAcAdInputEnCours = 0;
    // Right with Shift.
    EXPECT_TRUE(envoie(sys::WM_RBUTTONDOWN, 2 | 4));
    EXPECT_TRUE(envoie(sys::WM_RBUTTONUP, 4));
    EXPECT_EQ(macro(3), "$ST_SR\r");
    EXPECT_FALSE(envoie(sys::WM_RBUTTONDOWN, 2));
    // X1 runs and passes.
    EXPECT_FALSE(envoie(kXUp, 1u << 16));
    EXPECT_EQ(macro(4), "$ST_X1\r");
    // Alt then F3 within 30 ms: swallowed, the entry X3 on release; later
    // than 30 ms: passed.
    EXPECT_FALSE(envoie(sys::WM_SYSKEYDOWN, 18, {}, 5000));
    EXPECT_TRUE(envoie(sys::WM_SYSKEYDOWN, 0x72, {}, 5020));
    EXPECT_TRUE(envoie(sys::WM_SYSKEYUP, 0x72, {}, 5100));
    EXPECT_EQ(macro(5), "$ST_X3\r");
    EXPECT_FALSE(envoie(sys::WM_SYSKEYDOWN, 0x72, {}, 5200));
    EXPECT_FALSE(envoie(sys::WM_KEYUP, 18, {}, 5300));
    EXPECT_FALSE(envoie(sys::WM_SYSKEYDOWN, 0x72, {}, 5305));
    fil_commandes_arrete();
    fil_commandes_observe(nullptr);
}

TEST_F(Hote, StatesWrittenAndRestoredUnderTheProfileKey)
{
    sys::RegKey cle;
    ASSERT_TRUE(profil_cle("Vek DialMenus", true, cle));
    ASSERT_EQ(cle.setString("EtatOnLoad", "1,0,1,0,"), 0);
    sys::RegKey liste;
    ASSERT_TRUE(profil_cle("Vek DialPalettesIni", true, liste));
    ASSERT_EQ(liste.setString("p1", "C:\\TAVIK_32\\MENUS\\p1.htm"), 0);
    ASSERT_EQ(liste.setString("long", std::string(2001, 'x')), 0);  // refused
    etat_palettes = 0;
    ASSERT_EQ(SLP_restaure(), 1);
    EXPECT_EQ(etat_palettes, 3);
    EXPECT_NE(wau_tablette(0), nullptr);
    EXPECT_EQ(wau_tablette(1), nullptr);
    EXPECT_NE(wau_tablette(2), nullptr);
    EXPECT_EQ(wau_tablette(3), nullptr);
    ASSERT_EQ(palettes_ouvertes().size(), 1u);
    EXPECT_EQ(palettes_ouvertes()[0]->url, "C:\\TAVIK_32\\MENUS\\p1.htm");
    EXPECT_NE(boutons_wyn, nullptr);
    // Saved and closed: the tablets' states and the list read back.
    wau_tablette(2)->rect_reduit = {10, 20, 310, 220};
    wau_tablette(2)->show(sys::SW_HIDE);
    palettes_ferme();
    EXPECT_EQ(etat_palettes, 0);
    EXPECT_EQ(boutons_wyn, nullptr);
    EXPECT_EQ(wau_tablette(0), nullptr);
    EXPECT_TRUE(palettes_ouvertes().empty());
    sys::RegKey relue;
    ASSERT_TRUE(profil_cle("Vek DialMenus", false, relue));
    std::string texte;
    EXPECT_TRUE(profil_lit(relue, "EtatOnLoad", texte));
    EXPECT_EQ(texte, "1,0,0,0,");
    EXPECT_TRUE(profil_lit(relue, "CasesPage2", texte));
    EXPECT_EQ(texte, "220,10,310,20,550,0,500,200,10,0,3,1");
    EXPECT_EQ(Dicrvar("DialMenus", "EtatOnLoad"), "1,0,0,0,");
    ASSERT_TRUE(profil_cle("Vek DialPalettesIni", false, relue));
    // The palette took a unique name when it opened.
    EXPECT_TRUE(profil_lit(relue, "p1=1", texte));
    EXPECT_EQ(texte, "C:\\TAVIK_32\\MENUS\\p1.htm");
    EXPECT_FALSE(profil_lit(relue, "long", texte));
    // A value of 2,000 characters or more is ignored.
    ASSERT_EQ(relue.setString("EtatOnLoad", std::string(2000, '1')), 0);
    EXPECT_FALSE(profil_lit(relue, "EtatOnLoad", texte));
}

TEST(Moniteurs, RectanglesKeptOnAndMovedBetweenMonitors)
{
    ecrans("Monitors=1\r\nMonitor1=0,0,1920,1080\r\n");
    struct Cas {
        sys::Rect avant, apres;
        int resultat;
    };
    const Cas cas[] = {
        {{5, 5, 305, 205}, {1, 1, 301, 201}, 1},          // 5 px inside: snapped
        {{11, 11, 311, 211}, {11, 11, 311, 211}, 0},      // 10 px inside: stays
        {{1700, 500, 1915, 700}, {1705, 500, 1920, 700}, 1},
        {{100, 1000, 300, 1075}, {100, 1005, 300, 1080}, 1},
        {{100, 100, 105, 110}, {100, 100, 110, 120}, 1},  // at least 10 wide, 20 high
    };
    for (const Cas& c : cas) {
        sys::Rect r = c.avant;
        int m = -1;
        EXPECT_EQ(rect_place_moniteur(&r, &m), c.resultat) << c.avant.left;
        EXPECT_EQ(m, 0);
        EXPECT_EQ(r.left, c.apres.left);
        EXPECT_EQ(r.top, c.apres.top);
        EXPECT_EQ(r.right, c.apres.right);
        EXPECT_EQ(r.bottom, c.apres.bottom);
    }
    EXPECT_EQ(rect_place_moniteur(nullptr, nullptr), -1);
    sys::Rect r{100, 100, 400, 300};
    EXPECT_EQ(fen_acad_moniteur(0, &r), -1);  // one monitor: nothing
    EXPECT_EQ(r.left, 100);

    ecrans("Monitors=2\r\nMonitor1=0,0,1920,1080\r\nMonitor2=1920,0,1280,1024\r\n");
    EXPECT_EQ(fen_acad_moniteur(0, &r), -1);  // already there
    EXPECT_EQ(fen_acad_moniteur(1, &r), 1);   // first half: from the left and top edges
    EXPECT_EQ(r.left, 2020);
    EXPECT_EQ(r.top, 100);
    sys::Rect d{1500, 700, 1800, 900}, second{1500, 900, 1800, 950};
    EXPECT_EQ(fen_acad_moniteur(1, &d, &second), 1);  // second half: from the right and bottom
    EXPECT_EQ(d.left, 1500 + 1280);
    EXPECT_EQ(d.top, 700 - 56);
    EXPECT_EQ(second.top, 900 - 56);
    EXPECT_EQ(fen_acad_moniteur(2, &d), -1);  // beyond the monitors
    // The second rectangle wholly to the right is brought to the first.
    sys::Rect a{100, 100, 300, 300}, b{500, 100, 550, 150};
    int m = 0;
    EXPECT_EQ(rect_place_moniteur(&a, &m, &b), 2);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.right, 301);
    EXPECT_EQ(b.bottom, 301);
    ecrans("Monitors=1\r\nMonitor1=0,0,1920,1080\r\n");
}

TEST_F(Hote, InsertionSnapOnTextsAndAttributesAndTheElevation)
{
    cad::Database* db = cad::curDocument()->database();
    auto ajoute = [db](cad::Entity* e) {
        cad::ObjectPtr<cad::BlockTableRecord> b(db->modelSpaceId(), cad::OpenMode::Write);
        cad::ObjectId id;
        b->appendEntity(id, e);
        e->close();
        return id;
    };
    auto* t = new cad::Text;
    t->setPosition({10, 20, 0});
    const cad::ObjectId texte = ajoute(t);
    auto* o = new cad::Text;
    const cad::ObjectId origine = ajoute(o);
    auto* ref = new cad::BlockReference;
    const cad::ObjectId bloc = ajoute(ref);
    cad::ObjectId attribut;
    {
        cad::ObjectPtr<cad::BlockReference> r(bloc, cad::OpenMode::Write);
        auto* a = new cad::Attribute;
        a->setPosition({7, 8, 0});
        r->appendAttribute(attribut, a);
        a->close();
    }
    filtre_points_cree();
    ASSERT_NE(filtre_points, nullptr);
    EXPECT_EQ(cad::inputPointManager()->currentPointFilter(), filtre_points);
    double dernier[3];
    cad::InputPoint in;
    in.document = cad::curDocument();
    in.pointComputed = true;
    in.history = cad::kHistNotDigitizer;
    in.rawPoint = {1, 2, 3};
    in.osnapMask = cad::kOsIns;
    struct Cas {
        std::vector<cad::ObjectId> cles, sous;
        bool change;
        cad::Point3 point;
    };
    const Cas cas[] = {
        {{texte}, {texte}, true, {10, 20, 0}},
        {{attribut}, {bloc}, true, {7, 8, 0}},
        {{origine}, {origine}, false, {1, 2, 3}},  // at the origin: left alone
        {{attribut}, {}, false, {1, 2, 3}},       // its block reference not under the aperture
    };
    for (const Cas& c : cas) {
        in.keyPointEntities = c.cles;
        in.pickedEntities = c.sous;
        cad::InputPointResult out;
        EXPECT_EQ(filtre_points->processInputPoint(in, out), cad::eOk);
        EXPECT_EQ(out.changedPoint, c.change);
        EXPECT_EQ(out.tooltip, c.change ? u"S_Insert" : u"");
        EXPECT_EQ(out.newPoint.x, c.point.x);
        EXPECT_EQ(out.newPoint.y, c.point.y);
    }
    ASSERT_TRUE(filtre_points_dernier(dernier));
    EXPECT_EQ(dernier[2], 3);
    filtre_points_efface();
    ASSERT_TRUE(filtre_points_dernier(dernier));
    EXPECT_EQ(dernier[0], 0);
    // The elevation mode puts ELEVATION into the point.
    cad::setVarReal(u"ELEVATION", 12.5);
    filtre_points->mode_elevation = 1;
    in.keyPointEntities.clear();
    cad::InputPointResult out;
    filtre_points->processInputPoint(in, out);
    EXPECT_TRUE(out.changedPoint);
    EXPECT_TRUE(out.displayOsnapGlyph);
    EXPECT_EQ(out.newPoint.z, 12.5);
    EXPECT_EQ(out.newPoint.x, 1);
    // A mouse point while the selection keys are held: bit 4 becomes 8.
    SelectAcAdInputEnCours = 4 | 1;
    filtre_points->processInputPoint(in, out);
    EXPECT_EQ(SelectAcAdInputEnCours, 8 | 1);
    SelectAcAdInputEnCours = 0;
    // Revoked: the manager has no filter left.
    delete filtre_points;
    EXPECT_EQ(filtre_points, nullptr);
    EXPECT_EQ(cad::inputPointManager()->currentPointFilter(), nullptr);
}

TEST_F(Hote, SelectionKeysHookAndTheChooserWidth)
{
    sets_ini("tavik", "ACAD", "L", "SELECT_MULTI", "Non");
    EXPECT_EQ(select_multi_mode(true), 1);
    HookDebut();
    EXPECT_FALSE(hook_selection_pose());
    EXPECT_EQ(SelectAcAdInputEnCours & 4, 0);
    sets_ini("tavik", "ACAD", "L", "SELECT_MULTI", "oui");
    EXPECT_EQ(select_multi_mode(true), 3);
    HookDebut();
    ASSERT_TRUE(hook_selection_pose());
    EXPECT_EQ(SelectAcAdInputEnCours & 4, 4);
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    auto touche = [vue] {
        sys::keybdEvent(vue, 'A', 0x10, 0);
        sys::Msg m;
        while (sys::peekMessage(m, 0, 0, 0, sys::PM_REMOVE)) sys::dispatchMessage(m);
    };
    touche();  // within 100 ms: the mode stays
    EXPECT_TRUE(hook_selection_pose());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    touche();
    EXPECT_FALSE(hook_selection_pose());
    HookDebut();
    HookFin(3);
    EXPECT_FALSE(hook_selection_pose());
    SelectAcAdInputEnCours = 0;
    sets_ini("tavik", "ACAD", "L", "SELECT_MULTI", nullptr);
    select_multi_mode(true);

    CDialCombo d;
    const std::string long150(150, 'a');
    d.m_Items = {"un", long150};
    EXPECT_EQ(d.largeur(), 900);
    const char* courts[] = {"abc", "de", nullptr};
    d.m_pItems = courts;
    EXPECT_EQ(d.largeur(), 60 + 8 * 20);
    EXPECT_EQ(d.elements().size(), 2u);
}

TEST_F(Hote, TheTabletFramesMenuAndCloseButtonCloseIt)
{
    ASSERT_NE(wau_tablette_ouvre(1), 0);
    {
        // The menu shown, nothing chosen: the tablet stays.
        ui::Driver d;
        d.menu(0);
        EXPECT_TRUE(tablette_cadre_message(1, 0, 0x007B, 0, lp({40, 50})));
        ASSERT_EQ(d.menus().size(), 1u);
        EXPECT_NE(d.menus()[0].items.find("Clore WAU"), std::string::npos) << d.menus()[0].items;
        EXPECT_NE(wau_tablette(1), nullptr);
        // A right click on its caption: "Clore WAU" closes it.
        d.menu(1);
        EXPECT_TRUE(tablette_cadre_message(1, 0, 0x00A5, 2, lp({40, 5})));
        EXPECT_EQ(wau_tablette(1), nullptr);
    }
    EXPECT_FALSE(tablette_cadre_message(1, 0, 0x007B, 0, 0));  // no tablet there
    // The frame: the palettes' answer with the tablet's sizing frame (3)
    // and title height.
    ASSERT_NE(wau_tablette_ouvre(3), 0);
    const sys::Hwnd h3 = wau_tablette(3)->hwnd();
    wau_tablette(3)->SetRepli(2);
    const sys::Rect r3 = ui::Window(h3).screenRect();
    const int titre = ui::Window(ui::findItem(h3, 1319)).windowRect().bottom;
    ASSERT_GT(titre, 0);
    const struct {
        sys::Point p;
        int code;
    } zones[] = {
        {{r3.left + 2, r3.top + 2}, 13},         {{r3.left + 2, (r3.top + r3.bottom) / 2}, 10},
        {{r3.left + 2, r3.bottom - 2}, 16},      {{r3.right - 2, r3.top + 2}, 14},
        {{r3.right - 2, (r3.top + r3.bottom) / 2}, 11}, {{r3.right - 2, r3.bottom - 2}, 17},
        {{r3.left + 40, r3.top + 6 + titre - 1}, 2}, {{r3.left + 40, r3.bottom - 3}, 15},
        {{r3.left + 40, r3.top + 6 + titre + 5}, 0}, {{r3.right + 10, r3.top + 20}, 0},
    };
    for (const auto& z : zones) {
        sys::LResult code = -1;
        EXPECT_EQ(tablette_cadre_message(3, h3, 0x0084, 0, lp(z.p), &code), z.code != 0) << z.p.x << "," << z.p.y;
        if (z.code) {
            EXPECT_EQ(code, z.code) << z.p.x << "," << z.p.y;
        }
    }
    // Its own close button: the tablet goes once its messages are over.
    EXPECT_TRUE(tablette_cadre_message(3, h3, 0x0111, 1149, 0));
    EXPECT_NE(wau_tablette(3), nullptr);
    sys::Msg m;
    while (sys::peekMessage(m, 0, 0, 0, sys::PM_REMOVE)) sys::dispatchMessage(m);
    EXPECT_EQ(wau_tablette(3), nullptr);
    EXPECT_FALSE(sys::isWindow(h3));
    ASSERT_NE(wau_tablette_ouvre(2), 0);
    EXPECT_FALSE(tablette_cadre_message(2, 0, 0x0111, 1148, 0));
    EXPECT_TRUE(tablette_cadre_message(2, 0, 0x0111, 1149, 0));
    EXPECT_EQ(wau_tablette(2), nullptr);
    // The title control.
    ui::Dialog dlg(ui::DialogTemplate{0, "Tablette", 0, 0, 100, 40, ui::WS_POPUP, 0, "MS Shell Dlg", 8,
                                      {ui::label(1319, "", 2, 2, 90, 10)}});
    ASSERT_TRUE(dlg.createModeless(0, false));
    EXPECT_EQ(palette_titre_pose(dlg.hwnd(), nullptr), 0);
    EXPECT_EQ(palette_titre_pose(dlg.hwnd(), "Page 3"), 1);
    EXPECT_EQ(dlg.itemText(1319), "Page 3");
    sys::destroyWindow(dlg.hwnd());
}
