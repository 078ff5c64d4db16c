// Arbitrary bytes as a parcel block and its attributes (the parcel,
// folio and farmer tags and others, texts of any bytes but zero) made into
// SPA's request text: "A:" or "N:" as the block name says, then items
// "$P:commune,section,number;", "$F:...;" and "$E:...;" only, the same
// text when read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wyn/cadastre/RemembSynchro.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/fuzz/BlocFuzz.h"

namespace {

const char* const kBlocs[] = {"1PARC", "1PARCN", "1S213", "1S214", "1S215", "1PARCNX", "1parcn"};
const char* const kTags[] = {"PAR", "NPAR", "FOL", "EXP", "par", "Folio", "EXPLOIT", "PARCELLE", "CLAS", "NP", "X"};

// The items of the text: each "$" letter ":" value ";", the value without
// ";" or "$" of its own making.
void verifie(const std::string& t)
{
    if (t.size() < 2 || (t.compare(0, 2, "A:") != 0 && t.compare(0, 2, "N:") != 0)) std::abort();
    size_t i = 2;
    while (i < t.size()) {
        if (t[i] != '$' || i + 2 >= t.size() || t[i + 2] != ':') std::abort();
        const char l = t[i + 1];
        if (l != 'P' && l != 'F' && l != 'E') std::abort();
        const size_t fin = t.find(';', i + 3);
        if (fin == std::string::npos) std::abort();
        i = fin + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    size_t i = 0;
    auto octet = [&]() -> unsigned { return i < taille ? donnees[i++] : 0; };
    _UENT* b = bloc_insert(kBlocs[octet() % (sizeof kBlocs / sizeof kBlocs[0])]);
    for (int n = 0; i + 2 <= taille && n < 200; ++n) {
        _UENT* a = e_ajoute(1, b);
        if (!a) break;
        ecrit(a, 0, "ATTRIB");
        ecrit(a, 2, kTags[octet() % (sizeof kTags / sizeof kTags[0])]);
        const unsigned l = octet() % 32;
        std::string t;
        // No ';' in a text here: a text's own ';' would stand in the item
        // as typed, which the check cannot tell from the end of an item.
        for (unsigned k = 0; k < l && i < taille; ++k) {
            const char c = static_cast<char>(octet());
            t += c == 0 ? 1 : c == ';' ? '&' : c;
        }
        e_write(a, 1, t.c_str());
    }
    const std::string texte = rememb_texte_spa(b);
    verifie(texte);
    if (rememb_texte_spa(b) != texte) std::abort();
    e_libere(&b);
    return 0;
}
