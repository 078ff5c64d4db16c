// The handlers of the vector base's LISP rows: projects, layers and
// applications, filling and editing layers, counts and extents, contours,
// channels, entity records and numbers.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

using namespace vclisp;

// ---- Projects.

namespace {

// The project of the number read, or with a title that title's; false
// when the number is missing (p null when there is no such project).
bool projetDe(Args& a, Projet*& p, bool titre = false)
{
    p = nullptr;
    int numero = 0;
    if (!a.entier(numero)) return false;
    std::string t;
    p = titre && a.optTexte(t) ? prj_cherche_nom(t.c_str()) : prj_cherche(numero);
    return true;
}

// The (key value) pairs of PRJMOD and VAMOD, each handed to change; a key
// it does not know is reported under the function's name. With no pair,
// change is asked for "?". prises: the pairs it took; false at a key that
// is not a text (not reported), the pairs before it taken.
template <class Change>
bool modifiePaires(Args& a, const char* fonction, Change change, int& prises)
{
    int n = 0;
    prises = 0;
    for (;;) {
        const int t = a.suivant();
        if (a.estFin()) break;
        if (t != cad::RTSTR) return false;
        const std::string cle = static_cast<const char*>(a.valeur);
        const int genre = a.suivant();
        ++n;
        if (change(cle.c_str(), genre, a.valeur)) ++prises;
        else _print(" (%s \"%s\") inconnu... ", fonction, cle.c_str());
    }
    if (!n) change("?", cad::RTNIL, nullptr);
    return true;
}

}  // namespace

int S_PRJINIT()
{
    Args a;
    int numero = 0;
    if (!a.entier(numero)) return a.mauvais();
    std::string titre;
    const bool avec = a.optTexte(titre);
    Projet* p = prj_cree(numero, avec ? titre.c_str() : nullptr);
    return cad::retInt(p ? p->numero : 0);
}

int S_PRJDEL()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p, true)) return a.mauvais();
    if (!p) return cad::retNil();
    const int numero = p->numero;
    prj_libere(p);
    vb_record_libere(p);
    return cad::retInt(numero);
}

int S_PRJ()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p, true)) return a.mauvais();
    p = prj_rend_courant(p);
    if (!p) return cad::retNil();
    vb_distance_fixe(p->tolerance);
    variables_generales.NBC = static_cast<int16_t>(p->nbc);
    return cad::retInt(p->numero);
}

int S_PRJTIT()
{
    if (!etat_base.projets) return cad::retNil();
    for (Projet* p = etat_base.projets; p; p = p->suivant) {
        const int16_t n = p->numero;
        res_paire(cad::RTSHORT, &n, cad::RTSTR, p->titre);
    }
    return 1;
}

int S_PRJINFO()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p)) return a.mauvais();
    if (!p) return cad::retNil();
    const int16_t n = p->numero;
    res_paire(cad::RTSTR, "nprj", cad::RTSHORT, &n);
    const char* cles[4] = {"pa1", "pai", "pac", "pam"};
    void* items[4] = {p->premier, p->integration, p->courant, p->maillage};
    for (int i = 0; i < 4; ++i) {
        if (!items[i]) continue;
        ent_handle h;
        eh_pose(h, items[i]);
        res_paire(cad::RTSTR, cles[i], cad::RTENAME, h);
    }
    double aire = 0, tol = 0;
    std::memcpy(&aire, &p->aire, sizeof aire);
    std::memcpy(&tol, &p->tolerance, sizeof tol);
    const int16_t nbc = static_cast<int16_t>(p->nbc), cdg = p->cdg;
    res_paire(cad::RTSTR, "pext", cad::RTSTR, p->divers);
    res_paire(cad::RTSTR, "aire", cad::RTREAL, &aire);
    res_paire(cad::RTSTR, "tol", cad::RTREAL, &tol);
    res_paire(cad::RTSTR, "nbc", cad::RTSHORT, &nbc);
    res_paire(cad::RTSTR, "cdg", cad::RTSHORT, &cdg);
    res_paire(cad::RTSTR, "titre", cad::RTSTR, p->titre);
    return 1;
}

int S_PRJMOD()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p)) return a.mauvais();
    if (!p) return cad::retNil();
    int n = 0;
    auto modifie = [p](const char* cle, int genre, void* valeur) {
        return prj_modifie(p, cle, genre, valeur, 0) != 0;
    };
    if (!modifiePaires(a, "PRJMOD", modifie, n)) return a.mauvais();
    return cad::retVoid();
}

int S_PRJORIGINE()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p) || !p) return a.mauvais();
    const int t = a.suivant();
    if (a.estEntier()) prj_origine_auto(p, a.entierLu());
    else if (t == cad::RTPOINT && a.valeur) prj_origine_fixe(p, static_cast<const double*>(a.valeur));
    return cad::retVoid();
}

int S_PRJVCCOP()
{
    Args a;
    int numero = 0;
    if (!a.entier(numero)) return a.mauvais();
    auto* couche = static_cast<Couche*>(a.couche(81));
    if (!couche) return 0;
    const int n = a.optFiltre(0);
    Projet* cible = prj_cherche(numero);
    Couche* c = cible && cible != couche->projet ? vc_prj_copie(cible, couche, n) : nullptr;
    return vc_ret_lisp(c);
}

