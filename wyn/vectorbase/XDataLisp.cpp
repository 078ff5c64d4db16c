// The epuration of WYN keys by the entity-style elements, and the LISP
// functions of the extended data of the application WYN.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Services.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Codes.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lisp.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

namespace {

// The entity-style element of a key in a set ('X') or a keyed table ('W').
const CWauGattrib* elementStyle(const void* styles, const std::string& cle)
{
    const CElement* e = nullptr;
    const auto* m = static_cast<const rec_marque*>(styles);
    if (m->type == 'X') e = wau_cherche(static_cast<const wau_jeu*>(styles), WAU_GATTRIB, cle.c_str(), 0);
    else e = const_cast<CTbl*>(static_cast<const CTbl*>(styles))->FindCWauElement(cle.c_str(), 0);
    return e && e->typeElement == WAU_GATTRIB ? static_cast<const CWauGattrib*>(e) : nullptr;
}

int compteCles(const XdAppli* a)
{
    int n = 0;
    for (const XdCle* k = a->premiere; k; k = k->suivant) ++n;
    return n;
}

}  // namespace

int xd_epure(const void* styles, _UENT* r)
{
    const int genre = styles ? static_cast<const rec_marque*>(styles)->type : 0;
    if ((genre != 'W' && genre != 'X') || rec_type(r, 1) != 1) return 10000;
    XdAppli* a = xd_appli_cherche(r, "WYN");
    if (!a) return 0;
    std::string cle;
    if (r->type == T_TEXT || r->type == T_MTEXT) cle = std::string(";;;") + r->e.style;
    else if (r->type == T_INSERT) cle = std::string(";;") + r->e.bloc;
    else cle = std::string(";") + r->e.ltype;
    const CWauGattrib* e = elementStyle(styles, cle);
    if (!e) {
        const int n = compteCles(a);
        xd_libere(r, a, 1);
        return -n;
    }
    const std::string modele = e->xdata ? e->xdata : "";
    int retires = 0, gardes = 0;
    for (XdCle* k = a->premiere; k;) {
        XdCle* suivant = k->suivant;
        if (modele.find(std::string(k->cle) + ";") == 0 || modele.find(";" + std::string(k->cle) + ";") != std::string::npos) {
            ++gardes;
        } else {
            ++retires;
            xd_cle_retire(a, k);
        }
        k = suivant;
    }
    if (gardes) return retires;
    xd_libere(r, a, 1);
    return -retires;
}

namespace {

int mauvaisArgument(const char16_t* fonction)
{
    char genre[] = "E";
    return ads_erreur_paramW(fonction, genre, 0);
}

// Changes are refused while XDT is 0: the message and a beep.
bool refuse()
{
    if (xd_autorise()) return false;
    beep_erreur();
    return true;
}

// The record a name argument designates: a record of the base, or a drawing
// entity read with its sub-entities (lu set: the caller frees it). Null
// when it cannot be had.
_UENT* recordDe(const void* v, bool& lu)
{
    lu = false;
    auto* h = static_cast<int64_t*>(const_cast<void*>(v));
    int64_t m1 = 0, m2 = 0;
    const int d = eh_decode(h, &m1, &m2);
    if (d == -1) {
        lu = true;
        return AutoCAD_lit_e_s(nullptr, h, 1);
    }
    if (d <= 0) return nullptr;
    auto* r = static_cast<_UENT*>(eh_record(h));
    return rec_type(r, 1) == 1 ? r : nullptr;
}

void libere(_UENT* r, bool lu)
{
    if (lu && r) e_libere(&r);
}

}  // namespace

