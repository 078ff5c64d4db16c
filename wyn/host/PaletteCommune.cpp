#include "wyn/host/PaletteCommune.h"

#include "platform/sys/files.h"
#include "platform/sys/window.h"

namespace {

constexpr std::size_t kLectureMax = 99990;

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
