#include "geomesure/ajustements/FenetreGeom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

using fundal::formatC;

namespace {

FenetreGeom* g_Courante = nullptr;

std::vector<std::unique_ptr<FenetreGeom>>& ouvertes()
{
    static std::vector<std::unique_ptr<FenetreGeom>> liste;
    return liste;
}

// The first n ";" fields of text as numbers (missing ones 0).
std::vector<double> champs(const char* text, std::size_t n)
{
    std::vector<double> v(n, 0.0);
    const std::vector<std::string> f = geomesure::decoupe(text, ';');
    for (std::size_t i = 0; i < n && i < f.size(); ++i) v[i] = geomesure::fini(fundal::atofC(f[i].c_str()));
    return v;
}

}  // namespace

FenetreGeom* (*FenetreGeom::s_Nouvelle)(void*) = nullptr;

FenetreGeom::FenetreGeom(void* parent) : m_pParent(parent), m_pLines(new CLinesPoints(nullptr))
{
    if (g_Courante) {
        m_TypeObjet = g_Courante->m_TypeObjet;
        m_ModeHelmert = g_Courante->m_ModeHelmert;
        m_ModeEchelle = g_Courante->m_ModeEchelle;
    }
    m_pLines->m_pEnteteGeom = this;
}

FenetreGeom::~FenetreGeom()
{
    if (g_Courante == this) g_Courante = nullptr;
    delete m_pObjets;
    delete m_pPointsFinaux;
    delete m_pLines;
}

CString FenetreGeom::GetParamGeom()
{
    return formatC("%d;%d;%d", m_TypeObjet, m_ModeHelmert, m_ModeEchelle);
}

CString FenetreGeom::GetResultat() { return m_pObjet ? m_pObjet->GetStrParam() : CString(); }

CString FenetreGeom::GetResEmq() { return m_pObjet ? m_pObjet->GetStrEmq() : CString(); }

int FenetreGeom::SetParamGeom(const char* text)
{
    if (!text || !*text) return 0;
    const std::vector<double> v = champs(text, 3);
    m_TypeObjet = static_cast<std::int32_t>(v[0]);
    m_ModeHelmert = static_cast<std::int32_t>(v[1]);
    m_ModeEchelle = static_cast<std::int32_t>(v[2]);
    if (m_TypeObjet >= 1) NewObjetGeom();
    return 1;
}

int FenetreGeom::SetResultat(const char* text)
{
    if (!text || !*text) return 0;
    if (!m_pObjet) return 1;
    const std::vector<double> v = champs(text, 8);
    for (int i = 0; i < 8; ++i) m_pObjet->m_Param[9 + i] = v[static_cast<std::size_t>(i)];
    return 1;
}

int FenetreGeom::SetResEmq(const char* text)
{
    if (!text || !*text) return 0;
    if (!m_pObjet) return 1;
    const std::vector<double> v = champs(text, 4);
    m_pObjet->SetEmq(v.data());
    return 1;
}

void FenetreGeom::NewObjetGeom()
{
    std::unique_ptr<CObjetGeom> o;
    switch (m_TypeObjet) {
    case 1: o = std::make_unique<CPlane>(); break;
    case 2: o = std::make_unique<CCircle>(); break;
    case 3:
        o = std::make_unique<CCircle>();
        o->m_Type = 3;
        break;
    case 4: o = std::make_unique<CSphere>(); break;
    case 5: o = std::make_unique<CEllipse>(); break;
    case 6: o = std::make_unique<CHelmert>(); break;
    case 7: {
        auto d = std::make_unique<CDroite>();
        d->SetDirection(CPoint3d(0, 0, 1));
        o = std::move(d);
        break;
    }
    default: return;
    }
    m_pObjetPropre = std::move(o);
    m_pObjet = m_pObjetPropre.get();
    m_pLines->m_pObjetGeom = m_pObjet;
}

void FenetreGeom::MajResume()
{
    m_Resume = CString("Calcul : ") + NomType(m_TypeObjet) + " Moindres Carrés";
    if (m_TypeObjet == 6)
        m_Resume += formatC(" ( TX TY%s%s%s%s )", m_ModeHelmert != 1 ? " TZ" : "",
                            m_ModeEchelle == 2 ? " ech" : "", m_ModeHelmert == 3 ? " RX RY" : "",
                            " RZ");
    if (m_pObjet) m_Resume += m_pObjet->GetRapport();
}

void FenetreGeom::MajTitre() { m_Titre = CString("Calcul géométrique : ") + NomType(m_TypeObjet); }

int FenetreGeom::OptionsHelmert() const
{
    const int bits = m_ModeHelmert == 3 ? 0x77 : m_ModeHelmert == 2 ? 0x17 : 0x16;
    return bits | (m_ModeEchelle == 2 ? 0x08 : 0);
}

namespace {

bool extensionGeom(const char* path)
{
    std::string ext = DOS::GetPName(path, "E");
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".GEOM";
}

}  // namespace

