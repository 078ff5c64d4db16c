// The cartographic parameters' record.
#include "wyn/styles/dialcarto.h"

#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/styles/wau_jeu.h"

dialcarto* dialcarto_ecran = nullptr;
dialcarto* dialcarto_stereo = nullptr;

dialcarto::dialcarto(const char* c)
{
    if (c) std::strncpy(cle, c, sizeof cle - 1);
}

dialcarto::~dialcarto()
{
    if (jeu) {
        wau_detache(jeu);
        wau_libere(jeu);
    }
    if (table_lignes) CTbl::DeleteCTbl(table_lignes);
    std::free(ptbas);
    poignee_retire(this);
}

void dialcarto::Normalise()
{
    const char* t = echelle;
    if (std::strlen(t) > 3 && t[1] == '/') t += 2;
    const double n = fundal::atofC(t) / 10000;
    facteur = n > 0 ? n : 0.1;
    tolerance = 0.2 * facteur;
    STR::Majuscules(ordre_couleurs);
    STR::Majuscules(lgn_users);
    STR::Majuscules(wau_users);
    STR::Majuscules(user_ordre);
}

double dialcarto::Gisement() const
{
    if (gisement == 400) return -ed_viewtwist();
    return angle_gr_vers_rd(gisement);
}
