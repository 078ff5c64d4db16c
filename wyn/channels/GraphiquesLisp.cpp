// The transient graphics of LISP programs and the zooms on entities.
#include "wyn/channels/GraphiquesLisp.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cad/Commands.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Limites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// A fetched argument, with its point in 3D.
struct Arg : arg_valeur {
    CPoint3d p() const
    {
        const double* d = static_cast<const double*>(v);
        return CPoint3d(d[0], d[1], type == cad::RT3DPOINT ? d[2] : 0.0);
    }
};

int mauvais(const char16_t* fonction)
{
    char genre[] = "A";
    return ads_erreur_paramW(fonction, genre, 0);
}

tavik_draw* cible() { return static_cast<tavik_draw*>(sd_cible_courante()); }

void segment(tavik_draw* t, const CPoint3d& de, const CPoint3d& a)
{
    if (!t) return;
    t->plume = de;
    sd_ligne(t, a);
}

// The entity record of an entity-record handle, null for anything else.
_UENT* recordDe(const void* nom)
{
    ent_handle h;
    std::memcpy(h, nom, sizeof h);
    void* r = eh_valide(h) ? eh_record(h) : nullptr;
    return r && rec_type(r, 124) ? static_cast<_UENT*>(r) : nullptr;
}

int zoom(const char16_t* mot, const double p[3], const cad::ResBuf* suite)
{
    cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"_zoom");
    cad::rbAppend(l, cad::newRbString(cad::RTSTR, mot));
    cad::rbAppend(l, cad::rbPoint(cad::RT3DPOINT, p[0], p[1], p[2]));
    if (suite) {
        cad::ResBuf* copie = cad::rbCopy(suite);
        cad::rbAppend(l, copie);
    }
    const int r = cad::commandList(l);
    cad::relRb(l);
    return r;
}

// Restores the general variables whatever way S_ZOOMSEL ends.
struct VariablesGardees {
    int garde = var_sauve(1);
    ~VariablesGardees()
    {
        if (garde) var_restaure(1);
    }
};

}  // namespace

int S_REDRAW()
{
    Arg a;
    int tout = 0;
    if (arg_prend(a, [](const Arg& x) { return x.court(); })) tout = a.s();
    sd_ini(0, tout);
    ed_redraw();
    S_LIMITES();
    return 1;
}

int S_GRCLEAR()
{
    sd_ini(1, 0);
    ed_redraw();
    return 1;
}

void SREDRAW()
{
    sd_ini(0, 0);
    ed_redraw();
    S_LIMITES();
}

void GRCLEAR()
{
    sd_ini(1, 0);
    ed_redraw();
}

int S_GRDRAW()
{
    const Arg de = arg_lu<Arg>();
    if (!de.point()) return mauvais(u"S_GRDRAW");
    const CPoint3d p1 = de.p();
    const Arg a = arg_lu<Arg>();
    if (!a.point()) return mauvais(u"S_GRDRAW");
    const CPoint3d p2 = a.p();
    const Arg c = arg_lu<Arg>();
    if (!c.court()) return mauvais(u"S_GRDRAW");
    tavik_draw* t = cible();
    if (t && c.s() != 0) sd_couleur(t, c.s());
    segment(t, p1, p2);
    return cad::retNil();
}

int S_GRVECS()
{
    tavik_draw* t = cible();
    for (;;) {
        Arg a = arg_lu<Arg>();
        if (a.court()) {
            if (t) sd_couleur(t, a.s());
            a = arg_lu<Arg>();
        }
        if (!a.point()) break;
        const CPoint3d p1 = a.p();
        const Arg b = arg_lu<Arg>();
        if (!b.point()) break;
        segment(t, p1, b.p());
    }
    return cad::retNil();
}

int S_GRCIRCLE()
{
    const Arg c = arg_lu<Arg>();
    if (!c.court()) return mauvais(u"S_GRCIRCLE");
    const Arg centre = arg_lu<Arg>();
    if (!centre.point()) return mauvais(u"S_GRCIRCLE");
    const Arg rayon = arg_lu<Arg>();
    if (!rayon.nombre()) return mauvais(u"S_GRCIRCLE");
    if (tavik_draw* t = cible()) {
        sd_couleur(t, c.s());
        sd_cercle(t, centre.p(), rayon.n());
    }
    return cad::retNil();
}

int S_GRTEXT()
{
    const Arg texte = arg_lu<Arg>();
    if (texte.type != cad::RTSTR || !texte.v) return mauvais(u"S_GRTEXT");
    const std::string s = static_cast<const char*>(texte.v);
    const Arg point = arg_lu<Arg>();
    if (!point.point()) return mauvais(u"S_GRTEXT");
    const CPoint3d p = point.p();
    const Arg rotation = arg_lu<Arg>();
    if (!rotation.nombre()) return mauvais(u"S_GRTEXT");
    const double rot = rotation.n();
    const Arg couleur = arg_lu<Arg>();
    if (!couleur.court()) return mauvais(u"S_GRTEXT");
    const int col = couleur.s();
    double reels[3] = {0, 0, 1.0};  // height, obliquing angle, width factor
    int modes[2] = {0, 0};
    Arg a;
    int k = 0;
    for (; k < 3 && arg_prend(a, [](const Arg& x) { return x.reel(); }); ++k) reels[k] = a.r();
    if (k == 3)
        for (int m = 0; m < 2 && arg_prend(a, [](const Arg& x) { return x.court(); }); ++m) modes[m] = a.s();
    if (tavik_draw* t = cible()) {
        if (col != 0) sd_couleur(t, col);
        sd_texte(t, p, s.c_str(), reels[0], rot, reels[2], modes[0], modes[1], reels[1]);
    }
    return cad::retNil();
}

