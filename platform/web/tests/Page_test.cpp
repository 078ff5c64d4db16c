// Pages in real headless Chromium: operations and their failures, events,
// dialogs, windows opened, a killed browser.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/clipboard.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"
#include "platform/web/tests/Web.h"
#include "testsupport/child.h"

using namespace web;

namespace {

const char* kFiche = R"(<html><head><title>Fiche été</title></head><body>
<form><input id="nom" value="Dupont"><input id="coche" type="checkbox" checked>
<select id="liste"><option value="a">Alpha</option><option value="b" selected>Bêta</option></select>
<div id="bloc" style="position:absolute;left:30px;top:40px;width:120px;height:50px;color:red" title="info"><b>gras</b></div>
<button id="btn" style="position:absolute;left:10px;top:200px;width:80px;height:30px">OK</button>
</form>
<script>
var compte = 0;
function ajoute(a, b) { return a + b; }
</script></body></html>)";

}  // namespace

TEST(Page, OperationsAndTheirFailures)
{
    Page p(800, 600);
    ASSERT_TRUE(p.alive()) << "chromium is installed by the test command";
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\fiche.htm", kFiche)), com::S_OK);
    EXPECT_EQ(p.title(), "Fiche été");
    EXPECT_EQ(p.readyState(), Complete);
    EXPECT_NE(p.address().find("/drives/c/Pages/fiche.htm"), std::string::npos) << p.address();

    std::string s;
    com::Variant v;
    Rect r;
    std::vector<Option> options;
    EXPECT_EQ(p.value("nom", s), com::S_OK);
    EXPECT_EQ(s, "Dupont");
    EXPECT_EQ(p.setValue("nom", "Durand élève"), com::S_OK);
    EXPECT_EQ(p.value("nom", s), com::S_OK);
    EXPECT_EQ(s, "Durand élève");
    EXPECT_EQ(p.attribute("bloc", "title", s), com::S_OK);
    EXPECT_EQ(s, "info");
    EXPECT_EQ(p.attribute("bloc", "absent", s), com::S_FALSE);
    EXPECT_EQ(p.property("coche", "checked", v), com::S_OK);
    EXPECT_EQ(v.vt(), com::VT_BOOL);
    EXPECT_EQ(v.whole(), -1);
    EXPECT_EQ(p.innerHtml("bloc", s), com::S_OK);
    EXPECT_EQ(s, "<b>gras</b>");
    EXPECT_EQ(p.setInnerHtml("bloc", "<i>penché</i>"), com::S_OK);
    EXPECT_EQ(p.outerHtml("bloc", s), com::S_OK);
    EXPECT_NE(s.find("<i>penché</i></div>"), std::string::npos);
    EXPECT_EQ(p.style("bloc", "color", s), com::S_OK);
    EXPECT_EQ(s, "red");
    EXPECT_EQ(p.setStyle("bloc", "color", "blue"), com::S_OK);
    EXPECT_EQ(p.style("bloc", "color", s), com::S_OK);
    EXPECT_EQ(s, "blue");
    EXPECT_EQ(p.offsetRect("bloc", r), com::S_OK);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.width, 120);
    EXPECT_EQ(r.height, 50);
    EXPECT_EQ(p.options("liste", options), com::S_OK);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1].text, "Bêta");
    EXPECT_EQ(options[1].value, "b");
    EXPECT_TRUE(options[1].selected);
    int index = -1;
    EXPECT_EQ(p.select("liste", 0), com::S_OK);
    EXPECT_EQ(p.selectedIndex("liste", index), com::S_OK);
    EXPECT_EQ(index, 0);

    // Every element operation on a missing id fails the same way.
    const struct {
        const char* what;
        HResult status;
    } kMissing[] = {
        {"value", p.value("absent", s)},
        {"setValue", p.setValue("absent", "x")},
        {"attribute", p.attribute("absent", "title", s)},
        {"innerHtml", p.innerHtml("absent", s)},
        {"style", p.style("absent", "color", s)},
        {"offsetRect", p.offsetRect("absent", r)},
        {"options", p.options("absent", options)},
        {"fire", p.fire("absent", "click")},
        {"mouseAt", p.mouseAt("absent", 1, 0, 0)},
    };
    for (const auto& c : kMissing) EXPECT_EQ(c.status, kNoElement) << c.what;

    // Scripts: typed results, errors with their line, calls by name.
    const struct {
        const char* script;
        std::uint16_t vt;
        const char* text;
    } kScripts[] = {
        {"1+1", com::VT_I4, "2"},       {"1/4", com::VT_R8, "0,25"},    {"'é' + 'tè'", com::VT_BSTR, "étè"},
        {"true", com::VT_BOOL, "True"}, {"null", com::VT_NULL, nullptr}, {"undefined", com::VT_EMPTY, ""},
        {"[1,'a']", com::VT_ARRAY | com::VT_VARIANT, nullptr},
    };
    for (const auto& c : kScripts) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(p.runScript(c.script, &v), com::S_OK) << p.lastError().text;
        EXPECT_EQ(v.vt(), c.vt);
        if (c.text) {
            com::toText(v, s);
            EXPECT_EQ(s, c.text);
        }
    }
    EXPECT_EQ(p.runScript("var a = 1;\nvar b = 2;\nnonDefini(3);", &v), com::DISP_E_EXCEPTION);
    EXPECT_EQ(p.lastError().line, 3);
    EXPECT_NE(p.lastError().text.find("nonDefini"), std::string::npos) << p.lastError().text;
    EXPECT_EQ(p.runScript("throw new Error('à moi')"), com::DISP_E_EXCEPTION);
    EXPECT_EQ(p.lastError().text, "Error: à moi");
    EXPECT_EQ(p.callFunction("ajoute", {com::Variant(2), com::Variant(40)}, &v), com::S_OK);
    EXPECT_EQ(v.whole(), 42);
    EXPECT_EQ(p.callFunction("absente", {}, &v), com::DISP_E_EXCEPTION);

    // A script that runs past its time-out: the call returns, the page
    // goes on and answers the next call.
    EXPECT_EQ(p.runScript("var t = Date.now(); while (Date.now() - t < 1500) {} 1", &v, 200), com::E_TIMEOUT);
    EXPECT_EQ(p.runScript("compte + 5", &v), com::S_OK);
    EXPECT_EQ(v.whole(), 5);

    std::string html;
    EXPECT_EQ(p.documentHtml(html), com::S_OK);
    EXPECT_EQ(html.rfind("<html><head><title>Fiche été</title></head><body>", 0), 0u) << html.substr(0, 80);
    EXPECT_EQ(html.substr(html.size() - 7), "</body>");
    EXPECT_EQ(p.load("C:\\Pages\\absente.htm"), com::hr(0x80070002));
    EXPECT_EQ(p.execCommand(9), com::OLECMDERR_E_NOTSUPPORTED);
}

