// Arbitrary bytes as a parcel reference or number (PAR), a folio text (FOL)
// and a division text (R, SR): the fields stay terminated within their
// sizes, the number keeps at most nine characters, a normalised folio is
// printable ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"

#include "wyn/cadastre/Centroides.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"

namespace {

template <size_t N>
void termine(const char (&champ)[N])
{
    if (std::memchr(champ, 0, N) == nullptr) std::abort();
}

_UENT* attribut(const char* tag, const std::string& texte)
{
    _UENT* a = e_alloc(1, nullptr);
    std::string t = "ATTRIB", g = tag;
    e_write(a, 0, t.data());
    e_write(a, 2, g.data());
    e_write(a, 1, texte.c_str());
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool tables = (STR::Init_tables_car(), true);  // the base library's load does it
    (void)tables;
    std::string texte(reinterpret_cast<const char*>(donnees), taille);
    texte.resize(std::strlen(texte.c_str()));
    CCentroParc c;
    centro_lit_numero(&c, texte.c_str());
    termine(c.section);
    termine(c.numero);
    termine(c.folio);
    if (std::strlen(c.numero) > 9 || std::strlen(c.section) > 9) std::abort();
    centro_normalise_folio(&c, 1);
    for (const char* p = c.folio; *p; ++p)
        if (static_cast<unsigned char>(*p) < '!' || static_cast<unsigned char>(*p) > 127) std::abort();
    for (const char* tag : {"FOL", "SR1", "R1"}) {
        _UENT* a = attribut(tag, texte);
        CCentroParc f;
        centro_lit_folio(&f, a);
        termine(f.folio);
        centro_normalise_folio(&f, 0);
        for (int sans_zero = 0; sans_zero < 2; ++sans_zero)
            if (parc_numero_texte(a, sans_zero).size() > 99) std::abort();
        division_dmpc d;
        std::strncpy(d.lettre, texte.c_str(), sizeof d.lettre - 1);
        const int code = centro_type_code(&d);
        if (code != 0 && code != 1 && code != 2 && code != 4) std::abort();
        e_libere(&a);
    }
    return 0;
}
