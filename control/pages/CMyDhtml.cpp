/*
 * Hosts a template's HTML page in a dialog window, modal or not, and tells the template how it
 * ended. Clicks on the page's buttons arrive through the event table and end in OnOK or OnCancel,
 * where the bits of m_Mode, set by the code that opens the page, decide what closing does to the
 * owner. AttendPage is the message loop that waits for a page to load.
 */
#include "control/pages/CMyDhtml.h"

#include <chrono>

#include "control/modele/CModele.h"
#include "control/serveur/Ressources.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"

namespace {

// How long a page whose state cannot be read is waited for.
constexpr std::chrono::seconds kMuetMax{300};

constexpr const char* kServiceSecurite = "{79EAC9EE-BAF9-11CE-8C82-00AA004BA90B}";

const DHtmlEventMapEntry kEvenements[] = {
    DHTML_EVENT<CMyDhtml>("ButtonTest", DISPID_HTMLELEMENTEVENTS_ONCLICK, &CMyDhtml::OnButtonTest),
    DHTML_EVENT<CMyDhtml>("ButtonOK", DISPID_HTMLELEMENTEVENTS_ONCLICK, &CMyDhtml::OnButtonOK),
    DHTML_EVENT<CMyDhtml>("ButtonCancel", DISPID_HTMLELEMENTEVENTS_ONCLICK, &CMyDhtml::OnButtonCancel),
    {nullptr, 0, nullptr, nullptr}};

}  // namespace

// The argument may be a drive path or already an address, so both readings are tried. Anything not
// local is left to the browser's default handling.
HRESULT CCustomControlSite::ProcessUrlAction(std::string_view adresse)
{
    const std::string a(adresse);
    const bool fichier = web::isLocalAddress(web::addressOf(a)) || web::isLocalAddress(a);
    return fichier ? URLPOLICY_ALLOW : INET_E_DEFAULT_ACTION;
}

CCustomControlSite* CCustomControlSite::QueryService(std::string_view service)
{
    return sys::equalsNoCase(service, kServiceSecurite) ? this : nullptr;
}

CMyDhtml::CMyDhtml(CModele* owner) : m_pOwner(owner)
{
    AFX_MANAGE_STATE(TavikModuleState());
    ui::DialogTemplate t;
    if (AfxGetModuleState()->FindTemplate(IDD_MODELE, t)) setTemplate(std::move(t));
    m_nHtmlResID = IDR_HTML_MODELE;
    m_Hauteur = m_Largeur = 10;
}

CMyDhtml::CMyDhtml(const char* adresse, ui::Hwnd parent, CModele* owner) : m_pOwner(owner)
{
    AFX_MANAGE_STATE(TavikModuleState());
    ui::DialogTemplate t;
    if (AfxGetModuleState()->FindTemplate(IDD_MODELE, t)) setTemplate(std::move(t));
    setParentWindow(parent);
    m_strAdresse = adresse ? adresse : "";
    m_strStartPage = m_strAdresse;
    m_Hauteur = m_Largeur = 100;
}

CMyDhtml::~CMyDhtml()
{
    // Destroyed here, while the members of this class still exist for messages sent during the
    // destruction.
    if (hwnd()) destroy();
}

const DHtmlEventMapEntry* CMyDhtml::GetDHtmlEventMap() const { return kEvenements; }

bool CMyDhtml::OnInitDialog()
{
    AFX_MANAGE_STATE(TavikModuleState());
    SetHostFlags(GetHostFlags() | DOCHOSTUIFLAG_FLAT_SCROLLBAR);
    if (m_Hauteur || m_Largeur) {
        // The client area keeps its top left corner and takes the size asked.
        const ui::Rect w = windowRect(), c = clientRect();
        // The frame is the window less its client area. With a 216 by 239 window around a 200 by
        // 200 client, the frame is 16 by 39, and asking for 400 by 300 gives a window of 416 by
        // 339. A size of 0 keeps the present one.
        const int cadreX = (w.right - w.left) - (c.right - c.left), cadreY = (w.bottom - w.top) - (c.bottom - c.top);
        const int largeur = m_Largeur ? m_Largeur : c.right - c.left, hauteur = m_Hauteur ? m_Hauteur : c.bottom - c.top;
        move(ui::Rect{w.left, w.top, w.left + largeur + cadreX, w.top + hauteur + cadreY});
    }
    const bool r = CDHtmlDialog::OnInitDialog();
    if (m_Visible) show(m_Visible);
    return r;
}

void CMyDhtml::OnOK()
{
    updateData(true);
    endDialog(ui::IDOK);
}

// m_Mode says what cancelling entails: 4 marks the owner cancelled, 2 closes its database, 1
// destroys a window that is not modal, and 16 is added to record the cancel. That last write comes
// after destroy, so destroying the window must not delete this object.
void CMyDhtml::OnCancel()
{
    if ((m_Mode & 4) && m_pOwner) m_pOwner->m_Etat |= 1;
    endDialog(ui::IDCANCEL);
    if ((m_Mode & 2) && m_pOwner) m_pOwner->CloseDB();
    if ((m_Mode & 1) && !isModal() && hwnd()) destroy();
    m_Mode |= 16;
}

HRESULT CMyDhtml::OnButtonTest(IHTMLElement*)
{
    updateData(true);
    return 0;
}

HRESULT CMyDhtml::OnButtonOK(IHTMLElement*)
{
    OnOK();
    return 0;
}

HRESULT CMyDhtml::OnButtonCancel(IHTMLElement*)
{
    OnCancel();
    return 0;
}

CCustomControlSite* CMyDhtml::GetControlSite()
{
    // Made on first request and owned by the dialog; the pointer returned is good as long as the
    // dialog lives.
    if (!m_pSite) m_pSite = std::make_unique<CCustomControlSite>();
    return m_pSite.get();
}

// Returns 1 only when the page is complete, 0 when it is missing, dead or waited for too long.
// Messages are dispatched meanwhile, so other handlers can run before it returns.
int CMyDhtml::AttendPage(web::Page* page)
{
    if (!page) return 0;
    using Horloge = std::chrono::steady_clock;
    auto lu = Horloge::now();
    int fin = -1;
    for (int cycle = 0; cycle < 50000; ++cycle) {
        sys::waitMessage(5);
        sys::Msg m;
        while (sys::peekMessage(m)) {
            ui::translateMessage(m);
            sys::dispatchMessage(m);
        }
        // Tested after the messages, since one of them may have closed the page.
        if (!page->alive()) return 0;
        web::ReadyState etat = web::Uninitialized;
        const com::HResult h = page->readyState(etat);
        // A state that could not be read (the page busy past the probe's
        // time-out, or between two documents) is no state: the wait goes
        // on, unread for kMuetMax at most. A page waiting for this thread
        // to answer its own call cannot move on meanwhile: uninitialised.
        if (com::failed(h) && h != com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL) {
            // lu is the time of the last state read, so the limit applies to one unbroken silence,
            // not to the whole wait.
            if (Horloge::now() - lu > kMuetMax) return 0;
            continue;
        }
        lu = Horloge::now();
        if (etat == web::Complete) return 1;
        // The first interactive or uninitialised state starts a grace of 200 turns, and later
        // states do not move it: seen at turn 30, the wait ends at turn 230 unless the page
        // completes.
        if (fin < 0 && (etat == web::Interactive || etat == web::Uninitialized)) fin = cycle + 200;
        if (fin >= 0 && cycle >= fin) return 0;
    }
    return 0;
}
