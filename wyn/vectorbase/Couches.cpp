#include "wyn/vectorbase/Couches.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// The name as stored: upper-cased, 32 characters.
std::string nomStocke(const char* nom)
{
    char n[33];
    std::snprintf(n, sizeof n, "%s", nom ? nom : "");
    STR::Majuscules(n);
    return n;
}

Projet* projetDe(Projet* p)
{
    return p ? p : etat_base.courant;
}

// Appends an item at the end of the project's chain.
void ajouteItem(Projet* p, ItemBase* item)
{
    auto* dernier = static_cast<ItemBase*>(p->premier);
    if (!dernier) {
        p->premier = item;
        return;
    }
    while (dernier->suivant) dernier = dernier->suivant;
    dernier->suivant = item;
}

Application* appliNouvelle(const char* nom, Projet* p)
{
    auto* a = static_cast<Application*>(std::calloc(1, sizeof(Application)));
    if (!a) return nullptr;
    a->type = 'R';
    a->marque = MARQUE_VIVANT;
    std::snprintf(a->nom, sizeof a->nom, "%s", nom);
    a->masque = 0xFFFFFFFFu;
    a->projet = p;
    std::strcpy(a->motif, "~$*,~#*,~_*,");
    const VariablesGenerales& vg = variables_generales;
    a->itg = static_cast<uint8_t>(vg.ITG);
    a->ecf = static_cast<uint8_t>(vg.ECF);
    a->tolerance = vg.TOL;
    a->nbc = vg.NBC;
    a->tc3 = vg.TC3;
    a->tc4 = vg.TC4;
    ajouteItem(p, reinterpret_cast<ItemBase*>(a));
    return a;
}

bool commenceOuContient(const std::string& motif, char c)
{
    return (!motif.empty() && motif[0] == c) || motif.find(std::string(",") + c) != std::string::npos;
}

}  // namespace

int vc_attributs(Couche* c, const char* codes)
{
    if (!c) return 0;
    c->attributs[0][0] = -10;
    c->attributs[0][1] = 0;
    c->taille_attributs = 0;
    if (!codes || !*codes || std::strcmp(codes, "*") == 0) return 0;
    short* liste = vb_liste_codes(codes);
    if (!liste) return 0;
    int n = 0, somme = 0;
    for (short* k = liste; *k != -10 && n < 29; ++k) {
        const int code = *k;
        if (code < 0) continue;
        int taille = 0;
        const int type = dxf_code_type(code, &taille);
        int longueur = taille;
        if (type == 5005) {
            if (taille == 0) {
                taille = 20;
                if (k[1] != -10) taille = *++k;
            }
            longueur = taille + 1;
        } else if (type == RTBIN_CODEE) {
            int suivant = 0;
            if (k[1] != -10) suivant = *++k;
            if (taille == 0) longueur = suivant;
        }
        if (longueur < 0) longueur = 0;
        c->attributs[n][0] = static_cast<int16_t>(code);
        c->attributs[n][1] = static_cast<int16_t>(longueur);
        somme += longueur;
        ++n;
    }
    std::free(liste);
    c->attributs[n][0] = -10;
    c->attributs[n][1] = 0;
    c->taille_attributs = static_cast<int16_t>(somme);
    return n;
}

Couche* vc_init(const char* nom, const char* calques, const char* types, const char* codes, int mode, Projet* projet)
{
    setvar_short(u"DRAWORDERCTL", 0);
    Projet* p = projetDe(projet);
    if (!p) return nullptr;
    const std::string n = nomStocke(nom);
    auto* c = reinterpret_cast<Couche*>(vc_cherche(n.c_str(), 'Q', p));
    if (c && mode == 2) return c;
    if (!c) {
        c = vc_record_nouveau(n.c_str(), p, 0);
        if (!c) return nullptr;
    }
    c->etat = 2;
    vb_groupes_liberes(c);
    boite6_vide(c->boite);
    c->bloc_courant = -1;
    c->vecteurs_bloc = 0;
    c->serie = 0;
    c->signe_contour = 1;
    c->arcs_negatifs = static_cast<uint8_t>(variables_generales.VCO);
    c->etat = 0;
    c->jumelle_tri = nullptr;
    c->modifies = 0;
    c->supprimes = 0;
    if (calques && std::strcmp(calques, "=") != 0) {
        std::snprintf(c->calques, sizeof c->calques, "%s", calques);
        STR::Majuscules(c->calques);
    }
    if (!types || std::strcmp(types, "=") != 0) {
        const int32_t m = vt_masque_texte(types);
        c->types_permis = static_cast<uint32_t>(m == 0 ? -1 : m);
    }
    if (codes && std::strcmp(codes, "=") != 0) vc_attributs(c, codes);
    c->taille_bloc = vc_taille_bloc(c->taille_attributs);
    c->octets_libres = c->taille_bloc;
    return c;
}

