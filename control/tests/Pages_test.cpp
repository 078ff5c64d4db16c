// The template pages and the objects pages script, in real headless
// Chromium: a module shown with its script block, a modal page cancelled
// with its database closed, the browser window's named targets, a page
// saved and read back by python3-lxml and tidy, page setup and a PDF read
// back by poppler, and what pages of other origins, frames and folders
// may do.
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "control/modele/CModele.h"
#include "control/pages/CMyDhtml.h"
#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/com/Classes.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/web/BrowserWindow.h"
#include "platform/web/Page.h"
#include "testsupport/child.h"

using com::Variant;

namespace {

// Polls a condition while keeping this thread's message queue moving, since pages and windows make
// progress through messages. The condition is called many times, so it must be repeatable. Returns
// true as soon as it holds, false when the time runs out.
bool attend(const std::function<bool()>& fait, int ms = 30000)
{
    // The steady clock keeps the limit right even if the system time is changed during a test.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fin) {
        if (fait()) return true;
        sys::waitMessage(20);
        sys::Msg m;
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
    // One last look after the deadline: the messages dispatched in the final turn may have made
    // the condition true.
    return fait();
}

// The exit status goes to rc when the caller passes a pointer; the captured output is the return
// value in either case.
std::string executer(const std::vector<std::string>& argv, int* rc = nullptr)
{
    int r = -1;
    const std::string out = tavik::test::runProgram(argv, &r);
    if (rc) *rc = r;
    return out;
}

class Pages : public DossierDeTest {
protected:
    // DIRMODELE is what lets the tests name a template by its bare name: "Fiche" is then found as
    // C:\MODELES\Fiche.htm.
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES\\"), 0);
        html = com::create("tavik.Html");
        ASSERT_TRUE(html);
    }
    // html is null when SetUp stopped early, hence the test before the call. CloseModele has to go
    // through the object, so it comes before the reset.
    void TearDown() override
    {
        // The thread's template and its hidden page go with the test.
        if (html) com::call(html.get(), u"CloseModele", {Variant(16)});
        html.reset();
    }
    Variant appel(const char16_t* nom, std::vector<Variant> args = {}) { return com::call(html.get(), nom, std::move(args)); }
    std::string texte(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::string t;
        com::toText(appel(nom, std::move(args)), t);
        return t;
    }
    // Makes a one-row SQLite file under an .mdb name. sqlite3 is a host program and needs the host
    // path, while OpenDB is given the Windows path returned here.
    std::string base()
    {
        const std::string chemin = win + "\\base.mdb";
        executer({"/usr/bin/sqlite3", sys::hostPath(chemin), "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);"});
        return chemin;
    }
    // Runs script text in a page and gives its value as text.
    static std::string valeur(web::Page& p, const std::string& script)
    {
        // A failing script comes back as "(erreur ...)" text, so the comparison in the calling
        // test fails and its message shows the script's own error.
        Variant v;
        if (com::failed(p.runScript(script, &v))) return "(erreur " + p.lastError().text + ")";
        std::string t;
        com::toText(v, t);
        return t;
    }
    com::Ptr<com::Dispatch> html;
};

Variant T(const std::string& s) { return Variant::text(s); }

// Lists the files in C:\temp whose names begin with ~DialHtm; rfind with position 0 matches at the
// start of the name and nowhere else. Tests expect an empty list once a page has been shown.
std::vector<std::string> temporaires()
{
    std::vector<std::string> r;
    for (const std::string& n : tavik::test::listHostDir(sys::hostPath("C:\\temp")))
        if (n.rfind("~DialHtm", 0) == 0) r.push_back(n);
    return r;
}

