// Arbitrary bytes as a terrain-point file (.XYZ) and as a link file
// (.TXT), read into the point table and a sheet; the points written back.
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/fuzz/CalageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    CCalPlani cal;
    const std::string chemin = calage_fichier(donnees, taille, "FUZZ.XYZ");
    const int n = cal.LitPointsXYZ(chemin);
    if (n < 0 || cal.m_Points->iCount() > n) std::abort();
    cal.m_Feuilles.push_back(std::make_unique<CCalPlani::CFeuille>());
    CCalPlani::CFeuille* f = cal.m_Feuilles.back().get();
    f->m_Echelle = 1000;
    const int l = cal.LitLiensTXT(f, chemin);
    if (l < 0 || f->m_Mesures.size() > static_cast<size_t>(l)) std::abort();
    cal.ReporteCoordonnees();
    cal.MoyennePoints(false);
    if (cal.EcritPointsXYZ("C:\\FUZZ2.XYZ") < 0) std::abort();
    return 0;
}
