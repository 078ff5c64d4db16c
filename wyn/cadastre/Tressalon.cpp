// The client-firm parcel class: its project, its centroid reading and the
// division letters of the client.
#include "wyn/cadastre/Tressalon.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/sys/msgbox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Projets.h"

using namespace cadastre;

// The contour is freed before the project it depends on, and the project's content before its
// record.
noeud_emprise::~noeud_emprise()
{
    if (polyligne) e_libere(&polyligne);
    if (contour) vc_libere(contour, 2);
    contour = nullptr;
    if (projet) {
        prj_libere(projet);
        vb_record_libere(projet);
        projet = nullptr;
    }
}

// The source is left with null pointers, so its destructor frees nothing that now belongs to this
// node.
noeud_emprise::noeud_emprise(noeud_emprise&& o) noexcept
    : polyligne(std::exchange(o.polyligne, nullptr)), contour(std::exchange(o.contour, nullptr)),
      projet(std::exchange(o.projet, nullptr)), surface(o.surface), cumul(o.cumul)
{
}

noeud_emprise& noeud_emprise::operator=(noeud_emprise&& o) noexcept
{
    if (this != &o) {
        // Frees what this node held before taking over the other's pointers. Moving a node onto
        // itself is excluded above, as this call would destroy what it should keep.
        this->~noeud_emprise();
        polyligne = std::exchange(o.polyligne, nullptr);
        contour = std::exchange(o.contour, nullptr);
        projet = std::exchange(o.projet, nullptr);
        surface = o.surface;
        cumul = o.cumul;
    }
    return *this;
}

CTressalon::CTressalon() = default;

CTressalon::~CTressalon() { VideListes(); }

namespace {

void copie_origine(Projet* q, const Projet* p)
{
    // With the same origin, frame and tolerance, base coordinates mean the same place in both
    // projects. The copy also lets ContoursVivants recognise p later.
    q->mode_origine = p->mode_origine;
    std::memcpy(&q->repere, &p->repere, sizeof q->repere);
    std::memcpy(&q->origine, &p->origine, sizeof q->origine);
    std::memcpy(&q->tolerance, &p->tolerance, sizeof q->tolerance);
    q->nbc = p->nbc;
    q->cdg = p->cdg;
}

}  // namespace

Projet* CTressalon::ProjetEmprises(Projet* p)
{
    if (!p) return nullptr;
    // This project is made once and kept until VideListes. The other, q, is new at each call and
    // passes to the caller, so it is freed here if the pair is incomplete.
    if (!projet_emprises_) projet_emprises_ = prj_record_nouveau(0, "$TRESEmprises");
    Projet* q = prj_record_nouveau(0, "$TRESEmprise");
    if (!projet_emprises_ || !q) {
        if (q) vb_record_libere(q);
        return nullptr;
    }
    projet_integre_ = p;
    copie_origine(projet_emprises_, p);
    copie_origine(q, p);
    return q;
}

void CTressalon::ContoursVivants()
{
    if (emprises.empty() || !projet_emprises_) return;
    bool vivant = false;
    // Compares addresses only: projet_integre_ may have been freed, so it is not read until it is
    // found in the list of projects.
    for (Projet* p = ::etat_base.projets; p && !vivant; p = p->suivant) vivant = p == projet_integre_;
    // A record made again at the same address is recognised by its origin.
    if (vivant && prj_meme_origine(projet_integre_, projet_emprises_)) return;
    for (noeud_emprise& e : emprises)
        if (e.contour) {
            // Its own record stays until the node goes.
            vc_libere(e.contour, 2);
            // Set to null so that the node's destructor does not free the contour a second time.
            e.contour = nullptr;
        }
}

void CTressalon::VideListes()
{
    // Must come before the nodes go, since their destructors also free contours and would do so
    // after the integrated project has disappeared.
    ContoursVivants();
    // Newest first, as the lists were pushed.
    while (!emprises.empty()) emprises.pop_back();
    etiquettes.clear();
    surf_emprises = 0;
    nb_emprises = 0;
    nb_emprises_ouvertes = 0;
    cumul_divisions = 0;
    if (projet_emprises_) {
        prj_libere(projet_emprises_);
        vb_record_libere(projet_emprises_);
        projet_emprises_ = nullptr;
    }
    projet_integre_ = nullptr;
}