int S_COULEUR()
{
    const Arg c = arg_lu<Arg>();
    if (!c.court()) return mauvais(u"S_COULEUR");
    const Arg p = arg_lu<Arg>();
    if (!p.court()) return mauvais(u"S_COULEUR");
    ed_couleur(c.s(), p.s());
    return cad::retVoid();
}

int S_COULSUIV() { return cad::retInt(ed_couleur_suivante(16)); }

int S_COULS256() { return cad::retInt(ed_couleur_suivante(256)); }

int S_EDRAW()
{
    const Arg a = arg_lu<Arg>();
    _UENT* r = a.type == cad::RTENAME && a.v ? recordDe(a.v) : nullptr;
    if (r) {
        ed_entite(r);
    } else {
        _print("\nCE N'EST PAS UNE ENTITE VALIDE\n");
        beep_erreur();
    }
    return cad::retVoid();
}

int S_ZOOMSEL()
{
    const Arg a = arg_lu<Arg>();
    if (a.type != cad::RTENAME || !a.v) return mauvais(u"S_ZOOMSEL");
    cad::AdsName nom;
    std::memcpy(nom, a.v, sizeof nom);
    double facteur = 1.0;
    int hauteurAussi = 1;
    Arg o;
    if (arg_prend(o, [](const Arg& x) { return x.reel(); })) facteur = o.r();
    if (arg_prend(o, [](const Arg& x) { return x.court(); })) hauteurAussi = o.s();

    VariablesGardees gardees;
    _UENT* r = recordDe(nom);
    struct Temporaire {
        _UENT* r = nullptr;
        ~Temporaire()
        {
            if (r) e_libere(&r);
        }
    } temporaire;
    if (!r) {
        temporaire.r = AutoCAD_lit_e_s(nullptr, nom, 1);
        r = temporaire.r;
        if (!r) return cad::retNil();
    }
    variables_generales.LIM = 0;
    const bool aff = variables_generales.AFF != 0;
    if (aff) ed_couleur(-1, 1);
    double mini[3], maxi[3], hauteur = 0;
    const int code = ed_zoomsel(r, nom, mini, maxi, &hauteur);
    if (code == 'F') {
        const double centre[3] = {(mini[0] + maxi[0]) / 2, (mini[1] + maxi[1]) / 2, (mini[2] + maxi[2]) / 2};
        cad::ResBuf* h = hauteurAussi ? cad::rbReal(cad::RTREAL, hauteur * facteur) : cad::newRbString(cad::RTSTR, u"");
        zoom(u"_c", centre, h);
        cad::relRb(h);
        if (aff) ed_entite(r);
        cad::ResBuf* l = nullptr;
        for (const double* c : {mini, maxi})
            for (int k = 0; k < 3; ++k) l = cad::rbAppend(l, cad::rbReal(cad::RTREAL, c[k]));
        ret_liste(l);
        cad::relRb(l);
        return 1;
    }
    if (code == 'C') {
        cad::ResBuf* vide = cad::newRbString(cad::RTSTR, u"");
        zoom(u"_c", mini, vide);
        cad::relRb(vide);
        if (aff) {
            const CPoint3d p(mini[0], mini[1], mini[2]);
            ed_point(&p);
        }
        return cad::retPoint({mini[0], mini[1], mini[2]});
    }
    return cad::retNil();
}

int S_ZOOMENT()
{
    const Arg a = arg_lu<Arg>();
    if (a.type != cad::RTENAME || !a.v) return mauvais(u"S_ZOOMENT");
    _UENT* r = recordDe(a.v);
    if (!r) return cad::retNil();
    double mini[3], maxi[3], hauteur = 0;
    const int code = ed_zoomsel(r, nullptr, mini, maxi, &hauteur);
    if (code == 'F') {
        cad::ResBuf* coin = cad::rbPoint(cad::RT3DPOINT, maxi[0], maxi[1], maxi[2]);
        zoom(u"_w", mini, coin);
        cad::relRb(coin);
    } else if (code == 'C') {
        double vue = 0;
        cad::getVarReal(u"VIEWSIZE", vue);
        cad::ResBuf* h = cad::rbReal(cad::RTREAL, vue);
        zoom(u"_c", mini, h);
        cad::relRb(h);
    } else {
        return cad::retNil();
    }
    ent_handle h;
    std::memcpy(h, a.v, sizeof h);
    eh_maj(h);
    return ret_name(h, cad::RTENAME);
}
