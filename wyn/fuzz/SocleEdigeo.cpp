// What the EDIGEO reader's fuzz target takes of the set import without
// its databases, projections and drawings: the worker's end and its
// commands left to the base interpreter; building outlines left as read
// (their rings are the plug-in's polyline's, a drawing object).
#include "wyn/channels/Entites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/zones/Edigeo.h"

int ent_ebati(_UENT*, int, liste_codee**) { return 1; }

CEdigeo::~CEdigeo()
{
    if (entite) e_libere(&entite);
    entite = nullptr;
    FermeFichier();
}

int CEdigeo::Ferme()
{
    FermeFichier();
    return 1;
}

int CEdigeo::Commande() { return CWauUserTraite::Commande(); }
