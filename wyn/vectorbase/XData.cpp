#include "wyn/vectorbase/XData.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <cstring>
#include <strings.h>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

XdAppli* xd_courante = nullptr;

namespace {

bool principal(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 1;
}

bool memeNom(const XdAppli* a, const char* nom)
{
    return std::strncmp(a->nom, nom, sizeof a->nom) == 0;
}

char* copieTampon(const char* t, size_t taille)
{
    char* b = static_cast<char*>(std::malloc(taille));
    if (!b) throw std::bad_alloc();
    std::strcpy(b, t);
    return b;
}

void libereCle(XdCle* k)
{
    std::free(k->cle);
    std::free(k->valeur);
    std::free(k);
}

void delieCle(XdAppli* a, XdCle* k)
{
    if (k->precedent) k->precedent->suivant = k->suivant;
    else a->premiere = k->suivant;
    if (k->suivant) k->suivant->precedent = k->precedent;
}

}  // namespace

bool xd_autorise()
{
    if (variables_generales.XDT) return true;
    _print("\nManipulation de XDATA interdite (VARMOD)...    ");
    return false;
}

XdAppli* xd_appli_cherche(_UENT* r, const char* nom)
{
    if (!principal(r) || !nom) return nullptr;
    for (XdAppli* a = r->e.applis; a; a = a->suivant)
        if (memeNom(a, nom)) return a;
    return nullptr;
}

XdAppli* xd_appli_courante(_UENT* r, const char* nom)
{
    XdAppli* a = xd_appli_cherche(r, nom);
    if (a) xd_courante = a;
    return a;
}

XdCle* xd_cle_cherche(XdAppli* bloc, const char* cle)
{
    if (!bloc || !cle) return nullptr;
    for (XdCle* k = bloc->premiere; k; k = k->suivant)
        if (strcasecmp(k->cle, cle) == 0) return k;
    return nullptr;
}

XdAppli* xappli_initialise(_UENT* r, const char* nom)
{
    if (!principal(r)) return nullptr;
    auto* a = static_cast<XdAppli*>(std::calloc(1, sizeof(XdAppli)));
    if (!a || !nom) {
        const int etape = a ? 3 : 1;
        std::free(a);
        ut_alerte("Erreur d'allocation des XDATA", nullptr);
        wyn_trace.trace("\nxappli_initialise : erreur %d", etape);
        return nullptr;
    }
    std::memcpy(a->nom, nom, strnlen(nom, sizeof a->nom));
    XdAppli* dernier = r->e.applis;
    while (dernier && dernier->suivant) dernier = dernier->suivant;
    if (dernier) dernier->suivant = a;
    else r->e.applis = a;
    a->precedent = dernier;
    xd_courante = a;
    return a;
}

XdCle* xd_cle_ecrit(XdAppli* bloc, XdCle* k, const char* cle, const char* valeur)
{
    if (!bloc) return nullptr;
    if (!valeur) valeur = "";
    if (!k) {
        if (!cle) return nullptr;
        k = static_cast<XdCle*>(std::calloc(1, sizeof(XdCle)));
        if (!k) return nullptr;
        k->cle = copieTampon(cle, std::strlen(cle) + 5);
        XdCle* dernier = bloc->premiere;
        while (dernier && dernier->suivant) dernier = dernier->suivant;
        if (dernier) dernier->suivant = k;
        else bloc->premiere = k;
        k->precedent = dernier;
    }
    const size_t n = std::strlen(valeur);
    if (k->valeur && k->capacite > n) {
        std::memmove(k->valeur, valeur, n + 1);
    } else {
        char* v = copieTampon(valeur, n + 5);
        std::free(k->valeur);
        k->valeur = v;
        k->capacite = static_cast<uint32_t>(n + 5);
    }
    return k;
}

int xd_cle_supprime(_UENT* r, const char* cle)
{
    if (!principal(r)) return 0;
    if (!xd_autorise()) return 0;
    XdAppli* a = xd_appli_courante(r, "WYN");
    if (!a) return 0;
    XdCle* k = xd_cle_cherche(a, cle);
    if (!k) return 0;
    delieCle(a, k);
    libereCle(k);
    return 1;
}

int xd_libere(_UENT* r, XdAppli* bloc, int garde_brut)
{
    if (!principal(r)) return 0;
    XdAppli* a = bloc ? bloc : r->e.applis;
    while (a) {
        XdAppli* suivant = bloc ? nullptr : a->suivant;
        if (!garde_brut) {
            liste_free(a->brut);
            a->brut = nullptr;
        }
        while (XdCle* k = a->premiere) {
            a->premiere = k->suivant;
            libereCle(k);
        }
        if (!a->brut) {
            if (a->precedent) a->precedent->suivant = a->suivant;
            else if (r->e.applis == a) r->e.applis = a->suivant;
            if (a->suivant) a->suivant->precedent = a->precedent;
            if (xd_courante == a) xd_courante = nullptr;
            std::free(a);
        }
        a = suivant;
    }
    return 1;
}

int xd_appli_copie(XdAppli* cible, const XdAppli* source)
{
    if (!cible || !source) return 0;
    if (source->brut) {
        liste_codee* l = liste_new(1000);
        liste_xdata(l, source->brut);
        cible->brut = l;
    }
    for (const XdCle* k = source->premiere; k; k = k->suivant) xd_cle_ecrit(cible, nullptr, k->cle, k->valeur);
    return 1;
}