int S_PRJVCI0()
{
    Args a;
    Projet* p = nullptr;
    if (!projetDe(a, p)) return a.mauvais();
    if (!p) return cad::retNil();
    return cad::retInt(prj_vc_reinit(p, nullptr, "#$_"));
}

int S_APPTIT()
{
    Args a;
    int numero = 0;
    if (!a.entier(numero)) return a.mauvais();
    Projet* p = prj_cherche(numero < 1 ? 0 : numero);
    if (!p) return cad::retNil();
    bool une = false;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
        if (i->type != 'R') continue;
        res_paire(cad::RTSTR, i->nom, cad::RTSTR, reinterpret_cast<Application*>(i)->titre);
        une = true;
    }
    return une ? 1 : cad::retNil();
}

// ---- Applications and layers.

int S_VAINIT()
{
    Args a;
    std::string nom, types, motif;
    if (!a.texte(nom) || !a.texte(types) || !a.texte(motif)) return a.mauvais();
    int trouve = 0;
    Application* app = va_init(nom.c_str(), vt_masque_texte(types.c_str()), motif.c_str(), &trouve);
    if (!app) {
        _print("MANQUE DE MEMOIRE\n");
        beep_erreur();
        return cad::retNil();
    }
    if (trouve) {
        beep_erreur();
        _print("ATTENTION : L'APPLICATION %s EXISTE DEJA\n", app->nom);
    }
    return vc_ret_lisp(app);
}

int S_VADEL()
{
    Args a;
    auto* app = static_cast<Application*>(a.couche(82));
    if (!app) return 0;
    int mode = 0;
    if (!a.entier(mode)) return a.mauvais();
    return cad::retReal(static_cast<double>(va_libere(app, mode)));
}

int S_VCINIT()
{
    Args a;
    std::string nom, calques, codes, types = "*";
    if (!a.texte(nom) || !a.texte(calques) || !a.texte(codes)) return a.mauvais();
    int mode = 1;
    a.suivant();
    if (a.estEntier()) {
        mode = a.entierLu() == 2 ? 2 : 1;
        a.optTexte(types);
    } else if (a.type == cad::RTSTR) {
        types = static_cast<const char*>(a.valeur);
    } else {
        a.rends();
    }
    return vc_ret_lisp(vc_init(nom.c_str(), calques.c_str(), types.c_str(), codes.c_str(), mode));
}

int S_VCINITS()
{
    Args a;
    std::string prefixe, calques, codes;
    if (!a.texte(prefixe) || !a.texte(calques) || !a.texte(codes)) return a.mauvais();
    const int mode = a.optEntier(1) == 2 ? 2 : 1;
    return vc_ret_lisp(vc_init_temp(prefixe.c_str(), calques.c_str(), codes.c_str(), mode));
}

int S_VCDEL()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    int mode = 0;
    if (!a.entier(mode)) return a.mauvais();
    const int t = a.suivant();
    if (!(t == cad::RTNIL && !a.valeur) && t != cad::RTSTR) return a.mauvais();
    const long octets = vc_libere(c, mode);
    if (variables_generales.AID) _print("\n%ld octets libérés\n", octets);
    return cad::retReal(static_cast<double>(octets));
}

int S_VCDELS()
{
    Args a;
    std::string prefixe, lettre;
    if (!a.texte(prefixe) || !a.texte(lettre)) return a.mauvais();
    return cad::retReal(static_cast<double>(vc_del_temp(prefixe.c_str(), lettre.empty() ? 0 : lettre[0])));
}

int vc_renomme(void* record, const char* texte)
{
    auto* item = static_cast<ItemBase*>(record);
    if (!item || item->type != 'Q' || !texte || !*texte) return 0;
    char nom[33];
    std::snprintf(nom, sizeof nom, "%s", texte);
    STR::Majuscules(nom);
    ItemBase* autre = vc_cherche(nom, 'Q', item->projet);
    if (autre && autre != item) return 0;
    std::memcpy(item->nom, nom, sizeof nom);
    return 1;
}

int S_VCREN()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string nom;
    if (!a.texte(nom)) return a.mauvais();
    return vc_renomme(r, nom.c_str()) ? cad::retInt(1) : cad::retNil();
}