TEST(Page, EventsByIdWithPositionAndModifiers)
{
    Page p(800, 600);
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\fiche.htm", kFiche)), com::S_OK);
    std::vector<Event> seen;
    const auto note = [&](Page&, const Event& e) { seen.push_back(e); };
    p.onEvent("btn", "click", note);
    p.onEvent("btn", "mouseover", note);
    p.onEvent("plus", "dblclick", note);  // made later by the page
    p.onEvent("nom", "change", note);
    ASSERT_EQ(p.mouseAt("btn", 1, 0, kCtrl | kShift), com::S_OK);
    ASSERT_EQ(p.runScript("var d = document.createElement('div'); d.id = 'plus';"
                          "d.innerHTML = '<span id=dedans>x</span>'; document.body.appendChild(d); 0"),
              com::S_OK);
    ASSERT_EQ(p.fire("dedans", "dblclick"), com::S_OK);  // inside the element counts for it
    ASSERT_EQ(p.fire("nom", "change"), com::S_OK);
    ASSERT_EQ(p.fire("bloc", "click"), com::S_OK);  // nobody listens
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, "mouseover");
    EXPECT_EQ(seen[1].id, "btn");
    EXPECT_EQ(seen[1].name, "click");
    EXPECT_EQ(seen[1].x, 50);  // the button's centre
    EXPECT_EQ(seen[1].y, 215);
    EXPECT_EQ(seen[1].modifiers, kCtrl | kShift);
    EXPECT_EQ(seen[2].id, "plus");
    EXPECT_EQ(seen[2].name, "dblclick");
    EXPECT_EQ(seen[3].id, "nom");
    EXPECT_EQ(seen.size(), 4u);
    // Events of a new document of the same page.
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\fiche2.htm", kFiche)), com::S_OK);
    ASSERT_EQ(p.fire("nom", "change"), com::S_OK);
    EXPECT_EQ(seen.size(), 5u);
}

