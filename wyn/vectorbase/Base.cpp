/*
 * Creates, looks up, empties and frees the records of a vector store, where layers ('Q') and
 * applications ('R') hang on one singly linked list per project. Small functions first derive
 * record sizes, point counts and attribute offsets from a vector's type code. A layer is allocated
 * zeroed, set up as empty and appended to its project's list; deletion releases its groups,
 * unlinks it, clears references to it and only then frees the memory. The layer count, project
 * list and default project live in the shared etat_base.
 */
#include "wyn/vectorbase/Base.h"

#include <cstdlib>
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

EtatBase etat_base;

// Only the last decimal digit counts, so codes ten apart share a layout: 53, 63 and 73 all give
// 53, while 60 gives 50.
int vc_type_base(int code)
{
    return code % 10 + 50;
}

// Size in bytes without the layer's own attributes; 0 marks a code outside 51 to 85 or without a
// layout, so test it before using it as a length.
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

// Attributes start on the last byte of the base size: a VC_LIGNE of 61 bytes has them at offset
// 60. An unknown code gives -1.
int vc_debut_attributs(int code)
{
    const int t = vc_taille_base(code);
    return t ? t - 1 : -1;
}

int vc_nombre_points(int code)
{
    if (code < 51) return 0;
    switch (vc_type_base(code)) {
    case VC_POINT: return 1;
    case VC_LIGNE:
    case VC_ARC: return 2;
    case VC_FACE3: return 3;
    case VC_FACE4: return 4;
    default: return 0;
    }
}

// A block holds 50 records of 73 bytes plus attributes: with 20 attribute bytes, 93 * 50 = 4650.
uint32_t vc_taille_bloc(int taille_attributs)
{
    return static_cast<uint32_t>(taille_attributs + 73) * 50;
}

// Either bit is enough. The mask has the same value in both bytes, so byte order does not matter.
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

// A vector of unknown type comes back as its own address, and null as null, so the result alone
// does not tell that there are no attributes.
void* vect_suite(Vecteur* v)
{
    const int debut = v ? vc_debut_attributs(v->type) : -1;
    if (debut < 0) return v;
    return reinterpret_cast<char*>(v) + debut;
}

// A zero lettre accepts both layers and applications, and a null project means the current one.
// With duplicate names the first in list order wins.
ItemBase* vc_cherche(const char* nom, int lettre, Projet* projet)
{
    if (!projet) projet = etat_base.courant;
    if (!projet || !nom) return nullptr;
    // Names are kept to 32 characters: a longer one finds what it made.
    char cherche[33];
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

// The record is returned outside etat_base.projets; linking it there is left to the caller.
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
    p->nbc = variables_generales.NBC;
    p->cdg = static_cast<uint8_t>(variables_generales.CDG);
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
    // The same empty box is put back by vc_libere when a layer is emptied.
    for (int i = 0; i < 3; ++i) {
        c->boite[i] = BOITE_VIDE_MIN;
        c->boite[i + 3] = BOITE_VIDE_MAX;
    }
    c->bloc_courant = -1;
    c->taille_bloc = vc_taille_bloc(taille_attributs);
    c->octets_libres = c->taille_bloc;
    c->signe_contour = 1;
    c->arcs_negatifs = static_cast<uint8_t>(variables_generales.VCO);
    // Counted even without a project; vc_libere takes it back when flag 2 deletes the record.
    ++etat_base.couches;
    if (projet) {
        auto* dernier = static_cast<ItemBase*>(projet->premier);
        while (dernier && dernier->suivant) dernier = dernier->suivant;
        if (dernier) dernier->suivant = reinterpret_cast<ItemBase*>(c);
        else projet->premier = c;
    }
    return c;
}

bool vc_contient(const Couche* c)
{
    return c && c->premier_groupe != nullptr;
}

// Detaches the item without freeing it. Its projet field is left set, which vc_libere still reads
// afterwards.
void vb_item_delie(ItemBase* item)
{
    Projet* p = item->projet;
    if (p) {
        // Links are packed fields: walked by value, never through a
        // pointer to them.
        ItemBase* avant = nullptr;
        auto* i = static_cast<ItemBase*>(p->premier);
        while (i && i != item) {
            avant = i;
            i = i->suivant;
        }
        if (i) {
            if (avant) avant->suivant = item->suivant;
            else p->premier = item->suivant;
        }
        // These follow the unlinking because integration falls back on the new list head, and
        // courant then on the updated integration. If the item was alone on the list, both end up
        // null.
        if (p->integration == item) p->integration = p->premier;
        if (p->courant == item) p->courant = p->integration;
        if (p->maillage == item) p->maillage = nullptr;
    }
    item->type = 0;
    item->suivant = nullptr;
}

// Frees the record alone: the caller must have unlinked it and released what it owns.
void vb_record_libere(void* record)
{
    if (!record) return;
    poignee_retire(record);
    static_cast<rec_marque*>(record)->marque = 0;
    std::free(record);
}

namespace {

void zonageOublie(Projet* p, const Couche* c)
{
    for (auto* i = p ? static_cast<ItemBase*>(p->premier) : nullptr; i; i = i->suivant)
        if (i->type == 'R' && reinterpret_cast<Application*>(i)->zonage == c)
            reinterpret_cast<Application*>(i)->zonage = nullptr;
}

}  // namespace

// Copies the settings but not the name, project, box or groups. The target should hold no vectors,
// since its free space is reset to a whole block.
void vc_definition_copie(Couche* t, const Couche* c)
{
    std::memcpy(t->calques, c->calques, sizeof t->calques);
    std::memcpy(t->attributs, c->attributs, sizeof t->attributs);
    t->taille_attributs = c->taille_attributs;
    t->types_permis = c->types_permis;
    t->serie = c->serie;
    t->taille_bloc = c->taille_bloc;
    t->octets_libres = c->taille_bloc;
    t->signe_contour = c->signe_contour;
    t->arcs_negatifs = c->arcs_negatifs;
}

// Empties the layer, and with flag 2 deletes it too. Returns the bytes released: two groups and
// the record give 2 * 3672 + 309 = 7653.
long vc_libere(Couche* c, int drapeaux)
{
    if (!c || c->marque != MARQUE_VIVANT || c->type != 'Q') return 0;
    c->etat |= 2;
    long octets = 3672 * vb_groupes_liberes(c);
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
        // No application keeps the deleted layer as its zoning contour.
        bool projetVu = false;
        for (Projet* p = etat_base.projets; p; p = p->suivant) {
            zonageOublie(p, c);
            projetVu = projetVu || p == c->projet;
        }
        // A project not on the global list was missed by the loop, so the layer's own one is
        // handled here; a null project is accepted.
        if (!projetVu) zonageOublie(c->projet, c);
        --etat_base.couches;
        vb_record_libere(c);
        octets += 309;
    }
    return octets;
}