Application* va_init(const char* nom, int32_t masque, const char* motif, int* trouve, Projet* projet)
{
    if (trouve) *trouve = 0;
    Projet* p = projetDe(projet);
    if (!nom || !motif || !p) return nullptr;
    const std::string n = nomStocke(nom);
    if (auto* a = reinterpret_cast<Application*>(vc_cherche(n.c_str(), 'R', p))) {
        if (trouve) *trouve = 1;
        return a;
    }
    Application* a = appliNouvelle(n.c_str(), p);
    if (!a) return nullptr;
    a->masque = static_cast<uint32_t>(masque);
    std::string m = motif;
    STR::Majuscules(m.data());
    std::string motifComplet;
    if (!commenceOuContient(m, '$')) motifComplet += "~$*,";
    if (!commenceOuContient(m, '#')) motifComplet += "~#*,";
    if (!commenceOuContient(m, '_')) motifComplet += "~_*,";
    motifComplet += m;
    std::snprintf(a->motif, sizeof a->motif, "%s", motifComplet.c_str());
    return a;
}

int va_couches(const char* motif, Projet* projet, Couche** tableau)
{
    Projet* p = projetDe(projet);
    if (!p) return 0;
    int n = 0;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
        if (i->type != 'Q' || i->marque != MARQUE_VIVANT) continue;
        if (!STR::Teste_ASCII(i->nom, motif, nullptr)) continue;
        if (n == VA_COUCHES_MAX) {
            _print("\nDépassement capacité d'une application (nombre maxi de couches %d)\n", VA_COUCHES_MAX);
            beep_erreur();
            return VA_COUCHES_MAX;
        }
        tableau[n++] = reinterpret_cast<Couche*>(i);
    }
    return n;
}

int vc_couches_de(void* x, Couche** tableau, Application** appli)
{
    if (appli) *appli = nullptr;
    switch (rec_type(x, 8182)) {
    case 'Q': tableau[0] = static_cast<Couche*>(x); return 1;
    case 'R': {
        auto* a = static_cast<Application*>(x);
        if (appli) *appli = a;
        return va_couches(a->motif, a->projet, tableau);
    }
    default: return 0;
    }
}

long va_libere(Application* a, int mode)
{
    if (rec_type(a, 82) == 0) return 0;
    long total = 0;
    if (mode >= 0 && mode <= 2) {
        Couche* couches[VA_COUCHES_MAX];
        const int n = va_couches(a->motif, a->projet, couches);
        for (int i = 0; i < n; ++i) total += vc_libere(couches[i], mode);
    }
    if (mode >= 2) {
        vb_item_delie(reinterpret_cast<ItemBase*>(a));
        vb_record_libere(a);
        ++total;
    }
    return total;
}

Couche* va_couche_cherche(Application* a, const char* calque)
{
    if (rec_type(a, 82) == 0 || !calque) return nullptr;
    Couche* couches[VA_COUCHES_MAX];
    const int n = va_couches(a->motif, a->projet, couches);
    for (int i = 0; i < n; ++i)
        if (STR::Teste_ASCII(calque, couches[i]->calques, nullptr)) return couches[i];
    return nullptr;
}

namespace {

struct Etendue {
    int32_t b[6];
    long vus = 0;
};

int etendueUn(Vecteur* v, void* p)
{
    auto* e = static_cast<Etendue*>(p);
    ++e->vus;
    if (v->type >= VC_POINT && v->type <= VC_FACE4) {
        const int n = vc_nombre_points(v->type);
        int32_t pts[4][3];
        std::memcpy(pts, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                e->b[k] = std::min(e->b[k], pts[i][k]);
                e->b[k + 3] = std::max(e->b[k + 3], pts[i][k]);
            }
    }
    return 2;
}

}  // namespace

