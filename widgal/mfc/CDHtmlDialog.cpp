#include "widgal/mfc/CDHtmlDialog.h"

#include <algorithm>
#include <set>
#include <vector>
#include <utility>

#include "platform/ui/Controls.h"
#include "widgal/mfc/ModuleState.h"

namespace {

constexpr int kVkReturn = 13, kVkEscape = 27;

struct NomEvenement {
    DISPID dispId;
    const char* nom;
};
constexpr NomEvenement kNoms[] = {
    {DISPID_HTMLELEMENTEVENTS_ONCLICK, "click"},         {DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, "dblclick"},
    {DISPID_HTMLELEMENTEVENTS_ONKEYDOWN, "keydown"},     {DISPID_HTMLELEMENTEVENTS_ONKEYUP, "keyup"},
    {DISPID_HTMLELEMENTEVENTS_ONKEYPRESS, "keypress"},   {DISPID_HTMLELEMENTEVENTS_ONMOUSEDOWN, "mousedown"},
    {DISPID_HTMLELEMENTEVENTS_ONMOUSEUP, "mouseup"},     {DISPID_HTMLELEMENTEVENTS_ONMOUSEMOVE, "mousemove"},
    {DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, "mouseover"}, {DISPID_HTMLELEMENTEVENTS_ONMOUSEOUT, "mouseout"},
    {DISPID_HTMLELEMENTEVENTS_ONFOCUS, "focus"},         {DISPID_HTMLELEMENTEVENTS_ONBLUR, "blur"},
    {DISPID_HTMLELEMENTEVENTS_ONCHANGE, "change"},       {DISPID_HTMLELEMENTEVENTS_ONCONTEXTMENU, "contextmenu"},
    {DISPID_HTMLELEMENTEVENTS_ONREADYSTATECHANGE, "readystatechange"},
};

DISPID numero(std::string_view nom)
{
    for (const NomEvenement& n : kNoms)
        if (nom == n.nom) return n.dispId;
    return 0;
}

HRESULT sansPage()
{
    return com::RPC_E_DISCONNECTED;
}

}  // namespace

// ----------------------------------------------------------- IHTMLElement

HRESULT IHTMLElement::put_title(std::string_view title) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->setAttribute(m_strId, "title", title) : sansPage();
}

CString IHTMLElement::get_value() const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    // The event's own element, the page sent nothing since: the value the
    // event carried, as it was when the event fired.
    if (p && m_Event.hasValue && m_Event.id == m_strId && p->commandsSent() == m_Event.sent) return m_Event.value;
    std::string v;
    if (p) p->value(m_strId, v);
    return v;
}

HRESULT IHTMLElement::put_value(std::string_view value) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->setValue(m_strId, value) : sansPage();
}

CString IHTMLElement::get_tagName() const
{
    com::Variant v;
    return com::succeeded(getProperty("tagName", v)) ? v.narrow() : CString();
}

CString IHTMLElement::attribute(std::string_view name) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    std::string v;
    if (!p || p->attribute(m_strId, name, v) != com::S_OK) v.clear();
    return v;
}

HRESULT IHTMLElement::getProperty(std::string_view name, com::Variant& out) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->property(m_strId, name, out) : sansPage();
}

HRESULT IHTMLElement::setProperty(std::string_view name, const com::Variant& value) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->setProperty(m_strId, name, value) : sansPage();
}

HRESULT IHTMLElement::get_outerHTML(CString& out) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->outerHtml(m_strId, out) : sansPage();
}

HRESULT IHTMLElement::offsetRect(web::Rect& out) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->offsetRect(m_strId, out) : sansPage();
}

HRESULT IHTMLElement::FireEvent(std::string_view name) const
{
    web::Page* p = m_pDialog ? m_pDialog->GetPage() : nullptr;
    return p ? p->fire(m_strId, name) : sansPage();
}

// ----------------------------------------------------------- CDHtmlDialog

CDHtmlDialog::CDHtmlDialog() = default;

CDHtmlDialog::CDHtmlDialog(unsigned templateId, unsigned htmlResId, ui::Hwnd parent)
    : ui::Dialog({}, parent), m_nHtmlResID(htmlResId)
{
    ui::DialogTemplate t;
    if (templateId && AfxGetModuleState()->FindTemplate(static_cast<int>(templateId), t)) setTemplate(std::move(t));
}

