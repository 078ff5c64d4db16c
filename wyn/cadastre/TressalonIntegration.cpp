// The client-firm module's integration of parcels and rights of way, the
// cadastral references and DANUM keys of the terrier centroids, the IR
// attributes and the provisional public-domain numbers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/sys/msgbox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/TressalonIndex.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;
using fundal::formatC;

// --- The label index.

void IndexEtiquettes::prepare(const std::vector<noeud_etiquette>& l)
{
    if (donnees_ == l.data() && nombre_ == l.size() && !debuts_.empty()) return;
    donnees_ = l.data();
    nombre_ = l.size();
    debuts_.clear();
    indexes_.clear();
    double xa = 0, ya = 0, xb = 0, yb = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const double x = l[i].point[0], y = l[i].point[1];
        if (i == 0 || x < xa) xa = x;
        if (i == 0 || y < ya) ya = y;
        if (i == 0 || x > xb) xb = x;
        if (i == 0 || y > yb) yb = y;
    }
    x0_ = xa;
    y0_ = ya;
    const double w = std::max(xb - xa, 1e-6), h = std::max(yb - ya, 1e-6);
    const double n = static_cast<double>(std::max<size_t>(l.size(), 1));
    // About one label a cell.
    pas_ = std::max(std::sqrt(w * h / n), std::max(w, h) / 4096.0);
    if (!(pas_ > 0) || !std::isfinite(pas_)) pas_ = 1;
    nx_ = static_cast<int64_t>(w / pas_) + 1;
    ny_ = static_cast<int64_t>(h / pas_) + 1;
    const size_t cellules = static_cast<size_t>(nx_ * ny_);
    std::vector<uint32_t> compte(cellules + 1, 0);
    auto cellule = [&](const noeud_etiquette& e) {
        const int64_t i = std::clamp<int64_t>(static_cast<int64_t>((e.point[0] - x0_) / pas_), 0, nx_ - 1);
        const int64_t j = std::clamp<int64_t>(static_cast<int64_t>((e.point[1] - y0_) / pas_), 0, ny_ - 1);
        return static_cast<size_t>(j * nx_ + i);
    };
    for (const noeud_etiquette& e : l) ++compte[cellule(e) + 1];
    for (size_t c = 0; c < cellules; ++c) compte[c + 1] += compte[c];
    debuts_ = compte;
    indexes_.assign(l.size(), 0);
    std::vector<uint32_t> place(debuts_.begin(), debuts_.end() - 1);
    for (size_t i = 0; i < l.size(); ++i) indexes_[place[cellule(l[i])]++] = static_cast<uint32_t>(i);
}

void IndexEtiquettes::candidats(const double mini[2], const double maxi[2], std::vector<uint32_t>& sortie) const
{
    sortie.clear();
    if (!nombre_ || !(mini[0] <= maxi[0]) || !(mini[1] <= maxi[1])) return;
    auto borne = [this](double v, double o, int64_t n) {
        const double c = std::floor((v - o) / pas_);
        return static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(n - 1)));
    };
    const int64_t i0 = borne(mini[0], x0_, nx_), i1 = borne(maxi[0], x0_, nx_);
    const int64_t j0 = borne(mini[1], y0_, ny_), j1 = borne(maxi[1], y0_, ny_);
    const auto dans = [&](uint32_t k) {
        const double* p = donnees_[k].point;
        return p[0] >= mini[0] && p[0] <= maxi[0] && p[1] >= mini[1] && p[1] <= maxi[1];
    };
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > static_cast<int64_t>(nombre_)) {
        for (size_t k = nombre_; k-- > 0;)
            if (dans(static_cast<uint32_t>(k))) sortie.push_back(static_cast<uint32_t>(k));
        return;
    }
    for (int64_t j = j0; j <= j1; ++j)
        for (int64_t i = i0; i <= i1; ++i) {
            const size_t c = static_cast<size_t>(j * nx_ + i);
            for (uint32_t k = debuts_[c]; k < debuts_[c + 1]; ++k)
                if (dans(indexes_[k])) sortie.push_back(indexes_[k]);
        }
    std::sort(sortie.begin(), sortie.end(), std::greater<uint32_t>());
}

