// The WAU style elements: destructors, names and the list form.
#include "wyn/styles/CWauElement.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cad/ResBuf.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Listes.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/CWauTableLigne.h"
#include "wyn/styles/CWauTableSymbole.h"
#include "wyn/styles/CWauTexte.h"
#include "wyn/styles/CWauTrait.h"
#include "wyn/styles/CWauXdata.h"
#include "wyn/styles/wau_jeu.h"

// Turns one style element into a LISP-style list and releases what the elements own. vers_liste
// writes the pairs shared by the table kinds, then the fields picked by typeElement, then the
// zones that match the selector. Small helpers append one pair, text or parenthesis at a time, so
// output order is call order. The style set, when given, turns plane numbers into names and
// description names into full descriptions. The base destructor frees the zone chain, and only the
// two kinds with further owned memory add to it.
CWauElement::~CWauElement() { wau_items_libere(zones); }
CWauTexte::~CWauTexte() = default;
CWauTrait::~CWauTrait() = default;
CWauTableLigne::~CWauTableLigne() = default;
CWauTableSymbole::~CWauTableSymbole() = default;
CWauSymbole::~CWauSymbole() = default;
CWauLigne::~CWauLigne() = default;
CWauStyle::~CWauStyle() = default;
CWauPlan::~CWauPlan() = default;
CWauPage::~CWauPage() = default;

CWauGattrib::~CWauGattrib()
{
    // Freeing a null pointer does nothing, so criteria left unset need no test; the texts must
    // come from the malloc family.
    for (int k = 0; k < 4; ++k) std::free(criteres[k]);
    std::free(xdata);
}

CWauXdata::~CWauXdata()
{
    std::free(libelle1);
    std::free(libelle2);
    // The fields form the same kind of item chain as the zones, which the base destructor frees
    // afterwards.
    wau_items_libere(champs);
}

void CWauElement::nomme(const char* texte)
{
    // The copy stops at 32 characters, so this fill is what leaves the 33rd byte as the
    // terminator. A null text gives an empty name, and texte must not point into nom, which is
    // wiped first.
    std::memset(nom, 0, sizeof nom);
    if (texte) std::strncpy(nom, texte, 32);
}

namespace {

void paireTexte(liste_codee* l, const char* cle, const char* valeur)
{
    liste_paire(l, cad::RTSTR, cle, cad::RTSTR, valeur);
}
void paireReel(liste_codee* l, const char* cle, double v) { liste_paire(l, cad::RTSTR, cle, cad::RTREAL, &v); }
void paireCourt(liste_codee* l, const char* cle, int v)
{
    // Narrowed so that the address passed below points to a 16-bit value, as RTSHORT expects;
    // 70000 would come out as 4464.
    const auto s = static_cast<int16_t>(v);
    liste_paire(l, cad::RTSTR, cle, cad::RTSHORT, &s);
}
void paireLong(liste_codee* l, const char* cle, int32_t v) { liste_paire(l, cad::RTSTR, cle, cad::RTLONG, &v); }
// A null text is written as an empty one, so the entries after it keep their positions in the
// list.
void texte(liste_codee* l, const char* t) { liste_ajoute(l, cad::RTSTR, t ? t : "", cad::RTSTR, 0); }
void ouvre(liste_codee* l) { liste_ajoute(l, cad::RTLB, nullptr, cad::RTLB, 0); }
void ferme(liste_codee* l) { liste_ajoute(l, cad::RTLE, nullptr, cad::RTLE, 0); }

// ("plan" . name) when the set's plane table holds the plane; nothing when
// it has a plane table without it; the number when no plane table is at
// hand.
void pairePlan(liste_codee* l, const char* cle, int32_t plan, const wau_jeu* jeu)
{
    CTbl* plans = wau_table(jeu, WAU_PLAN);
    if (plans) {
        // A negative number never reaches At, so with a plane table at hand a plane of -1 writes
        // nothing.
        const auto* p = plan >= 0 ? static_cast<const CWauElement*>(plans->At(plan)) : nullptr;
        if (p) paireTexte(l, cle, p->nom);
    } else if (plan != INDICE_VIDE) {
        paireCourt(l, cle, plan);
    }
}

// Writes the name, one sublist of codes and texts, then one sublist per field. The caller supplies
// any outer parentheses: the WAU_GATTRIB case does, the WAU_XDATA case does not.
void listeXdata(liste_codee* l, const CWauXdata* x)
{
    texte(l, x->nom);
    ouvre(l);
    const char c1[2] = {x->code1, 0}, c2[2] = {x->code2, 0};
    texte(l, c1);
    texte(l, c2);
    texte(l, x->texte1);
    texte(l, x->texte2);
    texte(l, x->libelle1);
    // The second label is optional, so this sublist has five entries or six.
    if (x->libelle2 && *x->libelle2) texte(l, x->libelle2);
    ferme(l);
    for (const wau_item* i = x->champs; i; i = i->suivant) {
        ouvre(l);
        texte(l, i->nom());
        // Each field sublist is name, second text, then the value if there is one. For a '#' name
        // stored as "#A", NUL, "B" with lg_nom 4, strlen gives 2, which is below 4, so the second
        // text is "B".
        if (i->nom()[0] == '#') {
            // What followed '=' in the C record lies behind the name's NUL.
            const size_t lg = std::strlen(i->nom());
            texte(l, lg < static_cast<size_t>(i->lg_nom) ? i->nom() + lg + 1 : "");
        } else {
            // Other names are written twice, which keeps the value in third place.
            texte(l, i->nom());
        }
        if (i->lg_valeur > 0) texte(l, i->valeur());
        ferme(l);
    }
}

}  // namespace