CDHtmlDialog::~CDHtmlDialog()
{
    if (m_pPage) m_pPage->showIn(0);
}

std::string CDHtmlDialog::EventName(DISPID dispId)
{
    for (const NomEvenement& n : kNoms)
        if (n.dispId == dispId) return n.nom;
    return {};
}

bool CDHtmlDialog::Create(unsigned templateId, ui::Hwnd parent)
{
    if (templateId) {
        ui::DialogTemplate t;
        if (!AfxGetModuleState()->FindTemplate(static_cast<int>(templateId), t)) return false;
        setTemplate(std::move(t));
    }
    return createModeless(parent ? parent : parentWindow(), true);
}

bool CDHtmlDialog::OnInitDialog()
{
    const bool focus = ui::Dialog::onInitDialog();
    const ui::Rect client = clientRect();
    ui::Hwnd pane = item(AFX_IDC_BROWSER);
    if (!pane)
        pane = addControlPixels(ui::kPagePaneClass, "", ui::WS_VISIBLE, client, AFX_IDC_BROWSER);
    m_pPage = std::make_unique<web::Page>(std::max(client.right - client.left, 1), std::max(client.bottom - client.top, 1));
    if (pane) m_pPage->showIn(pane);
    m_pPage->onLoad([this](web::Page& p) { Charge(p); });
    ConnectEvents();
    if (!m_strStartPage.empty()) Navigate(m_strStartPage);
    else if (!m_szHTMLResource.empty()) LoadFromResource(m_szHTMLResource);
    else if (m_nHtmlResID) LoadFromResource(m_nHtmlResID);
    return focus;
}

void CDHtmlDialog::OnNavigateComplete(const CString& url)
{
    m_strCurrentUrl = url;
}

void CDHtmlDialog::OnDocumentComplete(const CString& url)
{
    m_strCurrentUrl = url;
}

bool CDHtmlDialog::DHtmlEventHook(HRESULT*, DISPID, IHTMLElement*)
{
    return false;
}

void CDHtmlDialog::ConnectEvents()
{
    web::Page* page = GetPage();
    if (!page) return;
    std::vector<web::Page::EventBinding> liens;
    std::set<std::pair<std::string, std::string>> faits;
    if (const DHtmlEventMapEntry* e = GetDHtmlEventMap()) {
        for (; e->szName; ++e) {
            const std::string nom = e->dispId ? EventName(e->dispId) : std::string(e->szEvent ? e->szEvent : "");
            if (nom.empty() || !faits.insert({e->szName, nom}).second) continue;
            const std::string id = e->szName;
            const DISPID d = e->dispId ? e->dispId : numero(nom);
            liens.push_back({id, nom, [this, id, d](web::Page&, const web::Event& ev) { Evenement(id, d, ev); }});
        }
    }
    liens.push_back({"", "keydown", [this](web::Page&, const web::Event& ev) { Touche(ev); }});
    page->setEvents(std::move(liens));
}

void CDHtmlDialog::Evenement(const std::string& id, DISPID dispId, const web::Event& e)
{
    IHTMLElement element(this, id, e);
    HRESULT hr = com::S_OK;
    if (DHtmlEventHook(&hr, dispId, &element)) return;
    const DHtmlEventMapEntry* m = GetDHtmlEventMap();
    if (!m) return;
    const std::string nom = EventName(dispId);
    for (; m->szName; ++m) {
        if (id != m->szName || !m->pfnEventFunc) continue;
        const bool meme = m->dispId ? m->dispId == dispId : (m->szEvent && nom == m->szEvent);
        if (meme) (this->*(m->pfnEventFunc))(&element);
    }
}

void CDHtmlDialog::Touche(const web::Event& e)
{
    if (e.keyCode != kVkReturn && e.keyCode != kVkEscape) return;
    sys::Msg m{};
    m.hwnd = hwnd();
    m.message = sys::WM_KEYDOWN;
    m.wParam = static_cast<sys::WParam>(e.keyCode);
    const sys::Msg* avant = m_pMsgCourant;
    m_pMsgCourant = &m;
    if (e.keyCode == kVkReturn) OnOK();
    else OnCancel();
    m_pMsgCourant = avant;
}

