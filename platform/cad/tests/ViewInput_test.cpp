// Input from outside the command line: calls of other threads run on the
// host's thread, the view's pixels and cursor, the shortcut menus of the
// right button, and keys pressed into the view.
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostThread.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/ViewInput.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"
#include "platform/ui/Driver.h"
#include "platform/ui/messages.h"

namespace {

std::string said;

// The host with its windows, a new drawing and a line reader that gives
// the lines in turn; a line "@attente" runs the calls of other threads
// until pret says so (at most 10 s) and reads nothing.
void host(std::deque<std::string> lignes, std::function<bool()> pret = {})
{
    said.clear();
    cad::setOutputSink([](std::u16string_view t) { said += sys::toUtf8(sys::fromUtf16(t)); });
    sys::createDirectories(cadtest::winPath(""));
    cad::createHostWindows();
    cad::newDocument();
    cad::setLineReader([lignes, pret](std::u16string& line, std::u16string_view) mutable {
        if (lignes.empty()) return false;
        const std::string l = lignes.front();
        lignes.pop_front();
        if (l == "@attente") {
            for (int i = 0; i < 1000 && !(pret && pret()); ++i) {
                pollfd p{cad::hostCallWakeFd(), POLLIN, 0};
                ::poll(&p, 1, 10);
                cad::runHostCalls();
            }
            line = cad::kNoLine;
            return true;
        }
        line = sys::toUtf16(l);
        return true;
    });
}

TEST(CadHostThread, CallsOfAnotherThreadRunOnTheHostThreadAndTypeTheirStrings)
{
    std::atomic<pid_t> vu{0};
    host({"@attente", "(princ (strcat \"V=\" (itoa valeur)))"}, [&] { return vu != 0; });
    const pid_t hote = ::gettid();
    bool ok = false;
    EXPECT_TRUE(cad::isHostThread());
    std::thread autre([&] {
        EXPECT_FALSE(cad::isHostThread());
        ok = cad::runOnHostThread([&] {
            vu = ::gettid();
            EXPECT_TRUE(cad::inApplicationContext());
            cad::sendStringToExecute(cad::curDocument(), u"(setq valeur 42)\r");
        });
    });
    cad::runInput(false);
    autre.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(vu, hote);
    EXPECT_NE(said.find("V=42"), std::string::npos) << said;
    // From the host's thread the call runs at once.
    int fois = 0;
    EXPECT_TRUE(cad::runOnHostThread([&] { ++fois; }));
    EXPECT_EQ(fois, 1);
    // An exception leaving a call is reported there; the caller gets false.
    std::thread panne([&] { ok = cad::runOnHostThread([] { throw 1; }); });
    while (cad::runHostCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    panne.join();
    EXPECT_FALSE(ok);
    EXPECT_NE(said.find("appel d"), std::string::npos) << said;
    // Calls made after the host has shut down are refused, not run.
    cad::shutdownHost();
    std::thread tard([&] { ok = cad::runOnHostThread([&] { ++fois; }); });
    tard.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(fois, 1);
}

TEST(CadHostThread, ACallWaitingWhenTheHostShutsDownIsDropped)
{
    host({});
    std::atomic<bool> fini{false};
    bool ok = true;
    std::thread autre([&] {
        ok = cad::runOnHostThread([] {});
        fini = true;
    });
    pollfd p{cad::hostCallWakeFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    cad::shutdownHost();
    autre.join();
    EXPECT_TRUE(fini);
    EXPECT_FALSE(ok);
}

TEST(CadViewInput, PixelsOfTheViewAndTheCursor)
{
    host({});
    double w, h;
    cad::screenSize(w, h);
    ASSERT_EQ(w, 1600);
    ASSERT_EQ(h, 900);
    cad::ViewState v;
    v.center = {100, 50, 0};
    v.height = 90;  // 0.1 a pixel
    cad::setCurrentView(v);
    const struct {
        double x, y, wx, wy;
    } kPixels[] = {{800, 450, 100, 50}, {0, 0, 20, 95}, {1600, 900, 180, 5}, {810, 440, 101, 51}};
    for (const auto& c : kPixels) {
        SCOPED_TRACE(testing::Message() << c.x << ' ' << c.y);
        const cad::Point3 p = cad::viewPixelToWorld(c.x, c.y);
        EXPECT_NEAR(p.x, c.wx, 1e-9);
        EXPECT_NEAR(p.y, c.wy, 1e-9);
        double px, py;
        cad::worldToViewPixel(p, px, py);
        EXPECT_NEAR(px, c.x, 1e-6);
        EXPECT_NEAR(py, c.y, 1e-6);
    }
    // A view turned by a quarter turn: the display's x is the world's y.
    v.twist = M_PI / 2;
    cad::setCurrentView(v);
    const cad::Point3 d = cad::viewPixelToDisplay(800, 450);
    EXPECT_NEAR(d.x, 100, 1e-9);
    EXPECT_NEAR(d.y, 50, 1e-9);
    const cad::Point3 t = cad::viewPixelToWorld(800, 450);
    EXPECT_NEAR(t.x, 100 * std::cos(-M_PI / 2) - 50 * std::sin(-M_PI / 2), 1e-9);
    EXPECT_NEAR(t.y, 100 * std::sin(-M_PI / 2) + 50 * std::cos(-M_PI / 2), 1e-9);
    // The cursor follows the mouse messages of the view.
    sys::postMessage(cad::documentWindow(), sys::WM_MOUSEMOVE, 0, ui::makeLParam(10, 20));
    cad::updateDisplay();
    EXPECT_EQ(cad::viewCursor().x, 10);
    EXPECT_EQ(cad::viewCursor().y, 20);
    cad::shutdownHost();
}

class Contexte : public cad::UIContext {
public:
    Contexte()
    {
        menu.appendItem(ui::MF_STRING, 7, "Sept");
        menu.appendItem(ui::MF_STRING, 8, "Huit");
    }
    const ui::Menu* getMenuContext() override { return &menu; }
    void onCommand(unsigned c) override { choisi = c; }
    ui::Menu menu;
    unsigned choisi = 0;
};

// A command whose user right-clicks in the view before answering its point.
void clicDroitPuisPoint()
{
    sys::postMessage(cad::documentWindow(), sys::WM_RBUTTONDOWN, 0, ui::makeLParam(30, 40));
    sys::postMessage(cad::documentWindow(), sys::WM_RBUTTONUP, 0, ui::makeLParam(30, 40));
    cad::Point3 p;
    const int r = cad::getPoint(nullptr, u"\nPoint : ", p);
    cad::printOut("\nPOINT %d", r);
}

TEST(CadViewInput, TheRightButtonShowsTheCommandsContextMenu)
{
    host({"TCONTEXTE", "1,1", "TSANS"});
    Contexte contexte;
    ASSERT_EQ(cad::addCommand(u"ESSAIS", u"TCONTEXTE", u"TCONTEXTE", cad::kCmdModal, clicDroitPuisPoint, &contexte),
              cad::RTNORM);
    ASSERT_EQ(cad::addCommand(u"ESSAIS", u"TSANS", u"TSANS", cad::kCmdModal, clicDroitPuisPoint), cad::RTNORM);
    EXPECT_EQ(cad::commandUIContext(u"TCONTEXTE"), &contexte);
    EXPECT_EQ(cad::commandUIContext(u"TSANS"), nullptr);
    // The shortcut menu of the area P0, shown when a command has none.
    ASSERT_TRUE(sys::replaceFile(cadtest::winPath("ctx.mns"),
                                 "***MENUGROUP=CTX\r\n***POP0\r\n**CONTEXTE\r\n[Contexte]\r\n"
                                 "ID_Cinq [Cinq]5,5\r\n"));
    ASSERT_TRUE(cad::loadMenuGroup(sys::toUtf16(cadtest::winPath("ctx.mns")), false));
    ASSERT_EQ(cad::menuCommand(u"P0=CTX.CONTEXTE"), cad::RTNORM);
    const unsigned cinq = cad::menuGroup(u"CTX")->menu(u"CONTEXTE")->item(0)->id;
    ASSERT_TRUE(cad::setVarInt(u"SHORTCUTMENU", 11));
    {
        ui::Driver driver;
        driver.menu(8).menu(static_cast<int>(cinq));
        cad::runInput(false);
        ASSERT_EQ(driver.menus().size(), 2u) << said;
        EXPECT_NE(driver.menus()[0].items.find("Huit"), std::string::npos);
        EXPECT_NE(driver.menus()[1].items.find("Cinq"), std::string::npos);
        EXPECT_EQ(driver.menus()[1].chosen, static_cast<int>(cinq));
    }
    EXPECT_EQ(contexte.choisi, 8u);
    // Both points answered: by the reader, then by the P0 item's macro.
    const std::string norm = "POINT " + std::to_string(cad::RTNORM);
    const size_t premier = said.find(norm);
    ASSERT_NE(premier, std::string::npos) << said;
    EXPECT_NE(said.find(norm, premier + 1), std::string::npos) << said;
    // SHORTCUTMENU 0: the right button is Enter.
    ASSERT_TRUE(cad::setVarInt(u"SHORTCUTMENU", 0));
    host({"TCONTEXTE"});
    contexte.choisi = 0;
    cad::runInput(false);
    EXPECT_EQ(contexte.choisi, 0u);
    EXPECT_NE(said.find("POINT " + std::to_string(cad::RTNONE)), std::string::npos) << said;
    cad::removeGroup(u"ESSAIS");
    cad::shutdownHost();
}

// Keys pressed into the view as another program's input would be: the
// view types them, the key state and the low-level hooks see them.
std::atomic<int> g_crochet{0};
sys::LResult crochet(int code, sys::WParam wParam, sys::LParam lParam)
{
    const auto* k = reinterpret_cast<const sys::KeyboardLLInfo*>(lParam);
    if (code == sys::HC_ACTION && wParam == sys::WM_KEYDOWN && k->vkCode == 0x0D && k->scanCode == 0x0D) ++g_crochet;
    return 0;
}

void demandeTexte()
{
    std::u16string t;
    const int r = cad::getString(false, u"\nTexte : ", t);
    cad::printOut("\nTEXTE %d [%s]", r, sys::fromUtf16(t).c_str());
}

TEST(CadViewInput, KeysPressedIntoTheViewAreTyped)
{
    std::atomic<bool> presse{false};
    std::thread autre;
    std::function<void()> presser;
    // The other thread starts once the command waits for its text.
    host({"TTEXTE", "@attente"}, [&] {
        if (!autre.joinable()) autre = std::thread(presser);
        return presse.load();
    });
    ASSERT_EQ(cad::addCommand(u"ESSAIS", u"TTEXTE", u"TTEXTE", cad::kCmdModal, demandeTexte), cad::RTNORM);
    const sys::Hhook h = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, crochet, 0);
    ASSERT_NE(h, 0u);
    g_crochet = 0;
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    presser = [&] {
        cad::runOnHostThread([&] {
            for (unsigned char vk : {0x41, 0x42, 0x0D}) {
                EXPECT_TRUE(sys::keybdEvent(vue, vk, vk, 0));
                EXPECT_TRUE(sys::keybdEvent(vue, vk, vk, sys::KEYEVENTF_KEYUP));
            }
            presse = true;
        });
    };
    cad::runInput(false);
    ASSERT_TRUE(autre.joinable());
    autre.join();
    EXPECT_NE(said.find("TEXTE " + std::to_string(cad::RTNORM) + " [ab]"), std::string::npos) << said;
    EXPECT_EQ(g_crochet, 1);
    EXPECT_EQ(sys::getKeyState(0x0D), 0);
    EXPECT_FALSE(sys::keybdEvent(0x12345678, 'A', 'A', 0));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_INVALID_WINDOW_HANDLE);
    sys::unhookWindowsHookEx(h);
    cad::removeGroup(u"ESSAIS");
    cad::shutdownHost();
}

}  // namespace

