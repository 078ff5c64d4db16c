/*
 * Holds a dialog's exchange with an HTML page: it obtains the page, runs script text and named
 * functions in it, and pumps messages while waiting for an answer. InitIHTML keeps the page
 * pointers in step with bit 0x1 of m_Etat, on which Invoke and WaitFor rely. With m_pExterne set,
 * the page comes from a separate browser window. OnInitDialog starts the page; OnDocumentComplete
 * then records its address, which WaitFor can watch, and calls SetBaseHtml once the page is
 * usable.
 */
#include "tavikgen/html/CMyDHtmlDialog.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "tavikgen/html/CNavigateurExterne.h"
#include "tavikgen/html/CarteTexte.h"

namespace {

constexpr unsigned kWmKeyFirst = 0x100, kWmKeyLast = 0x109;
constexpr DISPID kDispLoad = 1049, kDispReadyState = -609;
constexpr DISPID kDispReadyStateChange2 = static_cast<DISPID>(0x80010009);

// Takes posted key messages off the queue without dispatching them, so keys typed around the
// simulated key press of WaitFor reach no window.
void videClavier()
{
    sys::Msg m{};
    while (sys::peekMessage(m, 0, kWmKeyFirst, kWmKeyLast, sys::PM_REMOVE)) {
    }
}

}  // namespace

int tavikgenTraceFlags()
{
    return pvg ? pvg->DebugFlags : 0;
}

