// CDHtmlDialog: the framework's DHTML dialog, a dialog of the dialog layer
// whose page pane (AFX_IDC_BROWSER, over the client area when the dialog
// opens) shows a web::Page.
//
//   Start page: a Windows path or an address (m_strStartPage), else the
//   module's "HTML" resource named by m_szHTMLResource or "#<id>" of
//   m_nHtmlResID (ModuleState.h), loaded as text; none: about:blank.
//   Opening: OnInitDialog makes the page, connects the event map and
//   navigates to the start page without waiting. Each document that loads,
//   whoever navigated, gives OnNavigateComplete then OnDocumentComplete
//   with its address (m_strCurrentUrl), on the dialog's thread.
//   Events: GetDHtmlEventMap lists (element id, event, handler); every
//   event first passes DHtmlEventHook, which may take it. An event is a
//   platform dispatch number (DISPID_HTMLELEMENTEVENTS_*) or the page's own
//   name for it (EventName). The element given to a handler is the one of
//   the map's id, with what the event carried (mouse place, keys).
//   Keys: Enter and Escape pressed in the page call OnOK and OnCancel, as
//   the dialog manager's do; GetCurrentMessage is then a WM_KEYDOWN.
//   Host flags: kept as given (the page shows no browser chrome anyway).
//   Without a browser the dialog still opens: the page calls fail.
// Threads: the dialog's thread, which owns its page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"
#include "platform/ui/Dialog.h"
#include "platform/web/Page.h"
#include "widgal/api.h"
#include "widgal/mfc/afxtypes.h"

using HRESULT = com::HResult;
using DISPID = long;

// The page pane's id.
constexpr int AFX_IDC_BROWSER = 0xE800;

// Events by the platform's dispatch numbers.
constexpr DISPID DISPID_HTMLELEMENTEVENTS_ONCLICK = -600, DISPID_HTMLELEMENTEVENTS_ONDBLCLICK = -601,
                 DISPID_HTMLELEMENTEVENTS_ONKEYDOWN = -602, DISPID_HTMLELEMENTEVENTS_ONKEYUP = -604,
                 DISPID_HTMLELEMENTEVENTS_ONKEYPRESS = -603, DISPID_HTMLELEMENTEVENTS_ONMOUSEDOWN = -605,
                 DISPID_HTMLELEMENTEVENTS_ONMOUSEUP = -607, DISPID_HTMLELEMENTEVENTS_ONMOUSEMOVE = -606,
                 DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER = -2147418104,
                 DISPID_HTMLELEMENTEVENTS_ONMOUSEOUT = -2147418103,
                 DISPID_HTMLELEMENTEVENTS_ONFOCUS = -2147412098, DISPID_HTMLELEMENTEVENTS_ONBLUR = -2147412097,
                 DISPID_HTMLELEMENTEVENTS_ONCHANGE = 1001, DISPID_HTMLELEMENTEVENTS_ONCONTEXTMENU = 1023,
                 DISPID_HTMLELEMENTEVENTS_ONREADYSTATECHANGE = -609;

// Browser host flags (kept only).
constexpr std::uint32_t DOCHOSTUIFLAG_DIALOG = 0x1, DOCHOSTUIFLAG_DISABLE_HELP_MENU = 0x2,
                        DOCHOSTUIFLAG_NO3DBORDER = 0x4, DOCHOSTUIFLAG_SCROLL_NO = 0x8,
                        DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE = 0x10, DOCHOSTUIFLAG_OPENNEWWIN = 0x20,
                        DOCHOSTUIFLAG_FLAT_SCROLLBAR = 0x80, DOCHOSTUIFLAG_THEME = 0x40000,
                        DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION = 0x10000;

class CDHtmlDialog;

// An element of the dialog's page, by id.
class WIDGAL_API IHTMLElement {
public:
    IHTMLElement() = default;
    IHTMLElement(CDHtmlDialog* dialog, std::string id, web::Event event = {})
        : m_pDialog(dialog), m_strId(std::move(id)), m_Event(std::move(event))
    {
    }
    const CString& id() const { return m_strId; }
    // What the event carried (empty outside an event).
    const web::Event& event() const { return m_Event; }
    CDHtmlDialog* dialog() const { return m_pDialog; }

    // "" when the element or the page is missing.
    CString get_title() const { return attribute("title"); }
    HRESULT put_title(std::string_view title) const;
    CString get_value() const;
    HRESULT put_value(std::string_view value) const;
    CString get_tagName() const;
    CString attribute(std::string_view name) const;
    HRESULT getProperty(std::string_view name, com::Variant& out) const;
    HRESULT setProperty(std::string_view name, const com::Variant& value) const;
    HRESULT get_outerHTML(CString& out) const;
    HRESULT offsetRect(web::Rect& out) const;
    // Fires an event on the element (a dispatch number or a name).
    HRESULT FireEvent(std::string_view name) const;

private:
    CDHtmlDialog* m_pDialog = nullptr;
    CString m_strId;
    web::Event m_Event;
};