namespace {

// A command whose user answers a point, then an entity, by left clicks in
// the view given by a driver at screen points.
cad::Point3 g_clicPoint;
std::string g_clicEntite;
void clicsGauches()
{
    const auto view = static_cast<sys::Hwnd>(cad::documentWindow());
    ui::Driver d;
    d.leftClickScreen(ui::clientToScreen(view, ui::Point{800, 450}));
    cad::Point3 p;
    cad::printOut("\nPOINT %d", cad::getPoint(nullptr, u"\nPoint : ", p));
    g_clicPoint = p;
    d.leftClickScreen(ui::clientToScreen(view, ui::Point{900, 450}));
    cad::AdsName e{};
    cad::Point3 at;
    const int r = cad::entSel(u"\nObjet : ", e, at);

    cad::ObjectId id;
    if (r == cad::RTNORM && cad::getObjectId(id, e) == cad::eOk)
        if (cad::ObjectPtr<cad::Entity> ent(id, cad::OpenMode::Read); ent) g_clicEntite = ent->isA()->name;
}

struct Evenements : cad::DocManagerReactor, cad::EditorReactor {
    std::vector<std::string> vus;
    void documentCreateStarted(cad::Document*) override { vus.push_back("createStarted"); }
    void documentCreated(cad::Document*) override { vus.push_back("created"); }
    void documentToBeDestroyed(cad::Document*) override { vus.push_back("toBeDestroyed"); }
    void documentDestroyed(const char16_t*) override { vus.push_back("destroyed"); }
    void documentBecameCurrent(cad::Document*) override { vus.push_back("current"); }
    void beginDwgOpen(const char16_t*) override { vus.push_back("beginDwgOpen"); }
    void endDwgOpen(const char16_t*, cad::Database*) override { vus.push_back("endDwgOpen"); }
    void beginClose(cad::Database*) override { vus.push_back("beginClose"); }
};

std::string dessinDe(const char* nom, int lignes)
{
    cad::Document* d = cad::newDocument();
    for (int i = 0; i < lignes; ++i) {
        cad::ObjectPtr<cad::BlockTableRecord> b(d->database()->modelSpaceId(), cad::OpenMode::Write);
        auto* l = new cad::Line({0, double(i), 0}, {10, double(i), 0});
        cad::ObjectId id;
        b->appendEntity(id, l);
        l->close();
    }
    const std::string chemin = cadtest::winPath(nom);
    EXPECT_EQ(cad::saveDocumentAs(d, chemin, cad::k2013Dwg), cad::RTNORM);
    cad::closeDocument(d);
    return chemin;
}

size_t lignesDuCourant()
{
    cad::ObjectPtr<cad::BlockTableRecord> b(cad::curDocument()->database()->modelSpaceId(), cad::OpenMode::Read);
    return b ? b->entityIds().size() : 0;
}

}  // namespace