const IndexEtiquettes& CDialTressalon::Index()
{
    if (!index_) index_ = std::make_unique<IndexEtiquettes>();
    index_->prepare(etiquettes);
    return *index_;
}

namespace {

// The attribute of a tag after the INSERT (case ignored), null when none.
_UENT* attribut_tag(_UENT* insert, const char* t)
{
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant)
        if (strcasecmp(a->e.bloc, t) == 0) return a;
    return nullptr;
}

_UENT* dernier_attribut(_UENT* insert)
{
    _UENT* d = insert;
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant) d = a;
    return d;
}

std::string texte_ou_vide(const _UENT* a)
{
    const char* t = a ? texte_de(a) : nullptr;
    return t ? t : "";
}

std::string sans_blancs(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A new attribute after apres, a copy of the model with the tag.
_UENT* nouvel_attribut(_UENT* apres, const _UENT* modele, const char* t)
{
    _UENT* n = e_insere(1, apres, nullptr);
    if (!n) return nullptr;
    if (modele) e_copie(n, modele, -1);
    n->type = T_ATTRIB;
    pose_tag(n, t);
    return n;
}

// The search layers of the runs in progress, so that the centroids of one
// run share one copy.
CoucheRecherche* recherche_pardmpc = nullptr;
CoucheRecherche* recherche_lotdmpc = nullptr;

struct Recherches {
    CoucheRecherche par, lot;
    Recherches(void* a, void* b) : par(a, "$TRESCont"), lot(b, "$TRESCont")
    {
        recherche_pardmpc = &par;
        recherche_lotdmpc = &lot;
    }
    ~Recherches()
    {
        recherche_pardmpc = nullptr;
        recherche_lotdmpc = nullptr;
    }
    Recherches(const Recherches&) = delete;
    Recherches& operator=(const Recherches&) = delete;
};

// The closed contour around a point among the vectors of an application.
_UENT* contour_autour(void* appli, CoucheRecherche* en_cours, const double p[3])
{
    if (!appli) return nullptr;
    if (en_cours) return en_cours->couche ? vc_contour_pt(en_cours->couche, p, 1) : nullptr;
    CoucheRecherche r(appli, "$TRESCont");
    return r.couche ? vc_contour_pt(r.couche, p, 1) : nullptr;
}

// A temporary contour layer and its extents (base units).
struct ContourTemporaire {
    Couche* couche = nullptr;
    Projet* projet = nullptr;
    int32_t bas[3] = {0, 0, 0}, haut[3] = {0, 0, 0};
    bool etendue = false;
    ContourTemporaire(_UENT* contour, Projet* p) : projet(p)
    {
        if (!contour || !p) return;
        couche = vc_contour_cree(contour, 0, p);
        if (couche) etendue = vc_etendue(couche, bas, haut, 0, 0) != 0;
    }
    ~ContourTemporaire()
    {
        if (couche) vc_libere(couche, 2);
    }
    ContourTemporaire(const ContourTemporaire&) = delete;
    ContourTemporaire& operator=(const ContourTemporaire&) = delete;
    // The real box of the extents (widened by a base unit) for the index.
    void boite(double mini[2], double maxi[2]) const
    {
        double a[3], b[3];
        prj_base_vers_pt(a, bas, projet);
        prj_base_vers_pt(b, haut, projet);
        mini[0] = std::min(a[0], b[0]) - 2e-4;
        mini[1] = std::min(a[1], b[1]) - 2e-4;
        maxi[0] = std::max(a[0], b[0]) + 2e-4;
        maxi[1] = std::max(a[1], b[1]) + 2e-4;
    }
    bool contient(const double p[3]) const
    {
        if (!couche || !etendue) return false;
        int32_t i[3];
        prj_pt_vers_base(i, p, projet);
        if (i[0] < bas[0] || i[0] > haut[0] || i[1] < bas[1] || i[1] > haut[1]) return false;
        return vc_pinclus(couche, i) != 0;
    }
};

Projet* projet_de(void* appli) { return appli ? static_cast<ItemBase*>(appli)->projet : nullptr; }

// The alignment point of the division's R attribute.
void point_r(const division_dmpc* d, double p[3]) { std::memcpy(p, d->attr_r->e.pts[1], 3 * sizeof(double)); }

void meter(CSourceInteg& s) { progression(static_cast<int>(s.Position()), nullptr); }

}  // namespace