void pauseHorloge(unsigned ms)
{
    if (ui::Driver* d = ui::Driver::current()) {
        // The driven clock moves only with the driver's waits.
        const std::uint32_t debut = ui::getTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The wait ends early when stepInput returns false, so callers can't count on
        // the full delay.
        while (ui::getTickCount() - debut < ms && d->stepInput()) {
        }
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CMyDHtmlDialog::CMyDHtmlDialog(unsigned templateId, unsigned htmlResId, ui::Hwnd parent)
    : CDHtmlDialog(templateId, htmlResId, parent)
{
}

CMyDHtmlDialog::~CMyDHtmlDialog() = default;

web::Page* CMyDHtmlDialog::PageConversation()
{
    if (m_pExterne && m_pExterne->Document()) return m_pExterne->Document();
    return GetOwnPage();
}

int CMyDHtmlDialog::InitIHTML(int force)
{
    if (!force && (m_Etat & 0x1)) return static_cast<int>(m_Etat);
    web::Page* page = nullptr;
    // With an external browser set there is no fallback to the dialog's own page: when Actualise
    // gives 0, page stays null and the bit is cleared.
    if (m_pExterne) {
        if (m_pExterne->Actualise(1)) page = m_pExterne->Document();
    } else {
        page = GetPage();  // a page attached from elsewhere, else its own
    }
    if (page && page->alive()) {
        m_pDocument3 = page;
        m_pFenetre = page;
        m_Etat |= 0x1;
    } else {
        m_pDocument3 = nullptr;
        m_pFenetre = nullptr;
        m_Etat &= ~0x1u;
    }
    return static_cast<int>(m_Etat);
}

// Picks the window in order: the one given, the external document, then the dialog's page through
// InitIHTML. A failing script runs at most 26 times, the first try and up to 25 retries, and the
// calling thread is held meanwhile.
HRESULT CMyDHtmlDialog::ExecScript(const char* script, web::Page* fenetre)
{
    if (!script) return 0;
    if (!fenetre) {
        if (m_pExterne && m_pExterne->Document()) fenetre = m_pExterne->Document();
        else if (InitIHTML(0) & 0x1) fenetre = m_pFenetre;
    }
    if (!fenetre) return 0;
    const std::string_view texte = carte::sansBalise(script);
    if (texte.empty()) return -1;
    const std::uint32_t debut = ui::getTickCount();
    HRESULT h = fenetre->runScript(texte);
    // Bounded in tries too, for a driven clock that nothing moves.
    for (int essais = 0; com::failed(h) && essais < 25; ++essais) {
        if (ui::getTickCount() - debut > 2000) break;
        pauseHorloge(100);
        h = fenetre->runScript(texte);
    }
    if (com::failed(h) && (tavikgenTraceFlags() != 0))
        mprintf("\n ***** ERROR CGeolocDlg::ExecScript(%s)", std::string(texte).c_str());
    return h;
}

CString CMyDHtmlDialog::GetElementHtml(std::string_view id)
{
    return CDHtmlDialog::GetElementHtml(id);
}

HRESULT CMyDHtmlDialog::SetElementHtml(std::string_view id, std::string_view html)
{
    return CDHtmlDialog::SetElementHtml(id, html);
}

HRESULT CMyDHtmlDialog::GetElement(std::string_view id, IHTMLElement* out)
{
    return CDHtmlDialog::GetElement(id, out);
}

int CMyDHtmlDialog::SetBaseHtml(int)
{
    return 0;
}

CString CMyDHtmlDialog::GetCMDEValue(int flags)
{
    web::Page* page = PageConversation();
    if (!page) return {};
    std::string v;
    HRESULT h = page->value("_CMDE_", v);
    // Only a missing element leads to its creation; another failure gives no value. The added
    // retCmde turns its argument into text, so retCmde(42) leaves "42" for a later call to read.
    if (h == web::kNoElement && (flags & 0x1)) {
        ExecScript("var e_=document.createElement('input');e_.type='hidden';e_.id='_CMDE_';"
                   "(document.body||document.documentElement).appendChild(e_);");
        ExecScript("function retCmde(vRet){document.getElementById('_CMDE_').value=''+vRet;}");
        h = page->value("_CMDE_", v);
    }
    m_pCmde = com::succeeded(h);
    if (!m_pCmde) return {};
    return carte::remplace(std::move(v), "&quot;", "\"");
}

// Gives an empty variant when there is no page or the call fails. Flag 0x1 allows one second call,
// and only when the page's error says the function is missing, so a function that ran and failed
// isn't run twice.
com::Variant CMyDHtmlDialog::Invoke(const char* fonction, int flags, int nArgs, com::Variant* args)
{
    if (!fonction || !(InitIHTML(0) & 0x1) || !m_pFenetre) return {};
    std::vector<com::Variant> liste;
    for (int i = 0; args && i < nArgs; ++i) liste.push_back(args[i]);
    com::Variant r;
    HRESULT h = m_pFenetre->callFunction(fonction, liste, &r);
    if (com::failed(h) && (flags & 0x1) && m_pFenetre->lastError().text.find("fonction absente") != std::string::npos) {
        // SetBaseHtml is virtual and an override may change the page, so the page is tested again
        // before the second call.
        SetBaseHtml(0);
        if (!(InitIHTML(0) & 0x1) || !m_pFenetre) return {};
        h = m_pFenetre->callFunction(fonction, liste, &r);
    }
    return com::succeeded(h) ? r : com::Variant();
}

com::Variant CMyDHtmlDialog::InvokeStr(const char* fonction, int flags, const char* arg)
{
    if (!arg) return Invoke(fonction, flags, 0, nullptr);
    com::Variant v = com::Variant::text(arg);
    return Invoke(fonction, flags, 1, &v);
}

// Polls the page function while dispatching messages. A positive timeoutMs waits for its text to
// equal attendu, a negative one for it to differ: -3000 with an empty attendu waits up to 3
// seconds for a non-empty answer. An address containing partieUrl also ends the wait. Zero gives
// "timeout" at once, because the limit is tested before the answer.
CString CMyDHtmlDialog::WaitFor(const char* fonction, const char* attendu, int timeoutMs, const char* partieUrl, int vk)
{
    const std::uint32_t debut = ui::getTickCount();
    const auto debutReel = std::chrono::steady_clock::now();
    const std::string att = attendu ? attendu : "";
    const std::string partie = partieUrl ? partieUrl : "";
    const bool etoile = !partie.empty() && partie[0] == '*';
    // With '*' the old address is forgotten, so that only a document completed from here on ends
    // the wait.
    if (etoile) m_UrlCourante.clear();
    // Later polls let Invoke call SetBaseHtml for a missing function only when no page was held at
    // the start.
    const bool avaitDocument = (m_Etat & 0x1) != 0;
    const std::string fn = fonction ? fonction : "";
    auto evalue = [&](int flags) { return fn.empty() ? CString() : InvokeStr(fn.c_str(), flags, nullptr).narrow(); };
    CString res = evalue(1);
    if (vk) {
        videClavier();
        ExecScript("window.confirm = function() {return true;};");
    }
    const std::uint32_t limite = static_cast<std::uint32_t>(timeoutMs < 0 ? -static_cast<long long>(timeoutMs) : timeoutMs);
    ui::Driver* driver = ui::Driver::current();
    auto ecoule = [&] {
        const auto reel = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debutReel).count();
        // A driven clock that nothing moves still ends on real time.
        return ui::getTickCount() - debut >= limite || (driver && static_cast<std::uint64_t>(reel) >= limite + 2000ull);
    };
    for (;;) {
        if (ecoule()) {
            res = "timeout";
            break;
        }
        if (timeoutMs > 0 && res == att) break;
        if (timeoutMs < 0 && res != att) break;
        if (!partie.empty() && !m_UrlCourante.empty() && (etoile || m_UrlCourante.find(partie) != std::string::npos)) break;
        if (!sys::isWindow(GetHWnd())) {
            res = "closed";
            break;
        }
        sys::Msg m{};
        bool pris = sys::peekMessage(m);
        if (!pris && driver && driver->stepInput()) continue;
        if (!pris) {
            // The next message, within what time is left.
            const std::uint32_t passe = std::min<std::uint32_t>(limite, ui::getTickCount() - debut);
            // passe is capped at limite so the subtraction can't wrap. Slices of at most 100 ms
            // keep the tests at the top of the loop running.
            sys::waitMessage(driver ? 10 : std::max(1, std::min(static_cast<int>(limite - passe), 100)));
            pris = sys::peekMessage(m);
        }
        if (!pris) {
            // This platform's pages post nothing while they work: a quiet
            // spell asks the page again.
            if (sys::isWindow(GetHWnd()) && (m_Etat & 0x1) && !fn.empty()) res = evalue(avaitDocument ? 0 : 1);
            continue;
        }
        if (tavikgenTraceFlags() & 0x4)
            mprintf("\n WaitFor MSG=%x ,::IsWindow(GetHWnd())=%d  ", m.message, sys::isWindow(GetHWnd()) ? 1 : 0);
        // With vk set, message 0x8002 brings the dialog forward and sends that key to the focused
        // window, or to the dialog when nothing has the focus.
        if (m.message == 0x8002 && vk) {
            sys::setForegroundWindow(GetHWnd());
            sys::keybdEvent(sys::getFocus() ? sys::getFocus() : GetHWnd(), static_cast<unsigned char>(vk), 0, 0);
        }
        if (!ui::preTranslate(m)) {
            ui::translateMessage(m);
            sys::dispatchMessage(m);
        }
        // Dispatching may have destroyed the dialog, so its window is tested again before the page
        // is asked.
        if ((m.message & 0x8000) && sys::isWindow(GetHWnd()) && (m_Etat & 0x1) && !fn.empty())
            res = evalue(avaitDocument ? 0 : 1);
    }
    if (vk) videClavier();
    return res;
}

int CMyDHtmlDialog::LoadJsFile(const char* fichier)
{
    if (!fichier) return -1;
    std::string texte;
    if (!sys::readFile(fichier, texte)) {
        std::string dans = m_DirCode;
        if (!dans.empty() && dans.back() != '\\' && dans.back() != '/') dans += '\\';
        if (dans.empty() || !sys::readFile(dans + fichier, texte)) return -1;
    }
    texte += "\r\n";
    return static_cast<int>(ExecScript(texte.c_str()));
}

int CMyDHtmlDialog::SetTitre(CString& out, const char* fonction, const char* titre, const char* tip, long taille)
{
    out = carte::teteDessin(fonction ? fonction : "", titre, tip, taille);
    return 1;
}

bool CMyDHtmlDialog::OnInitDialog()
{
    // Navigation starts only when no document is shown, and the page is fetched again after the
    // wait because it may have changed. The ui::Dialog step is called directly, leaving out the
    // one of CDHtmlDialog, and the page is attached afterwards.
    if (m_pExterne) {
        if (!m_pExterne->Actualise(1) || !m_pExterne->Document()) {
            if (!m_UrlDepart.empty()) m_pExterne->Navigue(m_UrlDepart.c_str());
        }
        m_pExterne->AttendPret(6000);
        m_pExterne->Actualise(1);
        InitIHTML(1);
        const bool focus = ui::Dialog::onInitDialog();
        if (web::Page* p = m_pExterne->Document()) AttachPage(p);
        return focus;
    }
    SetHostFlags(GetHostFlags() | DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE | DOCHOSTUIFLAG_FLAT_SCROLLBAR |
                 DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION);
    m_strStartPage = m_UrlDepart;
    const bool focus = CDHtmlDialog::OnInitDialog();
    m_Phase = 0x1;
    return focus;
}

void CMyDHtmlDialog::OnDocumentComplete(const CString& url)
{
    CDHtmlDialog::OnDocumentComplete(url);
    m_UrlCourante = url;
    if (tavikgenTraceFlags()) mprintf("\n OnDocumentComplete(%s)", url.c_str());
    // The refresh is forced because the cached pointers may belong to an earlier page. Bit 0x2 is
    // set ahead of SetBaseHtml, so a load completed during that call doesn't enter it a second
    // time.
    if (!(m_Phase & 0x2) && (InitIHTML(1) & 0x1)) {
        m_Phase |= 0x2;
        SetBaseHtml(0);
    }
    // An external page gives no element events before the map connects
    // them: its load stands for them.
    if (m_pExterne) {
        HRESULT hr = com::S_OK;
        DHtmlEventHook(&hr, kDispLoad, nullptr);
    }
}

bool CMyDHtmlDialog::DHtmlEventHook(HRESULT* phr, DISPID dispId, IHTMLElement* element)
{
    if (tavikgenTraceFlags() & 0x2)
        mprintf("\n phr=%x,dispIdMember=%x,pDispParams=%x,pVarResult=%x,puArgErr=%x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(phr)), static_cast<unsigned>(dispId),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(element)), 0u, 0u);
    const bool pris = CDHtmlDialog::DHtmlEventHook(phr, dispId, element);
    // Only an external page that reports itself ready without a "_CMDE_" element starts the timer.
    // Bit 0x200 marks it as started, so further ready events don't start it again.
    if (m_pExterne && !(m_Etat & 0x200) &&
        (dispId == kDispReadyState || dispId == kDispLoad || dispId == kDispReadyStateChange2)) {
        web::Page* p = PageConversation();
        std::string v;
        if (p && p->value("_CMDE_", v) == web::kNoElement) DemarreTimerPagePrete(500);
    }
    return pris;
}

void CMyDHtmlDialog::DemarreTimerPagePrete(unsigned ms)
{
    // Without a window the bit stays off, so a later event can try again.
    if (!GetHWnd()) return;
    ui::setTimer(GetHWnd(), kTimerPagePrete, ms);
    m_Etat |= 0x200;
}

ui::LResult CMyDHtmlDialog::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == sys::WM_TIMER && wParam == kTimerPagePrete) {
        OnTimerPagePrete();
        return 0;
    }
    return CDHtmlDialog::windowProc(message, wParam, lParam);
}
