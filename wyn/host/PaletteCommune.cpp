#include "wyn/host/PaletteCommune.h"

#include <algorithm>

#include "fundal/console/CMonitors.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"

namespace {

constexpr std::size_t kLectureMax = 99990;
constexpr int kHtCaption = 2, kHtLeft = 10, kHtRight = 11, kHtTopLeft = 13, kHtTopRight = 14, kHtBottom = 15,
              kHtBottomLeft = 16, kHtBottomRight = 17;

void guillemets(std::string& texte)
{
    for (std::size_t i = 0; (i = texte.find("&quot;", i)) != std::string::npos;) texte.replace(i, 6, "\"");
}

template <class T>
constexpr DHtmlEventMapEntry lien(const char* id, DISPID evenement, HRESULT (T::*fn)(IHTMLElement*))
{
    return {id, evenement, nullptr, static_cast<DHEVTFUNC>(fn)};
}

}  // namespace

const DHtmlEventMapEntry* CMenuPaletCommun::GetDHtmlEventMap() const
{
    using P = CMenuPaletCommun;
    static const DHtmlEventMapEntry carte[] = {
        lien("CArxI", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverCArxI),
        lien("CArxI", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickCArxI),
        lien("CArx", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("CArx", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickCArx),
        lien("CArx1", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("CArx1", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickCArx),
        lien("CArx2", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("CArx2", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickCArx),
        lien("CArx3", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("CArx3", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickCArx),
        lien("Select", DISPID_HTMLELEMENTEVENTS_ONCLICK, &P::OnClickSelect),
        lien("_CMDE_", DISPID_HTMLELEMENTEVENTS_ONCHANGE, &P::OnCmde),
        lien("Projets", DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, &P::OnDblClickProjets),
        lien("Applis", DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, &P::OnDblClickApplis),
        lien("NomWau", DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, &P::OnDblClickNomWau),
        lien("NomWau", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("Projets", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("Applis", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        lien("Select", DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER, &P::OnOverTitre),
        {nullptr, 0, nullptr, nullptr}};
    return carte;
}

HRESULT CMenuPaletCommun::OnCmde(IHTMLElement* e)
{
    // The value the event carried (disp_propriete's text, without its
    // round trip to the page).
    std::string v = e->get_value();
    guillemets(v);
    const std::size_t egal = v.find('=');
    if (egal == std::string::npos || egal == 0) return com::S_FALSE;
    const std::string evenement = v.substr(0, egal), valeur = v.substr(egal + 1);
    return OnPageEvent(evenement.c_str(), valeur.c_str(), e) ? com::S_OK : com::S_FALSE;
}

void CMenuPaletCommun::OnOK()
{
    const sys::Msg* m = GetCurrentMessage();
    if (m && m->message == sys::WM_KEYDOWN) return;  // Enter does not close a palette
    CDHtmlDialog::OnOK();
}

void CMenuPaletCommun::OnCancel()
{
    const sys::Msg* m = GetCurrentMessage();
    if (m && m->message == sys::WM_KEYDOWN) return;
    CDHtmlDialog::OnCancel();
}

void CMenuPaletCommun::postNcDestroy()
{
    delete this;
}

ui::LResult CMenuPaletCommun::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == sys::WM_CLOSE) {
        destroy();
        return 0;
    }
    return CDHtmlDialog::windowProc(message, wParam, lParam);
}

bool CMenuPaletCommun::PageLocale(const char* quoi)
{
    web::Page* p = GetPage();
    const std::string adresse = p ? p->address() : std::string();
    if (web::isLocalAddress(adresse)) return true;
    Trace(std::string("\n Palette : événement ") + quoi + " ignoré, page non locale (" + adresse + ")");
    return false;
}

int CMenuPaletCommun::SauvePage(const std::string& chemin, const std::string& source)
{
    web::Page* p = GetPage();
    if (!p) return 0;
    // The document as written from its source: the page's own file when it
    // is the one shown, else the document's saved text.
    std::string texte;
    if (!(!source.empty() && web::addressOf(source) == p->address() && sys::readFile(source, texte))) {
        if (com::failed(p->documentHtml(texte))) return 0;
    }
    if (texte.size() > kLectureMax) texte.resize(kLectureMax);
    std::size_t coupe = texte.find("</head>");
    if (coupe != std::string::npos) coupe += 7;
    else if ((coupe = texte.find("<BODY")) == std::string::npos) coupe = texte.find("<body");
    texte.resize(coupe == std::string::npos ? 0 : coupe);
    com::Variant corps;
    if (com::failed(p->runScript("document.body ? document.body.outerHTML : ''", &corps))) return 0;
    texte += corps.narrow();
    return sys::replaceFile(chemin, texte) ? 1 : 0;
}

int disp_propriete(CDHtmlDialog* d, const char* id, const char* propriete, std::string& texte)
{
    texte.clear();
    com::Variant v, t;
    if (!d || !id || !propriete || com::failed(d->GetElementProperty(id, propriete, &v))) return 0;
    if (com::succeeded(com::changeType(v, com::VT_BSTR, t))) texte = t.narrow();
    guillemets(texte);
    return 1;
}

int cadre_zone(const sys::Rect& r, sys::Point p, int cadre, int titre)
{
    if (p.x < r.left - cadre || p.x >= r.right + cadre || p.y < r.top - cadre || p.y >= r.bottom + cadre) return 0;
    const int b = std::max(2 * cadre, 6);
    const sys::Rect in{r.left + b, r.top + b, r.right - b, r.bottom - b};
    if (p.x < in.left) return p.y < in.top ? kHtTopLeft : p.y > in.bottom ? kHtBottomLeft : kHtLeft;
    if (p.x > in.right) return p.y < in.top ? kHtTopRight : p.y > in.bottom ? kHtBottomRight : kHtRight;
    if (p.y < in.top + titre) return kHtCaption;
    if (p.y > in.bottom) return kHtBottom;
    return 0;
}

int rect_place_moniteur(sys::Rect* rect, int* moniteur, sys::Rect* second)
{
    if (!rect) return -1;
    int n = moniteur ? *moniteur : -1;
    const int nombre = g_Monitors.Update();
    if (n < 0 || n > nombre) n = g_Monitors.GetBestMonitor(*rect, nullptr);
    if (moniteur) *moniteur = n;
    sys::Rect zone = g_Monitors.GetWorkArea(n);
    if (zone.left == 0) zone.left = 1;
    if (zone.top == 0) zone.top = 1;
    const sys::Rect avant = *rect;
    // One axis: an edge less than 10 pixels inside snaps to the area's.
    auto axe = [](int& bas, int& haut, int zone_bas, int zone_haut) {
        const int l = haut - bas;
        if (bas < zone_bas + 10) {
            bas = zone_bas;
            haut = bas + l;
        } else if (haut > zone_haut - 10) {
            haut = zone_haut;
            bas = haut - l;
        }
    };
    auto garde = [&](sys::Rect& r) {
        axe(r.left, r.right, zone.left, zone.right);
        axe(r.top, r.bottom, zone.top, zone.bottom);
        if (r.bottom - r.top < 20) r.bottom = r.top + 20;
        if (r.right - r.left < 10) r.right = r.left + 10;
        if (r.left == 0) r.left = 1;
        if (r.top == 0) r.top = 1;
    };
    garde(*rect);
    auto differe = [](const sys::Rect& a, const sys::Rect& b) {
        return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
    };
    int resultat = differe(avant, *rect) ? 1 : 0;
    if (second) {
        const sys::Rect avant2 = *second;
        sys::Rect& s = *second;
        bool bouge = false;
        auto decale = [&](int dx, int dy) {
            s.left += dx, s.right += dx, s.top += dy, s.bottom += dy;
            bouge = true;
        };
        if (s.left >= rect->right) decale(rect->left - s.left, 0);
        else if (s.right <= rect->left) decale(rect->right - s.right, 0);
        if (s.top >= rect->bottom) decale(0, rect->top - s.top);
        else if (s.bottom <= rect->top) decale(0, rect->bottom - s.bottom);
        if (bouge) {
            if (s.right - s.left < rect->right - rect->left + 1) s.right = s.left + rect->right - rect->left + 1;
            if (s.bottom - s.top < rect->bottom - rect->top + 1) s.bottom = s.top + rect->bottom - rect->top + 1;
            garde(s);
        }
        if (differe(avant2, s)) resultat |= 2;
    }
    return resultat;
}