// --- Integration.

void CDialTressalon::OnIntegre()
{
    LitControles();
    if (!ProjetDMPC(1, 0)) return;
    Masque();
    CSourceInteg source;
    const char mode = mode_donnees.empty() ? 'A' : mode_donnees[0];
    const bool prete = source.Prepare(mode, "\nEntités à Intégrer ? :", nullptr) > 0;
    if (!prete || Integre(&source) <= 0)
        sys::messageBox(0, "Problème d'integration des Données", "Wyn", sys::MB_OK);
    source.Ferme();
    if (hwnd()) updateData(false);
    cad::prompt(u"\n");
    Montre();
}

int CDialTressalon::Integre(CSourceInteg* source)
{
    Projet* p = ProjetDMPC(1, 0);
    if (!p || !source) return 0;
    auto* integ = static_cast<Application*>(p->integration);
    va_libere(integ, 0);
    prj_vc_reinit(p, nullptr, "");
    prj_origine_auto(p, 0);
    nb_integres = 0;
    const int total = source->Compte();
    progression(total > 0 ? total : 1, "Integration:");
    source->Rembobine();
    VideListes();
    if (index_) index_.reset();

    _UENT* e = nullptr;
    while (source->FichierSuivant()) {
        int lu;
        while ((lu = source->EntiteSuivante(&e)) != 0) {
            meter(*source);
            if (lu < 0 || !present(e)) continue;
            vc_integre_entite(e, integ);
            if (strncasecmp(e->e.ltype, "S20", 3) == 0 || strncasecmp(e->e.ltype, "S-P", 3) == 0) {
                if (e->type == T_POLYLINE && ent_poly_fermee(e) == 1) {
                    ++nb_emprises;
                    e_complete(e);
                    double aire = ent_poly_surface(e, nullptr, 0, 0);
                    if (aire < 0) {
                        ent_poly_inverse(e);
                        aire = -aire;
                    }
                    noeud_emprise n;
                    n.surface = aire;
                    surf_emprises += aire;
                    _UENT* decale = nullptr;
                    if (poly_decale(&decale, e, nullptr, 0.05, 0, 1, 1) > 0 && decale) {
                        if (!decale->e.calque[0]) std::snprintf(decale->e.calque, sizeof decale->e.calque, "0");
                        n.projet = ProjetEmprises(p);
                        n.contour = vc_contour_cree(decale, 0, n.projet);
                        // A project still without origin takes the one the
                        // contour gave its record, as a contour made among
                        // its own layers would have given it.
                        if (n.contour && p->mode_origine == 0 && n.projet->mode_origine == 1) {
                            CPoint3d o;
                            std::memcpy(&o, &n.projet->origine, sizeof o);
                            const double point[3] = {o.x, o.y, o.z};
                            prj_origine_fixe(p, point);
                        }
                    }
                    if (decale) e_libere(&decale);
                    n.polyligne = e;
                    e = nullptr;  // the node's now
                    emprises.push_back(std::move(n));
                } else {
                    ++nb_emprises_ouvertes;
                }
                continue;
            }
            if (e->type != T_INSERT) continue;
            const char* nom = e->e.bloc;
            if ((strncasecmp(nom, "1S211", 5) != 0 && strncasecmp(nom, "1PARC", 5) != 0) ||
                strncasecmp(nom, "1PARCANC", 8) == 0)
                continue;
            _UENT* a = e->suivant;
            for (; est_attrib(a); a = a->suivant) {
                const char* t = a->e.bloc;
                if (strcasecmp(t, "ILOT") == 0 || strcasecmp(t, "ID") == 0 || strncasecmp(t, "PARC", 4) == 0) break;
            }
            if (!est_attrib(a)) {
                _print("\n Entite '%s' Sans Attrib 'ILOT/ID/PARC*'", nom);
                continue;
            }
            noeud_etiquette n;
            std::memcpy(n.point, e->e.pts[0], sizeof n.point);
            n.parcda = std::strcmp(nom, "1PARCDA") == 0 ? 1 : 0;
            if (const char* t = texte_de(a)) copie(n.texte, std::string_view(t).substr(0, 20));
            char echelle[40] = {};
            if (xd_lit_texte(e, "ECHELLE", echelle, sizeof echelle)) n.echelle = std::atoi(echelle);
            n.objet[0] = e->source[0];
            n.objet[1] = e->source[1];
            etiquettes.push_back(n);
        }
    }
    e_libere(&e);
    progression(-1, nullptr);
    vc_compte(integ, 0, 0);
    vc_epure(integ, 0, 0, 5, INT_MAX);
    nb_integres = vc_compte(integ, 0, 0);
    _print("\n %d Vecteurs Intégrés \n", nb_integres);
    return nb_integres;
}

