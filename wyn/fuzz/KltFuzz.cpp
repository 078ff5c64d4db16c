// Arbitrary bytes as the KLT ASCII file of a reading: read by LitFichier
// record by record into entity records, which SocleCanaux's e_make frees
// unmade. A fault, a leak or a record left over ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "wyn/channels/Entites.h"
#include "wyn/zones/CKltAtl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    CKltAtl k;
    std::FILE* f = std::tmpfile();
    if (!f) std::abort();
    if (taille && std::fwrite(donnees, 1, taille, f) != taille) std::abort();
    std::rewind(f);
    k.flux = f;
    k.ecriture = 0;
    k.LitFichier();
    if (k.flux || k.entite) std::abort();
    return 0;
}