// python3 -m http.server on a free loopback port, over a folder.
class ServeurHttp {
public:
    explicit ServeurHttp(const std::string& dossier)
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The server
        // announces its choice on its first line, and -u keeps that line from waiting in Python's
        // output buffer.
        pid_ = tavik::test::startProgram(
            {"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dossier}, &fd_);
        const std::string l = tavik::test::readLine(fd_, 30000);
        const std::size_t k = l.find(" port ");
        if (k != std::string::npos) port_ = std::atoi(l.c_str() + k + 6);
    }
    ~ServeurHttp()
    {
        // The guard matters: kill with pid -1 would signal every process this user may signal. The
        // server runs until told to stop, so the signal has to come before the wait.
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        tavik::test::waitChild(pid_, 10000);
        tavik::test::readCaptured(fd_);
    }
    std::string url(const std::string& nom) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + nom; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

// The module between the $SUB marks is loaded as "*FORM". Its script reports through SetStr on the
// template, and the test reads the same strings back with GetStr, so both sides must be working on
// one shared template.
TEST_F(Pages, AModuleShownWithItsScriptBlockAndConnection)
{
    ecrit("C:\\MODELES\\Fiche.htm",
          "<html><head><title>Fiche</title></head><body>\n<!--$SUB FORM -->\n<p id=\"p\">formulaire</p>\n<script>\n"
          "var r = [!!tavik, !!tavikHtml, Cnxn ? 'connexion' : 'aucune', tavik.strlen('abcd')];\n"
          "tavikHtml.SetStr('resultat', r.join('|'));\n"
          "tavikHtml.SetStr('page', document.documentElement.outerHTML);\n</script>\n<!--/$SUB-->\n");
    EXPECT_EQ(texte(u"OpenModele", {T("Fiche")}), "Open Modele Ok;Esclave=0;NSub=1;Path=C:\\MODELES\\Fiche.htm;");
    // The connection must be open before LoadHtml: the inserted script block calls GetCon while
    // the page is being parsed, and the module's script then turns Cnxn into "connexion" or
    // "aucune".
    ASSERT_EQ(appel(u"OpenDB", {T(base())}).vt(), com::VT_DISPATCH);
    EXPECT_EQ(com::call(html.get(), u"LoadHtml", {T("*FORM"), T("TETE=5")}).whole(), 1);
    EXPECT_EQ(texte(u"GetStr", {T("resultat")}), "true|true|connexion|4");
    // The page took this snapshot from inside its own script, so it shows the document as parsed
    // up to that point, with the inserted block already ahead of the module's content.
    const std::string page = texte(u"GetStr", {T("page")});
    EXPECT_NE(page.find("<body style=\"overflow:auto;\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<script>\nvar tavik = new ActiveXObject(\"TAVIK.TavikCtrl.1\");\nvar tavikHtml = new "
                        "ActiveXObject(\"tavik.Html\");\nvar Cnxn = tavikHtml.GetCon() ;\n</script>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<p id=\"p\">formulaire</p>"), std::string::npos) << page;
    EXPECT_TRUE(temporaires().empty());  // the temporary page is gone
    // The page's scripts run in the hidden page, ExeScript too.
    appel(u"ExeScript", {T("tavikHtml.SetStr('apres', document.getElementById('p').textContent)"), T("javascript")});
    EXPECT_EQ(texte(u"GetStr", {T("apres")}), "formulaire");
    appel(u"ExeScript", {T("tavikHtml.SetStr('vb', 'non')"), T("vbscript")});  // another language: refused
    // The key "vb" was never set, and an unset string reads as empty; "non" here would mean that
    // the script had run.
    EXPECT_EQ(texte(u"GetStr", {T("vb")}), "");
}

// The page clicks its own ButtonCancel after 100 ms. The test then checks what remains: LoadHtml
// gives 2 instead of the 1 of a page simply shown, the template's strings are gone, and so is the
// connection.
TEST_F(Pages, ACancelledModalPageDropsTheTemplateAndItsDatabase)
{
    ecrit("C:\\MODELES\\Choix.htm",
          "<html><body>\n<!--$SUB DLG -->\n<button id=\"ButtonCancel\">Annuler</button>\n"
          "<script>setTimeout(function () { document.getElementById('ButtonCancel').click(); }, 100);</script>\n"
          "<!--/$SUB-->\n");
    texte(u"OpenModele", {T("Choix")});
    ASSERT_EQ(appel(u"OpenDB", {T(base())}).vt(), com::VT_DISPATCH);
    appel(u"SetStr", {T("avant"), T("présent")});
    // The page stays open until its own button closes it.
    ui::Driver d;
    // The driver presses nothing. It waits for the dialog to end by itself, and must be set up
    // before LoadHtml, which with MODAL=1 does not return while the page is open.
    d.call([] {
        const auto fini = [] {
            // The cast gives null when the active window is not a ui::Dialog, so the wait simply
            // goes on until the modal page is in front.
            auto* dlg = dynamic_cast<ui::Dialog*>(ui::Window::fromHandle(sys::getActiveWindow()));
            return dlg && dlg->ended();
        };
        attend(fini);
    });
    EXPECT_EQ(com::call(html.get(), u"LoadHtml", {T("*DLG"), T("MODAL=1;CLOSDB=1;Height=120;WIDTH=200")}).whole(), 2);
    // IsCancelled answers through its status code, which com::call does not hand back, so the
    // method is looked up and invoked directly.
    com::DispId id = 0;
    html->getIdOfName(u"IsCancelled", id);
    std::vector<Variant> aucun;
    Variant r;
    // This has to be read before the next SetStr, because that call makes a new template and the
    // answer turns to S_OK.
    EXPECT_EQ(html->invoke(id, com::DISPATCH_METHOD, aucun, &r), com::S_FALSE);  // cancelled: no template
    appel(u"SetStr", {T("apres"), T("1")});
    EXPECT_EQ(html->invoke(id, com::DISPATCH_METHOD, aucun, &r), com::S_OK);  // a new one
    // "avant" was stored in the dropped template; the new one starts without it.
    EXPECT_EQ(texte(u"GetStr", {T("avant")}), "");
    EXPECT_TRUE(appel(u"GetCon").isEmpty());
    EXPECT_TRUE(temporaires().empty());
}

// A page whose ready state cannot be read for a while (its reads fail as a
// busy or changing document's do; here its first 400 reads throw) is
// waited for until it reads complete, not given up as uninitialised.
TEST_F(Pages, APageWhoseStateCannotBeReadIsWaitedFor)
{
    // The property defined on the document itself hides the one on Document.prototype, so reads of
    // readyState go through the counter. Reads 1 to 400 throw; read 401 and later call the real
    // getter, saved beforehand, with the document as its object.
    ecrit("C:\\MODELES\\Muette.htm",
          "<html><body><p>muette</p><script>\nvar lectures = 0;\n"
          "var vrai = Object.getOwnPropertyDescriptor(Document.prototype, 'readyState').get;\n"
          "Object.defineProperty(document, 'readyState', {configurable: true, get: function () {\n"
          "  if (++lectures <= 400) throw new Error('illisible');\n  return vrai.call(document);\n}});\n"
          "</script></body></html>");
    web::Page p(200, 100);
    ASSERT_TRUE(p.alive());
    web::ReadyState etat = web::Loading;
    // A plain page is loaded first to show that the state reads complete when nothing interferes,
    // so a later difference comes from the counting getter.
    ASSERT_EQ(p.loadText("<html><body>vide</body></html>"), com::S_OK);
    ASSERT_EQ(p.readyState(etat), com::S_OK);
    EXPECT_EQ(etat, web::Complete);
    ASSERT_EQ(p.navigate("C:\\MODELES\\Muette.htm"), com::S_OK);
    EXPECT_EQ(CMyDhtml::AttendPage(&p), 1);
    // Shows that the wait really went through the failing reads: the getter must have been called
    // at least 401 times before it could report a complete document.
    EXPECT_EQ(valeur(p, "String(lectures > 400)"), "true");
    EXPECT_EQ(valeur(p, "document.querySelector('p').textContent"), "muette");
    // While a read fails, the status says so and the state is left alone.
    ASSERT_EQ(p.runScript("lectures = 0"), com::S_OK);
    // The document is in fact complete, so a value other than Complete is put in first; if the
    // failed read wrote to the variable, it would show.
    etat = web::Loaded;
    EXPECT_EQ(p.readyState(etat), com::DISP_E_EXCEPTION);
    EXPECT_EQ(etat, web::Loaded);
    // The form without an argument has no way to return a status, so a failed read appears as
    // Uninitialized there.
    EXPECT_EQ(p.readyState(), web::Uninitialized);
}

TEST_F(Pages, TheBrowserWindowOpensTheOutputInANamedTarget)
{
    CModele m;  // the engine itself: its browser window is reachable
    ASSERT_TRUE(m.OpenW("C:\\T\\rapport.htm", nullptr));
    m.Write("<html><head><title>Rapport</title></head><body>rapport</body></html>", 0);
    ASSERT_TRUE(m.IExplore("=cible"));  // closes the output first
    ASSERT_TRUE(m.Navigateur());
    web::Page* p = m.Navigateur()->page();
    ASSERT_TRUE(p);
    // The browser reports addresses, not Windows paths, so the file name is converted once for all
    // the comparisons below.
    const std::string adresse = web::addressOf("C:\\T\\rapport.htm");
    // The window named so: the browser's own, or one it opened.
    const auto ouverte = [&](const std::string& nom) -> web::Page* {
        // Both address and name must match, since several windows may show the same file. The
        // pointer belongs to the browser's own list, so callers ask again each time and do not
        // keep it across message handling.
        if (p->address() == adresse && valeur(*p, "window.name") == nom) return p;
        for (const auto& o : p->openedPages())
            if (o->address() == adresse && valeur(*o, "window.name") == nom) return o.get();
        return nullptr;
    };
    // The named window opens and loads after IExplore has returned, so its arrival is waited for
    // while messages are handled.
    ASSERT_TRUE(attend([&] { return ouverte("cible") != nullptr; })) << p->address();
    EXPECT_EQ(valeur(*ouverte("cible"), "document.body.textContent"), "rapport");
    // The equals sign alone: the target takes the file's name.
    ASSERT_TRUE(m.IExplore("="));
    EXPECT_TRUE(attend([&] { return ouverte("rapport") != nullptr; }));
    EXPECT_TRUE(ouverte("cible"));  // the first stays
    // Without it: the window itself shows the file, made visible.
    ASSERT_TRUE(m.IExplore("C:\\T\\rapport.htm"));
    EXPECT_TRUE(attend([&] { return p->address() == adresse; }));
    EXPECT_TRUE(m.Navigateur()->visible());
    // Closing releases the browser window, after which Navigateur() gives null. The page pointer p
    // came from that window and must not be used past this point.
    EXPECT_TRUE(m.CloseIExplore());
    EXPECT_EQ(m.Navigateur(), nullptr);
}

// The page changes its own text before saving, so finding "après" in the copy shows that the live
// document was written, not the source file. The path in the script contains this test's name,
// because P() points into a folder named after it: renaming the test means changing that path too.
TEST_F(Pages, SaveDocumentWritesTheHeadAndTheBody)
{
    ecrit(P("doc.htm"), "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>Relevé</title></head>"
                        "<body><h1>Relevé</h1><p id=\"x\">avant</p><script>\n"
                        "document.getElementById('x').textContent = 'après';\n"
                        "var h = new ActiveXObject('tavik.Html');\n"
                        "document.title = h.SaveDocument(document, 'C:\\\\T\\\\SaveDocumentWritesTheHeadAndTheBody\\\\copie.htm');\n"
                        "</script></body></html>");
    web::Page page;
    ASSERT_EQ(page.load(P("doc.htm")), com::S_OK);
    // SaveDocument returns the path it wrote, which the script put in the title.
    EXPECT_EQ(page.title(), P("copie.htm"));
    const std::string copie = lit(P("copie.htm"));
    EXPECT_EQ(copie.rfind("<!DOCTYPE html><html><head>", 0), 0u) << copie;
    EXPECT_NE(copie.find("</head><body><h1>Relevé</h1><p id=\"x\">après</p>"), std::string::npos) << copie;
    int rc = -1;
    // lxml decodes the copy by the charset declared in its head, so the accented words come out
    // right when the declared and the written encoding agree.
    const std::string lxml = executer({"/usr/bin/python3", "-c",
                                       "import sys, lxml.html\n"
                                       "d = lxml.html.parse(sys.argv[1]).getroot()\n"
                                       "print(d.findtext('.//title') + '|' + d.get_element_by_id('x').text)",
                                       host + "/copie.htm"},
                                      &rc);
    EXPECT_EQ(rc, 0) << lxml;
    EXPECT_EQ(sys::fromUtf8(lxml), "Relevé|après\n");
    executer({"/usr/bin/tidy", "-q", "-e", host + "/copie.htm"}, &rc);
    EXPECT_LT(rc, 2) << "tidy found errors";  // 1: warnings only
}

// Margins are given to Mep in millimetres and stored in inches: 20 / 25.4 = 0.78740. Zeros leave a
// margin alone, which is why top and bottom are first given a known 0.50000.
TEST_F(Pages, PageSetupAndThePrintedMargins)
{
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser, web::pageSetupKey(), k), sys::kErrorSuccess);
    k.setString("margin_top", "0.50000");
    k.setString("margin_bottom", "0.50000");
    ecrit(P("mep.htm"), "<html><head><title>Mise en page</title></head><body>"
                        "<p>Gauche<span style=\"float:right\">Droite</span></p><script>\n"
                        "var h = new ActiveXObject('tavik.Html');\n"
                        "document.title = 'Mise en page ' + h.Mep('', '', '', '', 0, 20, 20, 0, 0);\n"
                        "h.ExecWb(6, 0);\n</script></body></html>");
    web::Page page(794, 1123);
    ASSERT_EQ(page.load(P("mep.htm")), com::S_OK);
    EXPECT_EQ(page.title(), "Mise en page 2");
    std::string v;
    k.getString("margin_left", v);
    EXPECT_EQ(v, "0.78740");
    k.getString("margin_right", v);
    EXPECT_EQ(v, "0.78740");
    k.getString("margin_top", v);
    EXPECT_EQ(v, "0.50000");  // left as it was
    // The PDF is named after the document title, so the script sets the title before it prints.
    const std::string pdf = tavik::test::rootPath() + "/print/Mise en page 2.pdf";
    ASSERT_TRUE(attend([&] { return sys::fileExists(sys::windowsPath(pdf)); })) << pdf;
    const std::string info = executer({"/usr/bin/pdfinfo", pdf});
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const std::string boites = executer({"/usr/bin/pdftotext", "-bbox", pdf, "-"});
    std::istringstream in(boites);
    std::string ligne;
    double largeur = 0;
    int mots = 0;
    // pdftotext writes a page element with the width, then one line for each word with its box, in
    // points. The page line comes first, so largeur is known when the words are checked.
    while (std::getline(in, ligne)) {
        if (ligne.find("<page width=\"") != std::string::npos)
            largeur = std::stod(ligne.substr(ligne.find("width=\"") + 7));
        if (ligne.find(">Gauche<") == std::string::npos && ligne.find(">Droite<") == std::string::npos) continue;
        const double xMin = std::stod(ligne.substr(ligne.find("xMin=\"") + 6));
        const double xMax = std::stod(ligne.substr(ligne.find("xMax=\"") + 6));
        // 20 mm is 20 / 25.4 * 72 = 56.69 points; 56.6 leaves a little room for rounding. "Gauche"
        // tests the left edge and the floated "Droite" the right one.
        EXPECT_GE(xMin, 56.6) << ligne;  // 20 mm
        EXPECT_LE(xMax, largeur - 56.6) << ligne;
        ++mots;
    }
    // Without this count the test would pass when neither word was found, as no bound would have
    // been checked.
    EXPECT_EQ(mots, 2) << boites;
    // From C++ there is no hosting page: nothing set.
    EXPECT_EQ(com::call(html.get(), u"Mep", {T(""), T(""), T(""), T(""), Variant(0), Variant(30.0), Variant(0.0),
                                             Variant(0.0), Variant(0.0)})
                  .whole(),
              0);
    // Had the 30 mm been taken, this would read 1.18110.
    k.getString("margin_left", v);
    EXPECT_EQ(v, "0.78740");
}