int S_XDTREAD()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return mauvaisArgument(u"S_XDTREAD");
    auto* h = static_cast<int64_t*>(v);
    int64_t m1 = 0, m2 = 0;
    if (eh_decode(h, &m1, &m2) != -1) {
        bool lu = false;
        _UENT* r = recordDe(v, lu);
        liste_codee* l = r ? xd_vers_liste(r) : nullptr;
        if (!l) return cad::retNil();
        ret_liste(liste_tete(l));
        liste_free(l);
        return 1;
    }
    cad::ObjectId id;
    if (cad::getObjectId(id, h) != cad::eOk) return cad::retNil();
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    const cad::GroupList* x = o ? o->xDataGroups() : nullptr;
    if (!x) return cad::retNil();
    const char sep = variables_generales.XDS;
    bool wyn = false, trouve = false;
    for (const cad::Group& g : *x) {
        if (g.code == 1001) {
            wyn = g.s == u"WYN";
            continue;
        }
        if (!wyn || g.code != 1000) continue;
        const std::string s = sys::fromUtf16(g.s);
        const size_t p = s.find(sep);
        if (p == std::string::npos) continue;
        const std::string cle = s.substr(0, p), valeur = s.substr(p + 1);
        res_ajoute(cad::RTLB, nullptr);
        res_ajoute(cad::RTSTR, cle.c_str());
        res_ajoute(cad::RTSTR, valeur.c_str());
        res_ajoute(cad::RTLE, nullptr);
        trouve = true;
    }
    if (!trouve) return cad::retNil();
    return ret_pendante();
}

int S_XDTWRITE()
{
    if (refuse()) return cad::retVoid();
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return mauvaisArgument(u"S_XDTWRITE");
    bool lu = false;
    _UENT* r = recordDe(v, lu);
    if (!r) return cad::retNil();
    if (arg_suivant(&v) != cad::RTSTR || !v) {
        libere(r, lu);
        return mauvaisArgument(u"S_XDTWRITE");
    }
    int type = cad::RTSTR;
    while (type == cad::RTSTR) {
        const std::string cle = static_cast<const char*>(v);
        type = arg_suivant(&v);
        if (type == cad::RTNIL && !v) {
            // A last key without a value: nothing goes to the entity.
            libere(r, lu);
            return cad::retNil();
        }
        if (type == cad::RTSTR) xd_ecrit_wyn(r, cle.c_str(), static_cast<const char*>(v));
        else xd_cle_supprime(r, cle.c_str());
        type = arg_suivant(&v);
        if (!v) break;
    }
    if (lu) {
        const bool ecrit = e_mod(r) == 5100;
        libere(r, lu);
        return ecrit ? cad::retT() : cad::retNil();
    }
    return cad::retT();
}

int S_XDTDEL()
{
    if (refuse()) return cad::retVoid();
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return mauvaisArgument(u"S_XDTDEL");
    bool lu = false;
    _UENT* r = recordDe(v, lu);
    XdAppli* a = r ? xd_appli_cherche(r, "WYN") : nullptr;
    if (!a) {
        libere(r, lu);
        return cad::retNil();
    }
    xd_libere(r, a, 1);
    xd_wyn_parti = !xd_appli_cherche(r, "WYN");
    if (lu) e_mod(r);
    xd_wyn_parti = false;
    libere(r, lu);
    return cad::retT();
}

int S_XDTEPURE()
{
    if (refuse()) return cad::retVoid();
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return mauvaisArgument(u"S_XDTEPURE");
    auto* h = static_cast<int64_t*>(v);
    int64_t m1 = 0, m2 = 0;
    if (eh_decode(h, &m1, &m2) <= 0) return mauvaisArgument(u"S_XDTEPURE");
    int genre = 0;
    const void* styles = wau_objet_poignee(v, genre);
    if (arg_suivant(&v) != cad::RTENAME || !v) return mauvaisArgument(u"S_XDTEPURE");
    bool lu = false;
    _UENT* r = recordDe(v, lu);
    if (!r) return cad::retVoid();
    const int n = xd_epure(styles, r);
    if (n >= 10000) {
        libere(r, lu);
        return cad::retVoid();
    }
    if (n != 0) {
        xd_wyn_parti = !xd_appli_cherche(r, "WYN");
        if (lu) e_mod(r);
        xd_wyn_parti = false;
    }
    libere(r, lu);
    return cad::retInt(n);
}
