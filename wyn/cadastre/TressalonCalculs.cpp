// The client-firm module's recalculation, Access exchanges, parcel-state
// documents, surface locking and boundary-marker numbering.
#include "wyn/cadastre/Tressalon.h"

#include "wyn/host/Wyn.h"

void CDialTressalon::RecalculParcellaire() { _print("\nRecalcul du Parcellaire : non disponible"); }
void CDialTressalon::SynchroAccess() { _print("\nSynchronisation ACCESS : non disponible"); }
void CDialTressalon::TerrierFolioAccess() { _print("\nTerrier/Folio ACCESS : non disponible"); }
void CDialTressalon::ImportDMPCAccess() { _print("\nImport DMPC ACCESS : non disponible"); }