int S_VAINFO()
{
    Args a;
    void* r = nullptr;
    a.suivant();
    if (a.estEntier()) {
        r = etat_base.courant ? etat_base.courant->premier : nullptr;
        if (!r) return cad::retNil();
    } else {
        a.rends();
        r = a.couche(8182);
        if (!r) return 0;
    }
    auto* i = static_cast<ItemBase*>(r);
    const int16_t code = i->type == 'Q' ? 81 : 82;
    const int16_t prj = i->projet ? i->projet->numero : 0;
    res_paire(cad::RTSTR, "code", cad::RTSHORT, &code);
    res_paire(cad::RTSTR, "prj", cad::RTSHORT, &prj);
    ent_handle h;
    eh_pose(h, i);
    res_paire(cad::RTSTR, "vname", cad::RTENAME, h);
    ent_handle s = {0, -1};
    if (i->suivant) eh_pose(s, i->suivant);
    res_paire(cad::RTSTR, "pnext", cad::RTENAME, s);
    res_paire(cad::RTSTR, "nom", cad::RTSTR, i->nom);
    uint32_t masque = 0;
    std::memcpy(&masque, &i->masque, sizeof masque);
    const double t_vect = masque;
    res_paire(cad::RTSTR, "t_vect", cad::RTREAL, &t_vect);
    if (i->type == 'R') {
        auto* app = reinterpret_cast<Application*>(i);
        const int16_t itg = app->itg, nbc = static_cast<int16_t>(app->nbc);
        double tol = 0;
        std::memcpy(&tol, &app->tolerance, sizeof tol);
        res_paire(cad::RTSTR, "integr", cad::RTSHORT, &itg);
        res_paire(cad::RTSTR, "tol", cad::RTREAL, &tol);
        res_paire(cad::RTSTR, "nbc", cad::RTSHORT, &nbc);
        res_paire(cad::RTSTR, "titre", cad::RTSTR, app->titre);
        res_paire(cad::RTSTR, "ligne", cad::RTSTR, app->ltype);
        res_paire(cad::RTSTR, "plan", cad::RTSTR, app->calque);
        char tc[20];
        res_paire(cad::RTSTR, "tc3", cad::RTSTR, masque_vers_texte(tc, app->tc3, 0));
        res_paire(cad::RTSTR, "tc4", cad::RTSTR, masque_vers_texte(tc, app->tc4, 0));
        ent_handle z = {0, -1};
        Couche* zonage = nullptr;
        std::memcpy(&zonage, &app->zonage, sizeof zonage);
        if (zonage) eh_pose(z, zonage);
        res_paire(cad::RTSTR, "filtre", cad::RTENAME, z);
    }
    return 1;
}

int S_VAMOD()
{
    Args a;
    auto* app = static_cast<Application*>(a.couche(82));
    if (!app) return 0;
    int n = 0;
    auto modifie = [app](const char* cle, int genre, void* valeur) {
        return vamod_traite(app, cle, genre, valeur) != 0;
    };
    if (!modifiePaires(a, "VAMOD", modifie, n)) return a.mauvais();
    return cad::retInt(n);
}

namespace {

int genreLettre(int genre) { return genre == 81 ? 'Q' : 'R'; }

// The second form: the layer or application named after an entity's
// group-2 name.
int valocEntite(Args& a)
{
    cad::AdsName nom;
    std::memcpy(nom, a.valeur, sizeof nom);
    int64_t m1 = 0, m2 = 0;
    if (eh_decode(nom, &m1, &m2) != -1) return cad::retNil();
    void* repli = nullptr;
    a.suivant();
    if (a.type == cad::RTENAME && a.valeur) {
        void* r = vc_arg_lisp(a.type, a.valeur);
        if (r != VC_ARG_ABSENT && r != VC_ARG_TYPE) repli = r;
    } else if (a.type != cad::RTNIL) {
        a.rends();
    }
    const int genre = a.optEntier(82);
    _UENT* e = AutoCAD_lit_e_s(nullptr, nom, 0);
    if (!e) return cad::retNil();
    const char* bloc = static_cast<const char*>(e_read(e, 2));
    const std::string cherche = bloc ? bloc : "";
    e_libere(&e);
    ItemBase* i = cherche.empty() ? nullptr : vc_cherche(cherche.c_str(), genreLettre(genre));
    if (i) return vc_ret_lisp(i);
    return vc_ret_lisp(repli);
}

}  // namespace

int S_VALOC()
{
    Args a;
    const int t = a.suivant();
    if (t == cad::RTENAME && a.valeur) return valocEntite(a);
    Projet* p = etat_base.courant;
    if (a.estEntier()) {
        p = prj_cherche(std::max(1, a.entierLu()));
        if (a.entierLu() < 1) p = nullptr;
        a.suivant();
    }
    if (!p || a.type != cad::RTSTR) return cad::retNil();
    const std::string nom = static_cast<const char*>(a.valeur);
    const int genre = a.optEntier(82);
    return vc_ret_lisp(vc_cherche(nom.c_str(), genreLettre(genre), p));
}

namespace {

int loc(int lettre)
{
    Args a;
    std::string nom;
    if (!a.texte(nom)) return a.mauvais();
    return vc_ret_lisp(vc_cherche(nom.c_str(), lettre));
}

}  // namespace

int S_VLOC() { return loc('Q'); }
int S_ALOC() { return loc('R'); }

int S_VPLOC()
{
    Args a;
    auto* app = static_cast<Application*>(a.couche(82));
    if (!app) return 0;
    std::string motif;
    if (!a.texte(motif)) return a.mauvais();
    return vc_ret_lisp(va_couche_cherche(app, motif.c_str()));
}