TEST_F(Pages, OtherOriginsAndFramesGetNoObject)
{
    // On a served page the name ActiveXObject does not exist, so the new expression throws and the
    // catch block writes "refus undefined" in the title.
    tavik::test::writeHostFile(host + "/web/seule.html",
                               "<html><head><title>?</title></head><body><script>\n"
                               "try { new ActiveXObject('tavik.Html'); document.title = 'objet'; }\n"
                               "catch (e) { document.title = 'refus ' + typeof ActiveXObject; }\n</script></body></html>");
    // Besides looking for the name, the frame posts a create request straight to the bridge's
    // address. A status of 200 in its report would mean that it had been answered. The report goes
    // by postMessage because the parent is of another origin.
    tavik::test::writeHostFile(host + "/web/cadre.html",
                               "<html><body><script>\n"
                               "var r = typeof ActiveXObject;\n"
                               "try { var x = new XMLHttpRequest(); x.open('POST', 'http://tavik-bridge.invalid/call', false);\n"
                               "  x.send(JSON.stringify({op: 'create', progId: 'tavik.Html'})); r += ' ' + x.status; }\n"
                               "catch (e) { r += ' bloqué'; }\n"
                               "parent.postMessage(r, '*');\n</script></body></html>");
    ServeurHttp serveur(host + "/web");
    ASSERT_GT(serveur.port(), 0);
    web::Page distante;
    ASSERT_EQ(distante.load(serveur.url("seule.html")), com::S_OK);
    EXPECT_EQ(distante.title(), "refus undefined");
    // A local page with a remote frame: the frame gets nothing either.
    ecrit(P("hote.htm"), "<html><head><title>attente</title></head><body><script>\n"
                         "window.addEventListener('message', function (e) { document.title = 'cadre ' + e.data; });\n"
                         "var h = new ActiveXObject('tavik.Html'); document.body.setAttribute('data-h', !!h);\n"
                         "</script><iframe src=\"" + serveur.url("cadre.html") + "\"></iframe></body></html>");
    web::Page locale;
    ASSERT_EQ(locale.load(P("hote.htm")), com::S_OK);
    // The frame's message can arrive after the host page has finished loading, so the title is
    // watched until it changes.
    ASSERT_TRUE(attend([&] { return locale.title() != "attente"; }));
    EXPECT_EQ(locale.title().rfind("cadre undefined", 0), 0u) << locale.title();
    EXPECT_EQ(locale.title().find(" 200"), std::string::npos) << locale.title();
    // The host page itself did get its object, so the frame's refusal does not come from objects
    // being unavailable altogether.
    EXPECT_EQ(valeur(locale, "document.body.getAttribute('data-h')"), "true");
}