int FenetreGeom::OuvrirGeom(const char* path)
{
    if (!path || !*path) return 0;
    m_pLines->m_LigneAffichage.clear();
    m_pLines->m_pEnteteGeom = this;
    const int n = m_pLines->LoadFromFile(path, 1);
    if (n <= 0 && m_pLines->m_NomFichier != path) return 0;
    m_pLines->m_pObjetGeom = m_pObjet;
    for (int i = 0; i < m_pLines->GetSize(); ++i) {
        CLinePoint* p = m_pLines->At(static_cast<unsigned>(i));
        p->m_Poids = -1;
        for (const EmqGeom& c : g_VAdudParams.m_EmqGeom) {
            if (c.type >= 0 && c.emq[0] == p->m_Emq.x && c.emq[1] == p->m_Emq.y &&
                c.emq[2] == p->m_Emq.z) {
                p->m_Poids = static_cast<std::int16_t>(c.type);
                break;
            }
        }
    }
    m_NomFichier = path;
    if (m_pLines->m_LigneAffichage.size() > 20) m_Affichage = m_pLines->m_LigneAffichage.substr(10);
    m_pLines->m_Flags &= ~1u;
    m_pLines->m_Separ = ';';
    if (m_pObjet) {
        m_Resultat = 1;
        MajResume();
        delete m_pObjets;
        m_pObjets = new sObjetsGeom(m_pParent);
    }
    return n;
}

int FenetreGeom::SauverGeom(const char* path)
{
    if (!path || !*path) return 0;
    if (extensionGeom(path)) {
        m_pLines->m_LigneAffichage = "AFFICHAGE=" + m_Affichage;
        if (m_pLines->m_LigneAffichage.size() < 20) m_pLines->m_LigneAffichage.clear();
        m_pLines->m_Separ = ';';
    }
    m_pLines->m_pEnteteGeom = this;
    const int r = m_pLines->SaveToFile(path, 3);
    if (r > 0 || m_pLines->m_NomFichier == path) m_NomFichier = path;
    return r;
}

void FenetreGeom::Montre(bool) {}

void FenetreGeom::Rafraichit()
{
    g_Courante = this;
    MajTitre();
}

FenetreGeom* FenetreGeom::Courante() { return g_Courante; }

FenetreGeom* FenetreGeom::Nouvelle(void* parent)
{
    if (s_Nouvelle) return s_Nouvelle(parent);
    ouvertes().push_back(std::make_unique<FenetreGeom>(parent));
    return ouvertes().back().get();
}

void FenetreGeom::Ferme(FenetreGeom* fenetre)
{
    auto& l = ouvertes();
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& f) { return f.get() == fenetre; }),
            l.end());
}

void ColonneGeom(CObjetGeom& o, CLinePoint& p, int code, CString& value)
{
    value.clear();
    if (!p.EstValide() || o.EstNul()) return;
    VAdudParams& prm = g_VAdudParams;
    const bool xy = p.m_Pt.x != _RVIDE && p.m_Pt.y != _RVIDE;
    const bool xyz = xy && p.m_Pt.z != _RVIDE;
    auto distance = [&](bool ok, double d) {
        if (ok && std::isfinite(d)) prm.FormatDist(d, &value);
    };
    const int t = o.m_Type;
    if (code == __Code("G-EP")) {
        if (t == 1) distance(xyz, static_cast<CPlane&>(o).DistanceSignee(p.m_Pt));
        else if (t == 2) distance(xyz, o.Equation(0, p.m_Pt));
        else if (t == 5) distance(xyz, CPlane(o).DistanceSignee(p.m_Pt));
    } else if (code == __Code("G-ED")) {
        if (t == 7) distance(true, static_cast<CDroite&>(o).Distance(p.m_Pt));
    } else if (code == __Code("G-EC")) {
        if (t == 2 || t == 3) distance(xyz, o.DistanceAxe(p.m_Pt));
    } else if (code == __Code("G-ES")) {
        if (t == 4) distance(xyz, p.m_Pt.dist3dTo(o.GetCentre()) - o.m_Param[12]);
    } else if (code == __Code("G-EE")) {
        const double d = t == 5 ? static_cast<CEllipse&>(o).Distance(p.m_Pt) : -1;
        distance(xyz && d >= 0, d);
    } else if (t == 6) {
        const CHelmert& h = static_cast<CHelmert&>(o);
        const CPoint3d m = h.Transforme(p.m_Pt);
        const bool plan = h.m_Dimension == 1;
        auto coord = [&](bool ok, double v) {
            if (ok && std::isfinite(v)) prm.FormatXYZ(v, &value);
        };
        if (code == __Code("G-HX")) return coord(xy, m.x);
        if (code == __Code("G-HY")) return coord(xy, m.y);
        if (code == __Code("G-HZ")) return coord(xyz && !plan, m.z);
        FenetreGeom* f = FenetreGeom::Courante();
        CLinePoint* cible = f && f->m_pPointsFinaux ? f->m_pPointsFinaux->Find(p.m_Nom) : nullptr;
        if (!cible || !xy || cible->m_Pt.x == _RVIDE || cible->m_Pt.y == _RVIDE) return;
        const bool z = p.m_Pt.z != _RVIDE && cible->m_Pt.z != _RVIDE;
        if (!plan && !z) return;
        const CPoint3d e = cible->m_Pt - m;
        if (code == __Code("G-EH")) distance(true, plan ? e.dist2d() : e.dist3d());
        else if (code == __Code("G-EX")) distance(true, e.x);
        else if (code == __Code("G-EY")) distance(true, e.y);
        else if (code == __Code("G-EZ")) distance(z, e.z);
    }
}
