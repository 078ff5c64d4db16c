// The common helpers of the vector base's LISP functions.
#include "wyn/vectorbase/BaseLisp.h"

#include <cstring>

#include "platform/cad/Lisp.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/channels/Codes.h"

namespace {

const char* texteAttendu(int attendu)
{
    switch (attendu) {
    case 81: return "Une couche est demandée...";
    case 82: return "Une application est demandée...";
    case 87: return "Un tableau est demandé...";
    case 88: return "Une table WAU est demandée...";
    case 8788: return "Un tableau ou une table WAU est demandé...";
    default: return "Une couche ou application est demandée...";
    }
}

}  // namespace

void* vc_arg_lisp(int type, const void* valeur)
{
    ent_handle h = {0, 0};
    if (type == cad::RTSHORT && valeur) h[1] = *static_cast<const int16_t*>(valeur);
    else if (type == cad::RTLONG && valeur) h[1] = *static_cast<const int32_t*>(valeur);
    else if (type == cad::RTENAME && valeur) std::memcpy(h, valeur, sizeof h);
    else if (type != cad::RTNIL && type != cad::RTNONE && valeur) h[1] = 1;  // a value of another type
    // The null name; a drawing entity's name may hold 0 in its second word.
    if (type == cad::RTENAME ? eh_est_vide(h) != 0 : (h[1] == 0 || h[1] == -1)) return VC_ARG_ABSENT;
    if (etat_base.couches <= 0) {
        ut_alerte("Erreur Vectorielle", "Aucune couche répertoriée ...");
        return nullptr;
    }
    if (type != cad::RTENAME && type != cad::RTSHORT && type != cad::RTLONG) return VC_ARG_TYPE;
    const int genre = eh_valide(h);
    if (genre != 'Q' && genre != 'R') return nullptr;
    return eh_record(h);
}

int vc_ret_lisp(void* record)
{
    const auto* m = static_cast<const rec_marque*>(record);
    if (m && m->type == 253 && m->marque == MARQUE_VIVANT) {
        auto* l = static_cast<liste_codee*>(record);
        ret_liste(liste_tete(l));
        liste_free(l);
        return 1;
    }
    if (m && m->marque == MARQUE_VIVANT) {
        cad::AdsName h = {0, 0};
        eh_pose(h, record);
        if (h[1]) return ret_name(h, cad::RTENAME);
    }
    cad::retNil();
    return 1;
}

int vc_err_arg(int attendu)
{
    ut_alerte("Erreur Vectorielle", texteAttendu(attendu));
    cad::retNil();
    char genre[] = "A";
    return ads_erreur_paramW(fonction_courante, genre, 0);
}

void* vc_arg_couche(int attendu)
{
    vclisp::Args a;
    return a.couche(attendu);
}

// ---- The argument reader.

