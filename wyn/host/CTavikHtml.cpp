#include "wyn/host/CTavikHtml.h"

#include <cstdio>

#include "fundal/console/console.h"
#include "platform/com/Adodb.h"
#include "platform/com/Classes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"

namespace {

std::string texteDe(const com::Variant& v)
{
    std::string t;
    if (v.isEmpty() || v.isNull() || com::failed(com::toText(v, t))) t.clear();
    return t;
}

int entierDe(const com::Variant& v)
{
    std::int32_t n = 0;
    if (v.isEmpty() || v.isNull() || com::failed(com::toInt32(v, n))) n = 0;
    return n;
}

}  // namespace

CTavikHtml::CTavikHtml()
{
    m_hr = com::createObject("tavik.Html", m_pIHtml);
    if (com::failed(m_hr)) m_pIHtml.reset();
}

CTavikHtml::~CTavikHtml() = default;

com::Variant CTavikHtml::appel(const char16_t* nom, std::vector<com::Variant> arguments)
{
    if (!m_pIHtml) throw com::Error(com::E_POINTER, com::statusText(com::E_POINTER), kIidIHtml);
    com::DispId id = 0;
    m_hr = m_pIHtml->getIdOfName(nom, id);
    if (com::failed(m_hr)) throw com::Error(m_hr, com::statusText(m_hr) + " (" + sys::fromUtf16(nom) + ")", kIidIHtml);
    com::Variant r;
    com::ExcepInfo info;
    m_hr = m_pIHtml->invoke(id, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, arguments, &r, &info);
    if (com::failed(m_hr))
        throw com::Error(m_hr, info.description.empty() ? com::statusText(m_hr) : sys::fromUtf16(info.description),
                         kIidIHtml);
    return r;
}

int CTavikHtml::OpenModele(const char* modele)
{
    if (!m_pIHtml) {
        sys::messageBox(0, "Probleme de crèation de TAVIKHTML (Vérifier tavik.ocx)", "Wyn", sys::MB_OK);
        return 0;
    }
    const std::string nom = modele ? modele : "";
    const std::string ouvert = texteDe(appel(u"OpenModele", {com::Variant::text(nom)}));
    const std::string page = GetStr("$MODELE");
    if (page.size() >= 4 && ouvert.size() >= 4) {
        m_hr = entierDe(appel(u"LoadHtml", {com::Variant::text(page), com::Variant::text("")}));
    } else {
        char texte[600];
        std::snprintf(texte, sizeof texte, "Le Modele d'impression '%s' est introuvable", nom.c_str());
        sys::messageBox(0, texte, "Wyn", sys::MB_OK);
    }
    return m_hr;
}

std::string CTavikHtml::OuvreModele(const char* modele)
{
    return texteDe(appel(u"OpenModele", {com::Variant::text(modele ? modele : "")}));
}

void CTavikHtml::ExeScript(const char* script)
{
    appel(u"ExeScript", {com::Variant::text(script ? script : ""), com::Variant::text("jscript")});
}

void CTavikHtml::IExplore(const char* page)
{
    appel(u"IExplore", {com::Variant::text(page ? page : "")});
}

int CTavikHtml::SetStr(const char* nom, const char* valeur)
{
    appel(u"SetStr", {com::Variant::text(nom ? nom : ""), com::Variant::text(valeur ? valeur : "")});
    return m_hr;
}

std::string CTavikHtml::GetStr(const char* nom)
{
    return texteDe(appel(u"GetStr", {com::Variant::text(nom ? nom : "")}));
}

void CTavikHtml::CloseW()
{
    appel(u"CloseW", {});
}

int CTavikHtml::CloseModele(const char* valeur)
{
    return entierDe(appel(u"CloseModele", {com::Variant::text(valeur ? valeur : "")}));
}

void CTavikHtml::OpenDB(const char* base)
{
    appel(u"OpenDB", {com::Variant::text(base ? base : "")});
}

bool CTavikHtml::GetCon(db::Connection& connexion)
{
    const com::Variant v = appel(u"GetCon", {});
    return v.vt() == com::VT_DISPATCH && v.object() && com::connectionOf(v.object(), connexion);
}

void CTavikHtml::CloseDB()
{
    appel(u"CloseDB", {});
}

void CTavikHtml::SetDouble(const char* nom, double valeur)
{
    appel(u"SetDouble", {com::Variant::text(nom ? nom : ""), com::Variant(valeur)});
}

int CTavikHtml::LoadHtml(const char* fichier, const char* options)
{
    m_hr = entierDe(appel(u"LoadHtml", {com::Variant::text(fichier ? fichier : ""), com::Variant::text(options ? options : "")}));
    return m_hr;
}

// ------------------------------------------------------------- printing

void print_vers_texte(print_routine& sauvee)
{
    mprintf("$G$");
    sauvee = _print;
    _print = mprintf;
}

void print_restaure(print_routine sauvee)
{
    if (sauvee) _print = sauvee;
}

// ------------------------------------------------------------- brushes

const ui::Brush* brosses_dialogues[6] = {};

void brosses_couleurs()
{
    static const ui::Color couleurs[6] = {ui::rgb(255, 200, 200), ui::rgb(200, 255, 200), ui::rgb(200, 200, 255),
                                          ui::rgb(255, 255, 180), ui::rgb(180, 255, 255), ui::rgb(255, 180, 255)};
    for (int i = 0; i < 6; ++i)
        if (!brosses_dialogues[i]) brosses_dialogues[i] = new ui::Brush{couleurs[i], false};
}
