// The bridge: local pages script the suite's objects; pages of other
// origins, remote frames and forged requests get nothing.
#include <gtest/gtest.h>

#include "platform/com/Classes.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"
#include "platform/web/tests/Web.h"
#include "testsupport/child.h"

using namespace web;
using com::Variant;

namespace {

int g_created = 0;  // objects of "Tavik.Compteur" made

class Compteur : public com::Object {
public:
    Compteur() : Object(u"Compteur") { ++g_created; }
};

// The object a page sees as window.external: calls back into pages.
class Externe : public com::Object {
public:
    Page* self = nullptr;   // the page that holds it
    Page* other = nullptr;  // another page
    std::string carried;
    HResult nestedRead = com::S_OK;

    Externe() : Object(u"Externe")
    {
        method(u"Double", 1, 1, 0, [](Call& c) { return Variant(2 * c.int32(0)); });
        // Runs a script in the other page and returns its value.
        method(u"Appelle", 2, 1, 0, [this](Call& c) {
            Variant v;
            const HResult h = other->runScript(c.text(0), &v);
            if (com::failed(h)) throw com::Error(h, other->lastError().text);
            return v;
        });
        // Reads its own page while that page waits for this call, and takes
        // the document the call carried.
        method(u"Lit", 3, 1, 0, [this](Call& c) {
            Variant v;
            nestedRead = self->runScript("1", &v);
            Page* p = pageOf(c.arg(0).object());
            if (p) p->documentHtml(carried);
            return Variant(p == self);
        });
        method(u"Clique", 4, 0, 0, [this](Call&) { return Variant(static_cast<int>(self->fire("b", "click"))); });
    }
};

void registerClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    com::HResult r;
    ASSERT_EQ(com::runServerEntry(sys::windowsPath(COMTEST_SERVER), "DllRegisterServer", &r), com::S_OK);
    ASSERT_EQ(com::registerClass({"{0A1B2C3D-0000-4000-8000-00000000B001}", "Tavik.Compteur.1", "Tavik.Compteur",
                                  "Compteur", "Apartment", "",
                                  [] { return com::Ptr<com::Dispatch>::adopt(new Compteur); }}),
              com::S_OK);
}

const char* kEssai = R"(<html><head><title>Essai</title></head><body><button id=b>b</button><script>
function essai() {
  var o = new ActiveXObject('Tavik.TestObjet'), r = [];
  r.push(o.Add(2));
  r.push(o.Add(2, 3));
  r.push(o.Name);
  o.Name = 'neuf';
  r.push(o.Name);
  r.push(o.Echo(2.5));
  try { o.Fail(-2147024809); r.push('pas'); } catch (e) { r.push(e.number); r.push(e.description); }
  try { new ActiveXObject('Absente.Classe'); } catch (e) { r.push(e.number); }
  try { o.Add(); } catch (e) { r.push(e.number); }
  return r.join('|');
}
var garde;
function garder() { garde = new ActiveXObject('Tavik.Compteur'); return typeof garde; }
</script></body></html>)";

}  // namespace

TEST(Bridge, LocalPageCreatesAClassByProgIdAndUsesIt)
{
    registerClasses();
    Page p;
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\essai.htm", kEssai)), com::S_OK);
    Variant v;
    ASSERT_EQ(p.runScript("essai()", &v), com::S_OK) << p.lastError().text;
    EXPECT_EQ(v.narrow(), "12|5|objet|neuf|2.5|-2147024809|Echec voulu|-2147221164|-2147352561");
    ASSERT_EQ(p.runScript("window.external", &v), com::S_OK);
    EXPECT_TRUE(v.isNull());
    // Text the suite loaded is local too.
    ASSERT_EQ(p.loadText(kEssai), com::S_OK);
    ASSERT_EQ(p.runScript("essai().split('|')[0]", &v), com::S_OK) << p.lastError().text;
    EXPECT_EQ(v.narrow(), "12");
}

