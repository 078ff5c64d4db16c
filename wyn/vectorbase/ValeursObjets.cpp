// Vectors made into drawing entities, or written to a DXF write channel
// through the redirection of the drawing output.
#include <cstdint>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Valeurs.h"

namespace {

struct Emake {
    _UENT* record = nullptr;
    int drapeaux = 0;
    int faits = 0;
};

int emakeUn(Vecteur* v, void* p)
{
    auto* e = static_cast<Emake*>(p);
    if (v->type < 50 || v->type > 59) return 1;
    e->record = e_alloc(1, e->record);
    if (!e->record) return 0;
    vect_entget(v, e->record, nullptr, nullptr);
    if (e->drapeaux & 2) e->record->e.c62 = static_cast<int16_t>(ed_couleur_gardee);
    // A redirected output answers the channel's own result.
    const int fait = e_make(e->record);
    if (fait <= 0) return 1;
    ++e->faits;
    if ((e->drapeaux & 1) && fait == cad::RTNORM && !e_dernier_id.isNull()) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, e_dernier_id) == cad::eOk) vect_ecrit_code(v, 804, nom);
    }
    return 2;
}

}  // namespace

int vc_emake(void* couche_ou_appli, int drapeaux, int filtre)
{
    if (rec_type(couche_ou_appli, 8182) == 0) return 0;
    Emake e;
    e.drapeaux = drapeaux;
    vc_boite_parametre(couche_ou_appli, nullptr, -2, filtre, emakeUn, &e, 1);
    e_libere(&e.record);
    return e.faits;
}

int vc_dxf_copie(void* couche_ou_appli, int canal, int filtre)
{
    if (rec_type(couche_ou_appli, 8182) == 0) return 0;
    const uint8_t avant = io_table[100];
    if (!io_redir(100, canal)) return 0;
    const int n = vc_emake(couche_ou_appli, 0, filtre);
    io_table[100] = avant;
    return n;
}
