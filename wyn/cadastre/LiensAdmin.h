// The links of the DMPC with the parcel database (CDMPC::SynchroAdmin,
// AffectationReliquat, TableEtat in wyn/cadastre/DMPC.h). Tables and
// columns read or written:
//   PApport           AIndex, ACommune, ASect, ANParc, AFolio (AFOLIO),
//                     ASurfCad: the contributed parcels
//   COMPTES           CFOLIO, NomCourt: the owner of a folio
//   COMPTECOMMUNE     CCINDEX, CFOLIO, CTERRIER: the terrier of a folio
//   ZEVExcedantsBrams XPIndex, ERELIQ, XAffect: the assignment of relics
//   ZEVETATPARC       the model of the parcel-state tables
//   Every value is a bound parameter; a table name made from the
//   document's suffix is bracketed, its "]" doubled (etat_crochets).
//   Report of SynchroAdmin (mode bit 2, printed when the result is above 1):
//   "Parcelle: %d %s&%s XY=%.0f,%.0f " then "Trouvée ", "Folio:%s>%s" or
//   "Folio:%s Mis a jour en ACCESS", " Nom Changé>%s ", " **** Terrier
//   Introuvable ***", " Terrier:%s>%s", and a new line.
//   Threads: the host's main thread only.
#pragma once

#include <string>

// The longest suffix of a state table's name.
constexpr size_t ETAT_SUFFIXE_MAX = 20;

// A name as a bracketed identifier of the desktop dialect: "[", the name
// with each "]" doubled, "]".
std::string etat_crochets(const std::string& nom);