Projet* CTressalon::ProjetDMPC(int avertir, int)
{
    Projet* prj = ::etat_base.courant;
    const std::string& nom = projet_cadastre;
    // A name beginning with "**Courant**" keeps the current project; any other is looked up by
    // name. The second argument plays no part.
    if (nom.compare(0, 11, "**Courant**") != 0) prj = prj_cherche_nom(nom.c_str());
    if (!prj || !prj->integration) {
        if (avertir) sys::messageBox(0, "projet invalide ", "Wyn", sys::MB_OK);
        return nullptr;
    }
    auto appli = [prj](const char* n) { return reinterpret_cast<Application*>(vc_cherche(n, 'R', prj)); };
    app_pardmpc = appli(nom_centro.c_str());
    app_lotdmpc = appli("PAR+EMP");
    if (!app_pardmpc || !app_lotdmpc) {
        if (avertir) {
            char m[200];
            std::snprintf(m, sizeof m, "Votre Projet n'a pas d'aplication '%s' ou 'PAR+EMP'", nom_centro.c_str());
            sys::messageBox(0, m, "Wyn", sys::MB_OK);
        }
        return nullptr;
    }
    return prj;
}

CCentroTRES* CTressalon::LitCentroTRES(_UENT* record, CCentroTRES* centroide, const char* texte_section)
{
    const int genre = centro_type(record);
    if (genre != CENTRO_DMPC && genre != CENTRO_TER) return nullptr;
    // A centroid made here belongs to the caller on success and is deleted on failure; one passed
    // in is never deleted.
    const bool neuf = !centroide;
    if (neuf) centroide = new CCentroTRES();
    if (!LitCentroDMPC(record, centroide, texte_section)) {
        if (neuf) delete centroide;
        return nullptr;
    }
    return centroide;
}

void CTressalon::CompleteCentro(CCentroDMPC* c)
{
    if (!c || !c->bloc) return;
    // Groups 41 and 42 are the X and Y scales of an insertion: parcel number "1234" gives 1.2,
    // "123" gives 1.0.
    const double f = std::strlen(c->npar) >= 4 ? 1.2 : 1.0;
    e_write(c->bloc, 41, &f);
    e_write(c->bloc, 42, &f);

    static const char lettres[] = "ERPX";
    int nombres[4] = {0, 0, 0, 0};
    auto texte_r = [](const division_dmpc* d) -> const char* {
        const char* t = d && d->attr_r ? texte_de(d->attr_r) : nullptr;
        return t ? t : "";
    };
    // All the letters are counted before any is renamed, as the digit chosen below depends on the
    // total for that letter.
    for (int i = 0; i < c->nb_divisions; ++i) {
        const char* t = texte_r(c->divisions[i]);
        if (const char* p = *t ? std::strchr(lettres, t[0]) : nullptr) ++nombres[p - lettres];
    }
    for (int i = 0; i < c->nb_divisions; ++i) {
        division_dmpc* d = c->divisions[i];
        const char* t = texte_r(d);
        const char* p = *t ? std::strchr(lettres, t[0]) : nullptr;
        // Only a letter followed by a single 0 or 1 is adjusted; "R2", "R10" and a text with a dot
        // stay as they are.
        if (!p || std::strchr(t, '.') || (t[1] != '0' && t[1] != '1') || (t[2] >= '0' && t[2] <= '9')) continue;
        std::string nouveau = t;
        // A lone "R1" becomes "R0"; when "R2" exists too, "R0" becomes "R1".
        nouveau[1] = nombres[p - lettres] > 1 ? '1' : '0';
        if (nouveau != t) {
            pose_texte(d->attr_r, nouveau);
            copie(d->lettre, nouveau);
        }
        const char* s = d->attr_sr ? texte_de(d->attr_sr) : nullptr;
        if (!s || s[0] != nouveau[0]) continue;
        const char* egal = std::strchr(s, '=');
        if (!egal) continue;
        std::string sr(1, nouveau[0]);
        // The surface label leaves out the 0: "R0" gives "R=125 m2" and "R1" gives "R1=125 m2".
        if (nouveau[1] != '0') sr += nouveau[1];
        sr += egal;
        // The first letters already agree, so the second character tells whether the label
        // changed: "1" against "=" rewrites "R1=125 m2" as "R=125 m2".
        const char s2 = s[1], n2 = sr.size() > 1 ? sr[1] : 0;
        if (s2 != n2) pose_texte(d->attr_sr, sr);
    }
}
