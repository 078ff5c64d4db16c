// The drawing interpreter.
#include "wyn/styles/CWauDrawUser.h"

#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"

using namespace wauuser;

namespace {

// Nested drawing interpreters (through "e" and "de").
int profondeur = 0;

// The counter is global, shared by nested interpreters. Callers test it before building a Niveau,
// so eight levels run and a ninth is refused; the destructor gives the level back on every return
// path.
struct Niveau {
    Niveau() { ++profondeur; }
    ~Niveau() { --profondeur; }
};

}  // namespace

// Both pointers are borrowed. The object must outlive the interpreter, because the destructor's
// closing can still write to it.
CWauDrawUser::CWauDrawUser(cartolgn* d, const CPolyArc3D* o) : dessinateur(d), objet(o) {}

CWauDrawUser::~CWauDrawUser()
{
    if (contexte_edition) {
        _UENT* r = contexte_edition->record;
        // A record the binding made is kept by the closing: freed here.
        const bool garde = contexte_edition->etat & 8;
        // The record may be freed below, so the inherited pointers to it are cleared first; the
        // base class destructor runs after this body.
        if (courant == r) courant = nullptr;
        if (derive == r) derive = nullptr;
        e_poly_ferme(contexte_edition);
        if (garde && r) e_libere(&r);
        delete contexte_edition;
        contexte_edition = nullptr;
    }
}

// The record only supplies the line name (6) and layer name (8), set on a copy so that the drawer
// keeps its own. What gets drawn is the current entity if there is one, else the object. Returns 0
// when nothing can be drawn.
int CWauDrawUser::TraiteEntite(_UENT* record, cad::Database*, int, const char*)
{
    if (!polyligne(record) || !dessinateur || profondeur >= profondeur_max) return 0;
    const Niveau n;
    cartolgn t(*dessinateur);
    t.set_ligne(chaine(record, 6));
    t.set_calque(chaine(record, 8));
    if (courant) return dessineCourant(t, 1);
    return objet ? waudraw(&t, objet) : 0;
}

int CWauDrawUser::dessineCourant(cartolgn& t, int marque)
{
    // A current entity that is not a polyline opens to nothing: nothing drawn.
    CPolyArc3D p;
    e_contexte_poly c{};
    e_poly_ouvre(&c, courant, 255, &p, nullptr);
    const int r = c.etat ? lgndraw(&t, &p, marque) : 0;
    e_poly_ferme(&c);
    return r;
}

// The keys handled in the switch never create the binding, so a drawing that uses only those
// leaves the object untouched. Any other key binds the object first when no entity is current. 'Q'
// returns 0, the other keys of the switch 1.
int CWauDrawUser::Commande()
{
    switch (cle) {
    case wau_cle("de"): return dessineAutre(true);
    case 'e': return dessineAutre(false);
    case 'Q': return 0;
    case wau_cle("dS"): return police();
    case wau_cle("dc"): return couleur();
    case wau_cle("dl"): return ltypes();
    case wau_cle("dp"): return calques();
    case wau_cle("ds"): return rendu();
    case wau_cle("dt"): return tailles();
    default: break;
    }
    if (!courant && objet) {
        // A binding that fails leaves nothing behind.
        auto c = std::make_unique<e_contexte_poly>();
        e_acad_lie(c.get(), const_cast<CPolyArc3D*>(objet), 3 | 8 | 16, nullptr);
        if (c->record) {
            // Ownership passes to the member here; the destructor closes and deletes it.
            contexte_edition = c.release();
            courant = contexte_edition->record;
            genre_courant = courant->genre;
        }
    }
    return CWauUserTraite::Commande();
}

// Reads one value, "line|users": "L1|abc" draws with line L1 and users "abc", while "|abc" keeps
// the line already set. For "e" that is the drawer's line, for "de" the current entity's. "e" goes
// through waudraw and "de" through lgndraw.
int CWauDrawUser::dessineAutre(bool de)
{
    if (!dessinateur || profondeur >= profondeur_max) return 1;
    const Niveau n;
    cartolgn t(*dessinateur);
    if (de && courant) t.set_ligne(chaine(courant, 6));
    const char* v = LitValeur();
    std::string valeur = v ? v : "";
    const size_t barre = valeur.find('|');
    if (barre != std::string::npos) {
        t.set_users(valeur.substr(barre + 1).substr(0, 65).c_str());
        valeur.resize(barre);
    }
    if (!valeur.empty()) t.set_ligne(valeur.substr(0, 32).c_str());
    if (!de) {
        if (objet) waudraw(&t, objet);
        return 1;
    }
    const int marque = static_cast<int>(dessinateur->options & 1);
    if (!courant) {
        if (objet) resultat = lgndraw(&t, objet, marque);
        return 1;
    }
    dessineCourant(t, marque);
    return 1;
}

int CWauDrawUser::police()
{
    if (!dessinateur) return 1;
    const char* v = LitValeur();
    const std::string f = v ? v : "";
    // An empty or absent first value clears the font and its flag; an absent second value leaves
    // nom2 alone, an empty one clears it.
    dessinateur->police = f.substr(0, 32);
    dessinateur->a_police = !f.empty();
    v = LitValeur();
    if (v) dessinateur->nom2 = std::string(v).substr(0, 32);
    return 1;
}