// --- Cadastral references.

int CDialTressalon::ReferenceCadastrale(CCentroTRES* c, int drapeaux)
{
    if (!c) return -1;
    const int etat = c->section[0] && c->numero[0] ? 0 : -1;
    if ((drapeaux & 1) && etat == 0) return 0;
    const std::string danum = texte_ou_vide(attribut_tag(c->bloc, "DANUM"));
    if (danum.size() > 2) {
        if (etat == 0) return 0;
        const std::string m = formatC("\nReference parcellaires Impossible car il y a un DANUM non Vide xy=%.1f,%.1f",
                                      c->point.x, c->point.y);
        _print("%s", m.c_str());
        erreurs += m;
        return 0;
    }
    if (c->numero[0] == '+' || c->npar[0] == '+') return 0;
    if (!c->contour) {
        const double p[3] = {c->point.x, c->point.y, c->point.z};
        c->contour = contour_autour(app_pardmpc, recherche_pardmpc, p);
    }
    if (!c->contour || etiquettes.empty()) return etat;

    ContourTemporaire t(c->contour, projet_de(app_pardmpc));
    int compte = 0;
    const noeud_etiquette* controle = nullptr;
    if (t.couche && t.etendue) {
        double mini[2], maxi[2];
        t.boite(mini, maxi);
        std::vector<uint32_t> candidats;
        Index().candidats(mini, maxi, candidats);
        for (uint32_t k : candidats) {
            const noeud_etiquette& n = etiquettes[k];
            if (!t.contient(n.point)) continue;
            ++compte;
            if (n.echelle > 0) c->echelle = n.echelle;
            if (c->attr_par) {
                if ((drapeaux & 2) && etat == 0) {
                    controle = &n;
                    break;
                }
                pose_texte(c->attr_par, n.texte);
            }
            centro_lit_numero(c, n.texte);
        }
    }
    if (controle) {
        CCentroParc lu;
        centro_lit_numero(&lu, controle->texte);
        bool different;
        if ((lu.commune == c->commune && std::strcmp(lu.section, c->section) == 0) || !std::strchr(controle->texte, '&'))
            different = std::strcmp(lu.numero, c->numero) != 0;
        else
            different = true;
        if (different) {
            const std::string m = formatC("\nReference parcellaires Attrib PARC=%s Différent de 1PARC=%s ",
                                          texte_ou_vide(c->attr_par).c_str(), controle->texte);
            _print("%s", m.c_str());
            erreurs += m;
        }
    }
    if (!c->section[0]) return -1;
    return c->numero[0] ? compte : -1;
}