TEST(CadViewInput, ALeftClickInTheViewAnswersThePointOrEntityPrompt)
{
    host({"TCLICS"});
    ASSERT_EQ(cad::addCommand(u"ESSAIS", u"TCLICS", u"TCLICS", cad::kCmdModal, clicsGauches), cad::RTNORM);
    cad::ViewState v = cad::currentView();
    v.center = {100, 50, 0};
    v.height = 87;  // 0.1 a pixel
    cad::setCurrentView(v);
    {
        cad::ObjectPtr<cad::BlockTableRecord> b(cad::curDocument()->database()->modelSpaceId(), cad::OpenMode::Write);
        const cad::Point3 sous = cad::viewPixelToWorld(900, 450);  // under the second click
        auto* l = new cad::Line({sous.x, 40, 0}, {sous.x, 60, 0});
        cad::ObjectId id;
        b->appendEntity(id, l);
        l->close();
    }
    cad::runInput(false);
    EXPECT_NE(said.find("POINT " + std::to_string(cad::RTNORM)), std::string::npos) << said;
    EXPECT_NEAR(g_clicPoint.x, 100, 1e-9);
    EXPECT_NEAR(g_clicPoint.y, 50, 1e-9);
    EXPECT_EQ(g_clicEntite, "AcDbLine") << said;
    // No prompt waiting: a click answers nothing.
    sys::postMessage(cad::documentWindow(), sys::WM_LBUTTONDOWN, 1, ui::makeLParam(800, 450));
    cad::updateDisplay();
    EXPECT_FALSE(cad::isInputPending());
    cad::removeGroup(u"ESSAIS");
    cad::shutdownHost();
}