TEST_F(Pages, GatedMethodsServeTheSuitesPagesOnly)
{
    // One script serves both pages, and its title lists six results: three gated calls, each
    // giving its value or its error number, then Fopen on Z:, Fopen on C: as true or false, and
    // OpenW on Z:.
    const std::string script =
        "<script>\nvar t = new ActiveXObject('TAVIK.TavikCtrl.1'), h = new ActiveXObject('tavik.Html'), r = [];\n"
        "try { r.push(t.inisetreg(1, 'Software\\\\TAVIK_32\\\\Pages', 'Nom', 'page')); } catch (e) { r.push(e.number); }\n"
        "try { r.push(t.dosshell('Z:\\\\bin\\\\true')); } catch (e) { r.push(e.number); }\n"
        "try { r.push(t.dosregocx('x.ocx')); } catch (e) { r.push(e.number); }\n"
        "r.push(h.Fopen('Z:\\\\tmp\\\\tavik-essai.txt', 4097));\n"
        "var f = h.Fopen('C:\\\\T\\\\GatedMethodsServeTheSuitesPagesOnly\\\\page.txt', 4097); r.push(f > 0); h.Fclose(f);\n"
        "r.push(h.OpenW('Z:\\\\tmp\\\\tavik-sortie.htm', 'wb'));\n"
        "document.title = r.join('|');\n</script>";
    // Outside the suite's folders: refused (E_ACCESSDENIED) ...
    ecrit("C:\\AUTRE\\page.htm", "<html><head><title>?</title></head><body>" + script + "</body></html>");
    web::Page dehors;
    ASSERT_EQ(dehors.load("C:\\AUTRE\\page.htm"), com::S_OK);
    // -2147024891 is 0x80070005 as a signed number. The file methods do not throw: a refused path
    // gives 0, while the file on C: opens even for this page.
    EXPECT_EQ(dehors.title(), "-2147024891|-2147024891|-2147024891|0|true|0");
    sys::RegKey k;
    // The refused inisetreg must have left no key behind. This has to be checked before the
    // template page runs, since that page creates the key.
    EXPECT_NE(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Pages", k), sys::kErrorSuccess);
    // ... a template page is served; its paths still stay on the drives.
    ecrit("C:\\MODELES\\page.htm", "<html><head><title>?</title></head><body>" + script + "</body></html>");
    web::Page modele;
    ASSERT_EQ(modele.load("C:\\MODELES\\page.htm"), com::S_OK);
    const std::string t = modele.title();
    // The first result is pinned to 0, the registry write having succeeded. The next two depend on
    // what the commands return, so they are held to one rule: no access refusal anywhere in the
    // title.
    EXPECT_EQ(t.substr(0, 2), "0|") << t;
    EXPECT_NE(t.find("|0|true|0"), std::string::npos) << t;
    EXPECT_EQ(t.find("-2147024891"), std::string::npos) << t;
    EXPECT_FALSE(sys::fileExists("Z:\\tmp\\tavik-essai.txt"));
    EXPECT_FALSE(sys::fileExists("Z:\\tmp\\tavik-sortie.htm"));
    std::string v;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Pages", k), sys::kErrorSuccess);
    k.getString("Nom", v);
    EXPECT_EQ(v, "page");
}

TEST_F(Pages, TheLibraryStaysWhileAScriptHoldsAnObject)
{
    // The fixture's object would itself keep the library in use and hide what the page's script
    // does.
    html.reset();  // no object of the test's own
    const std::string ocx = sys::windowsPath(TAVIK64_OCX);
    ecrit(P("tient.htm"), "<html><body><script>var garde = new ActiveXObject('tavik.Html');</script></body></html>");
    web::Page page;
    ASSERT_EQ(page.load(P("tient.htm")), com::S_OK);
    com::HResult r = com::S_OK;
    // The call's own status and the library's answer are separate: the first says that the entry
    // ran, and r holds S_FALSE while objects are still alive.
    ASSERT_EQ(com::runServerEntry(ocx, "DllCanUnloadNow", &r), com::S_OK);
    EXPECT_EQ(r, com::S_FALSE);
    ASSERT_EQ(page.loadText("<html><body>vide</body></html>"), com::S_OK);  // its document goes, and the object
    // The script's object may be released some time after its document is replaced, so the
    // question is asked again until the answer is S_OK.
    EXPECT_TRUE(attend([&] {
        com::runServerEntry(ocx, "DllCanUnloadNow", &r);
        return r == com::S_OK;
    }));
    // Gives TearDown an object again, so that its CloseModele still runs.
    html = com::create("tavik.Html");
}