void CDialTressalon::MajReferences()
{
    LitControles();
    if (!ProjetDMPC(1, 0)) return;
    const int r = sys::messageBox(0, "Ecraser/Recalculer les référence cadastrale existantes", "Wyn",
                                  sys::MB_YESNOCANCEL);
    if (r == sys::IDCANCEL) return;
    Masque();
    CSourceInteg source;
    const int n = CollecteCentros(1, &source, nullptr);
    if (n >= 1) {
        Recherches recherches(app_pardmpc, app_lotdmpc);
        progression(n, "Ref.Cadastre:");
        CCentroTRES c;
        _UENT* e = nullptr;
        source.Rembobine();
        while (source.FichierSuivant()) {
            int lu;
            while ((lu = source.EntiteSuivante(&e)) != 0) {
                meter(source);
                if (lu < 0) continue;
                if (LitCentroTRES(e, &c, section.c_str()) && ReferenceCadastrale(&c, r == sys::IDNO ? 1 : 0) >= 0)
                    e_smod(e);
                c.Init();
            }
        }
        e_libere(&e);
        progression(-1, nullptr);
        cad::prompt(u"\n");
    }
    source.Ferme();
    Montre();
}

// --- DANUM keys.

int CDialTressalon::EffaceIRReliquats(CCentroTRES* c, const char* texte) { return tressalon_efface_ir(c, texte); }

void CDialTressalon::MajDanum()
{
    LitControles();
    if (!ProjetDMPC(1, 0)) return;
    const int r = sys::messageBox(0, "Ecraser les Attributs DANUM existants", "Wyn", sys::MB_YESNOCANCEL);
    if (r == sys::IDCANCEL) return;
    Masque();
    CSourceInteg source;
    const int nombre = CollecteCentros(1, &source, nullptr);
    if (nombre >= 1) {
        Recherches recherches(app_pardmpc, app_lotdmpc);
        progression(nombre, "Ref.Cadastre:");
        CCentroTRES c;
        _UENT* e = nullptr;
        std::vector<uint32_t> candidats;
        source.Rembobine();
        while (source.FichierSuivant()) {
            int lu;
            while ((lu = source.EntiteSuivante(&e)) != 0) {
                meter(source);
                if (lu < 0) continue;
                const std::string ancien = texte_ou_vide(attribut_tag(e, "DANUM"));
                std::string nouveau = r == sys::IDNO ? ancien : std::string();
                if (!LitCentroTRES(e, &c, section.c_str())) continue;
                for (int i = 0; i < c.nb_divisions; ++i) {
                    division_dmpc* d = c.divisions[i];
                    if (!d || !d->attr_r) continue;
                    if (!d->contour) {
                        double p[3];
                        point_r(d, p);
                        d->contour = contour_autour(app_lotdmpc, recherche_lotdmpc, p);
                        if (!d->contour) continue;
                    }
                    ContourTemporaire t(d->contour, projet_de(app_lotdmpc));
                    e_libere(&d->contour);
                    if (!texte_de(d->attr_r) || !t.couche || !t.etendue) continue;
                    double mini[2], maxi[2];
                    t.boite(mini, maxi);
                    Index().candidats(mini, maxi, candidats);
                    const std::string lettre = parc_numero_texte(d->attr_r, 0);
                    for (uint32_t k : candidats) {
                        const noeud_etiquette& n = etiquettes[k];
                        if (n.parcda != 1 || !t.contient(n.point)) continue;
                        danum_ajoute_cle(nouveau, lettre + "=" + n.texte + ";");
                    }
                }
                if (nouveau != ancien) {
                    _UENT* a = attribut_tag(e, "DANUM");
                    if (!nouveau.empty()) {
                        if (!a) {
                            a = nouvel_attribut(dernier_attribut(e), c.attr_par, "DANUM");
                            if (a) a->e.c70[0] = 9;
                        }
                        if (a) pose_texte(a, sans_blancs(nouveau));
                        EffaceIRReliquats(&c, nouveau.c_str());
                    } else if (a) {
                        e_libere(&a);
                    }
                    e_smod(e);
                }
                c.Init();
            }
        }
        e_libere(&e);
        progression(-1, nullptr);
        cad::prompt(u"\n");
    }
    source.Ferme();
    Montre();
}