int vc_etendue(void* x, int32_t min[3], int32_t max[3], int boite, int filtre)
{
    const int genre = rec_type(x, 8182);
    if (!genre) return 0;
    if (boite) {
        int32_t b[6];
        boite6_vide(b);
        if (genre == 'Q') {
            std::memcpy(b, static_cast<Couche*>(x)->boite, sizeof b);
        } else {
            auto* a = static_cast<Application*>(x);
            Couche* couches[VA_COUCHES_MAX];
            const int n = va_couches(a->motif, a->projet, couches);
            for (int i = 0; i < n; ++i) boite6_union(b, couches[i]->boite);
        }
        std::memcpy(min, b, 12);
        std::memcpy(max, b + 3, 12);
        return 1;
    }
    Etendue e;
    boite6_vide(e.b);
    const int r = vc_boite_parametre(x, nullptr, -1, filtre, etendueUn, &e, 1);
    if (e.vus > 0) {
        std::memcpy(min, e.b, 12);
        std::memcpy(max, e.b + 3, 12);
    }
    return r;
}

int vc_nom_temp(char* nom, const char* prefixe, int lettre, Projet* projet)
{
    if (nom) *nom = 0;
    Projet* p = projetDe(projet);
    if (!p || !prefixe || !nom) return 0;
    char pre[30];
    std::snprintf(pre, sizeof pre, "%s", prefixe);
    int bas = 10000, haut = 0;
    bool trouve = false;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
        if (i->type != 'Q') continue;
        const auto* c = reinterpret_cast<const Couche*>(i);
        if (c->serie == 0 || !std::strstr(c->nom, pre)) continue;
        trouve = true;
        bas = std::min<int>(bas, c->serie);
        haut = std::max<int>(haut, c->serie);
    }
    int serie;
    switch (lettre) {
    case 'D':
    case 'd': serie = haut; break;
    case 'P':
    case 'p': serie = trouve ? bas : 0; break;
    default: serie = haut + 1;
    }
    if (serie != 0) std::snprintf(nom, 33, "%s%d", pre, serie);
    return serie;
}

Couche* vc_init_temp(const char* prefixe, const char* calques, const char* codes, int mode, Projet* projet)
{
    char nom[64];
    const int serie = vc_nom_temp(nom, prefixe, 'S', projet);
    if (serie == 0) return nullptr;
    Couche* c = vc_init(nom, calques, "*", codes, mode, projet);
    if (c) c->serie = static_cast<uint16_t>(serie);
    return c;
}

long vc_del_temp(const char* prefixe, int lettre, Projet* projet)
{
    Projet* p = projetDe(projet);
    char nom[64];
    if (lettre != '*') {
        if (vc_nom_temp(nom, prefixe, lettre, p) == 0) return 0;
        return vc_libere(reinterpret_cast<Couche*>(vc_cherche(nom, 'Q', p)), 2);
    }
    long total = 0;
    while (vc_nom_temp(nom, prefixe, 'P', p) != 0) {
        auto* c = reinterpret_cast<Couche*>(vc_cherche(nom, 'Q', p));
        if (!c) break;
        total += vc_libere(c, 2);
    }
    return total;
}

// --- Keyed settings of an application.

namespace {

void texteOu(const char* t, const char* sinon)
{
    _print("%s", *t ? t : sinon);
}

void listeAppli(const Application* a)
{
    _print("\nECF| éclatement face-lignes (av/dvcopy).... %s", a->ecf ? "actif" : "inactif");
    _print("\nITG| intégration des vecteurs.............. ");
    if (a->itg & 1) _print("active (%d)", a->itg);
    else _print("inactive");
    if (a->itg & 2) _print(", arcs -> lignes");
    _print("\nNBC| nombre de vecteurs par contour........ ");
    if (a->nbc < 0) _print("indéfini");
    else _print("%d", a->nbc);
    char t[40];
    _print("\nTC3| tefs forts intégrés................... ");
    texteOu(masque_vers_texte(t, a->tc3, 0), "aucun");
    _print("\nTC4| tefs faibles intégrés................. ");
    texteOu(masque_vers_texte(t, a->tc4, 0), "aucun");
    _print("\nPLN| plan associé.......................... ");
    texteOu(a->calque, "aucun");
    _print("\nTIT| titre................................. ");
    texteOu(a->titre, "aucun");
    _print("\nTLI| type de ligne associé................. ");
    texteOu(a->ltype, "aucun");
    _print("\nTOL| tolérance............................. %f m", a->tolerance);
    _print("\nZON| contour de zonage (filtre)............ ");
    if (a->zonage) _print("%s ", a->zonage->nom);
    else _print("aucun ");
    _print("\n======================== Informations  (lecture seule) ========================");
    _print("\nnom| nom de l'application.................. %s", a->nom);
    _print("\nprj| projet d'appartenance................. %d", a->projet ? a->projet->numero : 0);
    _print("\ntvc| couches touchées...................... %s", a->motif);
}

}  // namespace

