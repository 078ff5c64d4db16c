#include "wyn/vectorbase/Base.h"

#include <cstdlib>
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Unites.h"

EtatBase etat_base;

int vc_type_base(int code)
{
    return code % 10 + 50;
}

int vc_taille_base(int code)
{
    if (code < 51 || code > 85) return 0;
    switch (vc_type_base(code)) {
    case VC_POINT: return 45;
    case VC_LIGNE: return 61;
    case VC_ARC: return 73;
    case VC_FACE3: return 94;
    case VC_FACE4: return 81;
    default: return 0;
    }
}

int vc_debut_attributs(int code)
{
    const int t = vc_taille_base(code);
    return t ? t - 1 : -1;
}

uint32_t vc_taille_bloc(int taille_attributs)
{
    return static_cast<uint32_t>(taille_attributs + 73) * 50;
}

bool vc_selectionne(const Vecteur* v)
{
    uint16_t dg;
    std::memcpy(&dg, v->dg, 2);
    return (dg & 0x0808) != 0;
}

Couche* vect_couche(const Vecteur* v)
{
    if (!v || !v->bloc || !v->bloc->groupe) return nullptr;
    return v->bloc->groupe->couche;
}

Projet* vect_projet(const Vecteur* v)
{
    Couche* c = vect_couche(v);
    return c ? c->projet : nullptr;
}

void* vect_suite(Vecteur* v)
{
    const int debut = v ? vc_debut_attributs(v->type) : -1;
    if (debut < 0) return v;
    return reinterpret_cast<char*>(v) + debut;
}

ItemBase* vc_cherche(const char* nom, int lettre, Projet* projet)
{
    if (!projet) projet = etat_base.courant;
    if (!projet || !nom) return nullptr;
    char cherche[64];
    std::strncpy(cherche, nom, sizeof cherche - 1);
    cherche[sizeof cherche - 1] = 0;
    STR::Majuscules(cherche);
    for (auto* i = static_cast<ItemBase*>(projet->premier); i; i = i->suivant) {
        if (i->marque != MARQUE_VIVANT || (i->type != 'Q' && i->type != 'R')) continue;
        if (lettre && i->type != lettre) continue;
        if (std::strncmp(i->nom, cherche, sizeof i->nom) == 0) return i;
    }
    return nullptr;
}

Projet* prj_record_nouveau(int numero, const char* titre)
{
    auto* p = static_cast<Projet*>(std::calloc(1, sizeof(Projet)));
    if (!p) return nullptr;
    p->type = 'T';
    p->marque = MARQUE_VIVANT;
    p->numero = static_cast<int16_t>(numero);
    Mat3D m;
    m.SetIDN();
    std::memcpy(&p->repere, &m, sizeof m);
    p->tolerance = variables_generales.TOL;
    p->nbc = -1;
    p->cdg = 1;
    if (titre) std::snprintf(p->titre, sizeof p->titre, "%s", titre);
    return p;
}

Couche* vc_record_nouveau(const char* nom, Projet* projet, int taille_attributs)
{
    auto* c = static_cast<Couche*>(std::calloc(1, sizeof(Couche)));
    if (!c) return nullptr;
    c->type = 'Q';
    c->marque = MARQUE_VIVANT;
    std::snprintf(c->nom, sizeof c->nom, "%s", nom ? nom : "");
    STR::Majuscules(c->nom);
    c->masque = 0xFFFFFFFFu;
    c->projet = projet;
    std::strcpy(c->calques, "*");
    c->attributs[0][0] = -10;
    c->taille_attributs = static_cast<int16_t>(taille_attributs);
    c->types_permis = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
        c->boite[i] = BOITE_VIDE_MIN;
        c->boite[i + 3] = BOITE_VIDE_MAX;
    }
    c->bloc_courant = -1;
    c->taille_bloc = vc_taille_bloc(taille_attributs);
    c->octets_libres = c->taille_bloc;
    c->signe_contour = 1;
    c->arcs_negatifs = 1;
    ++etat_base.couches;
    if (projet) {
        auto* dernier = static_cast<ItemBase*>(projet->premier);
        while (dernier && dernier->suivant) dernier = dernier->suivant;
        if (dernier) dernier->suivant = reinterpret_cast<ItemBase*>(c);
        else projet->premier = c;
        if (!projet->integration) projet->integration = c;
        if (!projet->courant) projet->courant = c;
    }
    return c;
}

bool vc_contient(const Couche* c)
{
    return c && c->premier_groupe != nullptr;
}

void vb_item_delie(ItemBase* item)
{
    Projet* p = item->projet;
    if (p) {
        auto** lien = reinterpret_cast<ItemBase**>(&p->premier);
        while (*lien && *lien != item) lien = &(*lien)->suivant;
        if (*lien) *lien = item->suivant;
        if (p->integration == item) p->integration = p->premier;
        if (p->courant == item) p->courant = p->integration;
        if (p->maillage == item) p->maillage = nullptr;
    }
    item->type = 0;
    item->suivant = nullptr;
}

void vb_record_libere(void* record)
{
    if (!record) return;
    poignee_retire(record);
    static_cast<rec_marque*>(record)->marque = 0;
    std::free(record);
}

long vc_libere(Couche* c, int drapeaux)
{
    if (!c || c->marque != MARQUE_VIVANT || c->type != 'Q') return 0;
    long octets = 0;
    c->etat |= 2;
    for (GroupeBlocs* g = c->premier_groupe; g;) {
        GroupeBlocs* suivant = g->suivant;
        for (BlocVecteurs& b : g->blocs) {
            if (!b.groupe) break;
            std::free(b.tampon);
            b.type = b.marque = 0;
        }
        g->marque = 0;
        poignee_retire(g);
        std::free(g);
        octets += 3672;
        g = suivant;
    }
    c->premier_groupe = c->dernier_groupe = nullptr;
    for (int i = 0; i < 3; ++i) {
        c->boite[i] = BOITE_VIDE_MIN;
        c->boite[i + 3] = BOITE_VIDE_MAX;
    }
    c->bloc_courant = -1;
    c->octets_libres = c->taille_bloc;
    c->vecteurs_bloc = 0;
    c->supprimes = 0;
    c->etat = static_cast<uint8_t>(c->etat & ~2);
    if (drapeaux & 2) {
        vb_item_delie(reinterpret_cast<ItemBase*>(c));
        --etat_base.couches;
        vb_record_libere(c);
        octets += 309;
    }
    return octets;
}

int prj_vc_reinit(Projet* p, void*, const char*)
{
    if (!p) return 0;
    int n = 0;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
        if (i->type != 'Q') continue;
        Couche* c = reinterpret_cast<Couche*>(i);
        vc_libere(c, 0);
        c->masque = 0xFFFFFFFFu;
        ++n;
    }
    bool vecteurs = false;
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant)
        if (i->type == 'Q' && vc_contient(reinterpret_cast<Couche*>(i))) vecteurs = true;
    if (!vecteurs) p->mode_origine = 0;
    return n;
}

void prj_origine_fixe(Projet* p, const double point[3])
{
    if (!p) return;
    CPoint3d o;
    std::memcpy(&o, &p->origine, sizeof o);
    if (o.x != point[0] || o.y != point[1] || o.z != point[2]) prj_vc_reinit(p, nullptr, nullptr);
    o.x = point[0];
    o.y = point[1];
    o.z = point[2];
    std::memcpy(&p->origine, &o, sizeof o);
    p->mode_origine = 1;
}
