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
    if (h[1] == 0 || h[1] == -1) return VC_ARG_ABSENT;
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
    void* v = nullptr;
    const int type = arg_suivant(&v);
    void* r = vc_arg_lisp(type, v);
    if (r == VC_ARG_ABSENT || r == VC_ARG_TYPE) {
        char genre[] = "A";
        ads_erreur_paramW(fonction_courante, genre, 0);
        return nullptr;
    }
    const int lettre = r ? static_cast<const rec_marque*>(r)->type : 0;
    if (!r || (attendu == 81 && lettre != 'Q') || (attendu == 82 && lettre != 'R')) {
        vc_err_arg(attendu);
        return nullptr;
    }
    return r;
}
