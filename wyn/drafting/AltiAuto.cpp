// The automatic altitudes' state, its work tables and their searches, the
// option reader and SALTIAUTO.
#include "wyn/drafting/AltiAuto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "fundal/strings/STR.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Selection.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/AltiInterne.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Variables.h"

CAltiAuto alti_auto;

const char* const alti_noms_cotes[6] = {"1COTENE", "1COTEN", "1COTENO", "1COTESE", "1COTES", "1COTESO"};

namespace alti {

_UENT* lit(const cad::ObjectId& id, int avec_sous)
{
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    if (!e) return nullptr;
    _UENT* r = nullptr;
    if (c_entget(e.get(), &r, avec_sous) != cad::RTNORM) {
        if (r) e_libere(&r);
        return nullptr;
    }
    return r;
}

std::vector<cad::ObjectId> selection_tout(const std::vector<std::pair<int, std::string>>& filtre)
{
    Cresbuf f;
    for (const auto& [code, texte] : filtre) f.AddStr(static_cast<int16_t>(code), texte.c_str());
    cad::AdsName ss = {0, 0};
    std::vector<cad::ObjectId> ids;
    if (cad::ssGet(u"X", nullptr, nullptr, nullptr, filtre.empty() ? nullptr : f.head, ss) == cad::RTNORM) {
        cad::ssIds(ss, ids);
        cad::ssFree(ss);
    }
    return ids;
}

const char* classe_polyligne()
{
    return poly_classe_courante != 1 && cad::findClass("quorz_poly") ? "QUORZPOLY" : "TAVIKPOLY";
}

bool id_record(const _UENT* r, cad::ObjectId& id) { return creation::idSource(r, id); }

bool nom_cote(const char* nom, int* index)
{
    for (int i = 0; i < 6; ++i)
        if (nom && strcasecmp(nom, alti_noms_cotes[i]) == 0) {
            if (index) *index = i;
            return true;
        }
    return false;
}

void couleur_finie(_UENT* r)
{
    if (!r || r->e.c62 != 100) return;
    r->e.c62 = 0;
    // Colour 0 of the records is the drawing's "by layer".
    cad::ObjectId id;
    if (!id_record(r, id)) return;
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
    if (!e) return;
    if (e->colorIndex() == 100) e->setColorIndex(256);
    if (auto* b = cad::objectCast<cad::BlockReference>(e.get()))
        for (const cad::ObjectId& a : b->attributeIds()) {
            cad::ObjectPtr<cad::Entity> x(a, cad::OpenMode::Write);
            if (x && x->colorIndex() == 100) x->setColorIndex(256);
        }
}

bool hauteur_nulle(double z) { return z == 0 || z == -999; }

}  // namespace alti

using namespace alti;

// ------------------------------------------------------------ tables

int alti_compare_xy(const double a[3], const double b[3])
{
    constexpr double t = 0.00005;
    if (a[0] < b[0] - t) return -1;
    if (a[0] > b[0] + t) return 1;
    if (a[1] < b[1] - t) return -1;
    if (a[1] > b[1] + t) return 1;
    return 0;
}

CEAlti* TableAlti::ajoute(std::unique_ptr<CEAlti> e)
{
    // After every element that does not compare above it: equal elements
    // keep their order of arrival.
    auto it = std::upper_bound(elements.begin(), elements.end(), e,
                               [](const std::unique_ptr<CEAlti>& a, const std::unique_ptr<CEAlti>& b) {
                                   return alti_compare_xy(a->point, b->point) < 0;
                               });
    return elements.insert(it, std::move(e))->get();
}

size_t TableAlti::premier(double x) const
{
    auto it = std::lower_bound(elements.begin(), elements.end(), x,
                               [](const std::unique_ptr<CEAlti>& a, double v) { return a->point[0] < v - 0.00005; });
    return static_cast<size_t>(it - elements.begin());
}

CAltiAuto::~CAltiAuto() { Libere(); }

void CAltiAuto::Libere()
{
    cotes.vide();
    symboles.vide();
    points_semi.clear();
    lignes.clear();
    elements_lignes.clear();
    segments.clear();
    wau = nullptr;
}

// ------------------------------------------------------------ parameters

