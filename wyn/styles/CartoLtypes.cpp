// ===== Stand-ins until the linetypes made from carto lines come: the
// renderer's linetype is chosen by name (made empty when missing), the
// symbols test reads the compiled line, and SMAJTL only marks the screen
// parameters' linetypes built. The linetype builder replaces this file.
#include <string>

#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/tligne_compilee.h"

int cartolgn::choisit_ltype(const char* nom) { return rendu ? rendu->set_ltype(nom) : -1; }

int cartolgn::a_des_symboles(const char* nom)
{
    if (!nom || !*nom) return 0;
    // The lookup changes the current line and the scales: kept around it.
    const unsigned char* garde = ligne;
    const std::string cle = cle_ligne;
    double e[5];
    std::copy(std::begin(echelles), std::end(echelles), e);
    int r = 0;
    if (trouve_tligne(nom, users.c_str()) || trouve_tligne(nom, "CARTO")) {
        if (tligne::lit16(ligne, tligne::TYPE) == 3)
            for (int o = tligne::ENTETE; o < tligne::ENTETE + tligne::ZONE_MAX;) {
                const int code = tligne::lit16(ligne, o), taille = tligne::lit16(ligne, o + 2);
                if (code < 0 || taille <= 0) break;
                if (code == 2 || code == 3 || code == 4 || code == 22 || code == 23) {
                    r = 1;
                    break;
                }
                o += taille;
            }
    }
    ligne = garde;
    cle_ligne = cle;
    std::copy(std::begin(e), std::end(e), echelles);
    return r;
}

void SMAJTL()
{
    if (dialcarto_ecran) dialcarto_ecran->lt_faits = 1;
}
