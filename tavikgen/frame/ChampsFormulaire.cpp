#include "tavikgen/frame/ChampsFormulaire.h"

#include <memory>
#include <vector>

ChampFormulaire g_ChampsAffaire[15] = {
    {1046, "REF_ARC", nullptr},    {1047, "ATITRE", nullptr},    {1103, "NOM_RESCHA", nullptr},
    {1060, "SEC_ACT", nullptr},    {1001, "TCOM_INSEE", nullptr}, {1054, "ANOTE", nullptr},
    {1130, "DAT_COM", nullptr},    {1068, "DAT_OUVERT", nullptr}, {1070, "DAT_CLOTUR", nullptr},
    {1071, "DAT_DELAIS", nullptr}, {1101, "LieuArchi", nullptr},  {1136, "BudjetPrev", nullptr},
    {1069, "DAT_DERMOU", nullptr}, {1, "GOPCODE", nullptr},       {0, nullptr, nullptr},
};

ChampFormulaire g_ChampsClient[4] = {
    {1041, "TYP_CLIDON", nullptr}, {1117, "NOM", nullptr}, {1120, "NOM2", nullptr}, {0, nullptr, nullptr}};

ChampFormulaire g_ChampsParcelle[15] = {
    {1115, "RIEN", nullptr},     {1001, "TCOM_INSEE", nullptr}, {1134, "PSECTION", nullptr},
    {1135, "NUM_PAR", nullptr},  {1137, "ANC_PAR", nullptr},    {1136, "NUM_RUE", nullptr},
    {1048, "VOIE", nullptr},     {1143, "RUE_LD", nullptr},     {1140, "RIVOLI", nullptr},
    {1126, "CENT_X", nullptr},   {1127, "CENT_Y", nullptr},     {1128, "RAYON", nullptr},
    {1138, "GEOF", nullptr},     {1142, "SCADASTRE", nullptr},  {0, nullptr, nullptr},
};

const char* const kCheminDossiersGeof = "/dossiersoge/dossiers";

namespace {

// The values made for the tables, freed with the library.
std::vector<std::unique_ptr<CString>>& valeurs()
{
    static std::vector<std::unique_ptr<CString>> v;
    return v;
}

}  // namespace

int CreeValeursChamps(ChampFormulaire* table)
{
    int n = 0;
    for (ChampFormulaire* c = table; c && c->id != 0 && !c->valeur; ++c, ++n) {
        valeurs().push_back(std::make_unique<CString>());
        c->valeur = valeurs().back().get();
    }
    return n;
}

int NombreChamps(const ChampFormulaire* table)
{
    int n = 0;
    while (table && table[n].id != 0) ++n;
    return n;
}