void CAltiAuto::LitParametres(bool typeli)
{
    if (!palette) return;
    auto valeur = [&](const char* id) { return dhtml_element_valeur(palette, id); };
    tsemi = dhtml_element_coche(palette, "ALTI_TSEMI") ? 1 : 0;
    coten_ok = dhtml_element_coche(palette, "ALTI_COTEN_OK") ? 1 : 0;
    const struct {
        const char* id;
        double* cible;
        double diviseur;
    } reels[] = {{"ALTI_DIST", &dist, 1},         {"ALTI_DCONFUS", &dconfus, 1}, {"ALTI_DZCONFUS", &dzconfus, 1},
                 {"ECHELLE", &echelle, 1000},     {"ALTI_DFINDMAX", &dfindmax, 1}, {"ALTI_DZMAX", &dzmax, 1},
                 {"ALTI_LDMAX", &ldmax, 1},       {"ALTI_LDZMAX", &ldzmax, 1}};
    for (const auto& r : reels) {
        const std::string v = valeur(r.id);
        if (!v.empty()) *r.cible = alti_reel(v.c_str()) / r.diviseur;
    }
    if (std::string v = valeur("ALTI_WAU"); !v.empty()) nom_wau = v;
    if (std::string v = valeur("ALTI_SYOK"); !v.empty()) motif_symbole = v;
    if (std::string v = valeur("ALTI_USER"); !v.empty()) cle_zone = v + "+ORI";
    if (typeli)
        if (std::string v = valeur("ALTI_TYPELI"); !v.empty()) motif_ligne = v;
}

int CAltiAuto::ChargeWau()
{
    // The set stays in the process-wide list, which other users share.
    wau = wau_charge(nom_wau.c_str());
    return wau ? 1 : 0;
}

// ------------------------------------------------------------ records

_UENT* CAltiAuto::AttributAlti(_UENT* r)
{
    if (!r) return nullptr;
    for (_UENT* s = r->suivant; s && s->genre != 0; s = s->suivant)
        if (s->genre == 1 && s->type == T_ATTRIB && STR::Teste_ASCII(s->e.bloc, motif_tag.c_str(), ",*~?"))
            return s;
    return nullptr;
}

CEAlti* CAltiAuto::MemoCote(const cad::ObjectId* id, _UENT* r, _UENT* attribut)
{
    if (!r) return nullptr;
    if (std::strcmp(r->e.bloc, "1COTE") != 0) {
        if (!attribut) attribut = AttributAlti(r);
        if (!attribut) return nullptr;
    }
    CEAlti* e = ChercheCote(r->e.pts[0], 0, 0, id);
    if (!e) {
        auto n = std::make_unique<CEAlti>();
        std::memcpy(n->point, r->e.pts[0], sizeof n->point);
        ++compteur_cotes;
        n->index = compteur_cotes;
        e = cotes.ajoute(std::move(n));
    }
    if (id) e->id = *id;
    std::memcpy(e->point, r->e.pts[0], sizeof e->point);
    e->automatique = r->e.c62 == 100 ? 1 : 0;
    if (attribut && attribut->e.texte && *attribut->e.texte) {
        std::memcpy(e->point_texte, attribut->e.pts[0], sizeof e->point_texte);
        e->rotation = attribut->e.angles[0];
        e->hauteur_texte = attribut->e.reels[2];
        const double f = attribut->e.reels[3] == _RVIDE || attribut->e.reels[3] == 0 ? 1 : attribut->e.reels[3];
        e->largeur_texte = static_cast<double>(std::strlen(attribut->e.texte)) * e->hauteur_texte * f;
    } else {
        e->largeur_texte = 0;
    }
    return e;
}

