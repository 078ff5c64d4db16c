// Arbitrary bytes as a test expression on a fixed record. Byte 0 chooses
// the record (bits 0-1: a LINE on layer "0" of colour 2, its vertex, a
// calculation record, none) and whether the filter list is asked (bit 2);
// the rest is the expression. Any code outside -5 to 1 ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    _UENT* m = e_alloc(1, nullptr);
    char ligne[] = "LINE", calque[] = "0", ltype[] = "AXE";
    const int16_t couleur = 2;
    e_write(m, 0, ligne);
    e_write(m, 8, calque);
    e_write(m, 6, ltype);
    e_write(m, 62, &couleur);
    _UENT* v = e_ajoute(2, m);
    _UENT* c = e_alloc(4, nullptr);
    _UENT* const records[] = {m, v, c, nullptr};
    liste_codee* filtre = donnees[0] & 4 ? liste_new(1000) : nullptr;
    const std::string expression(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
    const int code = ut_entite_teste(records[donnees[0] & 3], expression.c_str(), filtre);
    if (code < -5 || code > 1) std::abort();
    liste_free(filtre);
    e_libere(&m);
    e_libere(&c);
    emem_vide(0, 0);
    return 0;
}