int vamod_traite(Application* a, const char* cle, int genre, const void* valeur)
{
    if (rec_type(a, 82) == 0 || !cle) return 0;
    char k[64];
    std::snprintf(k, sizeof k, "%s", cle);
    STR::Majuscules(k);
    auto est = [&k](const char* n) { return std::strcmp(k, n) == 0; };
    if (est("?")) {
        listeAppli(a);
        return 1;
    }
    int32_t n;
    const bool texte = genre == cad::RTSTR && valeur;
    if (est("ECF") || est("ITG") || est("INTEGR") || est("NBC")) {
        if (!ValeurTypee{genre, valeur}.litEntier(n)) return 0;
        if (est("ECF")) a->ecf = static_cast<uint8_t>(n);
        else if (est("NBC")) a->nbc = static_cast<int16_t>(n);
        else a->itg = static_cast<uint8_t>(n);
        return 1;
    }
    if (est("PLN") || est("PLAN")) {
        if (!texte) return 0;
        std::snprintf(a->calque, sizeof a->calque, "%s", static_cast<const char*>(valeur));
        return 1;
    }
    const size_t lk = std::min<size_t>(std::strlen(k), 3);
    for (const char* cles : {"TC3", "TC4", "TIT"}) {
        if (lk == 0 || std::strncmp(k, cles, lk) != 0) continue;
        if (cles[1] == 'I') {
            if (!texte) return 0;
            std::snprintf(a->titre, sizeof a->titre, "%s", static_cast<const char*>(valeur));
            return 1;
        }
        uint16_t m;
        if (texte) m = static_cast<uint16_t>(texte_vers_masque(static_cast<const char*>(valeur), 0));
        else if (ValeurTypee{genre, valeur}.litEntier(n)) m = static_cast<uint16_t>(n);
        else return 0;
        if (cles[2] == '3') a->tc3 = m;
        else a->tc4 = m;
        return 1;
    }
    if (est("TLI") || est("LIGNE")) {
        if (!texte) return 0;
        std::snprintf(a->ltype, sizeof a->ltype, "%s", static_cast<const char*>(valeur));
        return 1;
    }
    if (est("TOL")) {
        if (texte) a->tolerance = fundal::atofC(static_cast<const char*>(valeur));
        else if (genre == cad::RTREAL && valeur) std::memcpy(&a->tolerance, valeur, 8);
        else return 0;
        return 1;
    }
    if (est("ZON") || est("FILTRE")) {
        if ((genre != cad::RTENAME && genre != cad::RTSTR) || !valeur) return 0;
        ent_handle h;
        std::memcpy(h, valeur, sizeof h);
        if (eh_est_vide(h)) {
            a->zonage = nullptr;
            return 1;
        }
        void* r = eh_valide(h) == 'Q' ? eh_record(h) : nullptr;
        if (rec_type(r, 81) == 0) return 0;
        a->zonage = static_cast<Couche*>(r);
        return 1;
    }
    return 0;
}

int va_entite_style(_UENT* r, Application* a, int flags)
{
    if (rec_type(a, 82) == 0) return 0;
    if (!r || rec_type(r, 1) == 0) return 1;
    if ((flags & 1) && a->ltype[0]) {
        char t[sizeof a->ltype];
        std::memcpy(t, a->ltype, sizeof t);
        e_write(r, 6, t);
    }
    if ((flags & 2) && a->calque[0]) {
        // A zone prefix ("Z1$") stays before the application's layer.
        char n[sizeof r->e.calque];
        const char* dollar = std::strchr(r->e.calque, '$');
        const int garde = dollar ? static_cast<int>(dollar - r->e.calque + 1) : 0;
        std::snprintf(n, sizeof n, "%.*s%s", garde, r->e.calque, a->calque);
        e_write(r, 8, n);
    }
    return 1;
}