TEST(Page, EventsCarryTheValueTheyLeftAndAddressesFollowTheDocument)
{
    Page p(800, 600);
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\fiche.htm", kFiche)), com::S_OK);
    struct Vu {
        Event e;
        std::uint64_t envoyes;
    };
    std::vector<Vu> seen;
    p.onEvent("nom", "change", [&](Page& page, const Event& e) { seen.push_back({e, page.commandsSent()}); });
    p.onEvent("bloc", "click", [&](Page& page, const Event& e) { seen.push_back({e, page.commandsSent()}); });
    // Two changes in one script: each event keeps its own value, whatever
    // the page did after it.
    ASSERT_EQ(p.runScript("var n = document.getElementById('nom');"
                          "n.value = 'un été'; n.dispatchEvent(new Event('change'));"
                          "n.value = 'deux'; n.dispatchEvent(new Event('change')); n.value = 'trois'; 0"),
              com::S_OK);
    ASSERT_EQ(p.fire("bloc", "click"), com::S_OK);  // no value: its attribute, here none
    for (int i = 0; i < 200 && seen.size() < 3; ++i) {
        p.runScript("0");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].e.hasValue);
    EXPECT_EQ(seen[0].e.value, "un été");
    EXPECT_EQ(seen[1].e.value, "deux");
    EXPECT_TRUE(seen[2].e.hasValue);
    EXPECT_EQ(seen[2].e.value, "");
    for (const Vu& v : seen) EXPECT_EQ(v.e.sent, v.envoyes);  // nothing sent between the event and its handler
    std::string s;
    ASSERT_EQ(p.value("nom", s), com::S_OK);
    EXPECT_EQ(s, "trois");

    // The address as the document itself gives it, after a fragment and
    // the history API.
    const auto href = [&] {
        com::Variant v;
        p.runScript("location.href", &v);
        return v.narrow();
    };
    EXPECT_EQ(p.address(), href());
    for (const char* script : {"location.hash = 'b%C3%AAta'; 0", "history.pushState({}, '', 'fiche.htm?x=1#y'); 0",
                               "history.replaceState({}, '', 'fiche.htm'); 0"}) {
        SCOPED_TRACE(script);
        ASSERT_EQ(p.runScript(script), com::S_OK);
        const std::string attendu = href();
        EXPECT_EQ(p.address(), attendu);
    }
    EXPECT_NE(p.address().find("fiche.htm"), std::string::npos);

    // Several styles in one call; a missing element refuses them.
    ASSERT_EQ(p.setStyles("bloc", {{"display", "none"}, {"width", "77px"}}), com::S_OK);
    com::Variant v;
    ASSERT_EQ(p.runScript("var b = document.getElementById('bloc'); b.style.display + '/' + b.style.width", &v), com::S_OK);
    EXPECT_EQ(v.narrow(), "none/77px");
    EXPECT_TRUE(com::failed(p.setStyles("absent", {{"display", "none"}})));
}