int S_VCTIT()
{
    Args a;
    void* r = nullptr;
    if (!a.optCouche(82, r)) return 0;
    auto* app = static_cast<Application*>(r);
    std::vector<Couche*> couches(VA_COUCHES_MAX + 1);
    const int n = app ? va_couches(app->motif, app->projet, couches.data())
                      : va_couches("*", etat_base.courant, couches.data());
    if (n <= 0) return cad::retNil();
    for (int i = 0; i < n; ++i) {
        ent_handle h;
        eh_pose(h, couches[i]);
        res_ajoute(cad::RTENAME, h);
    }
    return 1;
}

liste_codee* va_plans(void* record)
{
    std::vector<Couche*> couches(VA_COUCHES_MAX + 1);
    const int n = vc_couches_de(record, couches.data());
    liste_codee* l = nullptr;
    for (int i = 0; i < n; ++i) {
        std::string t = couches[i]->calques;
        std::replace(t.begin(), t.end(), ',', ' ');
        size_t debut = 0;
        while ((debut = t.find_first_not_of(' ', debut)) != std::string::npos) {
            const size_t fin = std::min(t.find(' ', debut), t.size());
            if (!l) l = liste_new(1000);
            if (l) liste_ajoute(l, cad::RTSTR, t.substr(debut, fin - debut).c_str(), cad::RTSTR, 0);
            debut = fin;
        }
    }
    return l;
}

int S_VCPLANS()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return vc_ret_lisp(va_plans(r));
}

int S_NULNAME()
{
    cad::AdsName nul = {0, 0};
    return ret_name(nul, cad::RTENAME);
}

// ---- Filling, copying and editing layers.

namespace {

// The vectors copied into r by integre: the layer's count once the copy
// ran through, its own answer when stopped.
template <class Integre>
int copies(void* r, Integre integre)
{
    arret_traitement = 0;
    int n = integre();
    if (!arret_traitement) n = vc_compte(r, 0, 0);
    if (variables_generales.AID) _print("\n%d vecteurs copiés\n", n);
    return cad::retReal(n);
}

}  // namespace

int S_AVCOPY()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return copies(r, [r] { return vc_integre_dessin(r); });
}

int S_EVCOPY()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    _UENT* e = a.record(1, 4);
    if (!e) return a.mauvais();
    return cad::retReal(vc_integre_entite(e, r));
}

int S_DVCOPY()
{
    Args a;
    int canal = 0;
    if (!a.entier(canal)) return a.mauvais();
    void* r = a.couche(8182);
    if (!r) return 0;
    return copies(r, [canal, r] { return vc_integre_canal(canal, r); });
}

int S_VCCOPY()
{
    Args a;
    auto* source = static_cast<Couche*>(a.couche(81));
    if (!source) return 0;
    auto* cible = static_cast<Couche*>(a.couche(81));
    if (!cible) return 0;
    return cad::retReal(vc_copie(cible, source, 0, a.optFiltre(0)));
}

int S_VCCOMPRS()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return cad::retReal(static_cast<double>(vc_comprime(r)));
}

int S_VCEMAKE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int drapeau = a.optEntier(0) == 1 ? 1 : 0;
    const int n = vc_emake(r, drapeau, a.optFiltre(0));
    if (variables_generales.AID) _print("  %d vecteurs transformés\n", n);
    return cad::retInt(n);
}

int S_VDCOPY()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    int canal = 0;
    if (!a.entier(canal)) return a.mauvais();
    const int n = vc_dxf_copie(r, canal, a.optFiltre(0));
    if (variables_generales.AID) _print("  %d vecteurs transformés\n", n);
    return cad::retVoid();
}

namespace {

int ajouteJeu(Vecteur* v)
{
    const auto* nom = static_cast<const int64_t*>(vect_lit_code(v, 804));
    if (!nom || (nom[0] == 0 && nom[1] == 0)) return 1;
    cad::AdsName e = {nom[0], nom[1]};
    return cad::ssAdd(e, variables_generales.JSL, variables_generales.JSL) == cad::RTNORM ? 2 : 1;
}

}  // namespace

int S_VCJSL()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int n = a.optFiltre(0);
    if (variables_generales.JSL[0] == 0 && variables_generales.JSL[1] == 0) return cad::retVoid();
    return cad::retReal(vc_parcourt(r, nullptr, -1, n, ajouteJeu));
}

int S_VCSOMMET()
{
    Args a;
    auto* cible = static_cast<Couche*>(a.couche(81));
    if (!cible) return 0;
    void* source = a.couche(8182);
    if (!source) return 0;
    double bande = 0;
    if (!a.reel(bande)) return a.mauvais();
    std::string types;
    const int32_t masque = a.optTexte(types) ? vt_masque_texte(types.c_str()) : -1;
    return cad::retInt(vc_sommets(cible, source, bande, masque, 0, a.optFiltre(0)));
}