std::unique_ptr<CEAlti> CAltiAuto::LitSymbole(_UENT* r, CEAlti* existant)
{
    if (!r) return nullptr;
    auto e = std::make_unique<CEAlti>();
    if (existant) *e = *existant;
    std::memcpy(e->point, r->e.pts[0], sizeof e->point);
    std::memcpy(e->point_texte, r->e.pts[0], sizeof e->point_texte);
    e->rotation = r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0];
    e->automatique = r->e.c62 == 100 ? 1 : 0;
    id_record(r, e->id);
    const double sx = r->e.reels[3] == _RVIDE ? 1 : r->e.reels[3], sy = r->e.reels[4] == _RVIDE ? sx : r->e.reels[4];
    const std::string option = std::string(wau_option("!OR=", wau, 2, r->e.bloc, cle_zone.c_str())).substr(0, 100);
    const char b0 = r->e.bloc[0];
    if (option.empty()) {
        if (b0 == '3' || (b0 == '2' && e->rotation != 0)) {
            e->hauteur_texte = std::fabs(sx);
            e->largeur_texte = std::fabs(sy);
            if (sy < 0) {
                const double a = e->rotation - M_PI / 2;
                e->point_texte[0] = e->point[0] + std::fabs(sy) * std::cos(a);
                e->point_texte[1] = e->point[1] + std::fabs(sy) * std::sin(a);
            }
        }
        return e;
    }
    if (option[0] == 'L' && (b0 == '2' || b0 == '3')) {
        couleur_finie(r);
        LigneAlti l;
        l.points.push_back(CPoint3d(e->point[0], e->point[1], e->point[2]));
        l.points.push_back(CPoint3d(e->point[0] + sx * std::cos(e->rotation), e->point[1] + sx * std::sin(e->rotation),
                                    e->point[2]));
        l.renflements = {0, 0};
        l.texte = option.substr(1);
        l.largeur = sy;
        AjouteLigne(std::move(l));
        return nullptr;
    }
    std::vector<std::string> champs(1);
    for (char c : option) {
        if (c == ',') champs.emplace_back();
        else champs.back() += c;
    }
    e->priorite = std::atoi(champs[0].c_str());
    if (champs.size() > 1) e->largeur_texte = alti_expression(champs[1].c_str(), sx, sy, echelle);
    if (champs.size() > 2) e->hauteur_texte = alti_expression(champs[2].c_str(), sx, sy, echelle);
    if (champs.size() > 3) e->angle = -alti_reel(champs[3].c_str()) * M_PI / 200;
    if (champs.size() > 4 && !champs[4].empty() && champs[4][0] >= '0') {
        e->decalages[0] = champs[4][0];
        e->decalages[1] = champs[4].size() > 1 ? champs[4][1] : 0;
    }
    return e;
}

void CAltiAuto::MemoSymboles()
{
    for (auto it = blocs_a_part.rbegin(); it != blocs_a_part.rend(); ++it) {
        _UENT* r = lit(*it, 0);
        if (!r) continue;
        if (std::unique_ptr<CEAlti> e = LitSymbole(r, nullptr)) {
            e->index = ++compteur_symboles;
            symboles.ajoute(std::move(e));
        }
        e_libere(&r);
    }
    blocs_a_part.clear();
}

int CAltiAuto::Memorise()
{
    blocs_a_part.clear();
    cotes.vide();
    symboles.vide();
    compteur_cotes = 0;
    compteur_symboles = 0;
    int n = 0;
    for (const cad::ObjectId& id : selection_tout({{0, "INSERT"}})) {
        _UENT* r = lit(id, 1);
        if (!r) continue;
        CEAlti* c = MemoCote(&id, r, nullptr);
        if (c) ++n;
        if (!c || strncasecmp(r->e.bloc, "1COTE", 5) != 0) blocs_a_part.push_back(id);
        e_libere(&r);
    }
    return n;
}

// ------------------------------------------------------------ survey points

int CAltiAuto::PointsSemi()
{
    points_semi.clear();
    points_semi_faits = true;
    const std::vector<cad::ObjectId> ids =
        selection_tout({{8, "*$PTSEMI,*$NOSEMI,*$NUMPT*,PTSEMI,NOSEMI,NUMPT*"}});
    if (ids.empty()) {
        sys::messageBox(static_cast<sys::Hwnd>(cad::mainWindow()),
                        "Aucun point semi Trouvé ; Avez vous charger la zone SEMI ? ", "TAVIK", sys::MB_OK);
        return 0;
    }
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        _UENT* r = lit(id, 0);
        if (!r) continue;
        double p[3];
        if (point_semi(r, p) && !hauteur_nulle(p[2]) && !SemiProche(p)) {
            const CPoint3d c(p[0], p[1], p[2]);
            auto it = std::lower_bound(points_semi.begin(), points_semi.end(), c,
                                       [](const CPoint3d& a, const CPoint3d& b) { return a.x < b.x; });
            points_semi.insert(it, c);
            ++n;
        }
        e_libere(&r);
    }
    return n;
}

bool alti::point_semi(_UENT* r, double p[3])
{
    if (r->type == T_TEXT) {
        std::memcpy(p, r->e.pts[r->e.pts[1][0] != _RVIDE ? 1 : 0], 3 * sizeof(double));
        return true;
    }
    if (r->type == T_POINT || r->type == T_INSERT) {
        std::memcpy(p, r->e.pts[0], 3 * sizeof(double));
        return true;
    }
    return false;
}

