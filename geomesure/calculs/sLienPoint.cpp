#include "geomesure/calculs/sLienPoint.h"

sLienPoint* sLienPoint::Trouve(void*& tete, CLinePoint* autre, bool cree)
{
    for (auto* l = static_cast<sLienPoint*>(tete); l; l = l->pSuivant)
        if (l->pAutre == autre) return l;
    if (!cree) return nullptr;
    auto* l = new sLienPoint;
    l->pAutre = autre;
    l->pSuivant = static_cast<sLienPoint*>(tete);
    tete = l;
    return l;
}

void sLienPoint::Libere(void*& tete)
{
    auto* l = static_cast<sLienPoint*>(tete);
    while (l) {
        sLienPoint* suivant = l->pSuivant;
        delete l;
        l = suivant;
    }
    tete = nullptr;
}