int CWauDrawUser::couleur()
{
    gpr_acad* r = dessinateur ? dessinateur->rendu : nullptr;
    if (!r) return 1;
    dialcarto* p = dessinateur->parametres;
    std::int16_t c = 0;
    const bool lu = LitShort(&c) == 1;
    const int rang = r->courant.rang;
    // The letter must be taken before the order is replaced below: with order "ABC", rank 2 gives
    // 'B', and rank 0 or 4 gives 0.
    char lettre = static_cast<char>(c & 0xFF);
    // Ranks count from 1 along the colour order.
    if (rang < 20 && p)
        lettre = rang >= 1 && rang <= static_cast<int>(std::strlen(p->ordre_couleurs)) ? p->ordre_couleurs[rang - 1] : 0;
    const char* o = LitValeur();
    if (o && *o && p) {
        std::snprintf(p->ordre_couleurs, sizeof p->ordre_couleurs, "%s", o);
        if (rang < 20) {
            // A rank of 20 or more stops later calls from looking the letter up in the new order;
            // the present colour is set again with its old letter.
            r->courant.rang = 99;
            r->set_couleur(r->courant.couleur, lettre);
        }
    }
    // Comes last, so a colour that was read wins over the one set again above.
    if (lu) r->set_couleur(c, 'W');
    return 1;
}

int CWauDrawUser::ltypes()
{
    if (!dessinateur) return 1;
    const int roles[4] = {cartolgn::CORPS, cartolgn::SYMBOLES, cartolgn::HACHURES, cartolgn::PARALLELES};
    for (int role : roles) {
        const char* v = LitValeur();
        // Values are positional: an empty one skips its role, an absent one ends the list, and an
        // unknown name leaves the role's linetype as it was.
        if (!v) break;
        if (!*v) continue;
        cad::ObjectId id;
        if (tbl_ltype_id(v, &id, 1, dessinateur->base) == 0) dessinateur->ltypes[role] = id;
    }
    if (dessinateur->rendu) dessinateur->rendu->courant.ltype = dessinateur->ltypes[cartolgn::CORPS];
    return 1;
}

int CWauDrawUser::calques()
{
    if (!dessinateur) return 1;
    const int roles[4] = {cartolgn::CORPS, cartolgn::SYMBOLES, cartolgn::HACHURES, cartolgn::PARALLELES};
    const std::string nom = dessinateur->nom_calque;
    dialcarto* p = dessinateur->parametres;
    for (int role : roles) {
        const char* v = LitValeur();
        std::string valeur = v ? v : "";
        if (valeur.empty()) {
            // Relies on CORPS being first in roles: the other roles take the body layer just
            // settled.
            if (role != cartolgn::CORPS) dessinateur->calques[role] = dessinateur->calques[cartolgn::CORPS];
            continue;
        }
        if (valeur[0] == '=') {
            valeur.erase(0, 1);
        } else {
            const size_t dollar = nom.find('$');
            const size_t i = dollar == std::string::npos ? 0 : dollar + 1;
            auto* poly = const_cast<CPolyArc3D*>(objet);
            // The cast is needed because a signed char could never equal 167. The mark is looked
            // for after the first '$', or at the start without one. It sets mode bit 16 on the
            // object, and the drawer's layer name then replaces the value, for later roles and
            // calls too.
            if (i < nom.size() && static_cast<unsigned char>(nom[i]) == 167) {
                if (poly) poly->setMode(static_cast<uint16_t>(poly->mode() | 16));
                valeur = nom.substr(i + 1);
            } else if (poly && (poly->mode() & 16)) {
                valeur = nom;
            }
            // With drawer layer "A$B", value "C" becomes "A$C"; "D$C" keeps its own prefix, and
            // "=C" never gets here and stays "C".
            if (p && p->prefixe_calque == 0 && dollar != std::string::npos && dollar > 0 &&
                valeur.find('$') == std::string::npos)
                valeur = nom.substr(0, dollar + 1) + valeur;
        }
        cad::ObjectId id;
        if (tbl_layer_id(valeur.c_str(), &id, 1, dessinateur->base) == 0)
            dessinateur->calques[role] = id;
    }
    dessinateur->calques[cartolgn::CONTOUR] = cad::ObjectId();
    if (dessinateur->rendu) dessinateur->rendu->courant.calque = dessinateur->calques[cartolgn::CORPS];
    return 1;
}

int CWauDrawUser::rendu()
{
    gpr_acad* r = dessinateur ? dessinateur->rendu : nullptr;
    if (!r) return 1;
    int mode = 0;
    if (LitInt(&mode) == 1 && mode >= 1 && mode <= 8) r->mode_rendu = mode;
    const char* v = LitValeur();
    bool actif = true;
    for (const char* c = v ? v : ""; *c; ++c) {
        // A sign holds until the next one: "e" gives 1, "-e" gives 0, "-+e" gives 1. Without an
        // 'e' the options stay unchanged.
        if (*c == '-') actif = false;
        else if (*c == '+') actif = true;
        else if (*c == 'e') r->options = actif ? 1 : 0;
    }
    return 1;
}

int CWauDrawUser::tailles()
{
    if (!dessinateur) return 1;
    const double f = dessinateur->parametres ? dessinateur->parametres->facteur : 0.1;
    const int indices[3] = {cartolgn::L, cartolgn::T, 4};
    for (int i : indices) {
        double t = 0;
        // A zero, negative or unreadable size keeps the scale in place, and the next value still
        // goes to the next index. Without parameters, 25 gives 2.5.
        if (LitDouble(&t) == 1 && t > 0) dessinateur->echelles[i] = t * f;
    }
    return 1;
}