namespace {

struct Decalage {
    int32_t d[3];
};

int decaleVecteur(Vecteur* v, void* parametre)
{
    const auto* d = static_cast<const Decalage*>(parametre);
    const int n = vc_nombre_points(v->type);
    if (!n) return 1;
    auto* pts = reinterpret_cast<char*>(v) + offsetof(Vecteur, pts);
    for (int i = 0; i < n; ++i) {
        int32_t p[3];
        std::memcpy(p, pts + i * sizeof p, sizeof p);
        for (int k = 0; k < 3; ++k) p[k] += d->d[k];
        std::memcpy(pts + i * sizeof p, p, sizeof p);
    }
    return 2;
}

}  // namespace

int S_VCDECALE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double d[3];
    for (double& x : d)
        if (!a.reel(x)) return a.mauvais();
    Decalage dec{{coord_en_entier(d[0]), coord_en_entier(d[1]), coord_en_entier(d[2])}};
    const int n = vc_boite_parametre(r, nullptr, -1, a.optFiltre(0), decaleVecteur, &dec, 0);
    vc_boite_recalcule(r, 1);
    return cad::retReal(n);
}

int S_VCINVERS()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    return cad::retReal(vc_inverse_sens(c));
}

int S_VCMOD68()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string calque, ltype;
    if (!a.texte(calque) || !a.texte(ltype)) return a.mauvais();
    const int n = a.optFiltre(0);
    const int n8 = vc_modifie_code(r, 8, calque.c_str(), n);
    const int n6 = vc_modifie_code(r, 6, ltype.c_str(), n);
    return cad::retInt(std::max(n8, n6));
}

int S_VCMODDXF()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::optional<Valeur> v = codeEtValeur(a);
    if (!v) return a.mauvais();
    return cad::retInt(vc_modifie_code(r, v->code, v->adresse(), a.optFiltre(0)));
}

int S_MAJB()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int n = vc_boite_recalcule(r, 1);
    if (variables_generales.AID) _print("\n%d vecteurs balayés\n", n);
    return cad::retVoid();
}

// ---- Counting and extents.

int S_VCOMPTE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int imprime = a.optEntier(1);
    const int n = a.optFiltre(0);
    return cad::retReal(vc_compte(r, imprime, n));
}

int S_VCTEST()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return vc_non_vide(r, a.optFiltre(0)) ? cad::retT() : cad::retNil();
}

int S_VCCADRE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    int32_t bas[3], haut[3];
    if (vc_etendue(r, bas, haut, 0, a.optFiltre(0)) == 0 || bas[0] > haut[0]) return cad::retNil();
    const Projet* p = static_cast<ItemBase*>(r)->projet;
    double b[3], h[3];
    prj_base_vers_pt(b, bas, p);
    prj_base_vers_pt(h, haut, p);
    for (double x : b) res_ajoute(cad::RTREAL, &x);
    for (double x : h) res_ajoute(cad::RTREAL, &x);
    return 1;
}

// ---- Contours and inclusion.

namespace {

// "Entrez le point :" until a point is given; false on a cancel.
bool demandePoint(double point[3])
{
    for (;;) {
        const int r = get_point_wcs(nullptr, u"Entrez le point :", point);
        if (r == cad::RTNORM) {
            _print("\n");
            return true;
        }
        if (r == cad::RTCAN || r == cad::RTNONE || r == cad::RTERROR) {
            _print("\n");
            return false;
        }
        _print("\nMauvaise entrée... Recommencez S.V.P.\n");
        beep_erreur();
    }
}

}  // namespace

int S_CONTOUR()
{
    if (variables_generales.TOL <= 0 || variables_generales.NBC < 1) {
        beep_erreur();
        _print("\nMETTEZ D'ABORD A JOUR LA TOLERANCE ET LE NOMBRE DE CONTOURS (FONCTION VARMAJ)");
        return cad::retNil();
    }
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string calque, ltype;
    if (!a.texte(calque) || !a.texte(ltype)) return a.mauvais();
    int couleur = -1, mode = 0;
    a.suivant();
    if (a.estEntier()) {
        couleur = a.entierLu();
        a.suivant();
        if (a.estEntier()) {
            mode = a.entierLu() >= 2 ? 0 : a.entierLu();
            a.suivant();
        }
    }
    // The point given, else asked.
    a.rends();
    double point[3] = {0, 0, 0};
    if (!a.point(point) && !demandePoint(point)) return cad::retNil();
    int32_t base[3];
    prj_pt_vers_base(base, point, static_cast<ItemBase*>(r)->projet);
    const int alerte = etat_contour.alerte;
    etat_contour.alerte = variables_generales.AID;
    _UENT* e = nullptr;
    try {
        e = vc_contour(static_cast<Couche*>(r), base, 1);
    } catch (...) {
        etat_contour.alerte = alerte;
        throw;
    }
    etat_contour.alerte = alerte;
    if (!e) {
        if (variables_generales.AID) _print("-> Pas de contour trouvé.\n");
        return cad::retNil();
    }
    if (variables_generales.AFF) {
        if (couleur >= 0) ed_couleur(couleur, mode);
        ed_entite(e);
    }
    if (!calque.empty()) e_write(e, 8, calque.c_str());
    if (!ltype.empty()) e_write(e, 6, ltype.c_str());
    if (couleur > 0) {
        const int16_t c = static_cast<int16_t>(couleur);
        e_write(e, 62, &c);
    }
    return vc_ret_lisp(e);
}