// --- IR attributes.

void CDialTressalon::GestionIR()
{
    Masque();
    cad::initGet(0, u"Maj1 Sup2 Rel3");
    std::u16string mot;
    const int rk = cad::getKword(u"\nAttrib 'IR*':(S)upprimer ; (M)ise à jour ; Sup. (R)eliquats DMPC : ", mot);
    if (rk != cad::RTNORM || mot.empty() || mot.back() < u'1' || mot.back() > u'3') {
        Montre();
        return;
    }
    const int mode = mot.back() - u'0';
    CSourceInteg source;
    if (CollecteCentros(0, &source, nullptr) < 1) {
        Montre();
        return;
    }
    mprint("$L$");
    int compte = 0;
    CCentroTRES c;
    _UENT* e = nullptr;
    source.Rembobine();
    while (source.FichierSuivant()) {
        int lu;
        while ((lu = source.EntiteSuivante(&e)) != 0) {
            if (lu < 0 || !LitCentroTRES(e, &c, section.c_str())) continue;
            ++compte;
            const std::string danum = texte_ou_vide(attribut_tag(e, "DANUM"));
            for (int i = 0; i < c.nb_divisions; ++i) {
                division_dmpc* d = c.divisions[i];
                if (!d || !d->attr_r) continue;
                const std::string r = texte_ou_vide(d->attr_r);
                const bool chiffre = r.size() >= 2 && r[1] >= '1' && r[1] <= '9';
                if (mode == 1 && chiffre) {
                    if (!d->attr_ir) {
                        _UENT* apres = d->attr_pr ? d->attr_pr : d->attr_sr ? d->attr_sr : d->attr_r;
                        d->attr_ir = nouvel_attribut(apres, d->attr_r, "IR");
                        if (!d->attr_ir) continue;
                        pose_nom(d->attr_ir, 7, "J");
                        d->attr_ir->e.angles[1] = -16.0;
                    }
                    pose_tag(d->attr_ir, std::string("I") + d->attr_r->e.bloc);
                    pose_texte(d->attr_ir, parc_numero_texte(d->attr_r, 0));
                } else if ((mode == 1 || mode == 2) && d->attr_ir) {
                    e_libere(&d->attr_ir);
                }
            }
            if (mode != 2) EffaceIRReliquats(&c, danum.c_str());
            e_smod(e);
            c.Init();
        }
    }
    e_libere(&e);
    source.Ferme();
    _print("\n%d Centroides traités ", compte);
    cad::prompt(u"\n");
    Montre();
}

// --- Provisional public-domain numbers.

void CDialTressalon::ProvisoireDP()
{
    Masque();
    CSourceInteg source;
    const int nombre = CollecteCentros(0, &source, nullptr);
    if (nombre < 1) {
        Montre();
        return;
    }
    mprint("$L$");
    int modifies = 0;
    CCentroTRES c;
    _UENT* e = nullptr;
    source.Rembobine();
    while (source.FichierSuivant()) {
        int lu;
        while ((lu = source.EntiteSuivante(&e)) != 0) {
            if (lu < 0 || !LitCentroTRES(e, &c, section.c_str())) continue;
            const int n = std::atoi(c.numero + 1);
            if (c.numero[0] == '+' && n < 200 && c.attr_par) {
                const std::string ancien = texte_ou_vide(c.attr_par);
                const size_t et = ancien.find('&');
                const std::string nouveau =
                    (et == std::string::npos ? std::string() : ancien.substr(0, et + 1)) + "+" + std::to_string(n + 200);
                mprintf("Centro : x=%.2f,%.2f %s >> %s\n", c.point.x, c.point.y, ancien.c_str(), nouveau.c_str());
                pose_texte(c.attr_par, nouveau);
                ++modifies;
                e_smod(e);
            }
            c.Init();
        }
    }
    e_libere(&e);
    source.Ferme();
    mprintf("\n %d Entités Testée ; %d Modifiées", nombre, modifies);
    cad::prompt(u"\n");
    Montre();
}