const CPoint3d* CAltiAuto::SemiProche(const double p[3])
{
    if (!points_semi_faits) return nullptr;
    const CPoint3d* meilleur = nullptr;
    double dmin = 0;
    auto it = std::lower_bound(points_semi.begin(), points_semi.end(), p[0] - dconfus,
                               [](const CPoint3d& a, double v) { return a.x < v; });
    for (; it != points_semi.end() && it->x <= p[0] + dconfus; ++it) {
        const double d = std::hypot(it->x - p[0], it->y - p[1]);
        if (d > dconfus || std::fabs(it->z - p[2]) > dzconfus) continue;
        if (!meilleur || d < dmin) meilleur = &*it, dmin = d;
    }
    return meilleur;
}

// ------------------------------------------------------------ searches

CEAlti* CAltiAuto::ChercheCote(const double p[3], double d, double dz, const cad::ObjectId* id)
{
    for (size_t i = cotes.premier(p[0] - d); i < cotes.taille(); ++i) {
        CEAlti* e = cotes[i];
        if (e->point[0] > p[0] + d + 0.00005) break;
        if (std::fabs(e->point[1] - p[1]) > d + 0.00005) continue;
        if (dz >= 0 && std::fabs(e->point[2] - p[2]) > dz) continue;
        if (!id) return e;
        const double dx = e->point[0] - p[0], dy = e->point[1] - p[1], dzz = e->point[2] - p[2];
        if (std::sqrt(dx * dx + dy * dy + dzz * dzz) < 0.0002 && e->id == *id) return e;
    }
    return nullptr;
}

CEAlti* CAltiAuto::PenteVoisine(const double p[3])
{
    for (size_t i = cotes.premier(p[0] - 0.4); i < cotes.taille(); ++i) {
        CEAlti* e = cotes[i];
        if (e->point[0] > p[0] + 0.4) break;
        if (std::fabs(e->point[1] - p[1]) > 0.4) continue;
        const double dx = e->point[0] - p[0], dy = e->point[1] - p[1], dz = e->point[2] - p[2];
        const double d3 = std::sqrt(dx * dx + dy * dy + dz * dz), d2 = std::hypot(dx, dy);
        if (d3 < 0.4 && d3 >= dconfus && d3 > 0.02 && d2 > 0 && dz / d2 > 0.9) return e;
    }
    return nullptr;
}

// ------------------------------------------------------------ lines

void CAltiAuto::AjouteLigne(LigneAlti l)
{
    const int k = static_cast<int>(lignes.size());
    lignes.push_back(std::move(l));
    const LigneAlti& li = lignes.back();
    for (size_t i = 0; i + 1 < li.points.size(); ++i) {
        ElementLigne el;
        el.arc = CArc3d(li.points[i], li.points[i + 1], li.renflements[i]);
        el.ligne = k;
        const double f = el.arc.m_Bulge != 0 ? el.arc.fleche() : 0;
        el.xmin = std::min(li.points[i].x, li.points[i + 1].x) - f;
        el.xmax = std::max(li.points[i].x, li.points[i + 1].x) + f;
        el.ymin = std::min(li.points[i].y, li.points[i + 1].y) - f;
        el.ymax = std::max(li.points[i].y, li.points[i + 1].y) + f;
        elements_lignes.push_back(el);
        index_lignes_pret = false;
    }
}

void CAltiAuto::SegmentsProches(const CPoint3d& p, double r)
{
    segments.clear();
    rayon = r;
    point_cherche = p;
    if (!index_lignes_pret) {
        ordre_lignes.resize(elements_lignes.size());
        etendue_lignes = 0;
        for (size_t i = 0; i < elements_lignes.size(); ++i) {
            ordre_lignes[i] = static_cast<int>(i);
            etendue_lignes = std::max(etendue_lignes, elements_lignes[i].xmax - elements_lignes[i].xmin);
        }
        std::sort(ordre_lignes.begin(), ordre_lignes.end(),
                  [&](int a, int b) { return elements_lignes[a].xmin < elements_lignes[b].xmin; });
        index_lignes_pret = true;
    }
    auto it = std::lower_bound(ordre_lignes.begin(), ordre_lignes.end(), p.x - r - etendue_lignes,
                               [&](int a, double v) { return elements_lignes[a].xmin < v; });
    std::vector<int> trouves;
    for (; it != ordre_lignes.end() && elements_lignes[*it].xmin <= p.x + r; ++it) {
        const ElementLigne& el = elements_lignes[*it];
        if (el.xmax < p.x - r || el.ymin > p.y + r || el.ymax < p.y - r) continue;
        trouves.push_back(*it);
    }
    // The walk's order: the lines' order, then their vertices'.
    std::sort(trouves.begin(), trouves.end());
    for (int i : trouves) alti_segment_proche(elements_lignes[i], *this);
}