using DHEVTFUNC = HRESULT (CDHtmlDialog::*)(IHTMLElement*);

struct DHtmlEventMapEntry {
    const char* szName;  // the element's id; null ends the map
    DISPID dispId;       // 0: by szEvent
    const char* szEvent;  // the page's event name when dispId is 0
    DHEVTFUNC pfnEventFunc;
};

// A map entry for a subclass's handler.
template <class T>
constexpr DHtmlEventMapEntry DHTML_EVENT(const char* id, DISPID dispId, HRESULT (T::*fn)(IHTMLElement*))
{
    return {id, dispId, nullptr, static_cast<DHEVTFUNC>(fn)};
}

class WIDGAL_API CDHtmlDialog : public ui::Dialog {
public:
    CDHtmlDialog();
    // The template of that id from the current module (ModuleState.h), the
    // start page from its "HTML" resource of htmlResId (0: none).
    explicit CDHtmlDialog(unsigned templateId, unsigned htmlResId = 0, ui::Hwnd parent = 0);
    ~CDHtmlDialog() override;

    // The page name of a dispatch number ("click", "change" ...; "" unknown).
    static std::string EventName(DISPID dispId);

    // Modeless: the template of that id (0: the one given), shown.
    virtual bool Create(unsigned templateId = 0, ui::Hwnd parent = 0);
    virtual std::intptr_t DoModal() { return ui::Dialog::doModal(); }

    virtual bool OnInitDialog();
    virtual void OnOK() { ui::Dialog::onOK(); }
    virtual void OnCancel() { ui::Dialog::onCancel(); }
    virtual void OnNavigateComplete(const CString& url);
    virtual void OnDocumentComplete(const CString& url);
    // Every page event passes here first; true when taken (*phr its result).
    virtual bool DHtmlEventHook(HRESULT* phr, DISPID dispId, IHTMLElement* element);
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap() const { return nullptr; }

    // Navigation: a Windows path or an address; the module's resource.
    void Navigate(std::string_view pathOrUrl);
    bool LoadFromResource(std::string_view name);
    bool LoadFromResource(unsigned id);
    CString GetCurrentUrl() const { return m_strCurrentUrl; }

    // Elements by id.
    HRESULT GetElement(std::string_view id, IHTMLElement* out);
    bool HasElement(std::string_view id);
    CString GetElementHtml(std::string_view id);
    HRESULT SetElementHtml(std::string_view id, std::string_view html);
    CString GetElementText(std::string_view id);
    HRESULT SetElementText(std::string_view id, std::string_view text);
    HRESULT GetElementProperty(std::string_view id, std::string_view name, com::Variant* out);
    HRESULT SetElementProperty(std::string_view id, std::string_view name, const com::Variant& value);
    // Runs script text in the page (its value in result).
    HRESULT ExecScript(std::string_view script, com::Variant* result = nullptr);

    std::uint32_t GetHostFlags() const { return m_dwHostFlags; }
    void SetHostFlags(std::uint32_t flags) { m_dwHostFlags = flags; }

    // The page the dialog talks to: the one attached, else its own (null
    // before OnInitDialog, after the window goes and once released).
    web::Page* GetPage() const { return m_pVue ? m_pVue : m_pPage.get(); }
    // Another page (a browser window's) takes the place of the dialog's own
    // for element access, scripts, the event map and the document
    // notifications; null gives them back to its own. The caller keeps
    // the page alive while attached.
    void AttachPage(web::Page* page);
    web::Page* GetOwnPage() const { return m_pPage.get(); }
    void ReleasePage();
    // The message being handled (null outside one).
    const sys::Msg* GetCurrentMessage() const { return m_pMsgCourant; }

    // The dialog layer's entries.
    bool onInitDialog() final { return OnInitDialog(); }
    void onOK() final { OnOK(); }
    void onCancel() final { OnCancel(); }
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    std::string_view typeName() const override { return "CDHtmlDialog"; }

    CString m_strCurrentUrl;
    CString m_strStartPage;    // a path or an address; first choice
    CString m_szHTMLResource;  // a resource name; second
    unsigned m_nHtmlResID = 0;  // a resource id; third

protected:
    // Connects the event map (and the keys) to the page again.
    void ConnectEvents();
    std::uint32_t m_dwHostFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;

private:
    void Evenement(const std::string& id, DISPID dispId, const web::Event& e);
    void Touche(const web::Event& e);
    void Charge(web::Page& p);
    std::unique_ptr<web::Page> m_pPage;
    web::Page* m_pVue = nullptr;
    const sys::Msg* m_pMsgCourant = nullptr;
};