TEST(CadViewInput, SingleDocumentModeReplacesTheCurrentDrawing)
{
    host({});
    const std::string a = dessinDe("sdi_a.dwg", 1), b = dessinDe("sdi_b.dwg", 2);
    ASSERT_TRUE(sys::replaceFile(cadtest::winPath("casse.dxf"), "0\r\nSECTION\r\n2\r\nRIEN"));
    // Several documents: the drawing opens beside the current one.
    ASSERT_TRUE(cad::setVarInt(u"SDI", 0));
    const size_t avant = cad::documents().size();
    ASSERT_EQ(cad::syncFileOpen(a), cad::RTNORM);
    EXPECT_EQ(cad::documents().size(), avant + 1);
    // One document: the current one closes, then the other opens.
    ASSERT_TRUE(cad::setVarInt(u"SDI", 1));
    Evenements ev;
    cad::addDocManagerReactor(&ev);
    cad::addEditorReactor(&ev);
    ASSERT_EQ(cad::syncFileOpen(b), cad::RTNORM);
    EXPECT_EQ(cad::documents().size(), avant + 1);
    EXPECT_TRUE(sys::equalsNoCase(cad::curDocument()->fileName(), b));
    EXPECT_EQ(lignesDuCourant(), 2u);
    const std::vector<std::string> ordre{"beginClose", "toBeDestroyed", "destroyed", "createStarted",
                                         "beginDwgOpen", "endDwgOpen", "created", "current"};
    EXPECT_EQ(ev.vus, ordre);
    // A missing file or one that does not read: the current drawing stays.
    ev.vus.clear();
    EXPECT_EQ(cad::syncFileOpen(cadtest::winPath("absent.dwg")), cad::RTERROR);
    std::string pourquoi;
    EXPECT_EQ(cad::replaceDocument(cadtest::winPath("casse.dxf"), &pourquoi), nullptr);
    EXPECT_FALSE(pourquoi.empty());
    EXPECT_TRUE(ev.vus.empty());
    EXPECT_TRUE(sys::equalsNoCase(cad::curDocument()->fileName(), b));
    // OPEN and NEW replace it too.
    host({"_OPEN", a, "_NEW", "."});  // a new drawing of its own first
    const size_t ouverts = cad::documents().size();
    cad::runInput(false);
    EXPECT_EQ(cad::documents().size(), ouverts) << said;
    EXPECT_EQ(cad::curDocument()->fileName(), "");
    EXPECT_EQ(lignesDuCourant(), 0u);
    cad::removeDocManagerReactor(&ev);
    cad::removeEditorReactor(&ev);
    cad::setVarInt(u"SDI", 0);
    cad::shutdownHost();
}
