#include "wyn/channels/Proprietes.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cad/Entities.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Field.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/vectorbase/XData.h"

namespace {

bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre != 0;
}

}  // namespace

int e_props_lit(const cad::Entity* e, _UENT* r)
{
    if (!e || !vivant(r) || r->genre != 1) return 0;
    const int16_t couleur = static_cast<int16_t>(e->colorIndex());
    e_write(r, 62, &couleur);
    r->e.epaisseur_ligne = e->lineWeight();
    // The handle in upper-case hexadecimal.
    char handle[32];
    char* fin = std::to_chars(handle, handle + sizeof handle - 1, static_cast<unsigned long long>(e->handle().value()), 16).ptr;
    *fin = 0;
    for (char* c = handle; c < fin; ++c)
        if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    e_write(r, 5, handle);
    cad::AdsName nom = {0, 0};
    if (cad::getAdsName(nom, e->objectId()) == cad::eOk) std::memcpy(r->source, nom, sizeof nom);
    const std::u16string calque = e->layer();
    if (!calque.empty()) e_write(r, 8, etroit(calque.c_str()).c_str());
    if (!e->linetypeId().isNull()) {
        const std::string lt = etroit(e->linetype().c_str());
        if (strcasecmp(lt.c_str(), "BYLAYER") != 0) e_write(r, 6, lt.c_str());
    }
    const double echelle = e->linetypeScale();
    if (echelle != 0 && echelle != 1) e_write(r, 48, &echelle);
    return 1;
}

int e_xdata_lit(const cad::Object* e, _UENT* r)
{
    if (!e || !vivant(r)) return 0;
    if (r->genre == 1) xd_libere(r, nullptr, 0);
    cad::ResBuf* chaine = e->xData();
    int n = 0;
    for (cad::ResBuf* x = chaine; x; x = x->rbnext) {
        const void* v = uval_rbval(x->restype, &x->resval);
        if (v && e_write(r, x->restype, v)) ++n;
    }
    cad::relRb(chaine);
    return n;
}

int e_commun_lit(const cad::Entity* e, _UENT* r)
{
    if (!e_props_lit(e, r)) return 0;
    e_xdata_lit(e, r);
    return 1;
}

const char* acad_champs(const cad::Object* objet)
{
    static std::string codes;
    std::u16string larges;
    if (!objet || !cad::fieldCodes(objet->objectId(), larges)) return nullptr;
    codes = etroit(larges.c_str());
    return codes.c_str();
}

int mtexte_fond(cad::MText* m, const char* lettres, double largeur, double oblique)
{
    if (!m) return 0;
    int drapeaux = 0, couleur = m->backgroundColor();
    double echelle = m->backgroundScale();
    std::string devant;
    for (const char* p = lettres ? lettres : ""; *p;) {
        const char l = static_cast<char>(*p & ~0x20);
        char* fin = nullptr;
        if (l == 'M') {
            const long n = std::strtol(p + 1, &fin, 10);
            if (n & 1) {
                char t[64];
                if (oblique != 0) {
                    snprintf_c(t, sizeof t, "\\Q%.2f;", oblique);
                    devant += t;
                }
                if (largeur != 0 && largeur != 1) {
                    snprintf_c(t, sizeof t, "\\W%.2f;", largeur);
                    devant += t;
                }
            }
            if (n & 2) drapeaux = 1;
        } else if (l == 'C') {
            couleur = static_cast<int>(std::strtol(p + 1, &fin, 10));
            drapeaux = 1;
        } else if (l == 'S') {
            // Read the C way whatever the process locale.
            double s = 0;
            const char* bout = p + 1 + std::strlen(p + 1);
            const auto lu = std::from_chars(p + 1, bout, s);
            fin = const_cast<char*>(lu.ptr);
            if (lu.ec == std::errc() && s > 0.5) echelle = s;
        }
        p = fin && fin > p + 1 ? fin : p + 1;
    }
    if (!m->isWriteEnabled() && m->upgradeOpen() != cad::eOk) return 0;
    if (!devant.empty()) m->setContents(large(devant.c_str()) + m->contents());
    m->setBackground(drapeaux, couleur, echelle);
    return 1;
}