int S_VCONTS()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    _UENT* e = vc_conts(r, 0);
    if (e == VC_FIN_CONTOURS) {
        _print("\nPas de contour trouvé\n");
        return S_NULNAME();
    }
    if (!e) {
        _print("\npas de polyligne trouvée\n");
        return cad::retNil();
    }
    return vc_ret_lisp(e);
}

namespace {

// The line tracing of the vector base: nothing sets it.
bool trace_lignes = false;

void traceLigne(const _UENT* e, int fourches, int filtres)
{
    if (!trace_lignes) return;
    if (!e) {
        if (variables_generales.AID) print_stdout("\nPas de polyligne trouvée...     ");
        return;
    }
    const auto* ferme = static_cast<const int16_t*>(e_read(const_cast<_UENT*>(e), 70));
    if (ferme && (*ferme & 1)) {
        print_stdout("\nPolyligne fermée...     ");
        return;
    }
    const int fin = etat_contour.fin_ligne;
    if (fourches) {
        static const char* const t[4] = {"\nPolyligne isolée...     ", "\nNoeud au début (à gauche)...     ",
                                         "\nNoeud à la fin (à droite)...     ", "\nNoeud de chaque côté...     "};
        print_stdout("%s", t[fin & 3]);
    }
    if (filtres) {
        static const char* const t[4] = {"\nPolyligne isolée...     ", "\nType ligne au début (à gauche)...     ",
                                         "\nType ligne à la fin (à droite)...     ",
                                         "\nType ligne de chaque côté...     "};
        print_stdout("%s", t[(fin >> 2) & 3]);
    }
}

}  // namespace

int S_VPOLYS()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    int fourches = 0;
    if (!a.entier(fourches)) return a.mauvais();
    const int filtres = a.optEntier(0);
    _UENT* e = vc_polys(r, fourches, filtres, 1);
    traceLigne(e, fourches, filtres);
    return vc_ret_lisp(e);
}

int S_VCSENS()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    int sens = 0;
    a.suivant();
    if (a.estEntier()) {
        const int d = a.entierLu();
        sens = d == 0 || d == -1 ? 0 : 1;
    } else {
        double aire = 0;
        sens = vc_sens(c, &aire);
    }
    c->signe_contour = static_cast<uint8_t>(sens);
    return cad::retInt(sens);
}

int S_POLYFAB()
{
    Args a;
    _UENT* e = a.record(1, 1);
    if (!e) {
        _print("\nCE N'EST PAS UNE ENTITE VALIDE\n");
        beep_erreur();
        return cad::retNil();
    }
    const int signe = a.optEntier(1);
    return vc_ret_lisp(vc_contour_cree(e, signe, etat_base.courant));
}

int S_INCLUS()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    double point[3] = {0, 0, 0};
    if (!demandePoint(point)) return cad::retNil();
    int32_t base[3];
    prj_pt_vers_base(base, point, c->projet);
    return cad::retInt(vc_pinclus(c, base));
}

int S_PINCLUS()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    double point[3] = {0, 0, 0};
    if (!a.point(point)) return cad::retNil();
    int32_t base[3];
    prj_pt_vers_base(base, point, c->projet);
    return cad::retInt(vc_pinclus(c, base));
}

int S_EINCLUS()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    _UENT* e = a.record(1, 5);
    if (!e) return cad::retNil();
    return cad::retInt(vc_einclus(e, c, nullptr));
}

int S_VCUMUL()
{
    Args a;
    auto* contours = static_cast<Couche*>(a.couche(81));
    if (!contours) return 0;
    auto* centres = static_cast<Couche*>(a.couche(81));
    if (!centres) return 0;
    const double s = vc_cumul(contours, centres);
    if (variables_generales.AID) _print("\nsuperficie cumulée %f\n", s);
    return cad::retReal(s);
}

int S_VCPOINT()
{
    Args a;
    auto* c = static_cast<Couche*>(a.couche(81));
    if (!c) return 0;
    int mode = 0;
    if (!a.entier(mode)) return a.mauvais();
    double point[3] = {0, 0, 0};
    if (!demandePoint(point)) return cad::retVoid();
    ed_redraw();
    int32_t base[3];
    prj_pt_vers_base(base, point, c->projet);
    liste_codee* l = liste_new(1000);
    int compte = 0;
    vc_point(c, base, "*", mode, 0, 0, &compte, l);
    liste_free(l);
    return cad::retVoid();
}

// ---- Channels and redirection.

namespace {

// S_DRLIBRE (0) and S_DWLIBRE (1).
int libre(int ecriture)
{
    Args a;
    const int n = d_libre(ecriture, a.optEntier(0));
    return n ? cad::retInt(n) : cad::retNil();
}

}  // namespace

int S_DRLIBRE() { return libre(0); }
int S_DWLIBRE() { return libre(1); }

int S_IOSTD()
{
    io_std();
    return cad::retVoid();
}