// Writes of a batch run as one script, in order, sent when it closes
// without waiting; a read meanwhile sends them first; a missing element is
// passed over.
TEST(Page, BatchedWritesGoInOneScript)
{
    Page p(800, 600);
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\fiche.htm", kFiche)), com::S_OK);
    // The observer is called once for the mutations of one script.
    ASSERT_EQ(p.runScript("window.appels = []; new MutationObserver(function(l){ appels.push(l); })"
                          ".observe(document.body, {attributes:true, childList:true, subtree:true}); 0"),
              com::S_OK);
    std::vector<std::string> seen;
    bool closed = false;
    p.onEvent("btn", "dblclick", [&](Page& page, const Event&) {
        std::string t;
        page.attribute("btn", "title", t);
        seen.push_back(t + (closed ? "" : " (batch open)"));
    });
    const auto appels = [&] {
        com::Variant v;
        p.runScript("appels.length", &v);
        return v.whole();
    };
    const std::uint64_t avant = p.commandsSent();
    {
        Page::Batch lot(&p);
        EXPECT_EQ(p.setStyles("bloc", {{"display", "none"}, {"width", "77px"}}), com::S_OK);
        EXPECT_EQ(p.setAttribute("absent", "title", "x"), com::S_OK);  // told nothing
        EXPECT_EQ(p.setAttribute("btn", "title", "EtatTbl=1"), com::S_OK);
        EXPECT_EQ(p.setInnerHtml("bloc", "<i>maigre</i>"), com::S_OK);
        EXPECT_EQ(p.fire("btn", "dblclick"), com::S_OK);
        // A value carried by an event is stale once a write is batched.
        EXPECT_GT(p.commandsSent(), avant);
    }
    // Closing sent the script without waiting for the page: its event is
    // handled at the next wait, the read below, which sees the writes.
    closed = true;
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(appels(), 1);
    std::string s;
    ASSERT_EQ(p.outerHtml("bloc", s), com::S_OK);
    EXPECT_NE(s.find("width: 77px;"), std::string::npos) << s;
    EXPECT_NE(s.find("display: none;"), std::string::npos) << s;
    EXPECT_NE(s.find("<i>maigre</i>"), std::string::npos) << s;
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        p.runScript("0");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(seen, std::vector<std::string>{"EtatTbl=1"});  // the title set before the double click

    // A read inside the batch sees the writes made before it.
    {
        Page::Batch lot(&p);
        Page::Batch dedans(&p);
        EXPECT_EQ(p.setValue("nom", "Martin"), com::S_OK);
        EXPECT_EQ(p.value("nom", s), com::S_OK);
        EXPECT_EQ(s, "Martin");
        EXPECT_EQ(p.setValue("nom", "Roux"), com::S_OK);
    }
    EXPECT_EQ(p.value("nom", s), com::S_OK);
    EXPECT_EQ(s, "Roux");
    // Without a batch, each write is its own script and tells its failure.
    ASSERT_EQ(p.runScript("appels = []; 0"), com::S_OK);
    EXPECT_EQ(p.setAttribute("btn", "title", "a"), com::S_OK);
    EXPECT_EQ(p.setAttribute("bloc", "title", "b"), com::S_OK);
    EXPECT_EQ(p.setAttribute("absent", "title", "c"), kNoElement);
    EXPECT_EQ(appels(), 2);
    Page::Batch nul(nullptr);
}

