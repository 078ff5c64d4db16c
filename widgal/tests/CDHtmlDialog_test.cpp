// The DHTML dialog in real headless Chromium: start pages, document
// notifications, the event map and its hook, element access, Enter and
// Escape in the page.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "widgal/mfc/CDHtmlDialog.h"
#include "widgal/mfc/ModuleState.h"

namespace {

// Writes a page to disk and hands its path back, so the call can initialise the path the test
// uses. The folder is what stands before the last backslash, so the path must contain one; it is
// created first because the file needs it.
std::string ecrit(const std::string& chemin, const std::string& html)
{
    sys::createDirectories(chemin.substr(0, chemin.rfind('\\')));
    EXPECT_TRUE(sys::replaceFile(chemin, html));
    return chemin;
}

// Pumps the thread until the condition holds (at most 20 s).
bool attend(const std::function<bool()>& fait)
{
    for (int i = 0; i < 2000; ++i) {
        // Messages are handled before the condition is tested, so one that is already queued can
        // satisfy it without a sleep. The wait must pump: a plain sleep would leave this thread's
        // messages unhandled.
        ui::pump();
        if (fait()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The hidden field _CMDE_ is the page's channel to the dialog. Setting a value from script raises
// no change event in a browser, so envoie dispatches one itself. The fixed positions and zero
// margin keep the elements the driver points at from overlapping.
const char* kPage =
    "<html><head><title>Essai</title></head><body style='margin:0'>"
    "<button id=ok title='Valider' style='position:absolute;left:10px;top:10px;width:60px;height:20px'>OK</button>"
    "<div id=zone><b>gras</b> texte</div>"
    "<input id=_CMDE_ type=hidden value=''>"
    "<input id=nom style='position:absolute;left:10px;top:60px'>"
    "<a id=lien href='suite.htm'>suite</a>"
    "<script>function envoie(v){var e=document.getElementById('_CMDE_');e.value=v;"
    "e.dispatchEvent(new Event('change'));}</script>"
    "</body></html>";

// A dialog that writes down what reaches it: mapped events and keys in vus, finished pages in
// documents, event ids in crochet. The tests compare these lists, so the order of arrival counts.
class Essai : public CDHtmlDialog {
public:
    Essai()
    {
        ui::DialogTemplate t;
        t.title = "Essai";
        t.cx = 200;
        t.cy = 150;
        setTemplate(t);
    }
    const DHtmlEventMapEntry* GetDHtmlEventMap() const override
    {
        // The table is static because the caller keeps reading it through the returned pointer.
        // The entry with null fields ends it and has to stay last.
        static const DHtmlEventMapEntry carte[] = {
            DHTML_EVENT("ok", DISPID_HTMLELEMENTEVENTS_ONCLICK, &Essai::OnOk),
            DHTML_EVENT("_CMDE_", DISPID_HTMLELEMENTEVENTS_ONCHANGE, &Essai::OnCmde),
            DHTML_EVENT("ok", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &Essai::OnSurvol),
            {nullptr, 0, nullptr, nullptr}};
        return carte;
    }
    HRESULT OnOk(IHTMLElement* e)
    {
        vus.push_back("clic " + e->id() + " " + e->get_title());
        return com::S_OK;
    }
    HRESULT OnCmde(IHTMLElement* e)
    {
        vus.push_back("cmde " + e->get_value());
        // With the flag set, the handler writes the element and reads it again at once. For "seul"
        // this gives "cmde seul", then "relu seul!", which shows that the read sees the handler's
        // own write.
        if (reecrit) {
            e->put_value(e->get_value() + "!");
            vus.push_back("relu " + e->get_value());
        }
        return com::S_OK;
    }
    HRESULT OnSurvol(IHTMLElement*)
    {
        vus.push_back("survol");
        return com::S_OK;
    }
    bool DHtmlEventHook(HRESULT* phr, DISPID d, IHTMLElement* e) override
    {
        // The id is noted before the decision, so crochet also lists events that the hook then
        // takes.
        crochet.push_back(d);
        // Returning true takes the event away from the map: OnSurvol is not called and vus gets no
        // "survol". The result goes out through phr.
        if (prendSurvol && d == DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER && e->id() == "ok") {
            *phr = com::S_FALSE;
            return true;
        }
        return false;
    }
    void OnDocumentComplete(const CString& url) override
    {
        // The base class goes first, so once a test sees an entry in documents the base handling
        // of that page is over.
        CDHtmlDialog::OnDocumentComplete(url);
        documents.push_back(url);
    }
    void OnOK() override
    {
        // Notes the number of the message being handled, or "-" when there is none. The base OnOK
        // is not called, so Enter leaves the dialog open for the steps that follow.
        vus.push_back(std::string("OnOK ") + (GetCurrentMessage() ? std::to_string(GetCurrentMessage()->message) : "-"));
    }
    void OnCancel() override
    {
        vus.push_back(std::string("OnCancel ") + (GetCurrentMessage() ? std::to_string(GetCurrentMessage()->message) : "-"));
    }
    std::vector<std::string> vus, documents;
    std::vector<DISPID> crochet;
    bool prendSurvol = false;
    bool reecrit = false;
};

bool ressource(std::string_view nom, std::string_view type, std::string& octets)
{
    // A numeric resource id arrives as text with a leading "#", so id 7 is looked up as "#7". Any
    // other name or type is reported as not found.
    if (nom != "#7" || type != "HTML") return false;
    octets = "<html><body><p id=res>de la ressource</p></body></html>";
    return true;
}
bool aucunModele(int, ui::DialogTemplate&) { return false; }
const char* aucuneChaine(unsigned) { return nullptr; }
const AFX_MODULE_STATE g_Module{"Essai", aucunModele, aucuneChaine, ressource};

}  // namespace

TEST(CDHtmlDialog, StartPageEventsElementsAndKeys)
{
    const std::string page = ecrit("C:\\ESSAI\\page.htm", kPage);
    ecrit("C:\\ESSAI\\suite.htm", "<html><body><p id=suite>suite</p></body></html>");
    Essai d;
    // The start page and the host flags are set before Create, which is what opens the page.
    d.m_strStartPage = page;
    d.SetHostFlags(DOCHOSTUIFLAG_FLAT_SCROLLBAR);
    ASSERT_TRUE(d.Create());
    ASSERT_NE(d.GetPage(), nullptr);
    // Loading is asynchronous. The element checks below need a finished document, so the test
    // waits for the first notification.
    ASSERT_TRUE(attend([&] { return !d.documents.empty(); }));
    EXPECT_EQ(d.documents[0], web::addressOf(page));
    EXPECT_EQ(d.GetCurrentUrl(), d.documents[0]);
    EXPECT_EQ(d.GetHostFlags(), DOCHOSTUIFLAG_FLAT_SCROLLBAR);
    // The pane fills the client area.
    const ui::Rect c = d.clientRect(), p = ui::Window(d.item(AFX_IDC_BROWSER)).windowRect();
    // A client rectangle starts at 0,0, so its right and bottom are its width and height and can
    // be compared with the pane's size.
    EXPECT_EQ(p.right - p.left, c.right);
    EXPECT_EQ(p.bottom - p.top, c.bottom);

    // Elements by id.
    EXPECT_EQ(d.GetElementHtml("zone"), "<b>gras</b> texte");
    EXPECT_EQ(d.GetElementText("zone"), "gras texte");
    EXPECT_EQ(d.SetElementHtml("zone", "<i id=neuf>neuf</i>"), com::S_OK);
    EXPECT_TRUE(d.HasElement("neuf"));
    EXPECT_FALSE(d.HasElement("absent"));
    // An id that is not in the page gives kNoElement from the calls that return a status, and an
    // empty string from those that return text.
    EXPECT_EQ(d.SetElementHtml("absent", "x"), web::kNoElement);
    EXPECT_EQ(d.GetElementHtml("absent"), "");
    com::Variant v;
    EXPECT_EQ(d.GetElementProperty("ok", "tagName", &v), com::S_OK);
    EXPECT_EQ(v.narrow(), "BUTTON");
    IHTMLElement e;
    ASSERT_EQ(d.GetElement("ok", &e), com::S_OK);
    EXPECT_EQ(e.get_title(), "Valider");
    // The new title stays in the page. The click handler reads it later, which is why the expected
    // entry is "clic ok Autre" and not "clic ok Valider".
    EXPECT_EQ(e.put_title("Autre"), com::S_OK);
    EXPECT_EQ(e.get_title(), "Autre");
    EXPECT_EQ(d.GetElement("absent", &e), web::kNoElement);

    // The event map through real input, its hook seeing each event.
    ui::Driver driver;
    // The pointer is placed on the button before the click, so the mouse-over event comes first
    // and the click second.
    driver.hoverElement(AFX_IDC_BROWSER, "ok").clickElement(AFX_IDC_BROWSER, "ok");
    driver.run(d.hwnd());
    ASSERT_TRUE(attend([&] { return d.vus.size() >= 2; }));
    EXPECT_EQ(d.vus[0], "survol");
    EXPECT_EQ(d.vus[1], "clic ok Autre");
    // Event 1001 is the change event; the hook may take an event.
    d.prendSurvol = true;
    d.vus.clear();
    // Going to the input first takes the pointer off the button, so that coming back raises a new
    // mouse-over event.
    driver.hoverElement(AFX_IDC_BROWSER, "nom").hoverElement(AFX_IDC_BROWSER, "ok");
    driver.run(d.hwnd());
    // A hover taken by the hook leaves no trace in vus. The change event sent after it gives the
    // wait something to end on, and shows that nothing else was recorded.
    ASSERT_EQ(d.ExecScript("envoie('Loaded=1')"), com::S_OK);
    ASSERT_TRUE(attend([&] { return !d.vus.empty(); }));
    EXPECT_EQ(d.vus, std::vector<std::string>{"cmde Loaded=1"});
    EXPECT_NE(std::find(d.crochet.begin(), d.crochet.end(), DISPID_HTMLELEMENTEVENTS_ONCHANGE), d.crochet.end());
    // crochet is not cleared between the steps, so the count is one hover from before the flag was
    // set and one after it.
    EXPECT_EQ(std::count(d.crochet.begin(), d.crochet.end(), DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER), 2);
    // Each change reads the value it was fired with, even when the page
    // has changed it since; a value written by the handler is read back.
    d.vus.clear();
    // Two change events are fired before the last assignment, which raises none. The handlers must
    // report "un" and "deux", not the "trois" the field holds in the end.
    ASSERT_EQ(d.ExecScript("envoie('un');envoie('deux');document.getElementById('_CMDE_').value='trois'"), com::S_OK);
    ASSERT_TRUE(attend([&] { return d.vus.size() >= 2; }));
    EXPECT_EQ(d.vus, (std::vector<std::string>{"cmde un", "cmde deux"}));
    d.vus.clear();
    d.reecrit = true;
    ASSERT_EQ(d.ExecScript("envoie('seul')"), com::S_OK);
    ASSERT_TRUE(attend([&] { return d.vus.size() >= 2; }));
    EXPECT_EQ(d.vus, (std::vector<std::string>{"cmde seul", "relu seul!"}));
    d.reecrit = false;

    // Enter and Escape in the page: OnOK and OnCancel on a key message.
    d.vus.clear();
    // The "\r" at the end of the typed text is Enter, pressed while the focus is in the page's
    // input.
    driver.typeElement(AFX_IDC_BROWSER, "nom", "a\r");
    driver.run(d.hwnd());
    // Escape is made by script, with key code 27. It has to bubble, so that a listener above the
    // input can see it.
    ASSERT_EQ(d.ExecScript("document.getElementById('nom').dispatchEvent("
                           "new KeyboardEvent('keydown',{keyCode:27,bubbles:true}))"),
              com::S_OK);
    ASSERT_TRUE(attend([&] { return d.vus.size() >= 2; }));
    // 256 is WM_KEYDOWN: both handlers run while a key message is the current one, even though the
    // keys were pressed in the page.
    EXPECT_EQ(d.vus, (std::vector<std::string>{"OnOK 256", "OnCancel 256"}));

    // A navigation of the page's own gives another document.
    ASSERT_EQ(d.ExecScript("document.getElementById('lien').click()"), com::S_OK);
    ASSERT_TRUE(attend([&] { return d.documents.size() >= 2; }));
    EXPECT_EQ(d.documents[1], web::addressOf("C:\\ESSAI\\suite.htm"));
    EXPECT_TRUE(d.HasElement("suite"));
    // Destroying the dialog also lets go of the page, so GetPage gives null afterwards while the
    // C++ object still exists.
    d.destroy();
    EXPECT_EQ(d.GetPage(), nullptr);
}

TEST(CDHtmlDialog, StartPageFromTheModulesResource)
{
    // Makes g_Module the current module until the end of the scope. It stands before Create
    // because the HTML resource is looked up through the module's function.
    AFX_MANAGE_STATE(&g_Module);
    Essai d;
    d.m_nHtmlResID = 7;
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(attend([&] { return !d.documents.empty(); }));
    EXPECT_EQ(d.GetElementText("res"), "de la ressource");
    // A missing resource does not make Create fail: the dialog opens with no document, and its
    // address is empty.
    Essai vide;
    vide.m_nHtmlResID = 8;  // none: the page stays blank
    ASSERT_TRUE(vide.Create());
    EXPECT_FALSE(vide.HasElement("res"));
    EXPECT_EQ(vide.GetCurrentUrl(), "");
}
