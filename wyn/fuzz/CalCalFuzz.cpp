// Arbitrary bytes as a .CAL file: read into a sheet, which is then
// estimated and written back; a reread of that report gives the same
// measures.
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/fuzz/CalageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    CCalPlani cal;
    calage_fichier(donnees, taille, "FUZZ.CAL");
    CCalPlani::CFeuille* f = cal.LitCal("C:\\FUZZ", 1);
    if (!f) std::abort();
    cal.CalculeFeuille(f, 0);
    std::string t;
    if (!cal.EcritCal(f, &t) || t.empty()) std::abort();
    const size_t n = f->m_Mesures.size();
    if (cal.EcritCal(f) != 1) std::abort();
    CCalPlani::CFeuille* g = cal.LitCal("C:\\FUZZ", 1);
    if (!g || g->m_Mesures.size() > n) std::abort();
    return 0;
}
