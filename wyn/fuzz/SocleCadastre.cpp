// The parcel database in the fuzz targets: there is none. The parcel base
// opens nothing, so the DMPC's database links find nothing, and the semi
// points are not reloaded from a drawing.
#include <string>

#include "wyn/cadastre/DMPC.h"

Database::Database() = default;
CParc::CParc() = default;
CParc::~CParc() = default;
_ConnectionPtr CParc::Connexion()
{
    etat_base |= 1;
    return nullptr;
}
int CParc::Ouvre(int) { return -1; }
int CParc::Ferme() { return 0; }
_RecordsetPtr CParc::Execute(const char*, long*, int, const std::vector<db::Value>&) { return nullptr; }
const char* CParc::CommuneInsee(int)
{
    insee[0] = 0;
    return insee;
}
int etat_connexion(const _ConnectionPtr&) { return 0; }
int CDMPC::SynchroAdmin(CCentroDMPC*, MyRecordsetPtr&, int) { return 0; }
std::string CDMPC::AffectationReliquat(CCentroDMPC*, const char*, MyRecordsetPtr*) { return {}; }
std::optional<std::string> CDMPC::TableEtat(int) { return std::nullopt; }
int CDMPC::ChargeSemis(int) { return 0; }