int S_IOREDIR()
{
    Args a;
    int origine = 0, destination = 0;
    if (!a.entier(origine)) return a.mauvais();
    if (origine == -1) {
        static const char* const aide[] = {
            "\nN° d'origine      : 1 à 50 : DXF ouvert en écriture (DPUTES),",
            "\n                    100    : base AutoCAD (EMAKE),",
            "\n                    101    : écran graphique (EDRAW).",
            "\n",
            "\nN° de destination : 0      : annule la redirection du numéro d'origine,",
            "\n                    1 à 50 : DXF ouvert en écriture (DPUTES),",
            "\n                    100    : base AutoCAD (EMAKE),",
            "\n                    101    : écran graphique (EDRAW),",
            "\n                    255    : fonction nulle."};
        for (const char* l : aide) _print("%s", l);
        return cad::retVoid();
    }
    if (!a.entier(destination)) return a.mauvais();
    if (io_redir(origine, destination) < 1) {
        _print("\n");
        _print("Erreur de redirection ...");
        beep_erreur();
    }
    return cad::retVoid();
}

int S_IOLISTE() { return cad::retInt(io_liste()); }

// ---- Entity records and numbers.

namespace {

// A record's fields kept aside in the caller's storage, placed as records
// are so that the doubles of its kind fall on 8-byte boundaries.
struct Copie {
    alignas(8) unsigned char octets[520];
    int genre = 1;
    _UENT* record() { return reinterpret_cast<_UENT*>(octets + (genre == 1 ? 4 : genre == 4 ? 6 : 0)); }
};

// Whether a sub-record ends its sequence (SEQEND).
bool finSequence(const _UENT* r) { return r->type > 0 && r->type < nb_ent_types && ent_types[r->type].role == 3; }

}  // namespace

int S_EMODIF()
{
    Args a;
    _UENT* e = a.record(1, 4);
    if (!e || e->genre == 3) return a.mauvais();
    // Every pair read and checked before any write.
    std::vector<Valeur> paires;
    for (;;) {
        a.suivant();
        if (a.estFin()) break;
        if (!a.estEntier()) return a.mauvais();
        std::optional<Valeur> v = valeurDe(a, a.entierLu());
        if (!v) return a.mauvais();
        paires.push_back(std::move(*v));
    }
    // The records a write may touch: the record, and the sub-records that
    // follow a main record of flag 66 up to the end of the sequence.
    std::vector<_UENT*> cibles{e};
    if (e->genre == 1 && e->e.c66)
        for (_UENT* r = e->suivant; r && r->marque == MARQUE_VIVANT && r->genre == 2 && !finSequence(r);
             r = r->suivant)
            cibles.push_back(r);
    std::vector<Copie> copies(cibles.size());
    for (size_t i = 0; i < cibles.size(); ++i) {
        copies[i].genre = cibles[i]->genre;
        e_alloc(-cibles[i]->genre, copies[i].record());
        e_copie(copies[i].record(), cibles[i], 3);
    }
    int ecrits = 0;
    bool refuse = false;
    for (Valeur& v : paires) {
        if (!e_write(e, v.code, v.adresse())) {
            refuse = true;
            break;
        }
        if (v.code == 6 || v.code == 8 || v.code == 62)
            for (size_t i = 1; i < cibles.size(); ++i) e_write(cibles[i], v.code, v.adresse());
        ++ecrits;
    }
    // A refused write leaves the records as they were.
    // The copy's owned parts move back into the record.
    for (size_t i = 0; i < cibles.size(); ++i) {
        _UENT* c = copies[i].record();
        if (refuse) {
            e_libere_contenu(cibles[i]);
            const size_t debut = offsetof(_UENT, source);
            std::memcpy(reinterpret_cast<char*>(cibles[i]) + debut, reinterpret_cast<const char*>(c) + debut,
                        static_cast<size_t>(std::min(c->taille, cibles[i]->taille)) - debut);
        } else {
            e_libere_contenu(c);
        }
    }
    return refuse ? cad::retNil() : cad::retInt(ecrits);
}

int S_ARRONDI()
{
    Args a;
    double valeur = 0, pas = 0;
    if (!a.reel(valeur) || !a.reel(pas)) return a.mauvais();
    const double r = arrondi_pas(valeur, pas);
    _print("\n%30.15f -> ", valeur);
    _print("%30.15f         ", r);
    return cad::retReal(r);
}

// ---- Right/left marks.

namespace {

int compteSelection(int (*engin)(void*), const char* message)
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int n = engin(r);
    if (variables_generales.AID) _print(message, n);
    return cad::retReal(n);
}

int surCouche(int (*engin)(void*))
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    engin(r);
    return cad::retVoid();
}

}  // namespace

int S_VCSELDG0() { return compteSelection(vc_sel_dg0, "\n%d vecteurs sélectionnés"); }
int S_VCSELDG1() { return compteSelection(vc_sel_dg1, "\n%d vecteurs sélectionnés"); }
int S_VCDG0() { return surCouche(vc_dg0); }
int S_VCRAZ() { return surCouche(vc_raz); }

// ---- Epuration, selection and marks.

