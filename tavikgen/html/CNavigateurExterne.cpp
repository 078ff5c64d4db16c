/*
 * Runs a browser window and keeps its current page shared with the owning dialog. Navigue opens
 * the window if needed, loads an address and waits; Actualise compares the window with the cached
 * page and hands changes to the owner. When the window ends, Termine clears the pointers on both
 * sides. The window object belongs to this class, while pages and owner are plain pointers it
 * doesn't own.
 */
#include "tavikgen/html/CNavigateurExterne.h"

#include <chrono>
#include <thread>

#include "platform/sys/bus.h"
#include "platform/sys/window.h"
#include "tavikgen/html/CMyDHtmlDialog.h"
#include "tavikgen/html/CarteTexte.h"

// Quitte writes to the owner while a window is held, so the owner must still exist here or have
// been replaced through Attache.
CNavigateurExterne::~CNavigateurExterne()
{
    Quitte();
}

void CNavigateurExterne::Attache(CMyDHtmlDialog* owner)
{
    // Clearing the cached page and handle makes the next Actualise pass them to the new owner; the
    // browser window itself is kept.
    m_pDocument = nullptr;
    m_pFenetre = nullptr;
    m_hWnd = 0;
    m_pOwner = owner;
}

void CNavigateurExterne::Termine()
{
    m_pDocument = nullptr;
    m_pFenetre = nullptr;
    m_hWnd = 0;
    if (m_pOwner) {
        m_pOwner->AttachPage(nullptr);
        m_pOwner->m_pFenetre = nullptr;
        m_pOwner->m_pDocument3 = nullptr;
        m_pOwner->m_hWndExterne = 0;
        m_pOwner->m_Etat &= ~0x1u;
    }
}

void CNavigateurExterne::Quitte()
{
    if (!m_pNavigateur) return;
    // The owner lets go of the page before it goes.
    Termine();
    // Moving the window out first makes a nested Quitte return at once, and removing the handler
    // keeps quit from calling Termine again.
    std::unique_ptr<web::BrowserWindow> n = std::move(m_pNavigateur);
    n->onEnded(nullptr);
    n->quit();
}

int CNavigateurExterne::Libere(int flags)
{
    if ((flags & 4) && m_pFenetre) {
        m_pFenetre = nullptr;
        m_hWnd = 0;
    }
    if (flags & 2) {
        if (m_pDocument && m_pOwner) m_pOwner->AttachPage(nullptr);
        m_pDocument = nullptr;
    }
    if (flags & 1) Quitte();
    return 0;
}

int CNavigateurExterne::EtatPret()
{
    return m_pNavigateur ? static_cast<int>(m_pNavigateur->readyState()) : 0;
}

bool CNavigateurExterne::ElementParId(const char* id)
{
    if (!m_pNavigateur || !m_pDocument || !id) return false;
    com::Variant v;
    return com::succeeded(m_pDocument->property(id, "id", v));
}

int CNavigateurExterne::Actualise(int flags)
{
    // Gone: the window closed, or none held.
    if ((m_hWnd && !sys::isWindow(m_hWnd)) || !m_pNavigateur || !m_pNavigateur->alive()) {
        // The handler is removed before the window object goes, so its end doesn't call back into
        // Termine.
        if (m_pNavigateur) m_pNavigateur->onEnded(nullptr);
        m_pNavigateur.reset();
        Libere(7);
        Termine();
        return 0;
    }
    // A hidden window isn't kept: Libere(7) closes it through Quitte, and the next Navigue opens
    // another.
    if (!m_pNavigateur->visible()) {
        Libere(7);
        Termine();
        return 0;
    }
    if (flags == 0) return 1;
    web::Page* doc = m_pNavigateur->page();
    if (doc != m_pDocument) {
        m_pDocument = doc;
        m_pFenetre = nullptr;
        if (m_pOwner) {
            m_pOwner->AttachPage(doc);
            m_pOwner->m_pDocument3 = doc;
        }
    }
    if ((!m_pFenetre || (flags & 4)) && m_pDocument) {
        m_pFenetre = m_pDocument;
        if (m_pOwner) m_pOwner->m_pFenetre = m_pFenetre;
    }
    if (!m_hWnd || (flags & 4) || (flags & 8)) {
        m_hWnd = m_pNavigateur->handle();
        if (m_pOwner) m_pOwner->m_hWndExterne = m_hWnd;
    }
    // A 0 here means a visible window with no page; unlike in the cases above, it stays open.
    return doc ? 1 : 0;
}

int CNavigateurExterne::AttendPret(int timeoutMs)
{
    const auto debut = std::chrono::steady_clock::now();
    for (;;) {
        if (!m_pNavigateur || !m_pNavigateur->alive()) return -1;
        if (!m_pNavigateur->busy() && m_pNavigateur->readyState() == web::Complete) return 0;
        if (std::chrono::steady_clock::now() - debut > std::chrono::milliseconds(timeoutMs)) return -1;
        // The page's events keep reaching this thread while it waits.
        sys::waitMessage(100);
        sys::Msg m{};
        // At most 50 messages a turn, so a busy queue can't put off the ready and time-out tests.
        // A dispatched message may end the window, which is why m_pNavigateur is tested on each
        // turn.
        for (int i = 0; i < 50 && sys::peekMessage(m); ++i) sys::dispatchMessage(m);
    }
}

int CNavigateurExterne::Navigue(const char* url)
{
    if (!Actualise(1)) {
        m_pNavigateur = std::make_unique<web::BrowserWindow>();
        // Closed by the user: the page is forgotten before it goes; the
        // window object itself at the next Actualise.
        m_pNavigateur->onEnded([this] { Termine(); });
        m_pDocument = nullptr;
    }
    if (!m_pNavigateur || !m_pNavigateur->alive()) return -1;
    Libere(6);
    m_pNavigateur->stop();
    if (com::failed(m_pNavigateur->navigate(url ? url : ""))) return -2;
    m_pNavigateur->setVisible(true);
    // The result is ignored: a page still loading after 6 seconds can yet give 0.
    AttendPret(6000);
    return Actualise(1) ? 0 : 1;
}

int CNavigateurExterne::UrlCourante(CString& out)
{
    if (!m_pNavigateur || !m_pNavigateur->page()) return -1;
    out = m_pNavigateur->page()->address();
    return 0;
}

com::HResult CNavigateurExterne::SetValeur(const char* id, const char* valeur)
{
    Actualise(1);
    if (!m_pDocument || !id) return -1;
    const com::HResult h = m_pDocument->setValue(id, valeur ? valeur : "");
    return h == web::kNoElement ? -1 : h;
}

com::HResult CNavigateurExterne::ExecScript(const char* script)
{
    if (!m_pFenetre || !script) return -1;
    // Flag 4 takes the script window and handle again. The call may also find the browser closed,
    // hence the second test. Unlike in the dialog's ExecScript, a failure isn't retried.
    Actualise(6);
    if (!m_pFenetre) return -1;
    return m_pFenetre->runScript(carte::sansBalise(script));
}

ui::Hwnd CNavigateurExterne::FenetreDuProcessus()
{
    const int pid = sys::getCurrentProcessId();
    ui::Hwnd dernier = 0;
    for (ui::Hwnd h : sys::enumWindows()) {
        int p = 0;
        sys::getWindowThreadProcessId(h, &p);
        if (p != pid) continue;
        if (sys::isWindowVisible(h)) return h;
        dernier = h;
    }
    return dernier;
}