int alti_segment_proche(const ElementLigne& el, CAltiAuto& etat)
{
    CArc3d a = el.arc;
    const double L = a.len();
    if (L < 0.001) return -1;
    CPoint3d pied;
    double s = 0, off = 0;
    a.ptprox(etat.point_cherche, pied, &s, &off, 2);
    if (s < -etat.rayon || s > L + etat.rayon || std::fabs(off) > etat.rayon) return -1;
    SegmentProche sp;
    sp.arc = a;
    sp.ligne = &etat.lignes[static_cast<size_t>(el.ligne)];
    sp.texte = sp.ligne->texte.empty() ? "1" : sp.ligne->texte.substr(0, 10);
    sp.abscisse = s;
    sp.decalage = off;
    etat.segments.push_back(std::move(sp));
    return 2;
}

int CAltiAuto::LignesSemi()
{
    lignes.clear();
    elements_lignes.clear();
    index_lignes_pret = false;
    lignes_faites = true;
    // The merge tolerance of the vector base for the lines' work.
    const double tol = variables_generales.TOL;
    const int32_t tol_base = variables_generales.TOL_base;
    variables_generales.TOL = 0.0005;
    variables_generales.TOL_base = 5;
    int n = 0;
    const std::string classes = std::string(classe_polyligne()) + ",POLYLINE";
    for (const cad::ObjectId& id : selection_tout({{0, classes}})) {
        _UENT* r = lit(id, 1);
        if (!r) continue;
        LigneAlti l;
        polyligne_points(r, l);
        if (l.points.size() >= 2) {
            std::string option = std::string(wau_option("!OR=", wau, 6, r->e.ltype, cle_zone.c_str())).substr(0, 15);
            if (option.empty()) option = toupper(static_cast<unsigned char>(r->e.ltype[0])) == 'S' ? "1S" : "1 ";
            if (option.size() < 2) option += ' ';
            if (option[1] == 'U') option[1] = VoteCote(l) < 0 ? 'g' : 'd';
            else if (option[1] == 'S' && surface_signee(l) < 0) inverse(l);
            l.texte = option;
            l.largeur = r->e.reels[2] == _RVIDE ? 0 : r->e.reels[2];
            AjouteLigne(std::move(l));
            ++n;
        }
        e_libere(&r);
    }
    variables_generales.TOL = tol;
    variables_generales.TOL_base = tol_base;
    MemoSymboles();
    return n;
}

void alti::polyligne_points(_UENT* r, LigneAlti& l)
{
    for (_UENT* s = r->suivant; s && s->genre != 0; s = s->suivant) {
        if (s->genre != 2 || s->type != T_VERTEX) continue;
        l.points.emplace_back(s->v.pt[0], s->v.pt[1], s->v.pt[2]);
        l.renflements.push_back(s->v.renflement);
    }
    if ((r->e.c70[0] & 1) && l.points.size() >= 2 && l.points.front().dist2dTo(l.points.back()) > 0.0001) {
        l.points.push_back(l.points.front());
        l.renflements.push_back(0);
    } else if (!l.renflements.empty()) {
        l.renflements.back() = 0;
    }
}

double alti::surface_signee(const LigneAlti& l)
{
    double s = 0;
    for (size_t i = 0; i + 1 < l.points.size(); ++i) {
        const CPoint3d &a = l.points[i], &b = l.points[i + 1];
        s += a.x * b.y - b.x * a.y;
        // The arc's segment between chord and arc.
        if (l.renflements[i] != 0) {
            const CArc3d c(a, b, l.renflements[i]);
            const double t = c.acentre(), r = c.m_Rayon;
            s += (t > 0 ? 1 : -1) * r * r * (std::fabs(t) - std::sin(std::fabs(t)));
        }
    }
    return s / 2;
}

void alti::inverse(LigneAlti& l)
{
    std::reverse(l.points.begin(), l.points.end());
    std::vector<double> b(l.renflements.size(), 0);
    // The bulge of segment i (points i, i+1) becomes the negated bulge of
    // the reversed segment.
    const size_t n = l.renflements.size();
    for (size_t i = 0; i + 1 < n; ++i) b[i] = -l.renflements[n - 2 - i];
    l.renflements = b;
}