namespace vclisp {

int Args::suivant()
{
    type = arg_suivant(&valeur);
    return type;
}

void Args::rends() { arg_rends(); }

bool Args::estEntier() const { return (type == cad::RTSHORT || type == cad::RTLONG) && valeur; }

int Args::entierLu() const
{
    if (!valeur) return 0;
    return type == cad::RTLONG ? *static_cast<const int32_t*>(valeur) : *static_cast<const int16_t*>(valeur);
}

bool Args::estFin() const { return type == cad::RTNIL && !valeur; }

bool Args::entier(int& n)
{
    suivant();
    if (!estEntier()) return false;
    n = entierLu();
    return true;
}

bool Args::reel(double& d)
{
    suivant();
    if (type == cad::RTREAL && valeur) {
        d = *static_cast<const double*>(valeur);
        return true;
    }
    if (!estEntier()) return false;
    d = entierLu();
    return true;
}

bool Args::texte(std::string& t)
{
    suivant();
    if (type != cad::RTSTR || !valeur) return false;
    t = static_cast<const char*>(valeur);
    return true;
}

int Args::optEntier(int defaut)
{
    suivant();
    if (estEntier()) return entierLu();
    rends();
    return defaut;
}

double Args::optReel(double defaut)
{
    suivant();
    if (type == cad::RTREAL && valeur) return *static_cast<const double*>(valeur);
    if (estEntier()) return entierLu();
    rends();
    return defaut;
}

bool Args::optTexte(std::string& t)
{
    suivant();
    if (type == cad::RTSTR && valeur) {
        t = static_cast<const char*>(valeur);
        return true;
    }
    rends();
    return false;
}

int Args::optFiltre(int defaut)
{
    const double d = optReel(defaut);
    return static_cast<int>(d);
}

void* Args::couche(int attendu)
{
    suivant();
    void* r = vc_arg_lisp(type, valeur);
    if (r == VC_ARG_ABSENT || r == VC_ARG_TYPE) {
        mauvais();
        return nullptr;
    }
    const int lettre = r ? static_cast<const rec_marque*>(r)->type : 0;
    if (!r || (attendu == 81 && lettre != 'Q') || (attendu == 82 && lettre != 'R')) {
        vc_err_arg(attendu);
        return nullptr;
    }
    return r;
}

bool Args::optCouche(int attendu, void*& r)
{
    r = nullptr;
    suivant();
    if (type == cad::RTNIL || (type == cad::RTENAME && valeur && static_cast<const int64_t*>(valeur)[1] == -1))
        return true;
    rends();
    r = couche(attendu);
    return r != nullptr;
}

bool Args::point(double p[3])
{
    suivant();
    if ((type != cad::RTPOINT && type != cad::RT3DPOINT) || !valeur) return false;
    p[2] = 0;
    std::memcpy(p, valeur, (type == cad::RTPOINT ? 2 : 3) * sizeof(double));
    return true;
}

_UENT* Args::record(int premier, int dernier)
{
    suivant();
    if (type != cad::RTENAME || !valeur) return nullptr;
    ent_handle h;
    std::memcpy(h, valeur, sizeof h);
    int64_t m1 = 0, m2 = 0;
    const int genre = eh_decode(h, &m1, &m2);
    if (genre < premier || genre > dernier) return nullptr;
    return static_cast<_UENT*>(eh_record(h));
}

int Args::mauvais()
{
    char genre[] = "A";
    return ads_erreur_paramW(fonction_courante, genre, 0);
}

bool typeConvient(int code, int type)
{
    switch (dxf_code_type(code)) {
    case cad::RTREAL: return type == cad::RTREAL;
    case cad::RTSHORT: return type == cad::RTSHORT;
    case cad::RTLONG: return type == cad::RTSHORT || type == cad::RTLONG;
    case cad::RTSTR: return type == cad::RTSTR;
    case cad::RTENAME: return type == cad::RTENAME;
    case cad::RT3DPOINT:
    case cad::RTPOINT: return type == cad::RT3DPOINT || type == cad::RTPOINT;
    default: return false;
    }
}

std::optional<Valeur> valeurDe(Args& a, int code)
{
    const int t = a.suivant();
    if (!typeConvient(code, t)) return std::nullopt;
    return Valeur(code, t, a.valeur);
}

std::optional<Valeur> codeEtValeur(Args& a)
{
    int code = 0;
    if (!a.entier(code)) return std::nullopt;
    return valeurDe(a, code);
}

Valeur::Valeur(int c, int type, const void* v) : code(c)
{
    if (!v) return;
    switch (type) {
    case cad::RTREAL: u.reels[0] = *static_cast<const double*>(v); break;
    case cad::RTSHORT:
        if (dxf_code_type(c) == cad::RTLONG) u.entier = *static_cast<const int16_t*>(v);
        else u.court = *static_cast<const int16_t*>(v);
        break;
    case cad::RTLONG: u.entier = *static_cast<const int32_t*>(v); break;
    case cad::RTSTR:
        texte = static_cast<const char*>(v);
        est_texte = true;
        break;
    case cad::RTENAME: std::memcpy(u.nom, v, sizeof u.nom); break;
    case cad::RTPOINT: std::memcpy(u.reels, v, 2 * sizeof(double)); break;
    case cad::RT3DPOINT: std::memcpy(u.reels, v, 3 * sizeof(double)); break;
    default: break;
    }
}

}  // namespace vclisp