int xd_copie(_UENT* cible, const _UENT* source)
{
    if (!principal(cible) || !principal(source)) return 0;
    cible->e.applis = nullptr;
    int n = 0;
    for (const XdAppli* a = source->e.applis; a; a = a->suivant) {
        char nom[22];
        std::memcpy(nom, a->nom, 21);
        nom[21] = 0;
        XdAppli* b = xappli_initialise(cible, nom);
        if (!b) break;
        xd_appli_copie(b, a);
        ++n;
    }
    return n;
}

int xd_lit_groupe(_UENT* r, int code, const void* valeur)
{
    if (!principal(r)) return 0;
    if (code == 1001) {
        char nom[64];
        std::snprintf(nom, sizeof nom, "%s", static_cast<const char*>(valeur));
        STR::Majuscules(nom);
        if (!xd_appli_courante(r, nom) && !xappli_initialise(r, nom)) return 0;
        return 1;
    }
    XdAppli* a = xd_courante;
    // The current block must be one of this record's.
    XdAppli* x = r->e.applis;
    while (x && x != a) x = x->suivant;
    if (!a || !x) return 0;
    const char separateur = variables_generales.XDS;
    if (code == 1000 && memeNom(a, "WYN")) {
        const char* texte = static_cast<const char*>(valeur);
        const char* s = std::strchr(texte, separateur);
        if (s) {
            char cle[256];
            const size_t n = static_cast<size_t>(s - texte) < sizeof cle - 1 ? static_cast<size_t>(s - texte)
                                                                             : sizeof cle - 1;
            std::memcpy(cle, texte, n);
            cle[n] = 0;
            STR::Majuscules(cle);
            const char* debut = s + 1;
            const char* fin = std::strchr(debut, separateur);
            const std::string v(debut, fin ? static_cast<size_t>(fin - debut) : std::strlen(debut));
            if (v.empty()) {
                if (!xd_autorise()) return 0;
                xd_cle_supprime(r, cle);
                return 1;
            }
            return xd_cle_ecrit(a, xd_cle_cherche(a, cle), cle, v.c_str()) ? 1 : 0;
        }
    }
    if (!a->brut) a->brut = liste_new(1000);
    return liste_ajoute(a->brut, code, valeur, 0, 0) ? 1 : 0;
}

bool xd_wyn_parti = false;

void xd_cle_retire(XdAppli* bloc, XdCle* k)
{
    delieCle(bloc, k);
    libereCle(k);
}

XdCle* xd_lit(_UENT* r, const char* cle)
{
    return xd_cle_cherche(xd_appli_cherche(r, "WYN"), cle);
}

XdCle* xd_lit_texte(_UENT* r, const char* cle, char* texte, size_t taille)
{
    XdCle* k = xd_lit(r, cle);
    if (texte && taille) std::snprintf(texte, taille, "%s", k && k->valeur ? k->valeur : "");
    return k;
}

int xd_ecrit_appli(_UENT* r, const char* appli, const char* cle, const char* valeur)
{
    if (!appli || !*appli || !cle || !*cle) return 0;
    XdAppli* a = xd_appli_cherche(r, appli);
    if (valeur && *valeur) {
        if (!a && !(a = xappli_initialise(r, appli))) return 0;
        return xd_cle_ecrit(a, xd_cle_cherche(a, cle), cle, valeur) ? 1 : 0;
    }
    if (!a) return 1;
    if (std::strcmp(appli, "WYN") == 0) {
        xd_cle_supprime(r, cle);
        return 1;
    }
    // Another application's key goes from its own block.
    if (XdCle* k = xd_cle_cherche(a, cle)) xd_cle_retire(a, k);
    return 1;
}

int xd_ecrit(_UENT* r, const char* cle, const char* valeur)
{
    return xd_ecrit_appli(r, "WYN", cle, valeur);
}

int xd_ecrit_wyn(_UENT* r, const char* cle, const char* valeur)
{
    if (!principal(r)) return 0;
    if (!xd_autorise()) return 0;
    XdAppli* a = xd_appli_courante(r, "WYN");
    if (!a && !(a = xappli_initialise(r, "WYN"))) return 0;
    if (!valeur || !cle) return 0;
    char k[256];
    std::snprintf(k, sizeof k, "%s", cle);
    STR::Majuscules(k);
    return xd_cle_ecrit(a, xd_cle_cherche(a, k), k, valeur) ? 1 : 0;
}

liste_codee* xd_vers_liste(_UENT* r)
{
    if (!principal(r)) return nullptr;
    liste_codee* l = nullptr;
    auto ajoute = [&](int code, const void* v) {
        if (!l) l = liste_new(1000);
        liste_ajoute(l, code, v, 0, 0);
    };
    for (XdAppli* a = r->e.applis; a; a = a->suivant) {
        if (a->brut) {
            if (!l) l = liste_new(1000);
            liste_xdata(l, a->brut);
        }
        for (const XdCle* k = a->premiere; k; k = k->suivant) {
            ajoute(cad::RTLB, nullptr);
            liste_ajoute(l, cad::RTSTR, k->cle, cad::RTSTR, 0);
            liste_ajoute(l, cad::RTSTR, k->valeur ? k->valeur : "", cad::RTSTR, 0);
            ajoute(cad::RTLE, nullptr);
        }
    }
    return l;
}