// The side of a line voted by the spot heights along it: positive or 0
// "d", negative "g".
int CAltiAuto::VoteCote(const LigneAlti& l)
{
    int vote = 0;
    for (size_t i = 0; i < l.points.size() && vote < 3 && vote > -3; ++i) {
        const CPoint3d& v = l.points[i];
        const bool a_suivant = i + 1 < l.points.size();
        CArc3d courant = a_suivant ? CArc3d(v, l.points[i + 1], l.renflements[i]) : CArc3d();
        CArc3d precedent = i > 0 ? CArc3d(l.points[i - 1], v, l.renflements[i - 1]) : CArc3d();
        const double pv[3] = {v.x, v.y, v.z};
        for (size_t k = cotes.premier(v.x - 0.4); k < cotes.taille(); ++k) {
            CEAlti* e = cotes[k];
            if (e->point[0] > v.x + 0.4) break;
            if (std::fabs(e->point[1] - v.y) > 0.4) continue;
            const double dx = e->point[0] - v.x, dy = e->point[1] - v.y, dz = e->point[2] - v.z;
            const double d3 = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d3 >= 0.4) continue;
            const CPoint3d q(e->point[0], e->point[1], e->point[2]);
            if (d3 > dconfus && d3 > 0.02) {
                CPoint3d pied;
                double s = 0, off = 0;
                bool ok = false;
                if (a_suivant) {
                    courant.ptprox(q, pied, &s, &off, 2);
                    ok = s >= 0 && s <= courant.len();
                    if (!ok && i > 0) {
                        precedent.ptprox(q, pied, &s, &off, 2);
                        ok = (s >= 0 && s <= precedent.len()) || (s > -0.1 && s < precedent.len() + 0.1);
                    } else if (!ok) {
                        ok = s > -0.1 && s < courant.len() + 0.1;
                    }
                } else if (i > 0) {
                    precedent.ptprox(q, pied, &s, &off, 2);
                    ok = s > -0.1 && s < precedent.len() + 0.1;
                }
                if (ok && off != 0 && dz / std::fabs(off) > 0.9) vote += off < 0 ? 1 : -1;
            } else if (d3 <= dconfus) {
                if (std::fabs(e->point[2] - pv[2]) > dzmax || e->automatique) continue;
                vote += alti_cote_texte(*e, a_suivant ? &courant : nullptr, i > 0 ? &precedent : nullptr);
            }
        }
    }
    return vote;
}

// ------------------------------------------------------------ command

void SALTIAUTO()
{
    CMenuPalet* palette = palette_altitude;
    std::string modes = valeur_altitude;
    palette_altitude = nullptr;
    valeur_altitude.clear();
    // A palette closed since the request is not read.
    if (palette && std::find(palettes_ouvertes().begin(), palettes_ouvertes().end(), palette) ==
                       palettes_ouvertes().end())
        palette = nullptr;
    sys::setForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    modes += ';';
    size_t debut = 0;
    for (size_t p = modes.find(';'); p != std::string::npos; debut = p + 1, p = modes.find(';', debut)) {
        const std::string mode = modes.substr(debut, p - debut);
        if (!mode.empty()) alti_auto.Traite(palette, mode.c_str());
    }
}

int alti_cote_texte(const CEAlti& e, const CArc3d* suivant, const CArc3d* precedent)
{
    const CArc3d* seg = nullptr;
    if (suivant && std::fabs(std::sin(e.rotation - suivant->m_GisCorde)) < 0.1) seg = suivant;
    else if (precedent && precedent->len() > 0.01 && std::fabs(std::sin(e.rotation - precedent->m_GisCorde)) < 0.1)
        seg = precedent;
    if (!seg) return 0;
    // The middle of the text's height, against the segment's side.
    const double a = e.rotation + M_PI / 2, h = e.hauteur_texte / 2;
    const CPoint3d t(e.point_texte[0] + h * std::cos(a), e.point_texte[1] + h * std::sin(a), 0);
    CArc3d c = *seg;
    CPoint3d pied;
    double s = 0, off = 0;
    c.ptprox(t, pied, &s, &off, 2);
    return off > e.hauteur_texte / 10 ? 1 : off < -e.hauteur_texte / 10 ? -1 : 0;
}