liste_codee* CWauElement::vers_liste(liste_codee* liste, const char* nomDemande, const char* selecteur,
                                     const wau_jeu* jeu) const
{
    // Remembers whether the list was made here, since only such a list may be freed when it stays
    // empty; a caller's list is always handed back.
    const bool faite = !liste;
    if (faite) liste = liste_new(1000);
    if (!liste) return nullptr;
    const int type = typeElement;
    const char* leNom = nomDemande && *nomDemande ? nomDemande : nom;
    // These two kinds are written as positional lists, not as pairs.
    if (type != WAU_GATTRIB && type != WAU_XDATA) {
        paireReel(liste, "indice", index);
        if (aux >= 0) paireCourt(liste, "page", aux);
        paireCourt(liste, "type", type);
        paireTexte(liste, "acronyme", wau_acronyme(type));
        // A symbol writes its name further down, because a family needs one name per variant.
        if (type != WAU_SYMBOLE) paireTexte(liste, "nom", leNom);
    }
    // typeElement alone decides the cast, so it must match the real class or fields would be read
    // beyond the object.
    switch (type) {
    case WAU_PLAN: {
        const auto* p = static_cast<const CWauPlan*>(static_cast<const CElement*>(this));
        if (p->couleur != INDICE_VIDE) paireLong(liste, "couleur", p->couleur);
        break;
    }
    case WAU_STYLE: {
        const auto* s = static_cast<const CWauStyle*>(static_cast<const CElement*>(this));
        if (s->couleur != INDICE_VIDE) paireLong(liste, "couleur", s->couleur);
        if (s->police[0]) paireTexte(liste, "police", s->police);
        pairePlan(liste, "plan", s->plan, jeu);
        paireReel(liste, "hc", s->hc);
        paireReel(liste, "lc", s->lc);
        paireReel(liste, "ic", s->ic);
        if (s->posit[0]) paireTexte(liste, "posit", s->posit);
        break;
    }
    case WAU_LIGNE: {
        const auto* s = static_cast<const CWauLigne*>(static_cast<const CElement*>(this));
        if (s->couleur != INDICE_VIDE) paireLong(liste, "couleur", s->couleur);
        pairePlan(liste, "plan", s->plan, jeu);
        paireCourt(liste, "trait", s->trait);
        break;
    }
    case WAU_SYMBOLE: {
        const auto* s = static_cast<const CWauSymbole*>(static_cast<const CElement*>(this));
        if (s->couleur != INDICE_VIDE) paireLong(liste, "couleur", s->couleur);
        // A name starting with 1, 2 or 3 stands for a family: "2ARBRE" gives nom1 "1ARBRE", nom2
        // "2ARBRE" and nom3 "3ARBRE", for the variants present.
        if (leNom[0] >= '1' && leNom[0] <= '3') {
            for (int k = 1; k <= 3; ++k) {
                // Below -1 the variant is absent; -1 still gets its name pair.
                if (s->plan(k) < -1) continue;
                char cle[8], variante[33];
                std::snprintf(cle, sizeof cle, "nom%d", k);
                std::strncpy(variante, leNom, 32);
                variante[32] = '\0';
                variante[0] = static_cast<char>('0' + k);
                paireTexte(liste, cle, variante);
                std::snprintf(cle, sizeof cle, "plan%d", k);
                // The plane is written under the plain key too, so a lookup by "plan" meets the
                // first variant that wrote one.
                pairePlan(liste, "plan", s->plan(k), jeu);
                pairePlan(liste, cle, s->plan(k), jeu);
            }
        } else {
            paireTexte(liste, "nom", leNom);
            pairePlan(liste, "plan", s->plan1, jeu);
        }
        break;
    }
    case WAU_PAGE: {
        const auto* p = static_cast<const CWauPage*>(static_cast<const CElement*>(this));
        paireReel(liste, "table", p->table);
        paireReel(liste, "appel", p->appel);
        paireCourt(liste, "mini", p->mini);
        paireCourt(liste, "maxi", p->maxi);
        break;
    }
    case WAU_GATTRIB: {
        const auto* g = static_cast<const CWauGattrib*>(static_cast<const CElement*>(this));
        ouvre(liste);
        const char genre[2] = {g->genre, 0};
        texte(liste, genre);
        texte(liste, g->designation);
        for (int k = 0; k < 4; ++k) texte(liste, g->criteres[k]);
        ferme(liste);
        // This second sublist is opened and closed even without descriptions, so readers can count
        // on it.
        ouvre(liste);
        CTbl* xt = wau_table(jeu, WAU_XDATA);
        if (xt && g->xdata) {
            const char* p = g->xdata;
            // Takes the names one by one: "A;B;" gives A then B, a last name without ';' is also
            // taken, and an empty piece is dropped by the test on n.
            while (*p) {
                const char* fin = std::strchr(p, ';');
                const std::string n(p, fin ? static_cast<size_t>(fin - p) : std::strlen(p));
                const auto* x = static_cast<const CWauXdata*>(xt->FindCWauElement(n.c_str(), 0));
                if (x && !n.empty()) {
                    ouvre(liste);
                    listeXdata(liste, x);
                    ferme(liste);
                }
                if (!fin) break;
                p = fin + 1;
            }
        }
        ferme(liste);
        break;
    }
    case WAU_XDATA:
        listeXdata(liste, static_cast<const CWauXdata*>(static_cast<const CElement*>(this)));
        break;
    default:
        break;
    }
    wau_zones_liste(zones, selecteur, liste);
    if (faite && liste_compte(liste) == 0) {
        liste_free(liste);
        return nullptr;
    }
    return liste;
}