int S_VCEXTR()
{
    Args a;
    void* cible = nullptr;
    if (!a.optCouche(81, cible)) return 0;
    void* source = a.couche(8182);
    if (!source) return 0;
    const int supprime = a.optEntier(0) == 1 ? 1 : 0;
    const int n = vc_extrait_sel(static_cast<Couche*>(cible), source, supprime);
    if (variables_generales.AID) _print("\n%d vecteurs extraits", n);
    return cad::retReal(n);
}

int S_VCEPURE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    int d3 = 0;
    double plan = 0, hauteur = 0;
    if (!a.entier(d3) || !a.reel(plan) || !a.reel(hauteur)) return a.mauvais();
    std::string action;
    const bool marque = a.optTexte(action) && STR::Majuscules(action.data()) && action == "MRQ";
    const int mode = a.optEntier(0);
    return cad::retReal(vc_epure(r, d3, mode, coord_en_entier(plan), coord_en_entier(hauteur),
                                 marque ? vect_marque_repetition : nullptr));
}

namespace {

// S_VCOUI (1), S_VCNON (2), S_VCINV (3). Counts are answered whole.
int vc_sel_lisp(int quoi)
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    void* contour = nullptr;
    if (!a.optCouche(81, contour)) return 0;
    std::string types;
    int methode = 0;
    if (!a.texte(types)) return a.mauvais();
    if (!a.entier(methode)) return a.mauvais();
    const int32_t masque = vt_masque_texte(types.c_str());
    const int seulement = a.optEntier(0);
    int n = 0;
    if (quoi == 1) {
        Couche* copie = nullptr;
        int supprime = 0, drapeaux = 0;
        a.suivant();
        if (a.type == cad::RTENAME && a.valeur) {
            a.rends();
            copie = static_cast<Couche*>(a.couche(81));
            if (!copie) return 0;
            if (!a.entier(supprime) || !a.entier(drapeaux)) return a.mauvais();
        }
        n = vc_sel_oui(r, contour, masque, methode, seulement, copie, supprime, drapeaux);
        if (variables_generales.AID) _print("\n%d vecteurs sélectionnés\n", n);
    } else if (quoi == 2) {
        n = vc_sel_non(r, contour, masque, methode, seulement);
        if (variables_generales.AID) _print("\n%d vecteurs désélectionnés\n", n);
    } else {
        n = vc_sel_inv(r, contour, masque, methode);
        if (variables_generales.AID) _print("\n%d vecteurs inversés\n", n);
    }
    return cad::retReal(n);
}

int compte(int (*engin)(void*))
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return cad::retReal(engin(r));
}

}  // namespace

int S_VCOUI() { return vc_sel_lisp(1); }
int S_VCNON() { return vc_sel_lisp(2); }
int S_VCINV() { return vc_sel_lisp(3); }
int S_VCSELTT() { return compte(vc_sel_tout); }
int S_VCDSELTT() { return compte(vc_desel_tout); }
int S_VCINVTT() { return compte(vc_inv_tout); }

int S_VCSELDXF()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::optional<Valeur> v = codeEtValeur(a);
    if (!v) return a.mauvais();
    const int n = vc_sel_code(r, v->code, v->adresse());
    return n ? cad::retReal(n) : cad::retNil();
}

int S_VCSELPOL()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    void* chemin = a.couche(81);
    if (!chemin) return 0;
    double largeur = 0;
    int oblique = 0;
    if (!a.reel(largeur) || !a.entier(oblique)) return a.mauvais();
    const int mode = a.optEntier(15);
    return cad::retInt(vc_sel_polyligne(r, chemin, coord_en_entier(largeur), oblique == 1 ? 1 : 0, mode));
}

int S_VCSELFA()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string ouvrant, fermant;
    double a1 = 0, a2 = 0;
    if (!a.texte(ouvrant) || !a.reel(a1) || !a.reel(a2) || !a.texte(fermant)) return a.mauvais();
    const int signe = a.optEntier(0);
    return cad::retReal(vc_sel_faces_angle(r, ouvrant.empty() ? 0 : ouvrant[0], a1, a2,
                                           fermant.empty() ? 0 : fermant[0], signe));
}

int S_VCSELDD()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int n = vc_sel_dessus_dessous(r, a.optEntier(1));
    if (variables_generales.AID) _print("\n%d vecteurs sélectionnés", n);
    return cad::retReal(n);
}

int S_VCEFFDG0() { return compteSelection(vc_efface_dg0, "\n%d vecteurs effacés"); }

int S_VCDGSAUV() { return surCouche(vc_dg_sauve); }
int S_VCDGREST() { return surCouche(vc_dg_restaure); }
int S_VCDGINV() { return surCouche(vc_dg_inverse); }

int S_VCDGFAUX()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    Couche *c1 = nullptr, *c2 = nullptr;
    vc_dg_faux(r, &c1, &c2);
    for (Couche* c : {c1, c2}) {
        ent_handle h = {0, -1};
        if (c) eh_pose(h, c);
        res_ajoute(cad::RTENAME, h);
    }
    return 1;
}
