// Filters of the read channels, copies between channels, and updates of
// the entities of side databases.
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/channels/Contours.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"

namespace {

void motif(char* cible, const char* source)
{
    std::memset(cible, 0, 256);
    if (!source) return;
    std::strncpy(cible, source, 255);
    STR::Majuscules(cible);
}

// A name of the record, upper-cased.
bool correspond(const char* nom, const char* modele)
{
    char t[72];
    std::snprintf(t, sizeof t, "%s", nom);
    STR::Majuscules(t);
    return STR::Teste_ASCII(t, modele, nullptr) == 1;
}

f_dxf* lecture(int canal)
{
    return canal >= 0 && canal <= 50 ? d_canaux.lecture[canal] : nullptr;
}

bool principal(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 1;
}


}  // namespace

int d_filtre(filtre_dxf* f, const char* lettres, const char* calque, const char* ltype, const char* bloc,
             const char* style)
{
    if (!f) return 0;
    motif(f->calque, calque);
    motif(f->ltype, ltype);
    motif(f->bloc, bloc);
    motif(f->style, style);
    std::memset(f->types, 0, sizeof f->types);
    if (!lettres || !*lettres) return 1;
    f->types[0] = 1;
    for (int i = 0; lettres[i] && i < 20; ++i) {
        int type = 0;
        switch (STR::Chr_majuscule[static_cast<unsigned char>(lettres[i])]) {
        case 'A': type = T_ARC; break;
        case 'B': type = T_INSERT; break;
        case 'C': type = T_CIRCLE; break;
        case 'F': type = T_3DFACE; break;
        case 'L': type = T_LINE; break;
        case 'O': type = T_POINT; break;
        case 'P': type = T_POLYLINE; break;
        case 'T': type = T_TEXT; break;
        default: break;
        }
        if (type) f->types[type] = 1;
    }
    return 1;
}

int d_rtest(int canal, const char* lettres, const char* calque, const char* ltype, const char* bloc,
            const char* style)
{
    f_dxf* d = lecture(canal);
    if (!d) return 0;
    return d_filtre(&d->o.filtre, lettres, calque, ltype, bloc, style);
}

int d_filtre_teste(const filtre_dxf* f, const _UENT* r)
{
    if (!f) return 1;
    if (!r || r->marque != MARQUE_VIVANT || r->genre != 1) return 0;
    const int type = r->type;
    if (f->types[0] && (type < 1 || type > 21 || !f->types[type])) return 0;
    const char lettre = type >= 0 && type < nb_ent_types ? ent_types[type].lettre : 0;
    if (lettre == 'B' && !correspond(r->e.bloc, f->bloc)) return 0;
    if (lettre == 'L' && !correspond(r->e.ltype, f->ltype)) return 0;
    if (lettre == 'T' && !correspond(r->e.style, f->style)) return 0;
    if (!f->calque[0]) return 1;
    const char* calque = r->e.calque;
    if (const char* dollar = std::strchr(calque, '$'); dollar && dollar != calque) calque = dollar + 1;
    return correspond(calque, f->calque) ? 1 : 0;
}

int d_copy(int canal, int sortie1, int sortie2)
{
    f_dxf* d = lecture(canal);
    if (!d) return 0;
    int masque = 0;
    _UENT* r = nullptr;
    while (DGETES(canal, &r) > 0) {
        masque |= 1;
        if (r->genre_source && sortie1 && d_putes(r, sortie1) > 0) masque |= 2;
        else if (sortie2 && d_putes(r, sortie2) > 0) masque |= 4;
    }
    e_libere(&r);
    return masque;
}

int d_make(int canal, const char* couche, cad::Database* db)
{
    if (couche) return dz_copy(canal, 100, 0, couche);
    if (!db) db = db_courante(0);
    int n = 0;
    _UENT* r = nullptr;
    while (DGETES(canal, &r) > 0)
        if (e_make(r, db) == cad::RTNORM) ++n;
    e_libere(&r);
    return n;
}

int d_emod(_UENT* r, int canal)
{
    if (!principal(r)) return 0;
    if (canal == 100) return e_seul(r, [&] { return e_mod(r, 0, nullptr); });
    f_dxf* d = canal >= 0 && canal <= 10 ? lecture(canal) : nullptr;
    if (!d || !d->base) return 0;
    const int n = e_seul(r, [&] { return e_mod(r, 0, d->base); });
    ++d->o.modifications;
    return n;
}

int d_esmod(_UENT* r, int canal)
{
    if (!principal(r)) return 0;
    if (canal == 100) return e_smod(r, nullptr);
    f_dxf* d = canal >= 0 && canal <= 10 ? lecture(canal) : nullptr;
    if (!d || !d->base) return 0;
    e_smod(r, d->base);
    ++d->o.modifications;
    return 1;
}

int d_wesmod(_UENT* r, int canal)
{
    if (!principal(r)) return 0;
    if (canal == 100) return e_smod(r, nullptr);
    f_dxf_ecr* e = canal >= 0 && canal <= 10 ? d_canaux.ecriture[canal] : nullptr;
    if (!e || !e->base) return 0;
    e_smod(r, e->base);
    ++e->o.entites;
    return 1;
}