void CDHtmlDialog::Navigate(std::string_view pathOrUrl)
{
    if (web::Page* p = GetPage()) p->navigate(pathOrUrl);
}

bool CDHtmlDialog::LoadFromResource(std::string_view name)
{
    std::string octets;
    if (!GetPage() || !AfxGetModuleState()->FindRessource(name, "HTML", octets)) return false;
    // Text loads wait for their document; its load still reaches onLoad.
    return com::succeeded(GetPage()->loadText(octets));
}

bool CDHtmlDialog::LoadFromResource(unsigned id)
{
    return LoadFromResource("#" + std::to_string(id));
}

HRESULT CDHtmlDialog::GetElement(std::string_view id, IHTMLElement* out)
{
    if (!GetPage()) return sansPage();
    com::Variant v;
    const HRESULT h = GetPage()->property(id, "id", v);
    if (com::succeeded(h) && out) *out = IHTMLElement(this, std::string(id));
    return h;
}

bool CDHtmlDialog::HasElement(std::string_view id)
{
    return com::succeeded(GetElement(id, nullptr));
}

CString CDHtmlDialog::GetElementHtml(std::string_view id)
{
    std::string s;
    if (GetPage() && com::failed(GetPage()->innerHtml(id, s))) s.clear();
    return s;
}

HRESULT CDHtmlDialog::SetElementHtml(std::string_view id, std::string_view html)
{
    return GetPage() ? GetPage()->setInnerHtml(id, html) : sansPage();
}

CString CDHtmlDialog::GetElementText(std::string_view id)
{
    com::Variant v;
    return com::succeeded(GetElementProperty(id, "innerText", &v)) ? v.narrow() : CString();
}

HRESULT CDHtmlDialog::SetElementText(std::string_view id, std::string_view text)
{
    return SetElementProperty(id, "innerText", com::Variant::text(text));
}

HRESULT CDHtmlDialog::GetElementProperty(std::string_view id, std::string_view name, com::Variant* out)
{
    if (!GetPage()) return sansPage();
    com::Variant v;
    const HRESULT h = GetPage()->property(id, name, v);
    if (out) *out = v;
    return h;
}

HRESULT CDHtmlDialog::SetElementProperty(std::string_view id, std::string_view name, const com::Variant& value)
{
    return GetPage() ? GetPage()->setProperty(id, name, value) : sansPage();
}

HRESULT CDHtmlDialog::ExecScript(std::string_view script, com::Variant* result)
{
    return GetPage() ? GetPage()->runScript(script, result) : sansPage();
}

ui::LResult CDHtmlDialog::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == sys::WM_DESTROY) ReleasePage();
    return ui::Dialog::windowProc(message, wParam, lParam);
}

void CDHtmlDialog::AttachPage(web::Page* page)
{
    if (m_pVue == page) return;
    if (m_pVue) {
        m_pVue->onLoad(nullptr);
        m_pVue->clearEvents();
    }
    m_pVue = page;
    if (!page) {
        if (m_pPage) {
            m_pPage->onLoad([this](web::Page& p) { Charge(p); });
            ConnectEvents();
        }
        return;
    }
    if (m_pPage) {
        m_pPage->onLoad(nullptr);
        m_pPage->clearEvents();
    }
    page->onLoad([this](web::Page& p) { Charge(p); });
    ConnectEvents();
}

void CDHtmlDialog::Charge(web::Page& p)
{
    const CString url = p.address();
    OnNavigateComplete(url);
    OnDocumentComplete(url);
}

void CDHtmlDialog::ReleasePage()
{
    if (m_pVue) {
        m_pVue->onLoad(nullptr);
        m_pVue->clearEvents();
        m_pVue = nullptr;
    }
    if (!m_pPage) return;
    m_pPage->onLoad(nullptr);
    m_pPage->clearEvents();
    m_pPage->showIn(0);
    m_pPage.reset();
}

bool CDHtmlDialog::preTranslateMessage(sys::Msg& msg)
{
    const sys::Msg* avant = m_pMsgCourant;
    m_pMsgCourant = &msg;
    const bool pris = ui::Dialog::preTranslateMessage(msg);
    m_pMsgCourant = avant;
    return pris;
}