TEST(Bridge, CallsNestInBothDirections)
{
    registerClasses();
    Page a, b;
    ASSERT_EQ(a.load(webtest::page("C:\\Pages\\essai.htm", kEssai)), com::S_OK);
    ASSERT_EQ(b.load(webtest::page("C:\\Pages\\b.htm", "<html><body>b</body></html>")), com::S_OK);
    auto* ea = new Externe;
    auto* eb = new Externe;
    com::Ptr<com::Dispatch> ka = com::Ptr<com::Dispatch>::adopt(ea), kb = com::Ptr<com::Dispatch>::adopt(eb);
    ea->self = &a;
    ea->other = &b;
    eb->self = &b;
    eb->other = &a;
    a.setExternal(ea);
    b.setExternal(eb);
    Variant v;
    // Page a -> suite -> page b -> suite.
    ASSERT_EQ(a.runScript("external.Appelle('external.Double(21)')", &v), com::S_OK) << a.lastError().text;
    EXPECT_EQ(v.whole(), 42);
    // Suite -> page a -> suite -> page b -> suite.
    ASSERT_EQ(a.runScript("external.Appelle('external.Double(4)')", &v), com::S_OK) << a.lastError().text;
    EXPECT_EQ(v.whole(), 8);
    // Page b -> suite -> page a -> suite -> page b, which waits for its own
    // call: refused with the status, not a deadlock.
    ASSERT_EQ(b.runScript("external.Appelle(\"try { external.Appelle('1'); } catch (e) { e.number }\")", &v),
              com::S_OK) << b.lastError().text;
    EXPECT_EQ(v.whole(), com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL);
    // A page waiting for its own call cannot be read, but what the call
    // carried can; an action on it runs once the call is answered.
    int clicks = 0;
    a.onEvent("b", "click", [&](Page&, const Event&) { ++clicks; });
    ASSERT_EQ(a.runScript("external.Lit(document) + '|' + external.Clique()", &v), com::S_OK) << a.lastError().text;
    EXPECT_EQ(v.narrow(), "true|0");
    EXPECT_EQ(ea->nestedRead, com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL);
    EXPECT_EQ(ea->carried.rfind("<html><head><title>Essai</title></head><body>", 0), 0u) << ea->carried.substr(0, 60);
    a.runScript("0");
    EXPECT_EQ(clicks, 1);
    a.setExternal(nullptr);
    b.setExternal(nullptr);
}

TEST(Bridge, ObjectsReleasedWithTheirDocument)
{
    registerClasses();
    Page p;
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\essai.htm", kEssai)), com::S_OK);
    const long before = com::liveObjects();
    Variant v;
    ASSERT_EQ(p.runScript("garder()", &v), com::S_OK) << p.lastError().text;
    EXPECT_EQ(v.narrow(), "function");  // a proxy is callable, as automation objects are in scripts
    EXPECT_EQ(p.objectsHeld(), 1u);
    EXPECT_EQ(com::liveObjects(), before + 1);
    ASSERT_EQ(p.load(webtest::page("C:\\Pages\\b.htm", "<html><body>b</body></html>")), com::S_OK);
    EXPECT_EQ(p.objectsHeld(), 0u);
    EXPECT_EQ(com::liveObjects(), before);
}

TEST(Bridge, OtherOriginsRemoteFramesAndForgedRequestsRefused)
{
    registerClasses();
    const std::string served = tavik::test::rootPath() + "/drives/c/Distant";
    const char* forge = R"(<html><head><title>Distant</title></head><body><script>
var statut = -1;
try {
  var x = new XMLHttpRequest();
  x.open('POST', 'http://tavik-bridge.invalid/call', false);
  x.send(JSON.stringify({op: 'create', progId: 'Tavik.Compteur'}));
  statut = x.status;
} catch (e) { statut = 0; }
document.title = 'statut ' + statut + ' ' + typeof ActiveXObject;
</script></body></html>)";
    tavik::test::writeHostFile(served + "/forge.htm", forge);
    int out = -1;
    const pid_t server = tavik::test::startProgram(
        {"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", served, "0"}, &out);
    ASSERT_GT(server, 0);
    const std::string line = tavik::test::readLine(out, 20000);
    const std::size_t at = line.find(" port ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string port = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
    const std::string url = "http://127.0.0.1:" + port + "/forge.htm";
    g_created = 0;
    {
        Page p;
        ASSERT_EQ(p.load(url), com::S_OK);
        EXPECT_EQ(p.title(), "statut 403 undefined");
        // A remote frame inside a local page.
        ASSERT_EQ(p.load(webtest::page("C:\\Pages\\cadre.htm",
                                       "<html><body><iframe id=f src='" + url + "'></iframe></body></html>")),
                  com::S_OK);
        Variant v;
        ASSERT_EQ(p.runScript("typeof ActiveXObject", &v), com::S_OK);
        EXPECT_EQ(v.narrow(), "function");  // the local page has it, its remote frame does not
    }
    EXPECT_EQ(g_created, 0);
    ::kill(server, SIGTERM);
    tavik::test::waitChild(server, 10000);
    ::close(out);
}