TEST(Page, LoadsToldAndDocumentWideEvents)
{
    Page p(800, 600);
    std::vector<std::string> loads;
    p.onLoad([&](Page& page) { loads.push_back(page.address()); });
    const std::string fiche = webtest::page("C:\\Pages\\fiche.htm", kFiche);
    ASSERT_EQ(p.load(fiche), com::S_OK);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], addressOf(fiche));
    // The page's own navigation is told too.
    const std::string autre = webtest::page("C:\\Pages\\autre.htm", "<html><body>autre</body></html>");
    ASSERT_EQ(p.runScript("location.href = 'autre.htm'; 0"), com::S_OK);
    ASSERT_EQ(p.waitFor(Complete, 10000), com::S_OK);
    for (int i = 0; i < 500 && loads.size() < 2; ++i) {
        com::Variant v;
        p.runScript("0", &v);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1], addressOf(autre));
    // "" takes what no registered element took.
    ASSERT_EQ(p.load(fiche), com::S_OK);
    std::vector<std::string> seen;
    p.onEvent("btn", "keydown", [&](Page&, const Event& e) { seen.push_back("btn " + std::to_string(e.keyCode)); });
    p.onEvent("", "keydown", [&](Page&, const Event& e) { seen.push_back("doc " + std::to_string(e.keyCode)); });
    ASSERT_EQ(p.runScript("document.getElementById('btn').dispatchEvent(new KeyboardEvent('keydown',"
                          "{keyCode:13,bubbles:true}));document.body.dispatchEvent(new KeyboardEvent('keydown',"
                          "{keyCode:27,bubbles:true}));0"),
              com::S_OK);
    for (int i = 0; i < 500 && seen.size() < 2; ++i) {
        p.runScript("0");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"btn 13", "doc 27"}));
}

TEST(Page, LocalAddressesOfTheSuite)
{
    const struct {
        std::string address;
        bool local;
    } cas[] = {
        {addressOf("C:\\Pages\\fiche.htm"), true},
        {addressOf(sys::windowsPath(sys::rootHostPath() + "/dehors/p.htm")), false},
        {"file:///etc/passwd", false},
        {"http://127.0.0.1/p.htm", false},
        {"about:blank", false},
    };
    for (const auto& c : cas) EXPECT_EQ(isLocalAddress(c.address), c.local) << c.address;
}

TEST(Page, DialogsAnsweredAsBatchRunsAnswerBoxes)
{
    Page p;
    ASSERT_EQ(p.loadText("<html><body>x</body></html>"), com::S_OK);
    com::Variant v;
    {
        tavik::test::PlatformIni ini("[REPONSES]\nMessage de la page Web=Annuler\n");
        ASSERT_EQ(p.runScript("confirm('Supprimer ?')", &v), com::S_OK);
        EXPECT_EQ(v.whole(), 0);
    }
    ASSERT_EQ(p.runScript("confirm('Supprimer ?')", &v), com::S_OK);
    EXPECT_EQ(v.whole(), -1);  // the default button, OK
    static std::vector<std::string> texts;
    const sys::MessageBoxHandler before = sys::setMessageBoxHandler(
        [](sys::Hwnd, std::string_view text, std::string_view, unsigned) {
            texts.emplace_back(text);
            return sys::IDOK;
        });
    ASSERT_EQ(p.runScript("alert('Attention ça'); 3", &v), com::S_OK);
    EXPECT_EQ(v.whole(), 3);
    sys::setMessageBoxHandler(before);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Attention ça");
}

TEST(Page, WindowOpenMakesAPage)
{
    Page p;
    webtest::page("C:\\Pages\\fille.htm", "<html><head><title>Fille</title></head><body>f</body></html>");
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\mere.htm", "<html><body><a id=lien href='fille.htm' target='_blank'>x</a></body></html>")),
              com::S_OK);
    int told = 0;
    p.onNewWindow([&](Page& opened) {
        ++told;
        EXPECT_TRUE(opened.alive());
    });
    ASSERT_EQ(p.runScript("window.open('fille.htm', 'autre'); 0"), com::S_OK);
    for (int i = 0; i < 200 && p.openedPages().empty(); ++i) p.runScript("0");
    ASSERT_EQ(p.openedPages().size(), 1u);
    EXPECT_EQ(told, 1);
    Page& f = *p.openedPages()[0];
    ASSERT_EQ(f.waitFor(Complete, 10000), com::S_OK);
    EXPECT_EQ(f.title(), "Fille");
}

TEST(Page, BrowserCommands)
{
    Page p;
    ASSERT_EQ(p.loadText("<html><head><title>Commandes</title></head><body><p id=t>Texte à copier</p></body></html>"),
              com::S_OK);
    const struct {
        int command;
        HResult status;
    } kCommands[] = {
        {OLECMDID_SELECTALL, com::S_OK}, {OLECMDID_COPY, com::S_OK},  {OLECMDID_SAVEAS, com::S_OK},
        {OLECMDID_PRINTPREVIEW, com::S_OK}, {OLECMDID_PAGESETUP, com::S_OK}, {OLECMDID_STOP, com::S_OK},
        {OLECMDID_REFRESH, com::S_OK}, {1, com::OLECMDERR_E_NOTSUPPORTED}, {45, com::OLECMDERR_E_NOTSUPPORTED},
    };
    for (const auto& c : kCommands) EXPECT_EQ(p.execCommand(c.command), c.status) << c.command;
    std::string text;
    ASSERT_TRUE(sys::openClipboard(0));
    EXPECT_TRUE(sys::getClipboardData(sys::CF_TEXT, text));
    sys::closeClipboard();
    EXPECT_EQ(text, "Texte à copier");
    EXPECT_TRUE(sys::fileExists(tavik::test::rootPath() + "/print/Commandes.htm") ||
                sys::fileExists(sys::windowsPath(tavik::test::rootPath() + "/print/Commandes.htm")));
    EXPECT_TRUE(sys::fileExists(sys::windowsPath(tavik::test::rootPath() + "/print/Commandes.pdf")));
}

TAVIK_CHILD(browserChild)
{
    Page p;
    com::Variant v;
    if (com::failed(p.runScript("1+1", &v))) return 1;
    std::printf("%d\n", browserProcess());
    std::fflush(stdout);
    if (!args.empty() && args[0] == "attend") ::pause();
    return 0;
}

namespace {

// A process that is gone (a zombie not yet reaped counts as gone).
bool gone(int pid)
{
    std::string stat;
    if (!sys::readFile(sys::windowsPath("/proc/" + std::to_string(pid) + "/stat"), stat)) return true;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool waitGone(int pid)
{
    for (int i = 0; i < 1000; ++i) {
        if (gone(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The browser ends with the process that started it, and its profile
// folder goes when that process ends normally.
TEST(Page, BrowserEndsWithItsProcess)
{
    for (const std::string how : {"fin", "attend"}) {
        SCOPED_TRACE(how);
        int out = -1;
        const pid_t child = tavik::test::startChild("browserChild", {how}, &out);
        ASSERT_GT(child, 0);
        const int browser = std::atoi(tavik::test::readLine(out, 60000).c_str());
        ASSERT_GT(browser, 0);
        if (how == "attend") ::kill(child, SIGKILL);
        tavik::test::waitChild(child, 30000);
        ::close(out);
        EXPECT_TRUE(waitGone(browser));
        if (how == "fin") {
            bool profileLeft = false;
            for (const std::string& name : tavik::test::listHostDir(tavik::test::rootPath() + "/web"))
                profileLeft |= name.rfind(std::to_string(child) + "-", 0) == 0 && name.find("pages") == std::string::npos;
            EXPECT_FALSE(profileLeft);
        }
    }
}

// Last: the browser of the process is killed; its pages fail, a new page
// starts another, and nothing of the old one is left.
TEST(Page, KilledBrowserReplacedNoneLeftBehind)
{
    Page p;
    ASSERT_TRUE(p.alive());
    const int old = browserProcess();
    ASSERT_GT(old, 0);
    ASSERT_EQ(::kill(old, SIGKILL), 0);
    com::Variant v;
    HResult h = com::S_OK;
    for (int i = 0; i < 100 && h != com::RPC_E_DISCONNECTED; ++i) {  // a call may time out first
        h = p.runScript("1", &v, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(h, com::RPC_E_DISCONNECTED);
    EXPECT_FALSE(p.alive());
    Page q;
    ASSERT_TRUE(q.alive());
    EXPECT_NE(browserProcess(), old);
    ASSERT_EQ(q.runScript("6*7", &v), com::S_OK);
    EXPECT_EQ(v.whole(), 42);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::kill(-old, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "processes of the killed browser are left";
}
